/*
 * Runs the step gate page: header buttons choose what painting edits, how gate length is measured,
 * ready-made fills and automatic randomising, while the pattern and knobs lie below. Most state
 * lives in parameters that the buttons write and tick() reads back, so the buttons also follow
 * changes made elsewhere. The paint mode is the exception, held in a member and handed to each new
 * pattern. A rebuild relies on begin() resetting the remembered button state before addExtras()
 * creates a new AUTO RND button.
 */
#include "editor/rack/deep/TranceGateSection.h"

#include "editor/rack/TranceGatePattern.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/VeskSlider.h"

namespace
{
constexpr const char* tranceDiceTooltip =
    "Trance Gate Deep Edit randomisation: left-click randomises the 16 Velocity steps; right-click also randomises "
    "Depth and Gate Length. Probability values and AUTO RND mode are always preserved.";

// The index is shared with modeTooltips, modeButtons and selectMode(): 0 and 1 are the paint
// modes, 2 and 3 the gate-length modes.
constexpr std::array<const char*, 4> modeTexts{"VEL", "PROB", "STEP", "NEXT GATE"};
constexpr std::array<const char*, 4> modeTooltips{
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

// Indexed by autoMode(), so the order must stay off, dynamic, binary.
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

const ZorvIcons::Artwork& diceArtwork()
{
    return ZorvIcons::get(ZorvIcons::Icon::dice);
}
} // namespace

TranceGateSection::TranceGateSection(DeepPage& owner) : DeepSection(owner)
{
    // The mode buttons are plain members, created once and kept through rebuilds. They start
    // hidden, and refreshModeButtons() reveals them while the page is shown.
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        auto& button = modeButtons[i];
        button.setButtonText(modeTexts[i]);
        button.setTooltip(modeTooltips[i]);
        button.onClick = [this, i] { selectMode(static_cast<int>(i)); };
        addToHeader(button);
        button.setVisible(false);
    }
}

TranceGateSection::~TranceGateSection()
{
    pattern = nullptr;
}

void TranceGateSection::begin()
{
    // No mode equals -1, so the next refresh sets up the button in full. With the old value kept,
    // a new button whose mode had not changed would be left without its tooltip and toggle state.
    shownAutoMode = -1;
}

std::unique_ptr<juce::Component> TranceGateSection::createControl(const EffectParameterSpec& spec)
{
    const juce::String id(spec.id);
    // Depth and gate length become horizontal sliders because layoutContent() puts them in
    // 60-pixel strips under the pattern.
    if (id != "depth" && id != "stepLength")
        return DeepSection::createControl(spec);
    auto slider = std::make_unique<VeskSlider>(tree(), processor(), parameterId(spec.id), spec.name, destination(spec),
                                               VeskSlider::Horizontal, spec.suffix, spec.decimals);
    slider->enableNumericEntry();
    slider->useSideAssignLayout(true);
    return slider;
}

void TranceGateSection::addExtras()
{
    autoRandomButton = std::make_unique<SvgIconButton>("Trance Gate Auto Random", diceArtwork().data,
                                                       diceArtwork().size, "AUTO RND", true);
    // The second icon colour shows in the toggled state, which refreshAutoButton() sets for binary
    // mode only.
    autoRandomButton->setToggledIcon(diceArtwork().data, diceArtwork().size,
                                     juce::Colour(0xff8e63ff).brighter(0.25f).getARGB());
    autoRandomButton->setIconScale(0.58f);
    // Left asks for dynamic and right for binary. setAutoMode() turns a repeated request into off,
    // so either click works as a switch for its own mode.
    autoRandomButton->onClick = [this] { setAutoMode(1); };
    autoRandomButton->onRightClick = [this] { setAutoMode(2); };
    addToHeader(*autoRandomButton);

    for (size_t i = 0; i < fillButtons.size(); ++i)
    {
        auto button = std::make_unique<DualClickTextButton>(fillTexts[i]);
        button->setTooltip(fillTooltips[i]);
        const int kind = static_cast<int>(i);
        button->onClick = [this, kind] { fillPattern(kind, false); };
        button->onRightClick = [this, kind] { fillPattern(kind, true); };
        addToHeader(*button);
        fillButtons[i] = std::move(button);
    }
    refreshAutoButton();

    auto made = std::make_unique<TranceGatePattern>(tree(), processor(), slot());
    // Hands over the mode chosen before the rebuild; otherwise the new pattern and the lit VEL or
    // PROB button could disagree.
    made->setPaintMode(paintMode);
    // The raw pointer is taken before the move, since addControl() receives ownership and made is
    // empty afterwards.
    pattern = made.get();
    addControl(std::move(made), 0, "__pattern");
    refreshModeButtons();
}

void TranceGateSection::clear()
{
    DeepSection::clear();
    // The pattern is owned by the controls, not by this pointer, so it is forgotten here to keep
    // later calls from reaching a removed component.
    pattern = nullptr;
    autoRandomButton.reset();
    for (auto& button : fillButtons)
        button.reset();
    for (auto& button : modeButtons)
        button.setVisible(false);
}

const char* TranceGateSection::diceTooltip() const
{
    return tranceDiceTooltip;
}

void TranceGateSection::tick()
{
    refreshAutoButton();
    refreshModeButtons();
}

DualClickTextButton* TranceGateSection::getFillButton(int index) const
{
    // An index outside 0 to 3 is clamped. The result is null before addExtras() has run and after
    // clear().
    return fillButtons[static_cast<size_t>(juce::jlimit(0, 3, index))].get();
}

int TranceGateSection::autoMode() const
{
    // Two parameters encode three states. The binary flag counts only while autoRandomise is on,
    // so a flag left at 1 still reads as off.
    if (read("autoRandomise") < 0.5f)
        return 0;
    return read("autoRandomiseBinary") >= 0.5f ? 2 : 1;
}

void TranceGateSection::setAutoMode(int requested)
{
    if (!isShown())
        return;
    requested = juce::jlimit(0, 2, requested);
    // Asking for 2 while 2 is active gives 0, but asking for 2 while 1 is active switches straight
    // to binary.
    const int mode = requested == autoMode() ? 0 : requested;
    // The kind is written before the on switch, so randomising does not start with the kind left
    // from an earlier use.
    write("autoRandomiseBinary", mode == 2 ? 1.0f : 0.0f);
    write("autoRandomise", mode != 0 ? 1.0f : 0.0f);
    refreshAutoButton();
}

void TranceGateSection::refreshAutoButton()
{
    if (!isShown() || autoRandomButton == nullptr)
        return;
    const int mode = autoMode();
    // tick() comes through here constantly, so an unchanged mode ends early and costs no repaint.
    if (mode == shownAutoMode)
        return;
    shownAutoMode = mode;
    ZorvProperty::set(*autoRandomButton, ZorvProperty::tranceAutoMode, mode);
    setToggleIfChanged(*autoRandomButton, mode == 2);
    autoRandomButton->setTooltip(autoRandomTooltips[static_cast<size_t>(mode)]);
    autoRandomButton->repaint();
}

void TranceGateSection::refreshModeButtons()
{
    const bool shown = isShown();
    for (auto& button : modeButtons)
        button.setVisible(shown);
    if (!shown)
        return;
    const bool nextGate = read("gateLengthMode") >= 0.5f;
    // Two independent pairs: one of the first two buttons is lit from the member, one of the last
    // two from the gateLengthMode parameter.
    setToggleIfChanged(modeButtons[0], paintMode == 0);
    setToggleIfChanged(modeButtons[1], paintMode == 1);
    setToggleIfChanged(modeButtons[2], !nextGate);
    setToggleIfChanged(modeButtons[3], nextGate);
}

void TranceGateSection::selectMode(int index)
{
    if (!isShown())
        return;
    if (index == 0 || index == 1)
    {
        // The paint mode is editor state and touches no parameter, unlike the gate-length choice
        // below. It is remembered even when there is no pattern yet.
        paintMode = index;
        if (pattern != nullptr)
            pattern->setPaintMode(index);
    }
    else if (index == 2 || index == 3)
    {
        write("gateLengthMode", index == 2 ? 0.0f : 1.0f);
    }
    refreshModeButtons();
}

void TranceGateSection::fillPattern(int kind, bool rightClick)
{
    if (!isShown() || kind < 0 || kind > 3)
        return;
    if (read("autoRandomise") >= 0.5f)
    {
        // Editing the pattern by hand takes it back from AUTO RND.
        write("autoRandomise", 0.0f);
        refreshAutoButton();
    }

    std::array<float, tranceGateSteps> v{};
    for (int i = 0; i < tranceGateSteps; ++i)
    {
        const auto step = static_cast<size_t>(i);
        // Step numbers count from 1 while i counts from 0, so an even i is an odd step.
        const bool odd = i % 2 == 0; // steps 1, 3, ..., 15
        // The integer division numbers the odd steps 0 to 7, so step 5 (i = 4) has k = 2.
        const float k = static_cast<float>(i / 2);
        switch (kind)
        {
            case 0: v[step] = rightClick ? 0.0f : 1.0f; break;
            // The comparison swaps the halves: a left click fills steps 1, 3, 5 and so on, a right
            // click steps 2, 4, 6 and so on.
            case 1: v[step] = (odd != rightClick) ? 1.0f : 0.0f; break;
            // Both ramps reach exactly 1: the full one at i = 15, the odd-only one at step 15,
            // where k is 7. A right click puts step 5 at 2/7, about 0.29. The divisors 15 and 7
            // assume 16 steps.
            case 2: v[step] = rightClick ? (odd ? k / 7.0f : 0.0f) : static_cast<float>(i) / 15.0f; break;
            default: v[step] = rightClick ? (odd ? 1.0f - k / 7.0f : 0.0f) : 1.0f - static_cast<float>(i) / 15.0f; break;
        }
    }
    for (int i = 0; i < tranceGateSteps; ++i)
        write(tranceGateStepParameterId(i), v[static_cast<size_t>(i)]);
    if (pattern != nullptr)
        pattern->repaint();
}

void TranceGateSection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    if (autoRandomButton != nullptr)
        autoRandomButton->setBounds(takeRight(header, 116, 3, 4));
    // Buttons are taken from the right edge inwards, so counting down makes them read ALL, ALT,
    // IN, OUT from left to right.
    for (int i = 3; i >= 0; --i)
        if (auto& button = fillButtons[static_cast<size_t>(i)])
            button->setBounds(takeRight(header, 58, 2, 5));
    const int hb = juce::jmax(24, full.getHeight() - 10);
    // Offset and width of each mode button within the full header. The gaps are 4, 12 and 4
    // pixels, the wide one parting the paint pair from the gate-length pair.
    constexpr std::array<std::array<int, 2>, 4> modePlaces{{{244, 49}, {297, 54}, {363, 59}, {426, 99}}};
    for (size_t i = 0; i < modePlaces.size(); ++i)
        modeButtons[i].setBounds(full.getX() + modePlaces[i][0], full.getY() + 5, modePlaces[i][1], hb);
    DeepSection::layoutHeader(header, full);
}

void TranceGateSection::layoutContent(DeepContentArea& area)
{
    const int W = area.W;
    const int cw = area.cw;
    area.setContentSize(cw, juce::jmax(186, area.H));
    // With W and cw at 1000 this is min(670, 400) = 400. The pattern then gets 588 pixels, and
    // each slider below it 289.
    const int leftW = W - 10 > 300 ? juce::jmin(juce::jmax(300, W - 330), juce::jmax(300, juce::roundToInt(0.4 * cw)))
                                   : 300;
    // Same as the larger of 282 and leftW - 24, so the three columns do not shrink further once
    // the left part is at its minimum of 300.
    const int c = leftW - 12 > 294 ? leftW - 24 : 282;
    const int colW = juce::jmax(96, c / 3);
    area.place("mix", 6, 12, colW - 8, 150);
    area.place("division", colW + 6, 12, colW - 8, 54);
    area.place("patternLength", colW + 6, 68, colW - 8, 54);
    area.place("smooth", 2 * colW + 6, 12, colW - 8, 150);
    const int patW = juce::jmax(190, cw - leftW - 12);
    area.place("__pattern", leftW, 8, patW, 112);
    const int half = patW / 2;
    // The sliders start 6 pixels below the pattern, which ends at 120, and finish at 186, the
    // minimum content height set above.
    area.place("stepLength", leftW, 126, juce::jmax(150, half - 5), 60);
    area.place("depth", leftW + half + 5, 126, juce::jmax(150, patW - half - 5), 60);
}
