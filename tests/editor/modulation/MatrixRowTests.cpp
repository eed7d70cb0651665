/*
 * Drives a real MatrixRow against a real processor and checks the binding in both directions:
 * parameter changes must show in the widgets, and widget changes, drops and clicks must reach the
 * parameters. A test usually builds a row for one route, changes parameters or sends component
 * events synchronously, then compares raw parameter values, combo texts and painted pixels. Undo
 * tests first flush parameter values to the state and clear the history, so that what they undo is
 * the row's own edit. Destination names come partly from the effect type loaded in a slot, so
 * several expectations are computed from the processor rather than written out. The row under test
 * belongs to the fixture and is destroyed before the processor it refers to.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/MatrixRow.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"

#include <cstring>
#include <memory>

namespace
{
using zorv::test::ModDisplayTest;
namespace ids = ZorvModIds;

// Combo item ids are the stored parameter value plus one, because a juce::ComboBox uses id 0 for
// "nothing selected". Value 0 (Off) is therefore item 1.
constexpr int veskSourceItem = veskModulationSource + 1;
constexpr int veskDestinationItem = veskDestination + 1;

juce::DragAndDropTarget::SourceDetails drag(const juce::String& description)
{
    // Only the description matters to these tests: the source component is null, and the position
    // is an arbitrary point that is the same for all drags.
    return {description, nullptr, {10, 10}};
}

// Gives the upper-case form in which the row shows parameter names, or an empty string when the
// type has no parameter with that number. Callers that need a fallback text test for the spec
// themselves.
juce::String upperNameOf(int type, int number)
{
    const auto* spec = findEffectParameterSpecByNumber(type, number);
    return spec != nullptr ? juce::String(spec->name).toUpperCase() : juce::String();
}

// Looks a parameter up by its text id, so the tests do not depend on its position in the
// catalogue. The result 0 means "not found", which is why the caller asserts that it is above 0.
int numberOf(int type, const char* id)
{
    for (const auto& spec : effectParameterSpecs(type))
        if (std::strcmp(spec.id, id) == 0)
            return spec.genericNumber;
    return 0;
}

// Adds one owned row and the shorthand for reading its route to the prepared processor of the base
// fixture.
class MatrixRowTest : public ModDisplayTest
{
protected:
    // The returned reference stays valid until the next makeRow or TearDown. A second call builds
    // the new row before the old one is destroyed, so both listen to the processor for a moment.
    MatrixRow& makeRow(int route)
    {
        row = std::make_unique<MatrixRow>(processor->getParameterTree(), *processor, route);
        row->setBounds(0, 0, 900, 28);
        return *row;
    }

    // Asks the row for its index, so makeRow must have run. Tests that store values before the row
    // exists use ids::routes directly.
    const ids::RouteIds& routeIds() const { return ids::routes[row->getRouteIndex()]; }
    // Reads the plain value, not the 0..1 normalised one, so a destination can be compared with
    // its id. An unknown id would dereference null.
    float raw(const juce::String& id) { return processor->getParameterTree().getRawParameterValue(id)->load(); }
    juce::String undoName() { return processor->getUndoManager().getUndoDescription(); }

    void TearDown() override
    {
        // Members are destroyed in reverse order, so repaints would go before row if this were
        // left to the destructor. Resetting here lets a late repaint still find its counter.
        row.reset();
        ModDisplayTest::TearDown();
    }

    std::unique_ptr<MatrixRow> row;
    int repaints = 0; // outlives the row, which may still repaint as it goes
};

TEST_F(MatrixRowTest, DestinationNamesOnAFreshProcessorAndAfterATypeSwap)
{
    auto& r = makeRow(0);
    const auto slotName = [this](int slot) { return processor->getSlotActions().getSlotDisplayName(slot); };
    // Looked up by id because the destination id of a slot parameter is built from the slot and
    // this generic number.
    const int cutoff = numberOf(EffectType::apertureFilter, "cutoff");
    ASSERT_GT(cutoff, 0);
    const int slot9Type = processor->getSlotChain().getSlotEffectType(9);
    const int slot0Type = processor->getSlotChain().getSlotEffectType(0);
    ASSERT_EQ(slot0Type, EffectType::apertureFilter);
    // A type without a parameter at the Beat number still has a Beat destination, which then reads
    // plainly "Beat". Slot 9's initial type is read from the processor, so either outcome is
    // accepted.
    const auto beatName = findEffectParameterSpecByNumber(slot9Type, beatGenericNumber) != nullptr
                              ? upperNameOf(slot9Type, beatGenericNumber)
                              : juce::String("Beat");
    const auto sixthName = findEffectParameterSpecByNumber(slot0Type, 6) != nullptr ? upperNameOf(slot0Type, 6)
                                                                                   : juce::String("Feedback");

    // Pairs a stored destination with the full name shown. A slot parameter is named after its
    // slot's display name, which carries no number while the effect type occurs once; ids that map
    // to nothing current read as "Legacy target" with the id.
    const struct
    {
        int destination;
        juce::String name;
    } cases[] = {
        {0, "Off"},
        {1, "GLOBAL Input"},
        {2, "GLOBAL Output"},
        {veskDestination, "GLOBAL VESK"},
        {30, "Legacy target 30"},
        {54, "Legacy target 54"},
        {119, "Legacy target 119"},
        {slotDestinationId(0, cutoff), "APERTURE FILTER CUTOFF"},
        {slotActivationDestinationBase + 4, slotName(4) + " I|O"},
        {slotBeatDestinationBase + 9, slotName(9) + " " + beatName},
        {60, slotName(0) + " " + sixthName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destination);
        // No rebuild is called in this loop: the name has to follow from the parameter change
        // alone.
        setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination,
                                  static_cast<float>(c.destination));
        EXPECT_EQ(r.getDestinationCombo().displayName, c.name);
    }

    // A second Aperture Filter numbers both; the row's name follows at the next rebuild (a press).
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination,
                              static_cast<float>(slotDestinationId(0, cutoff)));
    processor->getSlotActions().setSlotEffectType(9, EffectType::apertureFilter, false);
    EXPECT_EQ(r.getDestinationCombo().displayName, "APERTURE FILTER CUTOFF");
    r.rebuildDestinationMenu();
    // The rebuild must also select the item of the stored destination again, whose id is one above
    // the destination id.
    EXPECT_EQ(r.getDestinationCombo().getSelectedId(), slotDestinationId(0, cutoff) + 1);
    EXPECT_EQ(r.getDestinationCombo().displayName, slotName(0) + " CUTOFF");
    EXPECT_TRUE(slotName(0).startsWith("APERTURE FILTER "));
    EXPECT_NE(slotName(0), slotName(9));

    // Slot 9's Beat now reads as the new type has it.
    const auto newBeat = findEffectParameterSpecByNumber(EffectType::apertureFilter, beatGenericNumber) != nullptr
                             ? upperNameOf(EffectType::apertureFilter, beatGenericNumber)
                             : juce::String("Beat");
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination,
                              static_cast<float>(slotBeatDestinationBase + 9));
    EXPECT_EQ(r.getDestinationCombo().displayName, slotName(9) + " " + newBeat);
}

TEST_F(MatrixRowTest, StoredDestinationTheListLacksStillShowsItsName)
{
    // Slot 0's Beat is not offered by an Aperture Filter, yet a stored route to it names it.
    ASSERT_EQ(findEffectParameterSpecByNumber(EffectType::apertureFilter, beatGenericNumber), nullptr);
    // Stored before the row is built, so the constructor itself has to find the name without a
    // parameter change to prompt it.
    setParameterNotifyingHost(processor->getParameterTree(), ids::routes[2].destination,
                              static_cast<float>(slotBeatDestinationBase));
    auto& r = makeRow(2);
    auto& combo = r.getDestinationCombo();
    // An index of -1 means the list has no such item, so the name cannot have come from the item
    // text.
    EXPECT_EQ(combo.indexOfItemId(slotBeatDestinationBase + 1), -1);
    EXPECT_EQ(combo.displayName, processor->getSlotActions().getSlotDisplayName(0) + " Beat");
    // A rebuild offers nothing to select, yet the row still names what the route does.
    r.rebuildDestinationMenu();
    EXPECT_EQ(combo.getSelectedId(), 0);
    EXPECT_EQ(combo.displayName, processor->getSlotActions().getSlotDisplayName(0) + " Beat");
    // Refilling the list is a display matter only. If the empty selection were written back,
    // opening the menu would destroy the stored route.
    EXPECT_EQ(raw(routeIds().destination), static_cast<float>(slotBeatDestinationBase));
}

TEST_F(MatrixRowTest, ChangesWithNothingSelectedLeaveTheRouteAndTheUndoHistoryAlone)
{
    // A stored destination the list no longer offers: pressing the combo refills its list with
    // nothing selected, and the menu that follows is dismissed.
    set(ids::routes[2].destination, static_cast<float>(slotBeatDestinationBase));
    set(ids::routes[2].source, 3.0f);
    set(ids::routes[2].enabled, 1.0f);
    auto& r = makeRow(2);
    auto& undo = processor->getUndoManager();
    // Parameter changes are carried into the undoable state separately, so the set-up values are
    // flushed before the history is cleared. Otherwise they could turn up later as undo steps and
    // spoil the count.
    processor->flushParameterValuesToState();
    undo.clearUndoHistory();
    undo.beginNewTransaction("Earlier edit");
    set(routeIds().amount, 0.25f);
    // The amount edit is flushed while "Earlier edit" is still the open transaction; a later flush
    // would put it into the unnamed one that follows.
    processor->flushParameterValuesToState();
    undo.beginNewTransaction();
    // The transaction just begun is still empty, so a single action recorded by the row would
    // raise this number.
    const auto stepsBefore = undo.getNumActionsInCurrentTransaction();

    r.rebuildDestinationMenu(); // what a left press does before the menu opens
    ASSERT_EQ(r.getDestinationCombo().getSelectedId(), 0);
    // The framework reports a change while nothing is selected (the refilled list, a dismissed menu).
    r.getDestinationCombo().setSelectedId(0, juce::sendNotificationSync);
    // Translated like an ordinary item, id 0 would become value -1. The row has to recognise it as
    // "no choice" and write neither the value nor the route switch.
    r.getSourceCombo().setSelectedId(0, juce::sendNotificationSync);
    // Lets queued messages run before the checks, so a delayed reaction of the row would be caught
    // as well.
    zorv::test::dispatchPendingMessages();

    EXPECT_EQ(raw(routeIds().destination), static_cast<float>(slotBeatDestinationBase));
    EXPECT_EQ(raw(routeIds().source), 3.0f);
    EXPECT_EQ(raw(routeIds().enabled), 1.0f);
    EXPECT_EQ(r.getDestinationCombo().displayName, processor->getSlotActions().getSlotDisplayName(0) + " Beat");
    processor->flushParameterValuesToState();
    EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), stepsBefore);
    EXPECT_EQ(undo.getUndoDescription(), "Earlier edit");
    processor->performUndo();
    EXPECT_FLOAT_EQ(raw(routeIds().amount), 0.0f) << "one undo takes back the earlier edit, nothing else";
    EXPECT_EQ(raw(routeIds().destination), static_cast<float>(slotBeatDestinationBase));
}

// Covers the edges of the naming rule: zero and anything negative read "Off", while a positive id
// without a current meaning keeps its number. The last case lies one above veskDestination, which
// makes that id 794 and shows that the VESK name covers a single id.
TEST_F(MatrixRowTest, DestinationIdsOfZeroAndBelowReadOff)
{
    auto& r = makeRow(0);
    const struct
    {
        int destination;
        const char* name;
    } cases[] = {{0, "Off"},
                 {-1, "Off"},
                 {-3, "Off"},
                 {-100000, "Off"},
                 {1, "GLOBAL Input"},
                 {2, "GLOBAL Output"},
                 {3, "Legacy target 3"},
                 {54, "Legacy target 54"},
                 {veskDestination, "GLOBAL VESK"},
                 {veskDestination + 1, "Legacy target 795"}};
    for (const auto& c : cases)
    {
        // Called directly so that negative ids reach the naming code without passing through the
        // parameter.
        r.setDestinationDisplayName(c.destination);
        EXPECT_EQ(r.getDestinationCombo().displayName, juce::String(c.name)) << c.destination;
    }
}

TEST_F(MatrixRowTest, ChoosingOffKeepsTheRouteSwitchAndAnyOtherChoiceTurnsItOn)
{
    auto& r = makeRow(5);
    const struct
    {
        // Selects the combo to drive: true for the destination, false for the source. The chosen
        // id stores id - 1, so source item 19 stores 18 and destination item 705 stores 704.
        bool destinationCombo;
        float initialValue;
        bool initiallyOn;
        int chosenId;
        bool on;
    } cases[] = {
        {false, 2.0f, true, 1, true},   // Off on a live route leaves it live
        {false, 2.0f, false, 1, false}, // Off on a dead route leaves it dead
        {false, 0.0f, false, 2, true},  // LFO 1 switches it on
        {false, 1.0f, true, 19, true},  // Step Sequencer 2 on a live route
        {true, 5.0f, false, 1, false},
        {true, 5.0f, true, 1, true},
        {true, 0.0f, false, 3, true},
        {true, 0.0f, false, 705, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.destinationCombo ? "destination " : "source ") + juce::String(c.chosenId));
        const auto& parameter = c.destinationCombo ? routeIds().destination : routeIds().source;
        setParameterNotifyingHost(processor->getParameterTree(), parameter, c.initialValue);
        setParameterNotifyingHost(processor->getParameterTree(), routeIds().enabled, c.initiallyOn ? 1.0f : 0.0f);
        EXPECT_EQ(r.getEnableToggle().getToggleState(), c.initiallyOn);
        // The casts give both branches of the conditional the same base type, so one reference
        // serves for either combo.
        juce::ComboBox& combo = c.destinationCombo ? static_cast<juce::ComboBox&>(r.getDestinationCombo())
                                                   : static_cast<juce::ComboBox&>(r.getSourceCombo());
        // The chosen item differs from the initial one in all eight cases. That matters because a
        // combo sends no change when its current id is selected again, and the row would have
        // nothing to react to.
        combo.setSelectedId(c.chosenId, juce::sendNotificationSync);
        EXPECT_EQ(raw(parameter), static_cast<float>(c.chosenId - 1));
        EXPECT_EQ(raw(routeIds().enabled) >= 0.5f, c.on);
        EXPECT_EQ(r.getEnableToggle().getToggleState(), c.on);
    }

    // Choosing what is already chosen sends nothing, so a dead route stays dead.
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination, 2.0f);
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().enabled, 0.0f);
    r.getDestinationCombo().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_LT(raw(routeIds().enabled), 0.5f);
    EXPECT_EQ(r.getDestinationCombo().displayName, "GLOBAL Output");
}

// The two sides are blocked differently: the Vesk source item stays in its list but is disabled,
// whereas the VESK destination item is left out of its list altogether.
TEST_F(MatrixRowTest, VeskSourceAndVeskDestinationExcludeEachOther)
{
    auto& r = makeRow(7);
    auto& source = r.getSourceCombo();
    auto& destination = r.getDestinationCombo();
    EXPECT_TRUE(source.isItemEnabled(veskSourceItem));
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination,
                              static_cast<float>(veskDestination));
    EXPECT_FALSE(source.isItemEnabled(veskSourceItem));
    // The neighbouring item must stay usable, which proves that a single item is disabled rather
    // than the whole list.
    EXPECT_TRUE(source.isItemEnabled(veskSourceItem - 1));
    destination.setSelectedId(3, juce::sendNotificationSync); // the user picks GLOBAL Output
    EXPECT_TRUE(source.isItemEnabled(veskSourceItem));

    // With the Vesk source the VESK destination is not offered, unless it is already the route's.
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().source,
                              static_cast<float>(veskModulationSource));
    // The source item's state follows the destination parameter at once, but the destination list
    // changes only when it is rebuilt, so the test has to ask for that after each source change.
    r.rebuildDestinationMenu();
    EXPECT_EQ(destination.indexOfItemId(veskDestinationItem), -1);
    EXPECT_GE(destination.indexOfItemId(2), 0);
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().source, 1.0f);
    r.rebuildDestinationMenu();
    EXPECT_GE(destination.indexOfItemId(veskDestinationItem), 0);
}

TEST_F(MatrixRowTest, SourceItemsFollowTheSourceIdentifiers)
{
    auto& r = makeRow(0);
    auto& combo = r.getSourceCombo();
    const juce::StringArray texts{"Off",      "LFO 1",     "LFO 2",     "LFO 3",          "LFO 4",
                                  "LFO 5",    "LFO 6",     "Displace",  "Affect",         "Alter",
                                  "Step Sequencer 1",      "Step Sequencer 2",            "Velocity",
                                  "MIDI Note", "Mod Wheel", "Random Per Hit", "Continuous Random",
                                  "Vesk",     "Envelope"};
    // Ids do not follow list positions. Step Sequencer 2 stands at index 11 with id 19, and
    // Velocity after it at index 12 has id 12, so deriving a source from its position would give
    // wrong routes.
    const int itemIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_EQ(combo.getNumItems(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(combo.getItemText(i), texts[i]) << i;
        EXPECT_EQ(combo.getItemId(i), itemIds[i]) << i;
    }
    // A stored source shows its item; Step Sequencer 2 (18) sits among the sequencers.
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().source, 18.0f);
    EXPECT_EQ(combo.getText(), "Step Sequencer 2");
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().source, 12.0f);
    EXPECT_EQ(combo.getText(), "MIDI Note");
}

TEST_F(MatrixRowTest, DroppedSourceSetsAndEnablesTheRouteAsOneUndoStep)
{
    auto& r = makeRow(4);
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().lock, 1.0f); // drops ignore locks
    // Flushing and then clearing keeps the lock change out of the history, so the undo below
    // cannot take the lock back.
    processor->flushParameterValuesToState();
    processor->getUndoManager().clearUndoHistory();

    const auto description = makeModSourceDescription(6);
    // The function takes a zero-based source, the text carries a one-based number: 6 becomes 7.
    // That is also the stored source value, 0 being Off.
    ASSERT_EQ(description, "zorvvesk-modsource:7");
    ASSERT_TRUE(r.isInterestedInDragSource(drag(description)));
    r.itemDragEnter(drag(description));
    r.itemDropped(drag(description));
    EXPECT_FALSE(r.getSourceCombo().dropHighlight);
    EXPECT_EQ(raw(routeIds().source), 7.0f);
    EXPECT_GE(raw(routeIds().enabled), 0.5f);
    EXPECT_EQ(r.getSourceCombo().getText(), "Displace");
    EXPECT_EQ(undoName(), "Matrix 5 source: Displace");

    // The drop changes two parameters, source and switch. A single undo must restore both, or the
    // route would be left half changed.
    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(raw(routeIds().source), 0.0f);
    EXPECT_LT(raw(routeIds().enabled), 0.5f);
    EXPECT_GE(raw(routeIds().lock), 0.5f);
    EXPECT_EQ(r.getSourceCombo().getText(), "Off");
}

TEST_F(MatrixRowTest, OnlySourceDragsAreTakenAndTheirFrameShowsTheSourceGroup)
{
    auto& r = makeRow(1);
    auto& combo = r.getSourceCombo();
    zorv::test::countRepaints(combo, repaints);

    // Covers the ways a description can fail: another prefix, a number just outside 1 to 9 on
    // either side, a missing number, and unrelated text.
    for (const char* refused : {"zorvvesk-modswap:3", "zorvvesk-modsource:0", "zorvvesk-modsource:10",
                                "zorvvesk-slot:2", "zorvvesk-modsource:", "lfo"})
    {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(r.isInterestedInDragSource(drag(refused)));
        // Enter and drop are sent although the row declined interest, so the handlers must check
        // the description themselves and not rely on being asked first.
        r.itemDragEnter(drag(refused));
        EXPECT_FALSE(combo.dropHighlight);
        // A refused drop changes no parameter.
        r.itemDropped(drag(refused));
        EXPECT_EQ(raw(routeIds().source), 0.0f);
        EXPECT_LT(raw(routeIds().enabled), 0.5f);
    }
    EXPECT_EQ(repaints, 0);

    const auto cyan = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole).getARGB();
    // The expected colours go through the same theme mapping as the row's, so the comparison holds
    // for the theme in force. Source 6 (Displace) and 8 (Alter) share magenta, and source 0 (LFO
    // 1) is cyan.
    const auto magenta = ZorvTheme::mapColour(0xffff4fd8, ZorvTheme::magentaRole).getARGB();
    r.itemDragEnter(drag(makeModSourceDescription(6)));
    EXPECT_TRUE(combo.dropHighlight);
    EXPECT_EQ(combo.dropHighlightColour, magenta);
    const int afterFirst = repaints;
    EXPECT_GT(afterFirst, 0);
    r.itemDragEnter(drag(makeModSourceDescription(8))); // same group, same frame: nothing to redraw
    EXPECT_EQ(repaints, afterFirst);
    r.itemDragEnter(drag(makeModSourceDescription(0)));
    EXPECT_EQ(combo.dropHighlightColour, cyan);
    EXPECT_GT(repaints, afterFirst);
    r.itemDragExit(drag(makeModSourceDescription(0)));
    EXPECT_FALSE(combo.dropHighlight);
    EXPECT_EQ(combo.dropHighlightColour, 0u);
    // A second exit finds the frame already gone and must not cause another repaint.
    const int afterExit = repaints;
    r.itemDragExit(drag(makeModSourceDescription(0)));
    EXPECT_EQ(repaints, afterExit);
}

TEST_F(MatrixRowTest, DropFrameIsPaintedOverTheSourceCombo)
{
    ZorvLookAndFeel lookAndFeel;
    auto& r = makeRow(0);
    r.setLookAndFeel(&lookAndFeel);
    r.resized();
    auto& combo = r.getSourceCombo();
    // One pixel inside the combo's left edge at half height, where the frame runs and no item text
    // is expected. The coordinates are the row's, since the whole row is painted.
    const auto edge = juce::Point<int>(combo.getX() + 1, combo.getY() + combo.getHeight() / 2);
    const auto before = zorv::test::paintComponent(r).getPixelAt(edge.x, edge.y);
    r.itemDragEnter(drag(makeModSourceDescription(7)));
    const auto framed = zorv::test::paintComponent(r).getPixelAt(edge.x, edge.y);
    const auto magenta = ZorvTheme::mapColour(0xffff4fd8, ZorvTheme::magentaRole);
    EXPECT_TRUE(zorv::test::nearRgb(framed, magenta, 40)) << framed.toDisplayString(true);
    // Without this check the test would also pass if the edge were magenta before any drag.
    EXPECT_FALSE(zorv::test::nearRgb(before, magenta, 40));
    // The look-and-feel is a local that dies with the test body, while the row lives on until
    // TearDown, so the row must let go of it first.
    r.setLookAndFeel(nullptr);
}

TEST_F(MatrixRowTest, FullDestinationNameHidesTheShortLabelUnderIt)
{
    ZorvLookAndFeel lookAndFeel;
    auto& r = makeRow(0);
    r.setLookAndFeel(&lookAndFeel);
    auto& combo = r.getDestinationCombo();
    combo.setBounds(0, 0, 276, 26);
    setParameterNotifyingHost(processor->getParameterTree(), routeIds().destination,
                              static_cast<float>(veskDestination));
    // The item's own text is the short label, while displayName holds the full one. If both were
    // drawn, the short text would show through beneath the full name.
    ASSERT_EQ(combo.getText(), "VESK");
    ASSERT_EQ(combo.displayName, "GLOBAL VESK");
    // The combo looks the same whether a short label lies under the name or none does.
    const auto withLabel = zorv::test::paintComponent(combo);
    // Empties the combo's text without telling the row. The full name is then set by hand, so the
    // two pictures can differ only in the label underneath.
    combo.setSelectedId(0, juce::dontSendNotification);
    ASSERT_TRUE(combo.getText().isEmpty());
    combo.displayName = "GLOBAL VESK";
    const auto withoutLabel = zorv::test::paintComponent(combo);
    for (int y = 0; y < combo.getHeight(); ++y)
        for (int x = 0; x < combo.getWidth(); ++x)
            ASSERT_EQ(withLabel.getPixelAt(x, y), withoutLabel.getPixelAt(x, y)) << x << "," << y;
    r.setLookAndFeel(nullptr);
}

TEST_F(MatrixRowTest, RightClickOnTheSwitchClearsTheRouteButKeepsItsLock)
{
    auto& r = makeRow(2);
    auto& tree = processor->getParameterTree();
    const auto& route = routeIds();
    // Sets all six parameters away from their cleared values, so that a field the clearing forgets
    // is noticed.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>>{
             {route.enabled, 1.0f}, {route.lock, 1.0f}, {route.source, 3.0f}, {route.destination, 2.0f},
             {route.amount, -0.4f}, {route.curve, 2.0f}})
        setParameterNotifyingHost(tree, id, value);
    processor->flushParameterValuesToState();
    processor->getUndoManager().clearUndoHistory();
    ASSERT_TRUE(r.getEnableToggle().getToggleState());

    auto& toggle = r.getEnableToggle();
    const auto centre = toggle.getLocalBounds().getCentre().toFloat();
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Sends the press and the release, both with the right button, so the test holds whichever of
    // the two the toggle acts on.
    toggle.mouseDown(ZorvTest::mouseEventAt(toggle, centre, right));
    toggle.mouseUp(ZorvTest::mouseEventAt(toggle, centre, right));

    for (const char* id : {route.enabled, route.source, route.destination, route.amount, route.curve})
        EXPECT_EQ(raw(id), 0.0f) << id;
    EXPECT_GE(raw(route.lock), 0.5f);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(r.getSourceCombo().getText(), "Off");
    EXPECT_EQ(r.getDestinationCombo().displayName, "Off");
    EXPECT_EQ(r.getCurveCombo().getText(), "Linear");
    // Route index 2 is shown to the user as row 3.
    EXPECT_EQ(undoName(), "Clear Matrix row 3");

    ASSERT_TRUE(processor->performUndo());
    EXPECT_GE(raw(route.enabled), 0.5f);
    EXPECT_EQ(raw(route.source), 3.0f);
    EXPECT_EQ(raw(route.destination), 2.0f);
    EXPECT_FLOAT_EQ(raw(route.amount), -0.4f);
    EXPECT_EQ(raw(route.curve), 2.0f);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(r.getCurveCombo().getText(), "Hard");
    EXPECT_EQ(r.getDestinationCombo().displayName, "GLOBAL Output");
    // Nothing is left to undo, so the whole clearing was one transaction and not one per
    // parameter.
    EXPECT_FALSE(processor->getUndoManager().canUndo());
}

TEST_F(MatrixRowTest, ColumnsAndTheBandOfEverySecondRoute)
{
    auto& r = makeRow(1);
    r.setBounds(0, 0, 900, 30);
    // 894 wide from x 3: 32, 30, 28, 176, 280, then the curve at the right end and the depth between.
    EXPECT_EQ(r.getRouteLabel().getBounds(), juce::Rectangle<int>(3, 2, 32, 26));
    EXPECT_EQ(r.getEnableToggle().getBounds(), juce::Rectangle<int>(39, 3, 22, 24));
    EXPECT_EQ(r.getLockButton().getBounds(), juce::Rectangle<int>(67, 3, 24, 24));
    EXPECT_EQ(r.getSourceCombo().getBounds(), juce::Rectangle<int>(95, 2, 172, 26));
    EXPECT_EQ(r.getDestinationCombo().getBounds(), juce::Rectangle<int>(271, 2, 276, 26));
    EXPECT_EQ(r.getCurveCombo().getBounds(), juce::Rectangle<int>(897 - 105 + 2, 2, 101, 26));
    // The depth column takes what is left between the destination's end at 549 and the curve's
    // start at 792. That is 243 pixels, or 239 after the inset of 2 on either side.
    EXPECT_EQ(r.getDepthSlider().getBounds(), juce::Rectangle<int>(551, 2, 897 - 105 - 549 - 4, 26));

    // Too narrow: columns are cut to what remains and nothing goes negative.
    r.setBounds(0, 0, 100, 2);
    // The fixed columns need 651 pixels and only 94 remain, and a height of 2 is less than the top
    // and bottom insets together. Plain subtraction would give negative sizes here.
    for (auto* child : r.getChildren())
    {
        EXPECT_GE(child->getWidth(), 0);
        EXPECT_GE(child->getHeight(), 0);
        EXPECT_LE(child->getRight(), 100);
    }

    const auto band = ZorvTheme::mapColour(0x441d2441);
    // Takes the first and the last pair of routes; odd indices, the second of each pair, carry the
    // band.
    for (int route : {0, 1, 30, 31})
    {
        SCOPED_TRACE(route);
        MatrixRow probe(processor->getParameterTree(), *processor, route);
        probe.setBounds(0, 0, 900, 30);
        // The image starts fully transparent, so an alpha of 0 afterwards means that the row
        // painted nothing there.
        juce::Image picture(juce::Image::ARGB, 900, 30, true);
        {
            juce::Graphics g(picture);
            // Calls the row's own paint without its children. The pixel read below lies within the
            // destination combo's area, which would otherwise cover the band.
            probe.paint(g);
        }
        const auto pixel = picture.getPixelAt(450, 15);
        EXPECT_EQ(pixel.getAlpha() > 0, route % 2 == 1);
        if (route % 2 == 1)
        {
            EXPECT_TRUE(zorv::test::near(pixel, band, 8)) << pixel.toDisplayString(true);
        }
    }
}

TEST_F(MatrixRowTest, WidgetsAreBoundAndRouteIndexIsClamped)
{
    // Indices outside 0 to 31 are pulled to the nearest end, so -4 becomes route 0 and 40 becomes
    // route 31. The label shows the index plus one.
    for (const auto& [route, shown] : std::initializer_list<std::pair<int, int>>{{-4, 1}, {0, 1}, {31, 32}, {40, 32}})
    {
        SCOPED_TRACE(route);
        MatrixRow probe(processor->getParameterTree(), *processor, route);
        EXPECT_EQ(probe.getRouteIndex(), shown - 1);
        EXPECT_EQ(probe.getRouteLabel().getText(), juce::String(shown));
        EXPECT_EQ(probe.getDepthSlider().getMidiLearnParameterId(), juce::String(ids::routes[shown - 1].amount));
    }

    auto& r = makeRow(9);
    auto& tree = processor->getParameterTree();
    // Checks the depth slider from parameter to widget, and then the opposite way with a different
    // value, so the second check cannot pass on a leftover from the first.
    setParameterNotifyingHost(tree, routeIds().amount, -0.25f);
    EXPECT_NEAR(r.getDepthSlider().getValue(), -0.25, 1e-6);
    EXPECT_EQ(r.getDepthSlider().getTextFromValue(-0.25), "-0.250");
    r.getDepthSlider().setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(raw(routeIds().amount), 0.5f);
    EXPECT_TRUE(r.getDepthSlider().isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(r.getDepthSlider().getDoubleClickReturnValue(), 0.0);

    setParameterNotifyingHost(tree, routeIds().curve, 1.0f);
    EXPECT_EQ(r.getCurveCombo().getText(), "Soft");
    r.getCurveCombo().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(raw(routeIds().curve), 2.0f);

    r.getLockButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_GE(raw(routeIds().lock), 0.5f);
    // The lock must also reach the processor's random locks, which are asked here by the same
    // zero-based route index.
    EXPECT_TRUE(processor->getRandomLocks().isMatrixRouteLocked(9));
}
} // namespace
