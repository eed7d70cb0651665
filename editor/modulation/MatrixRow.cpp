/*
 * Binds the controls of one matrix route to its parameters and adds the edits that need more than
 * a plain attachment. Parameter changes reach the source and destination combos through callbacks
 * that select without notifying. User choices go the other way through onChange, which writes the
 * parameter, switches the route on unless Off was chosen, and invalidates the matrix cache. A
 * dropped source bypasses the combo and does the same work inside one EditTransaction. Source and
 * destination item ids are the identifier plus one, because a ComboBox keeps id 0 for "nothing
 * selected".
 */
#include "editor/modulation/MatrixRow.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "editor/modulation/ModSourcePanelParts.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "model/ModulationSources.h"
#include "model/ValueText.h"
#include "processor/EditTransaction.h"
#include "processor/ParameterLayout.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"
#include "processor/SlotActions.h"

#include <cmath>

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;
constexpr juce::uint32 magenta = 0xffff4fd8;
constexpr juce::uint32 oddRowBand = 0x441d2441;

// Nominal widths in pixels, together 546. With a curve of 105 the depth therefore gets space only
// once the line is wider than 651.
constexpr int numberWidth = 32;
constexpr int toggleWidth = 30;
constexpr int lockWidth = 28;
constexpr int sourceWidth = 176;
constexpr int destinationWidth = 280;

// Item ids by the plus one rule, ready to be compared with getSelectedId().
constexpr int veskSourceItemId = veskModulationSource + 1;
constexpr int veskDestinationItemId = veskDestination + 1;


// A plain cast would truncate, so a choice that arrives as 2.9999 would select entry 2 instead of
// 3.
int rounded(float value)
{
    return static_cast<int>(std::nearbyint(value));
}

// The inset is taken off at both ends: a column from 93 to 269 with an inset of 2 starts at 95 and
// is 172 wide. A column narrower than its two insets gives an empty rectangle, never a negative
// width.
juce::Rectangle<int> inColumn(juce::Range<int> column, int inset, int y, int height)
{
    return {column.getStart() + inset, y, juce::jmax(0, column.getLength() - 2 * inset), juce::jmax(0, height)};
}
} // namespace

// With left 3, width 794 and curve 105 the destination ends at 549, the curve covers 692 to 797
// and the depth gets the 143 pixels between them. With width 600 only 54 remain after the
// destination: the curve shrinks to 54 and the depth is empty.
MatrixColumnSpans matrixColumnSpans(int left, int width, int curveWidth)
{
    int remaining = juce::jmax(0, width);
    int x = left;
    // Each call moves x and uses up the remaining width, so the order of the calls is both the
    // order on screen and the priority when space is short.
    const auto take = [&](int nominal)
    {
        const int w = juce::jmin(nominal, remaining);
        remaining -= w;
        const juce::Range<int> span(x, x + w);
        x += w;
        return span;
    };
    MatrixColumnSpans spans;
    spans.number = take(numberWidth);
    spans.toggle = take(toggleWidth);
    spans.lock = take(lockWidth);
    spans.source = take(sourceWidth);
    spans.destination = take(destinationWidth);
    // Limited to what remains, so the curve cannot start left of x and the depth span cannot turn
    // negative.
    const int curve = juce::jmin(curveWidth, remaining);
    const int right = left + juce::jmax(0, width);
    spans.curve = {right - curve, right};
    spans.depth = {x, right - curve};
    return spans;
}

void fillMatrixSourceItems(juce::ComboBox& combo)
{
    // Above the separator Off and the modulators in modulator order, the sources a route is mostly
    // built from; below it the performance sources.
    combo.addItem(modulationSource(ModulationSourceId::off).name, ModulationSourceId::off + 1);
    // The id comes from the source itself and not from its place in the list, so regrouping the
    // entries does not change what a stored value selects.
    for (int m = 0; m < numModulators; ++m)
        combo.addItem(modulationSourceOfModulator(m).name, modulationSourceOfModulator(m).id + 1);
    combo.addSeparator();
    for (const auto& source : modulationSources)
        if (source.group == ModulationSourceGroup::performance)
            combo.addItem(source.name, source.id + 1);
}

MatrixRouteToggle::MatrixRouteToggle()
{
    ZorvProperty::set(*this, ZorvProperty::matrixCheckbox, true);
    setClickingTogglesState(true);
}

// The base class never sees a right press, so it can neither show the button as pressed nor toggle
// it.
void MatrixRouteToggle::mouseDown(const juce::MouseEvent& e)
{
    rightClickPending = e.mods.isRightButtonDown();
    if (rightClickPending)
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    juce::ToggleButton::mouseDown(e);
}

void MatrixRouteToggle::mouseUp(const juce::MouseEvent& e)
{
    // The flag ties the release to its press: a release whose press was withheld is withheld too.
    if (rightClickPending || e.mods.isRightButtonDown())
    {
        rightClickPending = false;
        return;
    }
    juce::ToggleButton::mouseUp(e);
}

// Painted after the children, so the tint and frame lie over the combo's text label as well.
void MatrixSourceCombo::paintOverChildren(juce::Graphics& g)
{
    if (!dropHighlight)
        return;
    // A stroke 2 pixels wide is centred on its path, so an inset of 1 keeps it wholly inside the
    // component.
    const juce::Rectangle<int> frame(1, 1, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 2));
    const juce::Colour colour(dropHighlightColour);
    // The cast picks the overload that takes 0 to 255 rather than the one that takes 0.0 to 1.0;
    // 0x33 is 20 percent.
    g.setColour(colour.withAlpha((juce::uint8) 0x33));
    g.fillRoundedRectangle(frame.toFloat(), 4.0f);
    g.setColour(colour.withAlpha((juce::uint8) 0xff));
    g.drawRoundedRectangle(frame.toFloat(), 4.0f, 2.0f);
}

// The route is clamped before it indexes the id table. The lists are filled before the attachments
// are made, because an initial update can only select an item that already exists. A parameter the
// tree does not have leaves its control unbound.
MatrixRow::MatrixRow(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int route)
    : parameters(tree), undoManager(EditorContext(owner).getUndoManager()),
      modulationMatrix(EditorContext(owner).getModulationMatrix()), slotActions(EditorContext(owner).getSlotActions()), routeIndex(juce::jlimit(0, numModulationRoutes - 1, route)),
      depthSlider(owner)
{
    const auto& ids = ZorvModIds::routes[routeIndex];
    const juce::String routeNumber(routeIndex + 1);

    routeLabel.setText(routeNumber, juce::dontSendNotification);
    routeLabel.setJustificationType(juce::Justification::centred);
    ZorvTheme::setThemedColour(routeLabel, juce::Label::textColourId, 0xe6ffffff);
    routeLabel.setFont(juce::FontOptions(11.0f, juce::Font::bold));

    enableToggle.setTooltip("Matrix route: left-click enables or disables this row without losing its settings. "
                            "Right-click clears this row's source, destination, depth and curve; the randomisation "
                            "lock is preserved.");
    enableToggle.onRightClick = [this] { modulationMatrix.clearMatrixRow(routeIndex); };

    sourceCombo.setTooltip("Mod Source selects the signal that drives this Matrix route. Choose a modulation source "
                           "from the list.");
    destinationCombo.setTooltip("Destination selects the parameter controlled by this Matrix route. The active row "
                                "shows the full effect and target name while the popup list keeps compact target "
                                "labels.");
    depthSlider.setTooltip("Signed Depth sets the strength and polarity of this Matrix route. Positive and negative "
                           "values apply modulation in opposite directions.");
    curveCombo.setTooltip("Curve shapes how the modulation source is mapped before it reaches the destination. "
                          "Choose Linear, Soft or Hard response.");

    fillMatrixSourceItems(sourceCombo);
    rebuildDestinationMenu();
    // Refilled at each opening, since the list is built from the chosen source and the selected
    // slot, and both can change in between.
    destinationCombo.onBeforePopup = [this] { rebuildDestinationMenu(); };

    // The ComboBoxAttachment maps the parameter by item position and item count, so these three
    // must be present, in the parameter's order, before it is made.
    curveCombo.addItem("Linear", 1);
    curveCombo.addItem("Soft", 2);
    curveCombo.addItem("Hard", 3);

    depthSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    depthSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 64, 20);
    depthSlider.setNumDecimalPlacesToDisplay(3);
    depthSlider.setDoubleClickReturnValue(true, 0.0);

    lockButton = modulatorLockTooltip("Matrix Row Random Lock");
    lockButton->setTooltip("The Matrix row lock protects this route from Scramble, Randomise Page and Randomise All. "
                           "Click to lock or unlock the row.");

    for (auto* child : std::initializer_list<juce::Component*>{&routeLabel, &enableToggle, lockButton.get(),
                                                               &sourceCombo, &destinationCombo, &depthSlider,
                                                               &curveCombo})
        addAndMakeVisible(child);

    using Apvts = juce::AudioProcessorValueTreeState;
    if (tree.getParameter(ids.enabled) != nullptr)
        enabledAttachment = std::make_unique<Apvts::ButtonAttachment>(tree, ids.enabled, enableToggle);
    if (tree.getParameter(ids.lock) != nullptr)
        lockAttachment = std::make_unique<Apvts::ButtonAttachment>(tree, ids.lock, *lockButton);

    if (auto* source = tree.getParameter(ids.source))
    {
        // Selecting without notification keeps a preset or an undo from running sourceChosen(),
        // which would switch on a route that was stored as off. No undo manager is passed, so the
        // attachment's gestures begin no undo transaction of their own.
        sourceAttachment = std::make_unique<juce::ParameterAttachment>(
            *source, [this](float value) { sourceCombo.setSelectedId(rounded(value) + 1, juce::dontSendNotification); },
            nullptr);
        sourceCombo.onChange = [this] { sourceChosen(); };
        sourceAttachment->sendInitialUpdate();
    }
    if (auto* destination = tree.getParameter(ids.destination))
    {
        destinationAttachment = std::make_unique<juce::ParameterAttachment>(
            *destination,
            [this](float value)
            {
                destinationCombo.setSelectedId(rounded(value) + 1, juce::dontSendNotification);
                // Named from the value and not from the combo, whose selection is empty when the
                // list lacks this destination.
                setDestinationDisplayName(rounded(value));
                updateVeskSourceItem();
            },
            nullptr);
        destinationCombo.onChange = [this] { destinationChosen(); };
        destinationAttachment->sendInitialUpdate();
    }
    if (tree.getParameter(ids.amount) != nullptr)
    {
        depthAttachment = std::make_unique<Apvts::SliderAttachment>(tree, ids.amount, depthSlider);
        // The attachment hands the slider the parameter's own text; the depth reads with three decimals.
        depthSlider.textFromValueFunction = [](double value) { return juce::String(value, 3); };
        depthSlider.valueFromTextFunction = [this](const juce::String& text)
        { return readTypedNumber(text, depthSlider.getValue()); };
        // The attachment has already produced a text with the earlier function, so it is made
        // again with this one.
        depthSlider.updateText();
        depthSlider.setParameterId(ids.amount);
    }
    if (tree.getParameter(ids.curve) != nullptr)
        curveAttachment = std::make_unique<Apvts::ComboBoxAttachment>(tree, ids.curve, curveCombo);
}

// The attachments are declared after the widgets they refer to, so they are destroyed first, while
// those widgets still exist.
MatrixRow::~MatrixRow() = default;

void MatrixRow::sourceChosen()
{
    const int id = sourceCombo.getSelectedId();
    // A change with nothing selected is no choice (the list was refilled, a menu was dismissed).
    if (id <= 0)
        return;
    if (sourceAttachment != nullptr)
        sourceAttachment->setValueAsCompleteGesture(static_cast<float>(juce::jmax(id, 1) - 1));
    // Id 1 is Off. Choosing it stores the value but leaves the on switch as it was.
    enableRoute(id > 1);
    modulationMatrix.invalidateMatrixCache();
}

void MatrixRow::destinationChosen()
{
    const int id = destinationCombo.getSelectedId();
    // Nothing selected is no choice: a stored destination the list no longer offers stays stored.
    if (id <= 0)
        return;
    const int destination = juce::jmax(id, 1) - 1;
    if (destinationAttachment != nullptr)
        destinationAttachment->setValueAsCompleteGesture(static_cast<float>(destination));
    // Done here as well as in the attachment's callback, which does not run when the chosen value
    // equals the stored one.
    setDestinationDisplayName(destination);
    updateVeskSourceItem();
    enableRoute(id > 1);
    modulationMatrix.invalidateMatrixCache();
}

void MatrixRow::enableRoute(bool somethingChosen)
{
    if (!somethingChosen)
        return;
    auto* enabled = parameters.getParameter(ZorvModIds::routes[routeIndex].enabled);
    if (enabled == nullptr)
        return;
    // The begin and end calls let a host record the change as one complete touch. The value is
    // normalised, so 1 means on.
    enabled->beginChangeGesture();
    enabled->setValueNotifyingHost(1.0f);
    enabled->endChangeGesture();
}

// Reads the combo's selection, so it has to run after the destination has been selected. Disabling
// the item does not deselect it: a route that already uses this source keeps it.
void MatrixRow::updateVeskSourceItem()
{
    sourceCombo.setItemEnabled(veskSourceItemId, destinationCombo.getSelectedId() != veskDestinationItemId);
}

void MatrixRow::setDestinationDisplayName(int destination)
{
    auto name = destination <= 0 ? juce::String("Off")
                                 : modulationMatrix.getDestinationShortName(destination);
    // refreshDestinationName() may be called often, so an equal name ends here without a repaint.
    if (name == destinationCombo.displayName)
        return;
    destinationCombo.displayName = std::move(name);
    destinationCombo.repaint();
}

// Reads the parameter and not the combo, which has nothing selected when its list lacks the stored
// destination. A missing parameter reads as 0, which is named "Off".
int MatrixRow::storedDestination() const
{
    const auto* value = parameters.getRawParameterValue(ZorvModIds::routes[routeIndex].destination);
    return value != nullptr ? rounded(value->load()) : 0;
}

void MatrixRow::refreshDestinationName()
{
    setDestinationDisplayName(storedDestination());
}

// The constructor calls this before the attachments exist. The source id passed on is then 0, and
// the name is left to the attachment's initial update.
void MatrixRow::rebuildDestinationMenu()
{
    rebuildDestinationItems(destinationCombo, modulationMatrix, slotActions, sourceCombo.getSelectedId(),
                            slotActions.getSelectedSlot());
    // The row names what the route does, also when the new list no longer offers it.
    if (destinationAttachment != nullptr)
        refreshDestinationName();
}

void MatrixRow::paint(juce::Graphics& g)
{
    // Every second route lies on a band, so a long list stays easy to follow.
    if (routeIndex % 2 == 0)
        return;
    // The index counts from 0, so the rows with a band are those labelled 2, 4, 6 and so on.
    g.setColour(ZorvTheme::mapColour(oddRowBand));
    g.fillRoundedRectangle(
        juce::Rectangle<int>(1, 1, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 2)).toFloat(), 4.0f);
}

void MatrixRow::resized()
{
    const int h = getHeight();
    // Starting 3 pixels in and giving up 6 in width leaves the same margin at both ends.
    const auto spans = matrixColumnSpans(3, juce::jmax(0, getWidth() - 6), matrixRowCurveWidth);
    routeLabel.setBounds(inColumn(spans.number, 0, 2, h - 4));
    enableToggle.setBounds(spans.toggle.getStart() + 4, 3, juce::jmax(0, spans.toggle.getLength() - 8),
                           juce::jmax(0, h - 6));
    lockButton->setBounds(inColumn(spans.lock, 2, 3, h - 6));
    sourceCombo.setBounds(inColumn(spans.source, 2, 2, h - 4));
    destinationCombo.setBounds(inColumn(spans.destination, 2, 2, h - 4));
    depthSlider.setBounds(inColumn(spans.depth, 2, 2, h - 4));
    curveCombo.setBounds(inColumn(spans.curve, 2, 2, h - 4));
}

bool MatrixRow::isInterestedInDragSource(const SourceDetails& details)
{
    return parseDragSourceIndex(details, modSourceDragPrefix) >= 0;
}

void MatrixRow::itemDragEnter(const SourceDetails& details)
{
    const int index = parseDragSourceIndex(details, modSourceDragPrefix);
    if (index < 0)
        return;
    // Indices 0 to 5 get the cyan role and those from 6 upwards the magenta role.
    const auto colour = index < 6 ? ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole)
                                  : ZorvTheme::mapColour(magenta, ZorvTheme::magentaRole);
    // Entering again with the same colour changes nothing, so the repaint is saved.
    if (sourceCombo.dropHighlight && sourceCombo.dropHighlightColour == colour.getARGB())
        return;
    sourceCombo.dropHighlight = true;
    sourceCombo.dropHighlightColour = colour.getARGB();
    sourceCombo.repaint();
}

void MatrixRow::itemDragExit(const SourceDetails&)
{
    clearDropHighlight();
}

// JUCE ends a hover with either an exit or a drop, not both, so both handlers come through here.
void MatrixRow::clearDropHighlight()
{
    if (!sourceCombo.dropHighlight && sourceCombo.dropHighlightColour == 0)
        return;
    sourceCombo.dropHighlight = false;
    sourceCombo.dropHighlightColour = 0;
    sourceCombo.repaint();
}

void MatrixRow::itemDropped(const SourceDetails& details)
{
    clearDropHighlight();
    const int index = parseDragSourceIndex(details, modSourceDragPrefix);
    if (index < 0 || sourceAttachment == nullptr)
        return;
    // The values join the drop's own step now, not whichever step is open at the tree's next flush.
    EditTransaction(parameters, undoManager)
        .perform("Matrix " + juce::String(routeIndex + 1) + " source: " + modSourceName(index),
                 [this, index]
                 {
                     // Drag indices leave out Off, so index 0 is stored as source 1 and shown as
                     // combo item 2. The combo follows through the attachment without firing
                     // onChange, which is why the two calls below repeat what sourceChosen() would
                     // have done.
                     sourceAttachment->setValueAsCompleteGesture(static_cast<float>(index + 1));
                     enableRoute(true);
                     modulationMatrix.invalidateMatrixCache();
                 });
}
