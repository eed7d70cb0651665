/*
 * Builds the editor's controls, lays them out for the scaling mode and keeps them in step with the
 * processor. Everything but the manual viewer, the resize corner and the tooltip windows lives
 * under layoutRoot, whose transform does the scaling, so the layout code works in unscaled units.
 * A 50 ms timer polls the processor for MIDI learn, modulation and captions and compares them with
 * what was last shown. Window sizes run from resized() through a pending size to the processor and
 * the size file once they have settled. The constructor's order matters: controls first, then
 * reparenting, then sizes.
 */
#include "editor/shell/PluginEditor.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/PointerOver.h"
#include "editor/shell/EditorLayout.h"
#include "editor/shell/EditorSizeFile.h"
#include "editor/shell/HostXErrors.h"
#include "editor/theme/ZorvIcons.h"
#include "model/ModulationDestinations.h"
#include "model/ValueText.h"
#include "processor/PluginProcessor.h"

#include <ZorvBinaryData.h>

#include <cmath>

namespace
{
constexpr juce::uint32 captionColour = 0xffc6cae1;
constexpr juce::uint32 noticeLifetimeMs = 3000;
// The header level controls whose MIDI activity flashes them; they are no learn clients.
constexpr std::array<const char*, 3> headerActivityParameters{"inputDb", "limiterAmount", "outputDb"};
constexpr juce::uint32 captionOffColour = 0xff58cbfd;

// The raw value of a switch parameter is a float, so 0.5 and above counts as on. A null pointer,
// as for an unknown parameter ID, counts as off.
bool isSwitchedOn(const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load() >= 0.5f;
}

const ZorvIcons::Artwork& icon(ZorvIcons::Icon which)
{
    return ZorvIcons::get(which);
}

std::unique_ptr<SvgIconButton> makeIconButton(const juce::String& name, ZorvIcons::Icon which, const juce::String& text)
{
    const auto& art = icon(which);
    return std::make_unique<SvgIconButton>(name, art.data, art.size, text, true);
}

void setCaption(juce::Label& label, const juce::String& text, bool off)
{
    label.setText(text, juce::dontSendNotification);
    ZorvTheme::setThemedColour(label, juce::Label::textColourId, off ? captionOffColour : captionColour);
}
} // namespace

ZorvVeskAudioProcessorEditor::ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      millisecondCounter([] { return juce::Time::getMillisecondCounter(); }),
      processorRef(owner),
      theme(ZorvTheme::Manager::getShared()),
      veskKnob(owner),
      presetLayer(owner),
      settingsLayer(owner),
      effectRack(owner.getParameterTree(), owner),
      deepEditor(owner.getParameterTree(), owner),
      sourceHistory(owner),
      lfoPage(owner.getParameterTree(), owner, sourceHistory),
      matrixPageComponent(owner.getParameterTree(), owner, sourceHistory)
{
    ZorvHostXErrors::tolerateGoneWindows();
    inputBypassValue = owner.getParameterTree().getRawParameterValue("inputBypass");
    outputBypassValue = owner.getParameterTree().getRawParameterValue("outputBypass");
    // The indices keep the order of headerActivityParameters; pollMidiActivity() pairs them by
    // position with the input, limit and output sliders.
    for (size_t i = 0; i < headerActivityIndices.size(); ++i)
        headerActivityIndices[i] = owner.getParameterIndex(headerActivityParameters[i]);
    setLookAndFeel(&lookAndFeel);
    setOpaque(true);
    logoImage = juce::ImageCache::getFromMemory(ZorvBinaryData::zorvvesk_logo_png,
                                                ZorvBinaryData::zorvvesk_logo_pngSize);

    logoArea.setTooltip("Click the ZorvVesk logo (left or right) to open Settings.");
    PersistentTooltipWindow::setAlwaysShowTooltip(logoArea);
    logoArea.onLeftClick = [this] { settingsLayer.show(); };
    logoArea.onRightClick = [this] { settingsLayer.show(); };
    logoArea.onHotspotRightClick = [this] { transmissionOverlay.startTransmission(); };
    addAndMakeVisible(logoArea);

    updateNotice.setTooltip("A new ZorvVesk version is available. Click to open the download location from the "
                            "Zorvanthic update manifest.");
    updateNotice.onClick = [this] { processorRef.getUpdateService().openDownloadPage(); };
    addAndMakeVisible(updateNotice);
    updateNotice.setVisible(false);

    veskLabel.setText("VESK", juce::dontSendNotification);
    inputLabel.setText("INPUT", juce::dontSendNotification);
    limitLabel.setText("LIMIT", juce::dontSendNotification);
    outputLabel.setText("OUTPUT", juce::dontSendNotification);
    for (auto* label : {&veskLabel, &inputLabel, &limitLabel, &outputLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        ZorvTheme::setThemedColour(*label, juce::Label::textColourId, captionColour);
        label->setFont(juce::FontOptions(11.5f, juce::Font::bold));
    }

    configureHeaderSlider(veskKnob, {}, 3);
    configureHeaderSlider(inputSlider, " dB", 1);
    configureHeaderSlider(limitSlider, {}, 2);
    configureHeaderSlider(outputSlider, " dB", 1);

    veskKnob.setTooltip("VESK is the global macro that can move any parameter assigned with a small VESK button. "
                        "Use the small VESK buttons in Deep Edit to assign destinations. Right-click for MIDI Learn "
                        "(or to cancel / unlearn) and to clear all VESK assignments.");
    inputSlider.setTooltip("Input sets the gain feeding the reorderable effect chain. Right-click toggles the input "
                           "feed on/off so frozen delay/reverb tails can continue without new input.");
    limitSlider.setTooltip("Limit sets the strength of ZorvVesk's final safety limiter. LIMIT 0 is true "
                           "bypass/unity gain; the non-linear range reaches a -12 dB safety ceiling, and old presets "
                           "are translated so their limiter ceiling is preserved. Right-click locks or unlocks it "
                           "against ALL randomisation.");
    outputSlider.setTooltip("Output sets the final gain before the safety limiter. Right-click toggles final output "
                            "mute/bypass while the internal DSP continues running.");

    veskKnob.setParameterId("vesk");
    hyperspaceSweep.onFrame = [this] { theme->notifyListeners(); };

    auto& tree = processorRef.getParameterTree();
    veskAttachment = std::make_unique<SliderAttachment>(tree, "vesk", veskKnob);
    inputAttachment = std::make_unique<SliderAttachment>(tree, "inputDb", inputSlider);
    limitAttachment = std::make_unique<SliderAttachment>(tree, "limiterAmount", limitSlider);
    outputAttachment = std::make_unique<SliderAttachment>(tree, "outputDb", outputSlider);
    // The attachments installed the parameters' own texts; the boxes show the decimals set above,
    // and a typing slip in one keeps the value.
    for (juce::Slider* slider : {static_cast<juce::Slider*>(&veskKnob), static_cast<juce::Slider*>(&inputSlider),
                                 static_cast<juce::Slider*>(&limitSlider), static_cast<juce::Slider*>(&outputSlider)})
    {
        // The number of decimals is copied into the lambda, so 0.5 in the limit box reads 0.50.
        // The slider appends its suffix by itself, which is why the input text carries no dB here.
        slider->textFromValueFunction = [decimals = slider->getNumDecimalPlacesToDisplay()](double value)
        { return juce::String(value, decimals); };
        slider->valueFromTextFunction = [slider](const juce::String& text)
        { return readTypedNumber(text, slider->getValue()); };
        slider->updateText();
    }

    // The icon buttons sit behind unique_ptrs: they must be made before wireHeaderActions() and
    // before the first resized(), which both reach through the pointers.
    undoButton = makeIconButton("Undo", ZorvIcons::Icon::undo, {});
    // The toggled state of this button serves only as the redo flash: redoFromHeader() sets it and
    // endRedoFlashIfDue() clears it.
    undoButton->setToggledIcon(icon(ZorvIcons::Icon::redo).data, icon(ZorvIcons::Icon::redo).size);
    undoButton->setIconOnly();
    undoButton->setIconScale(0.82f);
    orderButton = makeIconButton("Randomise Order", ZorvIcons::Icon::dice, "ORDER");
    paramButton = makeIconButton("Randomise Parameters", ZorvIcons::Icon::dice, "PARAM");
    helpButton = makeIconButton("Help", ZorvIcons::Icon::help, {});
    helpButton->setToggledIcon(icon(ZorvIcons::Icon::helpFilled).data, icon(ZorvIcons::Icon::helpFilled).size);
    helpButton->setIconOnly();
    helpButton->setIconScale(0.8f);
    ZorvProperty::set(*helpButton, ZorvProperty::helpIcon, true);
    allButton = makeIconButton("Randomise Everything", ZorvIcons::Icon::dice, "ALL");
    for (auto* dice : {orderButton.get(), paramButton.get(), allButton.get()})
        ZorvProperty::set(*dice, ZorvProperty::centredIcon, true);

    for (juce::Component* button : std::initializer_list<juce::Component*>{
             &mainButton, &lfosButton, &matrixButton, &saveButton, &loadButton, &initButton, &panicButton,
             helpButton.get(), undoButton.get(), orderButton.get(), paramButton.get(), allButton.get()})
        addAndMakeVisible(button);

    mainButton.setTooltip("MAIN shows the reorderable effect rack and the selected effect's Deep Edit controls. "
                          "Click to open the MAIN page.");
    lfosButton.setTooltip("LFOs opens the six LFOs, Displace, Affect, Alter and two Step Sequencers. Left-click "
                          "opens the page; right-click randomises only the nine internal LFO/Wander sources while "
                          "preserving timing mode and polarity, with Step Sequencers excluded.");
    matrixButton.setTooltip("MATRIX opens the 32-slot modulation routing matrix. Left-click opens the page; "
                            "right-click randomises Matrix routes, destinations and amounts, while Velocity, MIDI "
                            "Note, Mod Wheel, Random Per Hit, Continuous Random and Envelope are never introduced by "
                            "randomisation.");
    saveButton.setTooltip("SAVE stores the complete ZorvVesk sound and routing state as an .zvpreset file. Click to "
                          "open the preset save dialog.");
    loadButton.setTooltip("LOAD opens the ZorvVesk preset browser. FACTORY contains embedded presets and USER "
                          "contains saved .zvpreset files; single-click auditions a preset before loading.");
    initButton.setTooltip("INIT restores parameters to their designed default state. Left-click performs a full "
                          "plugin init; right-click resets only the currently selected effect to its defaults.");
    undoButton->setTooltip("Undo reverses exactly one previous ZorvVesk edit. Left-click performs one Undo; "
                           "right-click performs one Redo.");
    orderButton->setTooltip("RND ORDER changes only the serial order of unlocked effect blocks. Click to generate a "
                            "new eligible order.");
    paramButton->setTooltip("RND PARAMS changes parameters of unlocked effects while preserving order, bypass and "
                            "freeze states. Harshness-prone processors use bounded, weighted ranges so random values "
                            "do not pile up at their safety limits.");
    allButton->setTooltip("RND ALL performs broad ZorvVesk randomisation across the rack and modulation system. "
                          "Left-click randomises within the current ten effect types; right-click STRUCTURAL ALL may "
                          "replace unlocked processors using Settings probability weights without creating new "
                          "duplicate types, while locked duplicates remain and the limiter resets to its safe "
                          "default unless locked.");
    panicButton.setTooltip("PANIC clears regenerative delay, reverb, resonator and ratchet state immediately. Click "
                           "when you need to terminate runaway or lingering DSP state.");
    helpButton->setTooltip("HELP controls whether contextual tooltips are displayed throughout ZorvVesk. Click to "
                           "enable or disable Help; right-click opens the ZorvVesk user manual (also available from "
                           "Settings > HELP; click the ZorvVesk logo to open Settings). The manual is the page "
                           + juce::String(ManualViewer::manualFileName) + " installed with ZorvVesk.");
    // The button flips its state before onClick runs, so the handler reads the new state from
    // getToggleState().
    helpButton->setClickingTogglesState(true);

    wireHeaderActions();

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &veskLabel, &inputLabel, &limitLabel, &outputLabel, &veskKnob, &inputSlider, &limitSlider,
             &outputSlider, &effectRack, &deepEditor, &lfoPage, &matrixPageComponent})
        addAndMakeVisible(c);

    learnNotice.setInterceptsMouseClicks(false, false);
    learnNotice.setJustificationType(juce::Justification::centred);
    ZorvTheme::setThemedColour(learnNotice, juce::Label::backgroundColourId, 0xee0b0b10);
    ZorvTheme::setThemedColour(learnNotice, juce::Label::textColourId, 0xffff70dc);
    ZorvTheme::setThemedColour(learnNotice, juce::Label::outlineColourId, 0xffff3fd0);
    learnNotice.setFont(juce::FontOptions(12.0f, juce::Font::bold));
    addChildComponent(learnNotice);

    addChildComponent(transmissionOverlay);
    // Taking the current revision as seen keeps the first timer tick from treating existing
    // assignments as a change.
    lastAssignmentRevision = processorRef.getMidiLearn().getMidiAssignmentRevision();
    // Children added later lie in front, and the move under the root keeps this order.
    // isCoveredByOverlay() compares these positions, so the preset and settings layers must follow
    // the pages they cover.
    addChildComponent(presetLayer);
    addChildComponent(settingsLayer);
    addChildComponent(manualViewer);

    settingsLayer.onShowManual = [this] { manualViewer.open(); };
    theme->addListener(this);
    presetLayer.onPresetLoaded = [this] { refreshAfterStateChange(); };
    effectRack.onSlotSelected = [this](int slot) { deepEditor.setSlot(slot); };

    // A selected slot outside the ten is pulled in, so 12 becomes 9.
    effectRack.setSelectedSlot(juce::jlimit(0, 9, processorRef.getSlotActions().getSelectedSlot()));

    currentPage = mainPage;
    effectRack.setVisible(true);
    deepEditor.setVisible(true);
    lfoPage.setVisible(false);
    matrixPageComponent.setVisible(false);
    mainButton.setToggleState(true, juce::dontSendNotification);
    lfosButton.setToggleState(false, juce::dontSendNotification);
    matrixButton.setToggleState(false, juce::dontSendNotification);
    resized();
    repaint();

    // Everything but the manual viewer (and tooltip windows) moves under the scaled root.
    for (auto* child : juce::Array<juce::Component*>(getChildren()))
    {
        if (child == &manualViewer || dynamic_cast<juce::TooltipWindow*>(child) != nullptr)
            continue;
        // The loop walks a copy of the child list, since every removal changes the original. The
        // visible flag is carried across, so the hidden layers stay hidden.
        const auto visible = child->isVisible();
        removeChildComponent(child);
        layoutRoot.addChildComponent(child);
        child->setVisible(visible);
    }
    // The root takes no clicks itself but lets its children have them: a click on bare background
    // reaches the editor's mouseDown().
    layoutRoot.setInterceptsMouseClicks(false, true);
    layoutRoot.onPaint = [this](juce::Graphics& g) { paintBackground(g); };
    layoutRoot.setVisible(true);
    // Index 0 puts the root behind the manual viewer, which stayed a child of the editor and
    // covers the window unscaled.
    addChildComponent(layoutRoot, 0);

    // The mode has to be known before applySizeLimits() and restoreWindowSize(), which both work
    // from it.
    scalingMode = theme->scalingMode;

    updateLimitLabel();
    updateIoLabels();

    // The size changes until the end of the constructor are not the user's, so resized() must not
    // mark them for saving.
    sizeTrackingEnabled = false;
    // Our own constrainer and corner: a corner drag follows the pointer, any other resize gets
    // the largest size the mode allows inside it.
    setConstrainer(&sizeConstrainer);
    // A window of its own (the standalone program's) that the window manager made a size the
    // mode cannot take follows the size the editor took. The framework does not tell the window
    // system while it handles the window system's own resize, so the window is brought up to date
    // once that has been handled.
    sizeConstrainer.onRequestChanged = [safeThis = juce::Component::SafePointer<juce::Component>(this)] {
        juce::MessageManager::callAsync([safeThis] {
            if (safeThis == nullptr)
                return;
            // Where the editor has no framework window around it, as in a plug-in host, the cast
            // gives null and nothing is moved.
            auto* window = dynamic_cast<juce::ResizableWindow*>(safeThis->getTopLevelComponent());
            auto* content = window != nullptr ? window->getContentComponent() : nullptr;
            if (content == nullptr || !window->isOnDesktop() || !content->isParentOf(safeThis))
                return;
            // The window around the editor's size. The framework may already hold that size
            // without having told the window system, so the window is placed a pixel aside and
            // back: each step reaches the window system, with the size, and moves nothing else.
            const auto editorArea = content->getLocalArea(safeThis, safeThis->getLocalBounds());
            const auto border = window->getContentComponentBorder();
            // Right and bottom edges are used rather than width and height, so anything the
            // content holds above or left of the editor is counted too. A 1560 x 940 editor at (0,
            // 0) with borders of 4 at the left, right and bottom and 30 on top needs 1568 x 974.
            const auto target = window->getBounds().withSize(editorArea.getRight() + border.getLeftAndRight(),
                                                             editorArea.getBottom() + border.getTopAndBottom());
            window->setBounds(target.translated(1, 0));
            window->setBounds(target);
            // A window that grew here could keep an unpainted strip at its new edge (what was
            // painted before the window system took the size was cut at the old one): the whole
            // window is painted again, queued after the resize.
            window->repaint();
        });
    };
    setResizable(true, false);
    resizeCorner = std::make_unique<EditorResizeCorner>(*this, sizeConstrainer);
    resizeCorner->setAlwaysOnTop(true);
    // Added after the move under the root, the corner stays a child of the editor and keeps its
    // size at each scale.
    addAndMakeVisible(*resizeCorner);
    applySizeLimits();
    restoreWindowSize();

    sizeTrackingEnabled = true;
    // The restored size counts as already saved, so the timer writes the file only after a later
    // change.
    lastSavedSize = pendingSize = currentSize();
    processorRef.setEditorSize(getWidth(), getHeight());

    // The size is captured by value: what is applied again is the size at opening, whatever
    // currentSize() says by then.
    initialSizeKeeper.reapply = [this, size = currentSize()] { reapplyInitialSize(this, size); };
    initialSizeKeeper.start();

    startTimer(50);
}

// Learning is cancelled because this editor no longer polls to commit it or to show its notice.
// The listener goes before members are destroyed, and the size is saved while the processor and
// the size members can still be read.
ZorvVeskAudioProcessorEditor::~ZorvVeskAudioProcessorEditor()
{
    processorRef.getMidiLearn().cancelMidiLearn();
    theme->removeListener(this);
    saveWindowSizeOnClose();
    stopTimer();
    helpTooltipWindow.reset();
}

// Angles run clockwise from the top in radians: 1.25 pi is 225 degrees, lower left, and 2.75 pi is
// 495, lower right, an arc of 270. The last argument makes a drag stop at the ends instead of
// wrapping round. The decimals set here are read back when the constructor installs its text
// functions.
void ZorvVeskAudioProcessorEditor::configureHeaderSlider(juce::Slider& slider, const juce::String& suffix,
                                                         int decimals)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 68, 18);
    slider.setTextValueSuffix(suffix);
    slider.setNumDecimalPlacesToDisplay(juce::jmax(decimals, 0));
    slider.setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
}

// The array follows the LevelControl enum, which is also the left-to-right order in
// computeLayout(); getLevelControl() must keep the same order, or captions would stand over the
// wrong knobs. Indices outside are clamped: -1 gives the input label, 9 the output label.
juce::Label& ZorvVeskAudioProcessorEditor::getLevelLabel(int control) noexcept
{
    std::array<juce::Label*, ZorvLayout::numLevelControls> labels{&inputLabel, &veskLabel, &limitLabel,
                                                                   &outputLabel};
    return *labels[static_cast<size_t>(juce::jlimit(0, ZorvLayout::numLevelControls - 1, control))];
}

juce::Slider& ZorvVeskAudioProcessorEditor::getLevelControl(int control) noexcept
{
    std::array<juce::Slider*, ZorvLayout::numLevelControls> controls{&inputSlider, &veskKnob, &limitSlider,
                                                                      &outputSlider};
    return *controls[static_cast<size_t>(juce::jlimit(0, ZorvLayout::numLevelControls - 1, control))];
}

// layoutContent() deals these out by position: the first seven fill row A, the last five row B. A
// new button needs a weight at the same place in the layout header.
std::array<juce::Button*, 12> ZorvVeskAudioProcessorEditor::getHeaderButtons() noexcept
{
    return {&mainButton, &lfosButton,       &matrixButton,     &saveButton,       &loadButton,  &initButton,
            undoButton.get(), orderButton.get(), paramButton.get(), allButton.get(), &panicButton, helpButton.get()};
}

void ZorvVeskAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(ZorvTheme::mapColour(0xff060918));
}

// Runs as the root's paint callback, so coordinates are layout units and the root's transform
// scales the whole picture.
void ZorvVeskAudioProcessorEditor::paintBackground(juce::Graphics& g)
{
    const auto w = layoutRoot.getWidth();
    const auto h = layoutRoot.getHeight();
    g.setGradientFill(juce::ColourGradient(ZorvTheme::mapColour(0xff060918), 0.0f, 0.0f,
                                           ZorvTheme::mapColour(0xff15112b), static_cast<float>(w),
                                           static_cast<float>(h), false));
    g.fillAll();

    const auto header = juce::jmin(h, ZorvLayout::headerHeight);
    g.setColour(ZorvTheme::mapColour(0xff0a0e22));
    g.fillRect(0, 0, w, header);

    if (logoImage.isValid())
    {
        // Source and destination have the same size, so a logo too large for the header is cropped
        // at the right or bottom, never squeezed.
        const auto area = juce::Rectangle<int>(0, 0, juce::jmin(logoImage.getWidth(), w),
                                               juce::jmin(logoImage.getHeight(), ZorvLayout::headerHeight));
        if (g.clipRegionIntersects(area))
            g.drawImage(logoImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                        area.getWidth(), area.getHeight());
    }

    g.setColour(ZorvTheme::mapColour(0xff594ca1));
    g.drawLine(0.0f, static_cast<float>(header - 1), static_cast<float>(w), static_cast<float>(header - 1), 1.0f);
}

void ZorvVeskAudioProcessorEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    // The editor gets window coordinates; they are taken back through the root's transform before
    // the test against layout units. At scale 0.5 without margins, (100, 50) becomes (200, 100),
    // inside the 292 x 150 logo rectangle.
    const auto p = layoutRoot.getLocalPoint(this, e.position);
    if (p.x >= 0.0f && p.x < static_cast<float>(ZorvLayout::logoWidth) && p.y >= 0.0f
        && p.y < static_cast<float>(ZorvLayout::headerHeight))
        settingsLayer.show();
}

juce::String ZorvVeskAudioProcessorEditor::parameterDisplayName(const juce::String& parameterId)
{
    if (auto* parameter = processorRef.getParameterTree().getParameter(parameterId))
        return parameter->getName(64);
    return parameterId;
}

// One request does one of three things: a mapped parameter loses its controllers, an unmapped one
// starts learning, and one already learning stops. The number found is kept in was before
// unlearnMidi() removes the mapping, as the notice names it.
void ZorvVeskAudioProcessorEditor::handleMidiLearnRequest(const juce::String& parameterId, juce::Component* source)
{
    // An identifier the processor does not know has nothing to learn or unlearn: no notice.
    const int index = processorRef.getParameterIndex(parameterId);
    if (index < 0)
        return;

    const auto name = parameterDisplayName(parameterId);
    juce::String notice;
    if (const int was = processorRef.getMidiLearn().findMidiAssignmentForParameter(index); was >= 0)
    {
        // Every controller of the parameter goes, in one undo step.
        processorRef.getMidiLearn().unlearnMidi(parameterId);
        notice = "MIDI UNLEARNED: " + name + " (was "
                 + (was == midiPitchBendNumber ? juce::String("Pitch Bend") : "CC " + juce::String(was))
                 + ") - UNDO AVAILABLE";
    }
    else
    {
        const int result = processorRef.getMidiLearn().toggleMidiLearn(parameterId);
        // Remembering the index tells updateMidiLearnNotice() that this learn began at a widget,
        // so it keeps noticeSource.
        requestedLearnIndex = result >= 0 ? index : -1;
        // Zero or above means armed, -2 cancelled; other negative results are reported as a full
        // map.
        if (result >= 0)
            notice = "MIDI LEARN: move a controller for " + name;
        else if (result == -2)
            notice = "MIDI LEARN CANCELLED";
        else
            notice = "MIDI MAP FULL (" + juce::String(numMidiAssignmentSlots)
                     + " ASSIGNMENTS) - delete one in Settings > MIDI";
    }
    showMidiLearnNotice(notice, source);
    updateMidiLearnNotice();
}

// Runs on each tick and after each request. A finished learn is committed first, so the learn
// index and revision read afterwards are those that follow the commit. If neither differs from
// what was last seen, the method ends early; otherwise both are stored and the widgets are told.
void ZorvVeskAudioProcessorEditor::updateMidiLearnNotice()
{
    auto& midi = processorRef.getMidiLearn();
    juce::String learnedId;
    int number = -1, channel = 0;
    if (midi.commitMidiLearn(learnedId, number, channel))
        showMidiLearnNotice("MIDI LEARNED: " + describeMidiControl(number, channel) + "  >  "
                                + parameterDisplayName(learnedId),
                            noticeSource.getComponent());

    const int learning = midi.getLearnParameterIndex();
    // Armed elsewhere (the MIDI settings page): the notice has no widget to stand under.
    if (learning >= 0 && learning != lastNoticedLearnIndex && learning != requestedLearnIndex)
        noticeSource = nullptr;
    const int revision = midi.getMidiAssignmentRevision();

    if (learning == lastNoticedLearnIndex && revision == lastAssignmentRevision)
    {
        // The same learn still runs: its widgets repaint so their indicator pulses.
        if (learning >= 0)
            midi.notifyMidiLearnStateChanged(learning);
        return;
    }

    lastNoticedLearnIndex = learning;
    lastAssignmentRevision = revision;
    midi.notifyMidiLearnStateChanged(-1);
    // The colon keeps other texts out: MIDI LEARNED: and MIDI LEARN CANCELLED do not begin with
    // this prefix, so results stay up for their full time and only the prompt goes.
    if (learning < 0 && learnNotice.isVisible() && learnNotice.getText().startsWith("MIDI LEARN:"))
        learnNotice.setVisible(false);
}

// Centres the notice under its source, keeps it 4 units inside the parent and starts its lifetime
// afresh. Without a source the anchor is an empty rectangle in the middle of the parent.
void ZorvVeskAudioProcessorEditor::showMidiLearnNotice(const juce::String& text, juce::Component* source)
{
    noticeSource = source;
    learnNotice.setText(text, juce::dontSendNotification);

    const auto* parent = learnNotice.getParentComponent();
    const int pw = parent != nullptr ? parent->getWidth() : getWidth();
    const int ph = parent != nullptr ? parent->getHeight() : getHeight();
    const int textWidth = juce::roundToInt(juce::GlyphArrangement::getStringWidth(learnNotice.getFont(), text));
    // Text 240 wide gives 268. In a parent 1560 wide, a source at x = 10 with width 60 then gives
    // left = 40 - 134 = -94, which becomes 4.
    const int b = juce::jmin(textWidth + 28, pw - 8);

    auto anchor = juce::Rectangle<int>(pw / 2, ph / 2, 0, 0);
    if (source != nullptr && parent != nullptr)
        anchor = parent->getLocalArea(source, source->getLocalBounds());

    int left = anchor.getX() + anchor.getWidth() / 2 - b / 2;
    left = left < 4 ? 4 : juce::jmin(left, juce::jmax(pw - b - 4, 4));
    int top = anchor.getBottom() + 2;
    // The limit of ph - 30 leaves 26 units for the notice and 4 below it: with ph = 940 a source
    // ending at 935 gives 910 instead of 937. In a very low parent the limit itself is held at 4.
    top = top < 4 ? 4 : juce::jmin(top, juce::jmax(ph - 30, 4));
    learnNotice.setBounds(left, top, b, 26);
    learnNotice.setVisible(true);

    expiringNoticeGeneration = ++noticeGeneration;
    noticeHideAtMs = millisecondCounter() + noticeLifetimeMs;
}

void ZorvVeskAudioProcessorEditor::expireMidiLearnNotice()
{
    // The newest notice only: an older one's time cannot hide it. While a learn runs its notice
    // stays; the wait goes on until the learn ended.
    if (expiringNoticeGeneration != noticeGeneration || !learnNotice.isVisible())
        return;
    // The signed difference survives the wrap of the 32-bit counter. A notice shown 256 ms before
    // the wrap is due at 2744; 128 ms before the wrap the difference is -2872, so it stays.
    if (static_cast<juce::int32>(millisecondCounter() - noticeHideAtMs) < 0)
        return;
    if (processorRef.getMidiLearn().getLearnParameterIndex() >= 0)
        return;
    expiringNoticeGeneration = 0;
    learnNotice.setVisible(false);
}

// Page numbers outside 0 to 2 are clamped. resized() is needed although the window keeps its size:
// layoutContent() places the rack and the deep editor only while the main page is current, so
// their bounds may be stale from a resize on another page.
void ZorvVeskAudioProcessorEditor::showPage(int page)
{
    currentPage = juce::jlimit(0, 2, page);
    effectRack.setVisible(currentPage == mainPage);
    deepEditor.setVisible(currentPage == mainPage);
    lfoPage.setVisible(currentPage == lfosPage);
    matrixPageComponent.setVisible(currentPage == matrixPage);
    mainButton.setToggleState(currentPage == mainPage, juce::dontSendNotification);
    lfosButton.setToggleState(currentPage == lfosPage, juce::dontSendNotification);
    matrixButton.setToggleState(currentPage == matrixPage, juce::dontSendNotification);
    resized();
    repaint();
}

// The full refresh after undo, redo, init or a loaded preset, when anything may have changed. The
// deep editor is given the selected slot again even if the number is the same, because the slot
// may now hold another effect.
void ZorvVeskAudioProcessorEditor::refreshAfterStateChange()
{
    effectRack.layoutCards();
    effectRack.refreshCards();
    deepEditor.setSlot(effectRack.getSelectedSlot());
    updateLimitLabel();
    updateIoLabels();
    repaint();
}

// The switch states are stored as shown, and timerCallback() compares the parameters with them;
// that way host automation and undo arrive here without a listener. The stored states, not fresh
// reads, feed caption and knob, so the two agree even if the host changes a switch meanwhile.
void ZorvVeskAudioProcessorEditor::updateIoLabels()
{
    shownInputOff = isSwitchedOn(inputBypassValue);
    shownOutputOff = isSwitchedOn(outputBypassValue);
    setCaption(inputLabel, shownInputOff ? "INPUT OFF" : "INPUT", shownInputOff);
    setCaption(outputLabel, shownOutputOff ? "OUTPUT OFF" : "OUTPUT", shownOutputOff);
    ZorvProperty::set(inputSlider, ZorvProperty::globalBypassed, shownInputOff);
    ZorvProperty::set(outputSlider, ZorvProperty::globalBypassed, shownOutputOff);
    inputSlider.repaint();
    outputSlider.repaint();
}

void ZorvVeskAudioProcessorEditor::updateLimitLabel()
{
    shownLimitLock = processorRef.getRandomLocks().isLimiterRandomLocked();
    setCaption(limitLabel, shownLimitLock ? "LIMIT LOCK" : "LIMIT", shownLimitLock);
    limitSlider.repaint();
}

// Running followPointer() with the unchanged pointer state creates or drops the help window at
// once; otherwise the switch would take effect only when the pointer next enters or leaves.
void ZorvVeskAudioProcessorEditor::setHelpTooltipsEnabled(bool on)
{
    helpTooltipsOn = on;
    followPointer(pointerOver);
}

void ZorvVeskAudioProcessorEditor::followPointer(bool over)
{
    // The framework's tooltip windows poll the pointer on timers of their own, and have the
    // desktop poll it too, for as long as they exist: they exist while the pointer is over us.
    pointerOver = over;
    if (!over)
    {
        helpTooltipWindow.reset();
        persistentTooltipWindow.reset();
        return;
    }
    // Its suppress callback returns helpTooltipsOn: while Help is on the general window shows the
    // tips, and this one keeps quiet so a marked control does not get two.
    if (persistentTooltipWindow == nullptr)
        persistentTooltipWindow =
            std::make_unique<PersistentTooltipWindow>(this, 500, [this] { return helpTooltipsOn; });
    if (!helpTooltipsOn)
        helpTooltipWindow.reset();
    else if (helpTooltipWindow == nullptr)
        helpTooltipWindow = std::make_unique<juce::TooltipWindow>(this, 650);
}

void ZorvVeskAudioProcessorEditor::themeSettingsChanged(bool coloursChanged)
{
    if (theme->scalingMode != scalingMode)
    {
        scalingMode = theme->scalingMode;
        applySizeLimits();
        // applySizeLimits() has clamped the size, but the mode may also ask for an aspect. If the
        // size already fits, setSize() would be without effect and never call resized(), so the
        // layout for the new mode is made directly.
        const auto constrained = constrainToScalingMode(getWidth(), getHeight());
        if (constrained == currentSize())
            resized();
        else
            setSize(constrained.width, constrained.height);
    }
    if (coloursChanged)
        lookAndFeel.applyThemeColours();
    ZorvTheme::reapplyThemedColours(*this);
    repaint();
}

void ZorvVeskAudioProcessorEditor::timerCallback()
{
    // Every duty polls and writes only what changed: a steady state repaints nothing.
    auto& updates = processorRef.getUpdateService();
    updates.checkIfDue();
    if (const bool show = updates.shouldShowNotice(); show != updateNotice.isVisible())
        updateNotice.setVisible(show);

    ++tickCount;
    windowShowing = ZorvShowing::askWindowSystem(*this);
    const bool showing = windowShowing;
    if (const bool over = ZorvPointer::isOver(*this); over != pointerOver)
        followPointer(over);
    auto& matrix = processorRef.getModulationMatrix();
    if (showing)
        matrix.rebuildMatrixCache();
    matrix.refreshMatrixCache();
    followVeskRing();

    // Glows nobody sees are not drawn; the counters are read again once the window shows.
    if (showing)
        pollMidiActivity();

    checkRenderer();
    saveWindowSizeIfSettled();
    // This comes before the expiry: a learn finished in this tick puts up its result with a new
    // deadline first, so the old one cannot hide it.
    updateMidiLearnNotice();
    expireMidiLearnNotice();
    endRedoFlashIfDue();

    // Host automation, undo and presets reach the captions within one tick.
    if (processorRef.getRandomLocks().isLimiterRandomLocked() != shownLimitLock)
        updateLimitLabel();
    if (isSwitchedOn(inputBypassValue) != shownInputOff || isSwitchedOn(outputBypassValue) != shownOutputOff)
        updateIoLabels();
}

// Only a direct child of the editor or of the root can count as covered; for others the answer is
// false. Within the root, a higher index lies further in front, so an open settings layer covers
// the preset layer and the pages but not itself.
bool ZorvVeskAudioProcessorEditor::isCoveredByOverlay(const juce::Component& ancestor) const noexcept
{
    // The manual viewer covers the whole window; the preset and settings layers cover what lies
    // beneath them in the layout root (their dim leaves it visible, but frozen).
    const auto* parent = ancestor.getParentComponent();
    if (parent == this)
        return &ancestor != &manualViewer && manualViewer.isVisible();
    if (parent != &layoutRoot)
        return false;
    const int index = layoutRoot.getIndexOfChildComponent(&ancestor);
    for (const juce::Component* overlay : {static_cast<const juce::Component*>(&presetLayer),
                                           static_cast<const juce::Component*>(&settingsLayer)})
        if (overlay->isVisible() && &ancestor != overlay && index < layoutRoot.getIndexOfChildComponent(overlay))
            return true;
    return false;
}

// Differences are measured from the values last drawn, not last read, so a slow drift adds up:
// steps of 0.001 in the offset are drawn at the third, when 0.003 exceeds 0.0025. Without a route
// both values are 0, so the ring falls back as soon as routing ends.
void ZorvVeskAudioProcessorEditor::followVeskRing()
{
    auto& matrix = processorRef.getModulationMatrix();
    const bool routed = matrix.isDestinationRouted(veskDestination);
    const float offset = routed ? matrix.getModulationDestinationOffset(veskDestination) : 0.0f;
    const float depth = routed ? matrix.getDestinationRouteAmount(veskDestination) : 0.0f;
    // Movements too small to see are not drawn.
    if (routed == veskRingActive && std::abs(offset - veskRingOffset) <= 0.0025f
        && std::abs(depth - veskRingDepth) <= 0.001f)
        return;
    veskRingActive = routed;
    veskRingOffset = offset;
    veskRingDepth = depth;
    ZorvProperty::set(veskKnob, ZorvProperty::modActive, routed);
    ZorvProperty::set(veskKnob, ZorvProperty::modOffset, static_cast<double>(offset));
    ZorvProperty::set(veskKnob, ZorvProperty::modDepth, static_cast<double>(depth));
    veskKnob.repaint();
}

// Any difference in the counter counts, not just a rise, so its wrap does no harm. Nothing is read
// while the window is hidden: a count that went from 5 to 9 meanwhile gives one flash when it
// shows again.
void ZorvVeskAudioProcessorEditor::pollMidiActivity()
{
    processorRef.getMidiLearn().pollMidiActivity();

    const std::array<juce::Slider*, 3> sliders{&inputSlider, &limitSlider, &outputSlider};
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto count = static_cast<juce::uint32>(
            processorRef.getMidiLearn().getMidiActivityCount(headerActivityIndices[i]));
        // The first pass after opening only records: old activity is no news.
        if (headerActivityPrimed && count != headerActivityCounts[i])
            flashMidiGlow(*sliders[i]);
        headerActivityCounts[i] = count;
    }
    headerActivityPrimed = true;
}

void ZorvVeskAudioProcessorEditor::checkRenderer()
{
    // The software renderer everywhere: it draws the glows and rings as designed. Where the
    // window offers one engine only (Linux) there is nothing to switch.
    if (rendererChecked)
        return;
    // Without a peer, or while it names no engines, rendererChecked stays false and the next tick
    // tries again; one success ends the checks.
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    if (peer->getAvailableRenderingEngines().isEmpty())
        return;
    if (peer->getCurrentRenderingEngine() != 0)
        peer->setCurrentRenderingEngine(0);
    rendererChecked = true;
}

//==============================================================================
ZorvScaling::WindowSize ZorvVeskAudioProcessorEditor::constrainToScalingMode(int width, int height) const
{
    return ZorvScaling::constrainToScalingMode(scalingMode, {width, height});
}

void ZorvVeskAudioProcessorEditor::applySizeLimits()
{
    sizeConstrainer.setScalingMode(scalingMode);
    // The limits apply to the current size at once; the mode's aspect is for
    // constrainToScalingMode to fit.
    const auto& mode = currentMode();
    const ZorvScaling::WindowSize limited{juce::jlimit(mode.minimum.width, mode.maximum.width, getWidth()),
                                          juce::jlimit(mode.minimum.height, mode.maximum.height, getHeight())};
    if (limited != currentSize())
        setSize(limited.width, limited.height);
}

void ZorvVeskAudioProcessorEditor::resized()
{
    const auto& mode = currentMode();
    // Cleared first, because the branch for an unscaled layout sets no transform and would keep
    // the one of an earlier scaled mode.
    layoutRoot.setTransform({});
    int contentWidth = getWidth();
    int contentHeight = getHeight();
    // CLASSIC lays out at the window's size; a host that makes the window smaller than the mode
    // allows gets the smallest layout scaled down, so that nothing is cut off.
    const bool belowClassic = !mode.scaled && (getWidth() < mode.minimum.width || getHeight() < mode.minimum.height);
    if (!mode.scaled && !belowClassic)
    {
        layoutRoot.setBounds(getLocalBounds());
    }
    else
    {
        contentWidth = mode.scaled ? mode.baseWidth : juce::jmax(getWidth(), mode.minimum.width);
        contentHeight = mode.scaled ? mode.baseHeight : juce::jmax(getHeight(), mode.minimum.height);
        // Uniformly scaled and centred; the editor's own paint fills what the content leaves.
        layoutRoot.setBounds(0, 0, contentWidth, contentHeight);
        // The smaller ratio decides. A 1600 x 1000 content in a 1200 x 900 window gets min(0.9,
        // 0.75) = 0.75, so it is 1200 x 750 and moves down by (900 - 750) / 2 = 75.
        const float s = juce::jmin(static_cast<float>(getHeight()) / static_cast<float>(contentHeight),
                                   static_cast<float>(getWidth()) / static_cast<float>(contentWidth));
        layoutRoot.setTransform(juce::AffineTransform::scale(s).translated(
            (static_cast<float>(getWidth()) - static_cast<float>(contentWidth) * s) * 0.5f,
            (static_cast<float>(getHeight()) - static_cast<float>(contentHeight) * s) * 0.5f));
    }
    layoutContent(contentWidth, contentHeight);
    manualViewer.setBounds(getLocalBounds());
    if (resizeCorner != nullptr)
        resizeCorner->setBounds(getLocalBounds().removeFromBottom(EditorResizeCorner::size)
                                    .removeFromRight(EditorResizeCorner::size));

    if (!sizeTrackingEnabled)
        return;
    // A size below the mode's minimum is not remembered, so a host's squeeze does not come back at
    // the next opening.
    if (getWidth() < mode.minimum.width || getHeight() < mode.minimum.height)
        return;
    // Back at the saved size there is nothing to write, so an earlier pending change is dropped.
    if (currentSize() == lastSavedSize)
    {
        pendingSize = lastSavedSize;
        sizeDirty = false;
        return;
    }
    pendingSize = currentSize();
    lastResizeMs = millisecondCounter();
    sizeDirty = true;
}

void ZorvVeskAudioProcessorEditor::layoutContent(int width, int height)
{
    const auto l = ZorvLayout::computeLayout(width, height);
    logoArea.setBounds(l.logoArea);
    updateNotice.setBounds(l.updateNotice);
    for (int i = 0; i < ZorvLayout::numLevelControls; ++i)
    {
        getLevelLabel(i).setBounds(l.captions[static_cast<size_t>(i)]);
        getLevelControl(i).setBounds(l.controls[static_cast<size_t>(i)]);
    }
    transmissionOverlay.setBounds(l.transmission);

    const auto buttons = getHeaderButtons();
    for (size_t i = 0; i < l.rowA.size(); ++i)
        buttons[i]->setBounds(l.rowA[i]);
    // Row B continues where row A ended: with seven buttons in A, i = 0 is buttons[7], the order
    // button.
    for (size_t i = 0; i < l.rowB.size(); ++i)
        buttons[l.rowA.size() + i]->setBounds(l.rowB[i]);

    lfoPage.setBounds(l.modulationPages);
    matrixPageComponent.setBounds(l.modulationPages);
    if (currentPage == mainPage)
    {
        effectRack.setBounds(l.effectRack);
        deepEditor.setBounds(l.deepEditor);
    }
    presetLayer.setBounds(l.overlays);
    settingsLayer.setBounds(l.overlays);
}

// The size comes from the first source that has one: the processor's state, the size file, or 1560
// x 940. The processor's size is taken only if both sides reach the minimum and is then capped;
// the file's is clamped both ways, so 0 x 0 gives the minimum. The fit to the mode's aspect comes
// last, as it applies to all three.
void ZorvVeskAudioProcessorEditor::restoreWindowSize()
{
    const auto& mode = currentMode();
    const auto stored = processorRef.getEditorSize();
    ZorvScaling::WindowSize size{1560, 940};
    if (stored.width >= mode.minimum.width && stored.height >= mode.minimum.height)
    {
        size = {juce::jmin(stored.width, mode.maximum.width), juce::jmin(stored.height, mode.maximum.height)};
    }
    else if (const auto fromFile = ZorvEditorSize::readSize(ZorvEditorSize::editorSizeFile()))
    {
        size = {juce::jlimit(mode.minimum.width, mode.maximum.width, fromFile->width),
                juce::jlimit(mode.minimum.height, mode.maximum.height, fromFile->height)};
    }
    size = constrainToScalingMode(size.width, size.height);
    setSize(size.width, size.height);
}

// Static and given a safe pointer, so a late call after the editor has gone does nothing. The
// comparison avoids a needless resize.
void ZorvVeskAudioProcessorEditor::reapplyInitialSize(juce::Component::SafePointer<ZorvVeskAudioProcessorEditor> editor,
                                                      ZorvScaling::WindowSize size)
{
    if (editor != nullptr && editor->currentSize() != size)
        editor->setSize(size.width, size.height);
}

// The processor keeps the size for this instance; the file offers it to others, which read it when
// the processor has none that fits.
void ZorvVeskAudioProcessorEditor::storeSize(ZorvScaling::WindowSize size)
{
    processorRef.setEditorSize(size.width, size.height);
    ZorvEditorSize::writeSize(ZorvEditorSize::editorSizeFile(), size);
}

// Writing waits until the size has stood still for 450 ms, which the 50 ms timer notices within a
// tick. The unsigned difference is right across a wrap of the counter. A pending size that is too
// small for the mode stays dirty and is looked at again on later ticks.
void ZorvVeskAudioProcessorEditor::saveWindowSizeIfSettled()
{
    if (!sizeTrackingEnabled || !sizeDirty)
        return;
    if (millisecondCounter() - lastResizeMs < 450u)
        return;
    const auto& mode = currentMode();
    if (pendingSize.width < mode.minimum.width)
        return;
    if (pendingSize.height >= mode.minimum.height && pendingSize == currentSize())
    {
        lastSavedSize = pendingSize;
        sizeDirty = false;
        storeSize(pendingSize);
    }
}

// Starts from the last settled size. If a change of mode has since raised the minimum above it,
// the current size is used, and if that is too small as well nothing is written, so the earlier
// file stays.
void ZorvVeskAudioProcessorEditor::saveWindowSizeOnClose()
{
    const auto& mode = currentMode();
    auto size = lastSavedSize;
    if (size.width < mode.minimum.width || size.height < mode.minimum.height)
        size = currentSize();
    if (size.width >= mode.minimum.width && size.height >= mode.minimum.height)
        storeSize(size);
}
