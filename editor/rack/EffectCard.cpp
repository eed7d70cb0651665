/*
 * Shows one rack slot as a card with a quick knob, a MIX knob, a bypass toggle and a lock, and
 * handles selecting, dragging, soloing and changing its effect. refreshType binds the widgets to
 * the slot's current type; everything that depends on the type is renewed there. The timer then
 * notices type changes, copies modulation state into widget properties and picks the card's look,
 * repainting when something shown has changed. User actions report the slot through onSelected,
 * while effect changes and solo go through slotActions.
 */
#include "editor/rack/EffectCard.h"

#include "editor/widgets/EditorShowing.h"
#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/EffectRack.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"
#include "processor/SlotActions.h"

#include <cmath>

namespace
{
constexpr juce::uint32 cyanDesign = 0xff58cbfd;
constexpr juce::uint32 soloDesign = 0xffff4fd8;
// The effect menu offers types 0 to 23.
constexpr int numTypes = 24;

juce::Colour cyan()
{
    return ZorvTheme::mapColour(cyanDesign, ZorvTheme::cyanRole);
}

// Double-click or Alt-click on a knob returns its parameter to the default.
void returnToDefaultOnDoubleClick(juce::Slider& slider, juce::AudioProcessorValueTreeState& tree,
                                  const juce::String& parameterId)
{
    if (auto* parameter = tree.getParameter(parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // The default is stored normalised, but the slider works in plain values, so it is limited
        // to 0..1, converted and snapped to a legal step.
        const auto normalisedDefault = juce::jlimit(0.0f, 1.0f, parameter->getDefaultValue());
        slider.setDoubleClickReturnValue(true, range.snapToLegalValue(range.convertFrom0to1(normalisedDefault)),
                                         juce::ModifierKeys::altModifier);
    }
}

void configureKnob(QuickControlSlider& knob)
{
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setNumDecimalPlacesToDisplay(2);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 78, 19);
    // A sweep of 270 degrees, from 225 to 495 clockwise from the top, that stops at its ends.
    knob.setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
}
} // namespace

// isShowingNow and startDrag are replaceable functions; the timer and mouseDrag check that they
// are set before calling them. The slot index is limited to the rack's range.
EffectCard::EffectCard(juce::AudioProcessorValueTreeState& parameterTree, ZorvVeskAudioProcessor& owner, int slotIndex,
                       EffectRack& ownerRack)
    : isShowingNow([this] { return ZorvShowing::isOnScreen(*this); }),
      startDrag([this](juce::DragAndDropContainer& container, const juce::var& description) {
          // An empty image makes JUCE use a snapshot of the card, and false keeps the drag inside
          // the application's own windows.
          container.startDragging(description, this, juce::ScaledImage(), false);
      }),
      tree(parameterTree),
      slotActions(EditorContext(owner).getSlotActions()),
      modulationMatrix(EditorContext(owner).getModulationMatrix()),
      liveValues(EditorContext(owner).live()),
      rack(ownerRack),
      slot(juce::jlimit(0, numEffectSlots - 1, slotIndex)),
      quickControl(owner),
      mixControl(owner)
{
    configureKnob(quickControl);
    configureKnob(mixControl);

    ioToggle.setClickingTogglesState(true);
    ZorvProperty::set(ioToggle, ZorvProperty::tinyBypass, true);
    ioToggle.setTooltip("I|O controls whether this slot contributes its processed signal to the rack. Left-click "
                        "changes the manual bypass state; Matrix I|O modulation can animate the effective state, and "
                        "right-click solos or un-solos this card while preserving the previous rack bypass states.");
    ioToggle.onRightClick = [this] { solo(); };

    const auto& open = ZorvIcons::get(ZorvIcons::Icon::padlockOpen);
    const auto& closed = ZorvIcons::get(ZorvIcons::Icon::padlockClosed);
    lockButton = std::make_unique<SvgIconButton>("Random lock", open.data, open.size, juce::String(), false);
    // The closed padlock shows while the toggle is on, which means locked.
    lockButton->setToggledIcon(closed.data, closed.size);
    lockButton->setClickingTogglesState(true);
    lockButton->setIconOnly();
    lockButton->setIconScale(0.72f);
    lockButton->setTooltip("The card lock protects this effect instance from effect swapping and parameter, order "
                           "and structural randomisation. Manual editing and dragging remain available while locked.");

    for (juce::Component* child : std::initializer_list<juce::Component*>{&quickControl, &mixControl, &ioToggle,
                                                                          lockButton.get(), &quickLabel, &mixLabel})
        addAndMakeVisible(child);

    for (auto* label : {&quickLabel, &mixLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        label->setFont(juce::FontOptions(12.5f, juce::Font::bold));
        // Clicks on a label fall through to the card, so they select the slot as well.
        label->setInterceptsMouseClicks(false, false);
        ZorvTheme::setThemedColour(*label, juce::Label::textColourId, juce::Colours::white.withAlpha((juce::uint8) 0xE0));
    }
    mixLabel.setText("MIX", juce::dontSendNotification);

    // The knobs take their own mouse events and the card's mouseDown does not see them, so they
    // pass the selection on. onSelected is looked up at each interaction and may be assigned after
    // construction.
    for (auto* knob : {&quickControl, &mixControl})
        knob->onInteraction = [this] {
            if (onSelected)
                onSelected(slot);
        };

    // Forced, so that the widgets are bound whatever currentType starts as.
    refreshType(true);
    // About fifteen ticks a second.
    startTimer(66);
}

EffectCard::~EffectCard()
{
    stopTimer();
}

// Rebinds both knobs, the toggles and the cached values to the slot's type. Unless forced, an
// unchanged type just has its title read again, which keeps the timer's call cheap.
void EffectCard::refreshType(bool force)
{
    const int type = liveValues.slotEffectType(slot);
    if (!force && type == currentType)
    {
        title = slotActions.getSlotDisplayName(slot);
        return;
    }
    currentType = type;
    title = slotActions.getSlotDisplayName(slot);

    const auto* primary = findEffectParameterSpec(type, primaryParameterForType(type));
    const auto* mix = findEffectParameterSpec(type, "mix");

    // The old attachments must go before new ones are made. Assigning over them would build the
    // new one first, and while both were attached the new range and value could be written into
    // the old effect's parameter.
    quickAttachment.reset();
    mixAttachment.reset();
    ioAttachment.reset();
    lockAttachment.reset();
    // These may still belong to the previous effect, and no new attachment replaces them when the
    // type has no primary parameter.
    quickControl.textFromValueFunction = nullptr;
    quickControl.valueFromTextFunction = nullptr;

    // An empty id tells the knob that it has no parameter.
    quickControl.setParameterId(primary != nullptr ? slotParameterIdCopy(slot, type, primary->id) : juce::String());
    mixControl.setParameterId(mix != nullptr ? slotParameterIdCopy(slot, type, "mix") : juce::String());

    // 0 means no modulation destination; updateModulationDisplay treats it as not routed.
    quickDestination = 0;
    mixDestination = 0;
    if (primary != nullptr)
    {
        const auto id = slotParameterIdCopy(slot, type, primary->id);
        quickAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, id, quickControl);
        // The attachment installs text functions and a double-click value of its own, so the
        // special texts and returnToDefaultOnDoubleClick have to come after it.
        if (effectTypeRecord(type).quickKnob.text == QuickKnobText::captureBeats)
            configureBeatRepeaterCaptureText(quickControl);
        // A frequency knob with a positive minimum swaps the parser for typed text; the knob's
        // present value is passed along with the text.
        if (juce::String(primary->suffix).trim().equalsIgnoreCase("Hz") && primary->minimum > 0.0f)
            quickControl.valueFromTextFunction = [this](const juce::String& text) {
                return parseFrequencyText(text, quickControl.getValue());
            };
        const auto name = juce::String(primary->name).toUpperCase();
        quickLabel.setText(name, juce::dontSendNotification);
        returnToDefaultOnDoubleClick(quickControl, tree, id);
        // A parameter with generic number 0 has no slot destination to show.
        quickDestination = primary->genericNumber != 0 ? slotDestinationId(slot, primary->genericNumber) : 0;
        quickControl.setTooltip(title + " / " + name
                                + " is this card's primary quick-control parameter. Drag to edit it; double-click "
                                  "restores its default value, and right-click the card title to replace this slot's "
                                  "processor.");
    }
    else
    {
        quickLabel.setText({}, juce::dontSendNotification);
    }

    if (mix != nullptr)
    {
        const auto id = slotParameterIdCopy(slot, type, "mix");
        mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, id, mixControl);
        returnToDefaultOnDoubleClick(mixControl, tree, id);
        // MIX is number 1 among the slot's destinations, whatever the type.
        mixDestination = slotDestinationId(slot, 1);
        mixControl.setTooltip(title + " / MIX sets the balance between dry input and processed effect signal for "
                                      "this card. Drag to edit it; double-click restores its default value.");
    }

    // Bypass and lock belong to the slot, so their ids do not involve the type. Attachments are
    // made just for parameters the tree has.
    if (tree.getParameter(slotBypassParameterIdCopy(slot)) != nullptr)
        ioAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            tree, slotBypassParameterIdCopy(slot), ioToggle);
    if (tree.getParameter(slotLockParameterId(slot)) != nullptr)
        lockAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            tree, slotLockParameterId(slot), *lockButton);

    // Marks the records as stale, so the next tick writes the modulation properties even if the
    // numbers happen to match those of the old effect.
    quickDisplay.valid = false;
    mixDisplay.valid = false;
    // Pointers to the live values, kept so that updateLook can read them on each tick without
    // building ids. The mix pointer depends on the type and is null when the effect has no mix.
    mixValue = mix != nullptr ? tree.getRawParameterValue(slotParameterId(slot, type, "mix")) : nullptr;
    bypassValue = tree.getRawParameterValue(slotBypassParameterId(slot));
    updateLook();
    repaint();
}

void EffectCard::setSelected(bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

// For a 200 by 120 card the header is 192 by 26 at (4, 2). The title starts 30 in, leaving room
// for I|O, and ends at x 168, before the lock at 172. The inner 186 pixels split into halves of 93
// for the two knobs. The jmax and jmin calls keep sizes from going negative on a very small card.
void EffectCard::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = juce::jmin(h, 30);
    headerBounds = {4, 2, juce::jmax(0, w - 8), juce::jmax(0, m - 4)};
    ioToggle.setBounds(7, 6, 23, m <= 4 ? 16 : juce::jmax(16, m - 12));
    lockButton->setBounds(headerBounds.getRight() - 24, headerBounds.getY() + 3, 21,
                          juce::jmax(18, headerBounds.getHeight() - 6));
    titleBounds = {headerBounds.getX() + 30, headerBounds.getY(), juce::jmax(0, headerBounds.getWidth() - 58),
                   headerBounds.getHeight()};

    const int bw = juce::jmax(0, w - 14);
    const int bh = juce::jmax(0, h - 14);
    const int top = juce::jmin(bh, 32);
    // The label takes its 22 pixels first and the knob gets what is left: with a height of 120,
    // 106 - 32 - 22 = 52.
    const int lh = juce::jmin(bh - top, 22);
    const int kh = bh - top - lh;
    const int half = bw / 2;
    quickLabel.setBounds(9, top + 7, juce::jmax(0, half - 4), lh);
    mixLabel.setBounds(half + 9, top + 7, juce::jmax(0, bw - half - 4), lh);
    quickControl.setBounds(10, top + lh + 7, juce::jmax(0, half - 6), kh);
    mixControl.setBounds(half + 10, top + lh + 7, juce::jmax(0, bw - half - 6), kh);
}

// Picks one look by priority: soloed, then off, then dry, else active. A bypassed card with MIX at
// 0 therefore shows as off. It repaints on a change alone, so it can run on every tick.
void EffectCard::updateLook()
{
    Look look = Look::active;
    const auto& matrix = modulationMatrix;
    // The same rule as the I|O button: a modulated I|O follows its activation, else the bypass.
    const bool bypassed = bypassValue != nullptr && bypassValue->load() >= 0.5f;
    const bool on = matrix.getDisplaySlotModulated(slot) ? matrix.getDisplaySlotActivation(slot) >= 0.5f : !bypassed;
    if (slotActions.getSoloedSlot() == slot)
        look = Look::soloed;
    else if (!on)
        look = Look::off;
    else if (mixValue != nullptr && mixValue->load() <= 0.0f)
        look = Look::dry;
    if (look == shownLook)
        return;
    shownLook = look;
    repaint();
}

juce::Rectangle<int> EffectCard::soloTagBounds() const
{
    // At most 36 pixels and at most a third of the title: a title of 134 gives 36, one of 90 gives
    // 30.
    const int w = juce::jmin(36, titleBounds.getWidth() / 3);
    return {titleBounds.getRight() - w, headerBounds.getY() + 5, w, juce::jmax(0, headerBounds.getHeight() - 10)};
}

void EffectCard::paint(juce::Graphics& g)
{
    const auto body = juce::Rectangle<float>(1.0f, 1.0f, (float) juce::jmax(0, getWidth() - 2),
                                             (float) juce::jmax(0, getHeight() - 2));
    g.setColour(ZorvTheme::mapColour(0xff10172f));
    g.fillRoundedRectangle(body, 8.0f);
    if (selected)
    {
        g.setColour(cyan());
        g.drawRoundedRectangle(body, 8.0f, 2.2f);
    }
    else
    {
        g.setColour(ZorvTheme::mapColour(0xff443675));
        g.drawRoundedRectangle(body, 8.0f, 1.0f);
    }

    g.setColour(ZorvTheme::mapColour(selected ? 0xff1e2e35 : 0xff171936));
    g.fillRoundedRectangle(headerBounds.toFloat(), 5.0f);

    auto titleColour = selected ? cyan() : ZorvTheme::mapColour(0xffd1d4e6);
    auto titleArea = titleBounds;
    if (shownLook == Look::off)
        titleColour = titleColour.withMultipliedAlpha(0.45f);
    if (shownLook == Look::soloed)
    {
        // The soloed card wears a tag and a second outline in the accent colour.
        const auto accent = ZorvTheme::mapColour(soloDesign, ZorvTheme::magentaRole);
        const auto tag = soloTagBounds();
        // The title gives up the tag's width plus a gap of 2, so the two texts do not overlap.
        titleArea.setRight(tag.getX() - 2);
        g.setColour(accent.withAlpha((juce::uint8) 0x40));
        g.fillRoundedRectangle(tag.toFloat(), 3.0f);
        g.setColour(accent);
        g.drawRoundedRectangle(tag.toFloat().reduced(0.5f), 3.0f, 1.0f);
        g.setFont(juce::FontOptions(9.5f, juce::Font::bold));
        g.drawFittedText("SOLO", tag, juce::Justification::centred, 1, 0.7f);
        // Moved further in on a selected card, so that the thicker selection outline stays visible
        // beside it.
        g.drawRoundedRectangle(body.reduced(selected ? 3.0f : 1.5f), 7.0f, 1.6f);
    }
    g.setColour(titleColour);
    g.setFont(juce::FontOptions(13.4f, juce::Font::bold));
    g.drawFittedText(title, titleArea, juce::Justification::centred, 1);
}

// Runs after the knobs and labels are drawn, which is what lets the veil cover them.
void EffectCard::paintOverChildren(juce::Graphics& g)
{
    // An off card is veiled below its header, so it reads as off across the rack; a dry card veils
    // only its effect knob, MIX staying clear as the reason.
    if (shownLook != Look::off && shownLook != Look::dry)
        return;
    // The same colour as the card's body, so veiled controls fade into the background.
    const auto ground = ZorvTheme::mapColour(0xff10172f);
    juce::Rectangle<int> area;
    if (shownLook == Look::off)
        area = {2, headerBounds.getBottom() + 2, juce::jmax(0, getWidth() - 4),
                juce::jmax(0, getHeight() - headerBounds.getBottom() - 4)};
    else
        area = quickLabel.getBounds().getUnion(quickControl.getBounds());
    g.setColour(ground.withAlpha(shownLook == Look::off ? 0.66f : 0.5f));
    g.fillRoundedRectangle(area.toFloat(), 6.0f);
}

// Any press selects the slot first. A right press on the title then opens the effect menu, while a
// left press in the header only arms a drag, which mouseDrag starts once the pointer has moved far
// enough.
void EffectCard::mouseDown(const juce::MouseEvent& e)
{
    if (onSelected)
        onSelected(slot);
    const auto p = e.getPosition();
    if (e.mods.isRightButtonDown() && titleBounds.contains(p))
    {
        dragArmed = false;
        showEffectMenu();
        return;
    }
    dragArmed = e.mods.isLeftButtonDown() && headerBounds.contains(p);
}

void EffectCard::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragArmed)
        return;
    // The rounded distance must exceed 6: 6.4 pixels counts as 6 and is ignored, 6.6 counts as 7
    // and starts the drag.
    const auto distance = juce::roundToInt(e.getMouseDownPosition().toFloat().getDistanceFrom(e.position));
    if (distance <= 6)
        return;
    // Disarmed before starting, so one press starts at most one drag.
    dragArmed = false;
    // The container is searched for from the rack upwards, and without one nothing happens. The
    // description is the rack's prefix followed by the slot number.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&rack))
        if (startDrag)
            startDrag(*container, juce::var(EffectRack::dragPrefix + juce::String(slot)));
}

void EffectCard::mouseUp(const juce::MouseEvent&)
{
    dragArmed = false;
}

juce::PopupMenu EffectCard::createEffectMenu() const
{
    const int type = liveValues.slotEffectType(slot);
    juce::PopupMenu menu;
    for (int i = 0; i < numTypes; ++i)
        menu.addItem(i + 1, effectTypeTitle(i), true, i == type);
    return menu;
}

void EffectCard::showEffectMenu()
{
    // The menu is asynchronous and the card may be deleted while it is open; the weak reference
    // then turns null and the result is dropped.
    juce::WeakReference<EffectCard> safeThis(this);
    createEffectMenu().showMenuAsync(juce::PopupMenu::Options(), [safeThis](int result) {
        if (auto* card = safeThis.get())
            card->effectMenuResult(result);
    });
}

// Takes 1 off the item id to get the type, so result 5 sets type 4. The card rebinds at once
// instead of waiting for the timer, then the rack refreshes its cards and the slot is selected.
void EffectCard::effectMenuResult(int result)
{
    if (result <= 0)
        return;
    slotActions.setSlotEffectType(slot, result - 1, true);
    refreshType(true);
    rack.refreshCards();
    if (onSelected)
        onSelected(slot);
}

// Selects the slot, passes the solo request on, and updates the look straight away rather than at
// the next tick.
void EffectCard::solo()
{
    if (onSelected)
        onSelected(slot);
    slotActions.soloSlot(slot);
    ioToggle.repaint();
    updateLook();
}

// Does nothing while the card is off screen. refreshType comes first because a type change
// replaces the destinations and invalidates the records that the next two calls use.
void EffectCard::timerCallback()
{
    if (!isShowingNow || !isShowingNow())
        return;
    refreshType(false);
    updateModulationDisplay(quickControl, quickDestination, quickDisplay);
    updateModulationDisplay(mixControl, mixDestination, mixDisplay);
    updateLook();

    const auto& matrix = modulationMatrix;
    const bool modulated = matrix.getDisplaySlotModulated(slot);
    const float activation = juce::jlimit(0.0f, 1.0f, matrix.getDisplaySlotActivation(slot));
    // Compared with the activation last shown, not the last one read, so a slow drift still
    // repaints once it adds up to more than 0.01: from 0.50, 0.505 is skipped and 0.52 is drawn.
    if (modulated == shownIoModulated && std::abs(activation - shownIoActivation) <= 0.01f)
        return;
    shownIoModulated = modulated;
    shownIoActivation = activation;
    ZorvProperty::set(ioToggle, ZorvProperty::ioModulated, modulated);
    ZorvProperty::set(ioToggle, ZorvProperty::ioActivation, static_cast<double>(activation));
    ioToggle.repaint();
}

// Copies a knob's modulation state into the properties it is drawn from. A destination outside
// 1..veskDestination counts as not routed, with offset and depth 0.
void EffectCard::updateModulationDisplay(juce::Slider& knob, int destination, ModDisplayState& record)
{
    auto& matrix = modulationMatrix;
    bool routed = false;
    if (destination >= 1 && destination <= veskDestination)
    {
        // The matrix cache is refreshed before it is asked about routes.
        matrix.refreshMatrixCache();
        routed = matrix.isDestinationRouted(destination);
    }
    const float offset = routed ? matrix.getModulationDestinationOffset(destination) : 0.0f;
    const float depth = routed ? matrix.getDestinationRouteAmount(destination) : 0.0f;
    // Small changes are skipped to save repaints. The record holds the values last written, so
    // gradual movement is caught once it passes the tolerance; an invalid record forces a write.
    if (record.valid && record.active == routed && std::abs(record.offset - offset) <= 0.0025f
        && std::abs(record.depth - depth) <= 0.001f)
        return;
    record = {routed, offset, depth, true};
    ZorvProperty::set(knob, ZorvProperty::modActive, routed);
    ZorvProperty::set(knob, ZorvProperty::modOffset, static_cast<double>(offset));
    ZorvProperty::set(knob, ZorvProperty::modDepth, static_cast<double>(depth));
    knob.repaint();
}
