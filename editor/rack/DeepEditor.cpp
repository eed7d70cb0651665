#include "editor/rack/DeepEditor.h"

#include "editor/widgets/DelayTimingSelector.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/widgets/ComponentProperties.h"
#include "editor/rack/BarberpolePhaseDisplay.h"
#include "editor/rack/TranceGatePattern.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 83;
constexpr int gridRowHeight = 166;
constexpr int tabWidth = 108;

constexpr const char* diceTooltip =
    "The Deep Edit dice randomises parameters for the selected effect while respecting its randomisation lock. "
    "Left-click performs the smaller probability-profile nudge; right-click uses the full effect-page "
    "randomisation amount.";
constexpr const char* tranceDiceTooltip =
    "Trance Gate Deep Edit randomisation: left-click randomises the 16 Velocity steps; right-click also randomises "
    "Depth and Gate Length. Probability values and AUTO RND mode are always preserved.";

constexpr std::array<const char*, 4> tranceModeTexts{"VEL", "PROB", "STEP", "NEXT GATE"};
constexpr std::array<const char*, 4> tranceModeTooltips{
    "Paint per-step velocity using solid cyan outlines. Probability is unchanged.",
    "Paint per-step trigger probability. Velocity is unchanged and probability is never randomised.",
    "STEP: one global Gate Length slider, measured as a fraction of a single sequencer step.",
    "NEXT GATE: Gate Length is a fraction of the distance to the next programmed ON step, regardless of probability "
    "outcome."};

constexpr std::array<const char*, 4> fillTexts{"ALL", "ALT", "IN", "OUT"};
constexpr std::array<const char*, 4> fillTooltips{
    "ALL: left-click sets all 16 Trance Gate steps to 100%; right-click clears all 16 steps to 0%. Manual editing "
    "turns AUTO RND off.",
    "ALT: left-click fills odd steps; right-click fills even steps.",
    "IN: left-click writes a full 0%-to-100% ramp; right-click writes the ramp on odd steps only.",
    "OUT: left-click writes a full 100%-to-0% ramp; right-click writes the ramp on odd steps only."};

constexpr std::array<const char*, 3> autoRandomTooltips{
    "AUTO RND: left-click enables Dynamic per-loop Velocity randomisation; right-click enables Binary 0%/100%. "
    "Neither mode changes Probability. Both favour Step 1 at 100% on at least two thirds of generated patterns. With "
    "NEXT GATE, each generated pattern sets the spacing of its gates. When stopped, the manual pattern is previewed.",
    "AUTO RND Dynamic is active: every Trance Gate loop generates a new pattern of active steps and velocities. "
    "Probability is NEVER randomised. NEXT GATE durations follow the current generated pattern. Left-click disables; "
    "right-click selects Binary AUTO.",
    "AUTO RND Binary is active: each loop generates a new 0%/100% Velocity pattern. Probability is NEVER randomised. "
    "NEXT GATE durations follow the current generated pattern. Right-click disables; left-click selects Dynamic "
    "AUTO."};

constexpr const char* linkTooltip =
    "Link Bands preserves the relative pan offset of the adjacent bands while moving them together. Linked band "
    "controls cannot receive VESK assignment until they are unlinked.";
constexpr const char* preDelayTooltip =
    "Reverb pre-delay: 0-250 ms between the dry signal and the first reverb reflections. Drag for the full range; "
    "double-click restores the saved default.";
constexpr const char* syncedDelayTooltip =
    "Delay selects a host-synchronised division from the Straight, Triplet and Dotted timing bands. Right-click the "
    "Delay knob for free timing.";
constexpr const char* freeDelayTooltip =
    "Delay sets the free-running Granular Delay time in milliseconds. Right-click the Delay knob for synced timing.";
constexpr const char* barberpoleDisplayTooltip =
    "The Barberpole phase display visualises the moving all-pass phase field. Its motion and geometry follow "
    "Direction, Rate, Depth, Stages and Octave Spread. Left- or right-click the display to toggle the Barberpole "
    "direction between UP and DOWN.";
constexpr const char* retriggerTooltip =
    "GATE RETRIGGER sets how a new audio/MIDI trigger affects the gate while it is already open or releasing.\n\n"
    "EVERY HIT: Restarts Gate Length + Hold on each trigger, even if that shortens the existing opening. Best for "
    "separate strikes.\n\n"
    "EXTEND: Keeps the longer of the remaining time or one new Gate Length + Hold. It never shortens or stacks gate "
    "durations. Best for overlapping hits.\n\n"
    "FIRST HIT: Ignores additional triggers until the gate closes after Release. Best for uninterrupted envelopes.\n\n"
    "RELEASE controls how quickly the reverb fades after the open time expires.";

constexpr const char* hardEngineTooltip =
    "Hard Micro-Slice Warp divides the completed Buffer into up to 128 discrete source cells and maps their starts "
    "across the fixed Buffer span.";
constexpr const char* granularEngineTooltip =
    "Granular Reconstruction follows the same fixed-span time warp using overlapping grains for smoother "
    "pitch-decoupled reconstruction. This engine is never selected by randomisation or Matrix modulation.";
constexpr const char* oneBandTooltip = "Single-band stereo panning with independent Mid and Side gain control.";
constexpr const char* threeBandTooltip =
    "Three-band mode splits the signal with 24 dB/octave Linkwitz-Riley crossovers and provides independent Low, Mid "
    "and High panning.";
constexpr const char* panLawTooltip =
    "Pan Law: Circular uses a sine/cosine migration curve; Triangular uses a linear migration curve. The law is "
    "protected from randomisation and modulation.";
constexpr const char* directionTooltip =
    "Direction selects whether the Barberpole phase field moves downward or upward. Left- or right-click either "
    "waveform display to toggle the same parameter.";

// Types whose controls all sit on one page without section tabs.
bool isUntabbedType(int type)
{
    return type == EffectType::granularDelay || type == EffectType::tranceGate || type == EffectType::timeSlicer
           || type == EffectType::multibandPanner;
}

// Parameters another part of the page owns (header toggles, the pattern editor, its buttons).
bool isShownElsewhere(int type, const juce::String& id)
{
    switch (type)
    {
        case EffectType::tranceGate:
            return (id.startsWith("step") && id != "stepLength") || id.startsWith("prob") || id == "gateLengthMode"
                   || id == "autoRandomise" || id == "autoRandomiseBinary";
        case EffectType::granularDelay:
            return id == "freeze" || id == "timing" || id == "division";
        case EffectType::afterimageDelay:
            return id == "pingPong" || id == "freeze";
        case EffectType::nullspaceReverb:
            return id == "freeze" || id == "gateEnabled";
        case EffectType::barberpolePhaser:
            return id == "direction";
        default:
            return false;
    }
}

int roundedMode(float value)
{
    return juce::jlimit(0, 1, juce::roundToInt(value));
}

juce::StringArray splitChoices(const char* text)
{
    juce::StringArray items;
    items.addTokens(juce::String(text), "|", {});
    items.trim();
    items.removeEmptyStrings();
    return items;
}

const ZorvIcons::Artwork& diceArtwork()
{
    return ZorvIcons::get(ZorvIcons::Icon::dice);
}

// The strip r wide off the right of the header, shrunk by (dx, dy).
juce::Rectangle<int> takeRight(juce::Rectangle<int>& header, int r, int dx, int dy)
{
    return header.removeFromRight(juce::jmin(r, header.getWidth())).reduced(dx, dy);
}

void setToggleIfChanged(juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState(on, juce::dontSendNotification);
}

void setTextIfChanged(juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText(text);
        button.repaint();
    }
}
} // namespace

int slotEffectTypeOf(const ZorvVeskAudioProcessor& processor, int slot)
{
    return juce::jlimit(0, numEffectTypes - 1,
                        processor.getSlotChain().getSlotEffectType(juce::jlimit(0, numEffectSlots - 1, slot)));
}

float slotEffectPhase(const ZorvVeskAudioProcessor& processor, int slot)
{
    return processor.getSlotChain().getSlotDisplayPhase(juce::jlimit(0, numEffectSlots - 1, slot));
}

DeepEditor::DeepEditor(juce::AudioProcessorValueTreeState& state, ZorvVeskAudioProcessor& owner)
    : apvts(state), processor(owner),
      dice("Randomise effect", diceArtwork().data, diceArtwork().size, {}, false)
{
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    dice.setIconOnly();
    dice.setIconScale(0.7f);
    dice.setTooltip(diceTooltip);
    dice.onClick = [this] { processor.getRandomiser().nudgeSlot(slot); };
    dice.onRightClick = [this] { processor.getRandomiser().randomiseSlot(slot); };
    addAndMakeVisible(dice);

    for (auto& button : contextButtons)
    {
        button.setClickingTogglesState(true);
        addChildComponent(button);
    }
    for (auto& button : tabButtons)
    {
        button.setClickingTogglesState(true);
        addChildComponent(button);
    }
    addChildComponent(contextCombo);

    for (size_t i = 0; i < tranceModeButtons.size(); ++i)
    {
        auto& button = tranceModeButtons[i];
        button.setButtonText(tranceModeTexts[i]);
        button.setTooltip(tranceModeTooltips[i]);
        button.onClick = [this, i] { selectTranceMode(static_cast<int>(i)); };
        addChildComponent(button);
    }

    setSlot(juce::jlimit(0, numEffectSlots - 1, processor.getSlotActions().getSelectedSlot()));
    startTimer(timerIntervalMs);
}

DeepEditor::~DeepEditor()
{
    stopTimer();
    trancePattern = nullptr;
    controls.clear();
    contextAttachment.reset();
}

void DeepEditor::setSlot(int newSlot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, newSlot);
    const int t = slotEffectTypeOf(processor, s);
    if (s == slot && t == effectType)
    {
        if (t == EffectType::granularDelay && isSynced() != granularSynced)
        {
            rebuild();
            return;
        }
        updateTitle();
        updateControlVisibility();
        repaint();
        return;
    }
    slot = s;
    effectType = t;
    currentTab = 0;
    rebuild();
}

void DeepEditor::rebuild()
{
    ++rebuildCount;
    trancePattern = nullptr;
    content.removeAllChildren();
    controls.clear();
    controlTabs.clear();
    controlIds.clear();
    freezeToggle.reset();
    gateEnabledToggle.reset();
    autoRandomButton.reset();
    pingPongToggle.reset();
    delayFreezeToggle.reset();
    for (auto& button : fillButtons)
        button.reset();
    contextAttachment.reset();
    contextCombo.setVisible(false);
    for (auto& button : contextButtons)
    {
        button.setVisible(false);
        button.onClick = nullptr;
    }
    shownAutoMode = -1;

    effectType = slotEffectTypeOf(processor, slot);
    const int type = effectType;
    granularSynced = type == EffectType::granularDelay && isSynced();
    if (type == EffectType::timeSlicer)
        engineMode = roundedMode(readParameter("engine"));
    else if (type == EffectType::multibandPanner)
        engineMode = roundedMode(readParameter("mode"));
    else
        engineMode = -1;
    bandLinkSnapshot.valid = false;
    updateTitle();
    refreshContextHeader();

    if (isUntabbedType(type))
        configureTabs({});
    else if (type == EffectType::barberpolePhaser)
        configureTabs({"CORE", "TIMING"});
    else
        configureTabs(effectSectionNames(type));

    for (const auto& spec : effectParameterSpecs(type))
    {
        const juce::String id(spec.id);
        if (isShownElsewhere(type, id))
            continue;
        auto control = createControl(spec);
        if (control == nullptr)
            continue;
        int tab = spec.section;
        if (isUntabbedType(type))
            tab = 0;
        else if (type == EffectType::barberpolePhaser)
            tab = (id == "timing" || id == "rate" || id == "division") ? 1 : 0;
        addControl(std::move(control), tab, id);
    }

    const auto makeHeaderToggle = [this](const char* suffix, const char* label, bool learnable)
    {
        auto toggle = std::make_unique<ParameterToggle>(apvts, slotParameterIdCopy(slot, effectType, suffix), label,
                                                        learnable ? &processor : nullptr);
        toggle->useFullWidthLayout(true);
        addAndMakeVisible(*toggle);
        return toggle;
    };

    if (type == EffectType::afterimageDelay)
    {
        pingPongToggle = makeHeaderToggle("pingPong", "PING PONG", false);
        delayFreezeToggle = makeHeaderToggle("freeze", "FREEZE", true);
    }
    else if (type == EffectType::nullspaceReverb || type == EffectType::granularDelay)
    {
        freezeToggle = makeHeaderToggle("freeze", "FREEZE", type == EffectType::nullspaceReverb);
        if (type == EffectType::nullspaceReverb)
            gateEnabledToggle = makeHeaderToggle("gateEnabled", "GATE ENABLED", true);
    }
    else if (type == EffectType::tranceGate)
    {
        autoRandomButton = std::make_unique<SvgIconButton>("Trance Gate Auto Random", diceArtwork().data,
                                                           diceArtwork().size, "AUTO RND", true);
        autoRandomButton->setToggledIcon(diceArtwork().data, diceArtwork().size,
                                         juce::Colour(0xff8e63ff).brighter(0.25f).getARGB());
        autoRandomButton->setIconScale(0.58f);
        autoRandomButton->onClick = [this] { setTranceAutoMode(1); };
        autoRandomButton->onRightClick = [this] { setTranceAutoMode(2); };
        addAndMakeVisible(*autoRandomButton);

        for (size_t i = 0; i < fillButtons.size(); ++i)
        {
            auto button = std::make_unique<DualClickTextButton>(fillTexts[i]);
            button->setTooltip(fillTooltips[i]);
            const int kind = static_cast<int>(i);
            button->onClick = [this, kind] { fillTrancePattern(kind, false); };
            button->onRightClick = [this, kind] { fillTrancePattern(kind, true); };
            addAndMakeVisible(*button);
            fillButtons[i] = std::move(button);
        }
        refreshTranceAutoButton();

        auto pattern = std::make_unique<TranceGatePattern>(apvts, processor, slot);
        pattern->setPaintMode(paintMode);
        trancePattern = pattern.get();
        addControl(std::move(pattern), 0, "__pattern");
    }
    else if (type == EffectType::barberpolePhaser)
    {
        for (const auto* id : {"__phaseDisplayCore", "__phaseDisplayTiming"})
        {
            auto display = std::make_unique<BarberpolePhaseDisplay>(apvts, processor, slot);
            display->setTooltip(barberpoleDisplayTooltip);
            addControl(std::move(display), juce::String(id) == "__phaseDisplayCore" ? 0 : 1, id);
        }
    }

    dice.setTooltip(type == EffectType::tranceGate ? tranceDiceTooltip : diceTooltip);
    dice.setVisible(type != EffectType::multibandPanner && !(type == EffectType::timeSlicer && engineMode == 1));

    refreshTranceModeButtons();
    updateControlVisibility();
    resized();
    repaint();
}

std::unique_ptr<juce::Component> DeepEditor::createControl(const EffectParameterSpec& spec)
{
    const int type = effectType;
    const juce::String id(spec.id);
    const auto& parameterId = slotParameterId(slot, type, spec.id);
    const int destination = spec.genericNumber != 0 ? slotDestinationId(slot, spec.genericNumber) : 0;
    juce::String label(spec.name);
    if (type == EffectType::ratchet && id == "curve")
        label = juce::String(juce::CharPointer_UTF8("DECELERATE \xe2\x86\x94 ACCELERATE"));

    if (type == EffectType::granularDelay && id == "delay")
    {
        const auto& boundId = granularSynced ? slotParameterId(slot, type, "division") : parameterId;
        auto slider = std::make_unique<VeskSlider>(apvts, processor, boundId, "DELAY", slotDestinationId(slot, 60),
                                                   VeskSlider::Rotary, granularSynced ? "" : " ms",
                                                   granularSynced ? 0 : 1);
        if (granularSynced)
            configureIndexedChoiceSlider(slider->slider, granularDivisionTexts(), false);
        slider->slider.setTooltip(granularSynced ? syncedDelayTooltip : freeDelayTooltip);
        slider->setRightClickAction([this] { toggleGranularTiming(); });
        return slider;
    }
    if (type == EffectType::beatRepeater && id == "repeats")
    {
        auto slider = std::make_unique<VeskSlider>(apvts, processor, parameterId, label, destination,
                                                   VeskSlider::Rotary, "", 0);
        configureBeatRepeaterCaptureSlider(slider->slider);
        return slider;
    }
    if (type == EffectType::tranceGate && (id == "depth" || id == "stepLength"))
    {
        auto slider = std::make_unique<VeskSlider>(apvts, processor, parameterId, label, destination,
                                                   VeskSlider::Horizontal, spec.suffix, spec.decimals);
        slider->enableNumericEntry();
        slider->useSideAssignLayout(true);
        return slider;
    }
    if (type == EffectType::multibandPanner && spec.kind == effectParameterToggle && id.startsWith("link"))
    {
        const auto& link = ZorvIcons::get(ZorvIcons::Icon::chainLink);
        return std::make_unique<IconParameterToggle>(apvts, parameterId, link.data, link.size, "LINK BANDS",
                                                     linkTooltip);
    }
    if (spec.kind == effectParameterFloat || spec.kind == effectParameterInt)
    {
        auto slider = std::make_unique<VeskSlider>(apvts, processor, parameterId, label, destination,
                                                   VeskSlider::Rotary, spec.suffix, spec.decimals);
        if (juce::String(spec.suffix).trim().equalsIgnoreCase("Hz") && spec.minimum > 0.0f)
            slider->enablePitchNoteEntry();
        if (type == EffectType::nullspaceReverb && id == "preDelay")
        {
            juce::NormalisableRange<double> range(spec.minimum, spec.maximum, spec.interval);
            range.setSkewForCentre(50.0);
            slider->slider.setNormalisableRange(range);
            slider->slider.setTooltip(preDelayTooltip);
        }
        return slider;
    }
    if (spec.kind == effectParameterChoice)
    {
        const auto choices = splitChoices(spec.choices);
        if (type == EffectType::afterimageDelay && id == "division")
            return std::make_unique<DelayTimingSelector>(apvts, parameterId, label);
        auto combo = std::make_unique<ParameterCombo>(apvts, parameterId, label, choices);
        if (type == EffectType::nullspaceReverb && id == "gateRetrigger")
            combo->getComboBox().setTooltip(retriggerTooltip);
        return combo;
    }
    if (spec.kind == effectParameterToggle)
    {
        const bool learnable = type == EffectType::afterimageDelay && (id == "bbd" || id == "gateEnabled");
        return std::make_unique<ParameterToggle>(apvts, parameterId, label, learnable ? &processor : nullptr);
    }
    return nullptr;
}

void DeepEditor::addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id)
{
    content.addAndMakeVisible(*control);
    controls.push_back(std::move(control));
    controlTabs.push_back(tab);
    controlIds.push_back(id);
}

void DeepEditor::configureTabs(const juce::StringArray& names)
{
    tabCount = names.size() < 2 ? 0 : juce::jmin(3, names.size());
    for (int i = 0; i < 3; ++i)
    {
        auto& button = tabButtons[static_cast<size_t>(i)];
        const bool shown = i < tabCount;
        button.setVisible(shown);
        if (shown)
        {
            setTextIfChanged(button, names[i]);
            button.onClick = [this, i] { selectTab(i); };
            button.setToggleState(currentTab == i, juce::dontSendNotification);
        }
        else
        {
            button.onClick = nullptr;
        }
    }
}

void DeepEditor::selectTab(int index)
{
    if (tabCount == 0)
        return;
    currentTab = juce::jlimit(0, tabCount - 1, index);
    for (int i = 0; i < tabCount; ++i)
        tabButtons[static_cast<size_t>(i)].setToggleState(i == currentTab, juce::dontSendNotification);
    updateControlVisibility();
    resized();
}

void DeepEditor::updateTitle()
{
    juce::String text;
    if (effectType == EffectType::granularDelay)
        text = "GRANULAR DELAY / DEEP EDIT";
    else if (effectType == EffectType::timeSlicer)
        text = juce::String("TIME SLICER / ") + (engineMode == 1 ? "GRANULAR" : "HARD MICRO-SLICE");
    else if (effectType == EffectType::multibandPanner)
        text = juce::String("MULTIBAND PANNER / ") + (engineMode == 1 ? "3 BAND" : "1 BAND");
    else
        text = processor.getSlotActions().getSlotDisplayName(slot) + " / DEEP EDIT";
    if (text != title)
    {
        title = text;
        repaint();
    }
}

void DeepEditor::showContextPair(const juce::String& parameter, const char* text0, const char* tip0,
                                 const char* text1, const char* tip1)
{
    const std::array<const char*, 2> texts{text0, text1};
    const std::array<const char*, 2> tips{tip0, tip1};
    for (int i = 0; i < 2; ++i)
    {
        auto& button = contextButtons[static_cast<size_t>(i)];
        setTextIfChanged(button, texts[static_cast<size_t>(i)]);
        button.setTooltip(tips[static_cast<size_t>(i)]);
        setToggleIfChanged(button, engineMode == i);
        // The pair acts as one switch: a click leaves the clicked button on, even when it already was.
        button.onClick = [this, i, parameter]
        {
            contextButtons[static_cast<size_t>(i)].setToggleState(true, juce::dontSendNotification);
            contextButtons[static_cast<size_t>(1 - i)].setToggleState(false, juce::dontSendNotification);
            writeParameter(parameter, static_cast<float>(i));
        };
        button.setVisible(true);
    }
}

void DeepEditor::attachContextCombo(const juce::String& parameter, const juce::StringArray& items,
                                    const char* tooltip)
{
    contextCombo.clear(juce::dontSendNotification);
    for (int i = 0; i < items.size(); ++i)
        contextCombo.addItem(items[i], i + 1);
    contextCombo.setTooltip(tooltip);
    contextCombo.setVisible(true);
    if (auto* p = apvts.getParameter(slotParameterId(slot, effectType, parameter.toRawUTF8())))
        contextAttachment = std::make_unique<juce::ComboBoxParameterAttachment>(*p, contextCombo, apvts.undoManager);
}

void DeepEditor::refreshContextHeader()
{
    for (auto& button : contextButtons)
        button.setVisible(false);
    contextCombo.setVisible(false);
    contextAttachment.reset();

    if (effectType == EffectType::timeSlicer)
    {
        engineMode = roundedMode(readParameter("engine"));
        showContextPair("engine", "HARD", hardEngineTooltip, "GRANULAR", granularEngineTooltip);
    }
    else if (effectType == EffectType::multibandPanner)
    {
        engineMode = roundedMode(readParameter("mode"));
        showContextPair("mode", "1 BAND", oneBandTooltip, "3 BAND", threeBandTooltip);
        attachContextCombo("panLaw", {"CIRCULAR", "TRIANGULAR"}, panLawTooltip);
    }
    else if (effectType == EffectType::barberpolePhaser)
    {
        attachContextCombo("direction", {"DOWN", "UP"}, directionTooltip);
    }
}

bool DeepEditor::hasHeaderExtras() const noexcept
{
    return freezeToggle != nullptr || gateEnabledToggle != nullptr || autoRandomButton != nullptr
           || pingPongToggle != nullptr || delayFreezeToggle != nullptr;
}

void DeepEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(ZorvTheme::mapColour(0xff0d1228));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 9.0f);
    g.setColour(ZorvTheme::mapColour(0xff5b48a6));
    g.drawRoundedRectangle(0.5f, 0.5f, (float) juce::jmax(0, w - 1), (float) juce::jmax(0, h - 1), 9.0f, 1.2f);

    int reserve = tabCount > 0 ? 480 : (hasHeaderExtras() ? 220 : 90);
    if (effectType == EffectType::tranceGate && fillButtons[0] != nullptr)
        reserve += 519;
    if (contextButtons[0].isVisible() || contextButtons[1].isVisible())
        reserve += 180;
    if (contextCombo.isVisible())
        reserve += 150;
    if (!dice.isVisible())
        reserve = juce::jmax(0, reserve - 46);
    int width = juce::jmax(0, w - 24);
    if (effectType == EffectType::tranceGate)
        width = juce::jmin(width, 230);
    else
        width -= reserve;

    g.setColour(ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole));
    g.setFont(juce::FontOptions(15.0f, juce::Font::bold));
    g.drawFittedText(title, {12, 0, juce::jmax(0, width), juce::jlimit(0, juce::jmax(0, h), 48)},
                     juce::Justification::centredLeft, 1);
}

void DeepEditor::resized()
{
    auto area = getLocalBounds().reduced(7);
    const auto header = area.removeFromTop(42);
    layoutHeader(header);
    viewport.setBounds(area);
    layoutContent(area.getWidth(), area.getHeight());
}

void DeepEditor::layoutHeader(juce::Rectangle<int> header)
{
    const int x = header.getX();
    const int y = header.getY();
    const int hh = header.getHeight();

    if (dice.isVisible())
        dice.setBounds(takeRight(header, 46, 2, 2));

    const bool barberpole = effectType == EffectType::barberpolePhaser;
    if (barberpole && tabCount > 0)
    {
        auto strip = header.removeFromRight(juce::jmin(tabCount * tabWidth + 8, header.getWidth()));
        for (int i = 0; i < tabCount; ++i)
            tabButtons[static_cast<size_t>(i)].setBounds(
                strip.removeFromLeft(juce::jmin(tabWidth, strip.getWidth())).reduced(3, 4));
    }
    else
    {
        if (effectType == EffectType::multibandPanner)
        {
            for (int i : {1, 0})
                if (contextButtons[static_cast<size_t>(i)].isVisible())
                    contextButtons[static_cast<size_t>(i)].setBounds(takeRight(header, tabWidth, 3, 4));
        }
        if (effectType == EffectType::tranceGate)
        {
            if (autoRandomButton != nullptr)
                autoRandomButton->setBounds(takeRight(header, 116, 3, 4));
            for (int i = 3; i >= 0; --i)
                if (auto& button = fillButtons[static_cast<size_t>(i)])
                    button->setBounds(takeRight(header, 58, 2, 5));
            const int hb = juce::jmax(24, hh - 10);
            constexpr std::array<std::array<int, 2>, 4> modePlaces{{{244, 49}, {297, 54}, {363, 59}, {426, 99}}};
            for (size_t i = 0; i < modePlaces.size(); ++i)
                tranceModeButtons[i].setBounds(x + modePlaces[i][0], y + 5, modePlaces[i][1], hb);
        }
        if (tabCount > 0)
        {
            const auto strip = header.removeFromRight(juce::jmin(tabCount * tabWidth + 8, header.getWidth()));
            for (int i = 0; i < tabCount; ++i)
            {
                const int left = tabWidth * i;
                tabButtons[static_cast<size_t>(i)].setBounds(
                    strip.getX() + left + 3, y + 4, juce::jmax(0, juce::jmin(tabWidth, strip.getWidth() - left) - 6),
                    juce::jmax(0, hh - 8));
            }
        }
        if (effectType != EffectType::multibandPanner)
            for (int i : {1, 0})
                if (contextButtons[static_cast<size_t>(i)].isVisible())
                    contextButtons[static_cast<size_t>(i)].setBounds(takeRight(header, 90, 3, 4));
    }

    const auto placeToggle = [x, y, hh](ParameterToggle* toggle, int offset, int width)
    {
        if (toggle == nullptr)
            return;
        const int e = toggle->isLearnable() ? 8 : 0;
        toggle->setBounds(x + offset, y + 4 - e, width, juce::jmax(24, hh - 8) + e);
    };
    if (effectType == EffectType::afterimageDelay)
    {
        placeToggle(pingPongToggle.get(), 275, 112);
        placeToggle(delayFreezeToggle.get(), 393, 112);
    }
    else if (effectType == EffectType::granularDelay)
    {
        placeToggle(freezeToggle.get(), 265, 112);
    }
    else if (effectType == EffectType::nullspaceReverb)
    {
        if (freezeToggle != nullptr)
            freezeToggle->setVisible(currentTab == 1);
        if (gateEnabledToggle != nullptr)
            gateEnabledToggle->setVisible(currentTab == 2);
        placeToggle(freezeToggle.get(), 292, 112);
        placeToggle(gateEnabledToggle.get(), 292, 112);
    }
    else if ((barberpole || effectType == EffectType::multibandPanner) && contextCombo.isVisible())
    {
        contextCombo.setBounds(x + 270, y + 4, 150, juce::jmax(24, hh - 8));
    }
}

void DeepEditor::layoutContent(int W, int H)
{
    const int cw = juce::jmax(300, W - 10);
    const int avail = W - 10 > 300 ? W - 22 : 288;

    std::vector<size_t> visible;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->isVisible())
            visible.push_back(i);
    const int n = static_cast<int>(visible.size());

    const auto find = [this, &visible](const char* id) -> juce::Component*
    {
        for (auto i : visible)
            if (controlIds[i] == id)
                return controls[i].get();
        return nullptr;
    };
    const auto place = [&find](const char* id, int x, int y, int w, int h)
    {
        if (auto* c = find(id))
            c->setBounds(x, y, w, h);
    };
    // Everything visible but the named controls, in page order.
    const auto rowWithout = [this, &visible](std::initializer_list<const char*> excluded)
    {
        std::vector<size_t> row;
        for (auto i : visible)
        {
            bool keep = true;
            for (const auto* id : excluded)
                keep = keep && controlIds[i] != id;
            if (keep)
                row.push_back(i);
        }
        return row;
    };

    const int type = effectType;
    if (type == EffectType::granularDelay || type == EffectType::multibandPanner
        || (type == EffectType::timeSlicer && engineMode != 1))
    {
        const int colW = juce::jmax(104, avail / juce::jmax(n, 1));
        content.setSize(juce::jmax(cw, n * colW + 12), juce::jmax(type == EffectType::multibandPanner ? 178 : 190, H));
        const int h = type == EffectType::granularDelay ? 166 : 150;
        for (int i = 0; i < n; ++i)
            controls[visible[static_cast<size_t>(i)]]->setBounds(6 + i * colW, 12, colW - 8, h);
        return;
    }
    if (type == EffectType::timeSlicer)
    {
        const int colW = juce::jmax(108, avail / 8);
        content.setSize(juce::jmax(cw, 8 * colW + 12), juce::jmax(190, H));
        place("mix", 6, 12, colW - 8, 150);
        place("division", colW + 6, 14, colW - 8, 68);
        place("window", colW + 6, 92, colW - 8, 68);
        int column = 2;
        for (const auto* id : {"decelAccel", "pitch", "jitter", "grainSize", "overlap", "stereoSpread"})
            place(id, column++ * colW + 6, 12, colW - 8, 150);
        return;
    }
    if (type == EffectType::apertureFilter)
    {
        const int firstW = juce::jlimit(130, 180, cw / 8);
        std::vector<size_t> row;
        for (auto i : visible)
            if (controlIds[i] == "mix")
                row.push_back(i);
        for (auto i : rowWithout({"type", "slope", "mix"}))
            row.push_back(i);
        const int k = static_cast<int>(row.size());
        const int colW = juce::jmax(112, (cw - firstW - 18) / juce::jmax(k, 1));
        content.setSize(juce::jmax(cw, firstW + k * colW + 12), juce::jmax(178, H));
        place("type", 6, 12, firstW - 8, 66);
        place("slope", 6, 92, firstW - 8, 66);
        for (int i = 0; i < k; ++i)
            controls[row[static_cast<size_t>(i)]]->setBounds(i * colW + firstW + 12, 12, colW - 8, 150);
        return;
    }
    if (type == EffectType::afterimageDelay && (currentTab == 1 || currentTab == 2))
    {
        const bool character = currentTab == 1;
        const char* under = character ? "bbdStages" : "gateCutoff";
        const char* over = character ? "bbd" : "gateMode";
        const auto row = rowWithout({under});
        const int k = static_cast<int>(row.size());
        const int q = avail / juce::jmax(k, 1);
        const int minimum = character ? 112 : 128;
        const int colW = q < minimum ? minimum : juce::jmin(q, character ? 190 : 210);
        content.setSize(juce::jmax(cw, k * colW + 12), juce::jmax(190, H));
        const bool stacked = find(under) != nullptr;
        const int smallH = character ? 66 : 68;
        const int underY = character ? 90 : 92;
        for (int i = 0; i < k; ++i)
        {
            const int x = i * colW + 6;
            auto* c = controls[row[static_cast<size_t>(i)]].get();
            if (stacked && controlIds[row[static_cast<size_t>(i)]] == over)
            {
                c->setBounds(x, 12, colW - 8, smallH);
                place(under, x, underY, colW - 8, smallH);
            }
            else
            {
                c->setBounds(x, 12, colW - 8, 166);
            }
        }
        return;
    }
    if (type == EffectType::tranceGate)
    {
        content.setSize(cw, juce::jmax(186, H));
        const int leftW = W - 10 > 300
                              ? juce::jmin(juce::jmax(300, W - 330), juce::jmax(300, juce::roundToInt(0.4 * cw)))
                              : 300;
        const int c = leftW - 12 > 294 ? leftW - 24 : 282;
        const int colW = juce::jmax(96, c / 3);
        place("mix", 6, 12, colW - 8, 150);
        place("division", colW + 6, 12, colW - 8, 54);
        place("patternLength", colW + 6, 68, colW - 8, 54);
        place("smooth", 2 * colW + 6, 12, colW - 8, 150);
        const int patW = juce::jmax(190, cw - leftW - 12);
        place("__pattern", leftW, 8, patW, 112);
        const int half = patW / 2;
        place("stepLength", leftW, 126, juce::jmax(150, half - 5), 60);
        place("depth", leftW + half + 5, 126, juce::jmax(150, patW - half - 5), 60);
        return;
    }
    if (type == EffectType::barberpolePhaser)
    {
        const int ch = juce::jmax(150, H);
        content.setSize(cw, ch);
        const int leftW = W - 10 > 300
                              ? juce::jmin(juce::jmax(420, W - 250), juce::jmax(560, juce::roundToInt(0.56 * cw)))
                              : juce::jmin(420, juce::jmax(560, juce::roundToInt(0.56 * cw)));
        place(currentTab == 0 ? "__phaseDisplayCore" : "__phaseDisplayTiming", leftW + 10, 12,
              juce::jmax(80, cw - leftW - 22), juce::jmax(72, ch - 24));
        if (currentTab == 0)
        {
            const int colW = juce::jmax(96, (leftW - 12) / 5);
            int column = 0;
            for (const auto* id : {"mix", "feedback", "stages", "depth", "spread"})
                place(id, column++ * colW + 6, 12, colW - 8, 150);
        }
        else
        {
            const int m = juce::jlimit(132, 210, (leftW - 26) / 2);
            place("timing", 6, 14, m, 66);
            place("division", m + 14, 14, m, 66);
            place("rate", m + 14, 12, m, 150);
        }
        return;
    }

    // The generic grid.
    const int K = cw >= 1080 ? 9 : juce::jlimit(3, 9, juce::jmax(1, cw / 128));
    const int rows = juce::jmax(1, (n + K - 1) / K);
    content.setSize(cw, juce::jmax(H, rows * gridRowHeight + 12));
    const int colW = juce::jmax(118, avail / K);
    for (int i = 0; i < n; ++i)
        controls[visible[static_cast<size_t>(i)]]->setBounds((i % K) * colW + 5, (i / K) * gridRowHeight + 12,
                                                              colW - 10, 150);
}

void DeepEditor::timerCallback()
{
    if (!isDisplayShowing())
        return;
    if (effectType == EffectType::granularDelay && isSynced() != granularSynced)
    {
        rebuild();
        return;
    }
    if (effectType == EffectType::timeSlicer || effectType == EffectType::multibandPanner)
    {
        const int e = roundedMode(readParameter(effectType == EffectType::timeSlicer ? "engine" : "mode"));
        if (e != engineMode)
        {
            engineMode = e;
            if (effectType == EffectType::timeSlicer)
                dice.setVisible(e == 0);
            else
                bandLinkSnapshot.valid = false;
            refreshContextHeader();
            updateTitle();
            updateControlVisibility();
            resized();
            repaint();
        }
        if (effectType == EffectType::multibandPanner)
            syncBandLinks();
    }
    if (effectType == EffectType::tranceGate)
    {
        refreshTranceAutoButton();
        refreshTranceModeButtons();
    }
    updateControlVisibility();
}

bool DeepEditor::hasParameter(const juce::String& suffix) const
{
    return apvts.getParameter(slotParameterId(slot, effectType, suffix.toRawUTF8())) != nullptr;
}

float DeepEditor::readParameter(const juce::String& suffix, float fallback) const
{
    if (auto* value = apvts.getRawParameterValue(slotParameterId(slot, effectType, suffix.toRawUTF8())))
        return value->load();
    return fallback;
}

void DeepEditor::writeParameter(const juce::String& suffix, float value)
{
    setParameterNotifyingHost(apvts, slotParameterId(slot, effectType, suffix.toRawUTF8()), value);
}

juce::Component* DeepEditor::findControl(const juce::String& id) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controlIds[i] == id)
            return controls[i].get();
    return nullptr;
}

juce::StringArray DeepEditor::visibleControlIds() const
{
    juce::StringArray ids;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->isVisible())
            ids.add(controlIds[i]);
    return ids;
}

DualClickTextButton* DeepEditor::getFillButton(int index) const
{
    return fillButtons[static_cast<size_t>(juce::jlimit(0, 3, index))].get();
}

ParameterToggle* DeepEditor::getFreezeToggle() const noexcept
{
    return delayFreezeToggle != nullptr ? delayFreezeToggle.get() : freezeToggle.get();
}

void DeepEditor::updateControlVisibility()
{
    if (controls.empty())
        return;
    bool changed = false;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const bool onTab = tabCount > 0 ? controlTabs[i] == currentTab : controlTabs[i] == 0;
        const bool show = onTab && isControlVisible(controlIds[i]);
        if (show != controls[i]->isVisible())
        {
            controls[i]->setVisible(show);
            changed = true;
        }
    }
    if (changed)
        resized();
}

bool DeepEditor::isControlVisible(const juce::String& id) const
{
    const auto on = [this](const char* suffix) { return readParameter(suffix) >= 0.5f; };
    switch (effectType)
    {
        case EffectType::ratchet:
            if (id == "rate")
                return !isSynced();
            if (id == "division")
                return isSynced();
            if (id == "threshold")
                return juce::roundToInt(readParameter("trigger")) != 1;
            return true;
        case EffectType::afterimageDelay:
        {
            if (id == "time")
                return !isSynced();
            if (id == "division")
                return isSynced();
            if (id == "bbdAge" || id == "bbdClock" || id == "bbdStages")
                return on("bbd");
            const int g = juce::jlimit(0, 2, juce::roundToInt(readParameter("gateMode")));
            if (id == "gateMode")
                return on("gateEnabled");
            if (id == "gateRepeats")
                return on("gateEnabled") && g == 1;
            if (id == "gateTime")
                return on("gateEnabled") && g == 2;
            if (id == "gateRelease" || id == "gateCutoff")
                return on("gateEnabled") && g != 0;
            return true;
        }
        case EffectType::nullspaceReverb:
            if (id == "gateTiming" || id == "gateHold" || id == "gateRelease" || id == "gateThreshold"
                || id == "gateRetrigger" || id == "gateCurve")
                return on("gateEnabled");
            if (id == "gateLength")
                return on("gateEnabled") && !on("gateTiming");
            if (id == "gateDivision")
                return on("gateEnabled") && on("gateTiming");
            return true;
        case EffectType::pitchShifter:
            return id != "window" || readParameter("algorithm") < 0.5f;
        case EffectType::flange:
        case EffectType::phaser:
        case EffectType::barberpolePhaser:
        case EffectType::beatRepeater:
        {
            const char* freeId = effectType == EffectType::beatRepeater ? "length" : "rate";
            if (id == freeId)
                return !isSynced();
            if (id == "division")
                return isSynced();
            return true;
        }
        case EffectType::timeSlicer:
            if (id == "engine")
                return false;
            if (id == "slices" || id == "probability" || id == "gate" || id == "crossfade")
                return engineMode != 1;
            if (id == "grainSize" || id == "overlap" || id == "stereoSpread" || id == "window")
                return engineMode == 1;
            return true;
        case EffectType::multibandPanner:
            if (id == "mode" || id == "panLaw")
                return false;
            if (id == "pan" || id == "mid" || id == "side" || id == "output")
                return engineMode != 1;
            if (id == "lowPan" || id == "linkLowMid" || id == "midPan" || id == "linkMidHigh" || id == "highPan"
                || id == "lowMidX" || id == "midHighX" || id == "msBalance")
                return engineMode == 1;
            return true;
        default:
            return true;
    }
}

void DeepEditor::syncBandLinks()
{
    if (effectType != EffectType::multibandPanner || engineMode != 1)
    {
        bandLinkSnapshot.valid = false;
        if (effectType == EffectType::multibandPanner)
            processor.getModulationMatrix().updateVeskRoutesForBandLinks(slot);
        return;
    }
    auto& snap = bandLinkSnapshot;
    const bool lm = readParameter("linkLowMid") >= 0.5f;
    const bool mh = readParameter("linkMidHigh") >= 0.5f;
    float low = readParameter("lowPan");
    float mid = readParameter("midPan");
    float high = readParameter("highPan");
    if (!snap.valid || lm != snap.linkLowMid || mh != snap.linkMidHigh)
    {
        snap = {true, lm, mh, low, mid, high};
        processor.getModulationMatrix().updateVeskRoutesForBandLinks(slot);
        return;
    }

    constexpr float eps = 0.0005f;
    const float dL = low - snap.lowPan;
    const float dM = mid - snap.midPan;
    const float dH = high - snap.highPan;
    const auto clampPan = [](float v) { return juce::jlimit(-1.0f, 1.0f, v); };
    const auto follow = [this, &clampPan](const char* id, float from, float delta)
    {
        const float moved = clampPan(from + delta);
        writeParameter(id, moved);
        return moved;
    };

    if (lm && !mh)
    {
        if (std::abs(dM) < std::abs(dL) && std::abs(dL) > eps)
            mid = follow("midPan", snap.midPan, dL);
        else if (std::abs(dM) > eps)
            low = follow("lowPan", snap.lowPan, dM);
    }
    else if (lm && mh)
    {
        float d = 0.0f;
        if (std::abs(dL) >= std::abs(dM) && std::abs(dL) >= std::abs(dH) && std::abs(dL) > eps)
            d = dL;
        else if (std::abs(dM) >= std::abs(dH) && std::abs(dM) > eps)
            d = dM;
        else if (std::abs(dH) > eps)
            d = dH;
        if (std::abs(d) > eps)
        {
            low = follow("lowPan", snap.lowPan, d);
            mid = follow("midPan", snap.midPan, d);
            high = follow("highPan", snap.highPan, d);
        }
    }
    else if (mh)
    {
        if (std::abs(dM) < std::abs(dH) && std::abs(dH) > eps)
            mid = follow("midPan", snap.midPan, dH);
        else if (std::abs(dM) > eps)
            high = follow("highPan", snap.highPan, dM);
    }

    snap.lowPan = low;
    snap.midPan = mid;
    snap.highPan = high;
    processor.getModulationMatrix().updateVeskRoutesForBandLinks(slot);
}

int DeepEditor::tranceAutoMode() const
{
    if (readParameter("autoRandomise") < 0.5f)
        return 0;
    return readParameter("autoRandomiseBinary") >= 0.5f ? 2 : 1;
}

void DeepEditor::setTranceAutoMode(int requested)
{
    if (effectType != EffectType::tranceGate)
        return;
    requested = juce::jlimit(0, 2, requested);
    const int mode = requested == tranceAutoMode() ? 0 : requested;
    writeParameter("autoRandomiseBinary", mode == 2 ? 1.0f : 0.0f);
    writeParameter("autoRandomise", mode != 0 ? 1.0f : 0.0f);
    refreshTranceAutoButton();
}

void DeepEditor::refreshTranceAutoButton()
{
    if (effectType != EffectType::tranceGate || autoRandomButton == nullptr)
        return;
    const int mode = tranceAutoMode();
    if (mode == shownAutoMode)
        return;
    shownAutoMode = mode;
    ZorvProperty::set(*autoRandomButton, ZorvProperty::tranceAutoMode, mode);
    setToggleIfChanged(*autoRandomButton, mode == 2);
    autoRandomButton->setTooltip(autoRandomTooltips[static_cast<size_t>(mode)]);
    autoRandomButton->repaint();
}

void DeepEditor::refreshTranceModeButtons()
{
    const bool trance = effectType == EffectType::tranceGate;
    for (auto& button : tranceModeButtons)
        button.setVisible(trance);
    if (!trance)
        return;
    const bool nextGate = readParameter("gateLengthMode") >= 0.5f;
    setToggleIfChanged(tranceModeButtons[0], paintMode == 0);
    setToggleIfChanged(tranceModeButtons[1], paintMode == 1);
    setToggleIfChanged(tranceModeButtons[2], !nextGate);
    setToggleIfChanged(tranceModeButtons[3], nextGate);
}

void DeepEditor::selectTranceMode(int index)
{
    if (index == 0 || index == 1)
    {
        paintMode = index;
        if (trancePattern != nullptr)
            trancePattern->setPaintMode(index);
    }
    else if (index == 2 || index == 3)
    {
        writeParameter("gateLengthMode", index == 2 ? 0.0f : 1.0f);
    }
    refreshTranceModeButtons();
}

void DeepEditor::fillTrancePattern(int kind, bool rightClick)
{
    if (effectType != EffectType::tranceGate || kind < 0 || kind > 3)
        return;
    if (readParameter("autoRandomise") >= 0.5f)
    {
        // Editing the pattern by hand takes it back from AUTO RND.
        writeParameter("autoRandomise", 0.0f);
        refreshTranceAutoButton();
    }

    std::array<float, tranceGateSteps> v{};
    for (int i = 0; i < tranceGateSteps; ++i)
    {
        const auto step = static_cast<size_t>(i);
        const bool odd = i % 2 == 0; // steps 1, 3, ..., 15
        const float k = static_cast<float>(i / 2);
        switch (kind)
        {
            case 0: v[step] = rightClick ? 0.0f : 1.0f; break;
            case 1: v[step] = (odd != rightClick) ? 1.0f : 0.0f; break;
            case 2: v[step] = rightClick ? (odd ? k / 7.0f : 0.0f) : static_cast<float>(i) / 15.0f; break;
            default: v[step] = rightClick ? (odd ? 1.0f - k / 7.0f : 0.0f) : 1.0f - static_cast<float>(i) / 15.0f; break;
        }
    }
    for (int i = 0; i < tranceGateSteps; ++i)
        writeParameter(tranceGateStepParameterId(i), v[static_cast<size_t>(i)]);
    if (auto* pattern = findControl("__pattern"))
        pattern->repaint();
}

void DeepEditor::toggleGranularTiming()
{
    if (effectType != EffectType::granularDelay || !hasParameter("timing"))
        return;
    writeParameter("timing", isSynced() ? 0.0f : 1.0f);
}
