/*
 * Drives an effect rack directly, without a mouse or a real drag, and compares card geometry,
 * selection, drop handling and background caching with exact values. Two numberings run through
 * the tests: a slot names a card and stays with it, while a position is a place in the chain, so
 * `getCard` takes a slot and `getCardBounds` a position. A drop travels from the text in the drag
 * details through the hit position to a new order in the processor, and the tests read the result
 * back from the slot chain, the state tree and the undo history. The two numberings agree only
 * while the order is 0 to 9.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvTheme.h"
#include "editor/rack/EffectRack.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/RackTestHelpers.h"

#include <memory>

namespace
{
using Details = juce::DragAndDropTarget::SourceDetails;

class EffectRackTest : public ZorvTest::RackTest
{
protected:
    // Orders are compared as comma-separated text, so a failed check prints both chains in
    // readable form.
    static juce::String orderText(const EffectOrder& order) { return formatEffectOrder(order); }
    juce::String currentOrder() const { return orderText(processor.getSlotChain().getEffectOrder()); }
    // Tests compare this count with one taken earlier in the same test, so steps already in the
    // history don't matter.
    int undoSteps() { return processor.getUndoManager().getUndoDescriptions().size(); }

    // Takes the slot being dragged, not its position; the two differ as soon as one drop has
    // changed the order.
    Details drag(int slot, juce::Point<int> at) const
    {
        return Details(juce::var("zorvvesk-slot:" + juce::String(slot)), rack->getCard(slot), at);
    }

    juce::Point<int> centreOf(int position) const { return rack->getCardBounds(position).getCentre(); }
};

TEST_F(EffectRackTest, CardRectanglesFollowTheRackSizeAndTheOrder)
{
    // Five cards per row. Columns start 205 px apart (6 + 4 * 205 = 826), which leaves 8 px
    // between cards 197 px wide. Rows start 214 px apart, which leaves 36 px between cards 178 px
    // high.
    EXPECT_EQ(rack->getCardBounds(0), juce::Rectangle<int>(6, 4, 197, 178));
    EXPECT_EQ(rack->getCardBounds(4), juce::Rectangle<int>(826, 4, 197, 178));
    EXPECT_EQ(rack->getCardBounds(5), juce::Rectangle<int>(6, 218, 197, 178));
    EXPECT_EQ(rack->getCardBounds(9), juce::Rectangle<int>(826, 218, 197, 178));
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(rack->getCard(slot)->getBounds(), rack->getCardBounds(slot));
    EXPECT_EQ(rack->getCard(10), nullptr);
    EXPECT_EQ(rack->getCard(-1), nullptr);

    // An order changed elsewhere shows after the next layout.
    ASSERT_TRUE(processor.getSlotActions().reorderEffects({3, 0, 1, 2, 4, 5, 6, 7, 8, 9}));
    // The processor already holds the new order, but slot 3 keeps its old rectangle until
    // `layoutCards` runs. Then it takes position 0 and slot 0 moves on to position 1.
    EXPECT_EQ(rack->getCard(3)->getBounds(), rack->getCardBounds(3));
    rack->layoutCards();
    EXPECT_EQ(rack->getCard(3)->getBounds(), rack->getCardBounds(0));
    EXPECT_EQ(rack->getCard(0)->getBounds(), rack->getCardBounds(1));

    // Too narrow for cards: they get empty bounds.
    rack->setBounds(0, 0, 30, 400);
    // The computed width is passed on unclamped and can be negative, so callers of `getCardBounds`
    // can't assume a usable rectangle in a very narrow rack.
    EXPECT_EQ(rack->getCardBounds(0).getWidth(), -2);
    EXPECT_TRUE(rack->getCard(0)->getBounds().isEmpty());
}

TEST_F(EffectRackTest, SelectionIsClampedReportedAndKeptByTheProcessor)
{
    juce::Array<int> reported;
    rack->onSlotSelected = [&](int s) { reported.add(s); };
    rack->setSelectedSlot(12);
    rack->setSelectedSlot(-3);
    rack->setSelectedSlot(-3);
    // 12 is clamped to 9 and -3 to 0. The second -3 changes nothing yet is reported too, so a
    // listener must cope with repeats.
    EXPECT_EQ(reported, juce::Array<int>({9, 0, 0}));

    rack->setSelectedSlot(6);
    // The processor holds the selection, which is how it outlives a rack and reaches the second
    // one built below.
    EXPECT_EQ(processor.getSlotActions().getSelectedSlot(), 6);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(rack->getCard(slot)->isSelected(), slot == 6);
    // A reopened rack starts on the same slot.
    EffectRack reopened(processor.getParameterTree(), processor);
    EXPECT_EQ(reopened.getSelectedSlot(), 6);
    EXPECT_TRUE(reopened.getCard(6)->isSelected());

    // refreshCards reports the selection again.
    reported.clear();
    rack->refreshCards();
    EXPECT_EQ(reported, juce::Array<int>({6}));
}

TEST_F(EffectRackTest, InsertionPositionsReachFourPixelsAroundEachCard)
{
    const auto r1 = rack->getCardBounds(1);
    const int y = r1.getCentreY();
    // Card 1 ends at 408 and card 2 starts at 416. Each reaches 4 px into the gap, with the right
    // end exclusive: 411 still belongs to card 1 and 412 is already card 2. The reaches meet
    // without overlap or hole.
    EXPECT_EQ(rack->insertionIndexAt({r1.getRight() + 3, y}), 1);
    EXPECT_EQ(rack->insertionIndexAt({r1.getRight() + 4, y}), 2);
    // Card 0 starts at x = 6, so its reach begins at 2, and x = 1 hits nothing, given as -1.
    EXPECT_EQ(rack->insertionIndexAt({2, 2}), 0);
    EXPECT_EQ(rack->insertionIndexAt({1, 2}), -1);
    // Between the rows only 4 px next to each row count.
    const int gapTop = rack->getCardBounds(0).getBottom();
    EXPECT_EQ(rack->insertionIndexAt({100, gapTop + 3}), 0);
    EXPECT_EQ(rack->insertionIndexAt({100, gapTop + 10}), -1);
    EXPECT_EQ(rack->insertionIndexAt({100, rack->getCardBounds(5).getY() - 4}), 5);
}

TEST_F(EffectRackTest, DropMovesTheSlotInOneUndoStep)
{
    // Position 2 onto position 6: the bar sits 4 px right of card 6 while hovering.
    ASSERT_TRUE(rack->isInterestedInDragSource(drag(2, centreOf(6))));
    rack->itemDragEnter(drag(2, centreOf(6)));
    // Hovering only records the positions and starts the watch timer; the order changes in
    // `itemDropped`.
    EXPECT_EQ(rack->getDropTargetPosition(), 6);
    EXPECT_EQ(rack->getDragSourcePosition(), 2);
    EXPECT_TRUE(rack->isDragWatchRunning());
    const auto bar = rack->dropIndicatorBounds();
    EXPECT_FLOAT_EQ(bar.getCentreX(), (float) rack->getCardBounds(6).getRight() + 4.0f);
    EXPECT_FLOAT_EQ(bar.getY(), (float) rack->getCardBounds(6).getY() + 3.0f);
    EXPECT_FLOAT_EQ(bar.getHeight(), (float) rack->getCardBounds(6).getHeight() - 6.0f);

    const auto before = undoSteps();
    rack->itemDropped(drag(2, centreOf(6)));
    EXPECT_EQ(currentOrder(), "0,1,3,4,5,6,2,7,8,9");
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Reorder effects");
    // The order is kept in the slot chain and as text in the state tree, and a drop has to update
    // both.
    EXPECT_EQ(processor.getParameterTree().state.getProperty("effectOrder").toString(), "0,1,3,4,5,6,2,7,8,9");
    // The selection follows the moved card by its slot number, not by the position it landed on.
    EXPECT_EQ(rack->getSelectedSlot(), 2);
    EXPECT_EQ(rack->getCard(2)->getBounds(), rack->getCardBounds(6));
    EXPECT_EQ(rack->getDropTargetPosition(), -1);
    EXPECT_FALSE(rack->isDragWatchRunning());

    // Toward the start: the bar stands before the target, clamped at the left edge.
    rack->itemDragMove(drag(7, centreOf(0)));
    // Four pixels left of card 0 would centre the bar at x = 2; the clamp holds its left edge at
    // 2.5 instead.
    EXPECT_FLOAT_EQ(rack->dropIndicatorBounds().getX(), 2.5f);
    rack->itemDropped(drag(7, centreOf(0)));
    // Slot 7 also stands at position 7 here, since the first move only shifted positions 2 to 6.
    EXPECT_EQ(currentOrder(), "7,0,1,3,4,5,6,2,8,9");
    EXPECT_EQ(undoSteps(), before + 2);

    ASSERT_TRUE(processor.performUndo());
    EXPECT_EQ(currentOrder(), "0,1,3,4,5,6,2,7,8,9");
}

TEST_F(EffectRackTest, DropsThatMoveNothingLeaveNoStep)
{
    const auto before = undoSteps();
    struct Case
    {
        juce::var description;
        juce::Point<int> at;
    };
    // These go straight to the drag handlers with no source component and without asking
    // `isInterestedInDragSource`, so the handlers themselves must turn them down.
    const Case cases[] = {
        {"zorvvesk-slot:3", centreOf(3)},              // its own place
        {"zorvvesk-slot:3", {1, 399}},                 // outside every card
        {"zorvvesk-slot:12", centreOf(0)},             // no such slot
        {"zorvvesk-slot:-1", centreOf(0)},
        {"ZORVVESK-SLOT:3", centreOf(0)},              // wrong prefix
        {"zorvvesk-modsource:3", centreOf(0)},
        {juce::var(3), centreOf(0)},                   // not text
        {juce::var(), centreOf(0)},
        {"zorvvesk-slot:", centreOf(0)},               // no digits read as slot 0, already there
    };
    for (const auto& c : cases)
    {
        const Details details(c.description, nullptr, c.at);
        rack->itemDragEnter(details);
        rack->itemDropped(details);
        EXPECT_EQ(currentOrder(), "0,1,2,3,4,5,6,7,8,9") << c.description.toString();
        EXPECT_TRUE(rack->dropIndicatorBounds().isEmpty()) << c.description.toString();
    }
    EXPECT_EQ(undoSteps(), before);

    for (const juce::var& foreign : {juce::var("zorvvesk-modswap:2"), juce::var(7), juce::var("slot:1")})
    {
        const Details details(foreign, nullptr, centreOf(4));
        EXPECT_FALSE(rack->isInterestedInDragSource(details));
    }
    // The slot is read leniently after the colon.
    const Details lenient(juce::var("zorvvesk-slot: 3abc"), nullptr, centreOf(0));
    EXPECT_TRUE(rack->isInterestedInDragSource(lenient));
    // A drop needs no enter or move before it: slot and target are worked out from the details
    // passed in. Here " 3abc" reads as 3.
    rack->itemDropped(lenient);
    EXPECT_EQ(currentOrder(), "3,0,1,2,4,5,6,7,8,9");
}

TEST_F(EffectRackTest, MovedOrderShiftsTheEntriesBetween)
{
    const EffectOrder identity{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The entry at position 2 is taken out, those at 3 to 6 move one place forward, and it goes in
    // at 6. Moving toward the start shifts the entries between the other way.
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 2, 6)), "0,1,3,4,5,6,2,7,8,9");
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 6, 2)), "0,1,6,2,3,4,5,7,8,9");
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 0, 9)), "1,2,3,4,5,6,7,8,9,0");
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 9, 0)), "9,0,1,2,3,4,5,6,7,8");
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 4, 4)), "0,1,2,3,4,5,6,7,8,9");
    // A source position outside the chain gives the order back unchanged.
    EXPECT_EQ(orderText(EffectRack::movedOrder(identity, 11, 4)), "0,1,2,3,4,5,6,7,8,9");
}

TEST_F(EffectRackTest, ExitOrAVanishedDragClearsTheBar)
{
    rack->itemDragEnter(drag(1, centreOf(3)));
    EXPECT_FALSE(rack->dropIndicatorBounds().isEmpty());
    rack->itemDragExit(drag(1, centreOf(3)));
    EXPECT_TRUE(rack->dropIndicatorBounds().isEmpty());
    EXPECT_FALSE(rack->isDragWatchRunning());

    // No drag in progress anywhere: one tick removes the bar.
    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;
    container.addAndMakeVisible(*rack);
    rack->itemDragEnter(drag(1, centreOf(3)));
    // Calls the tick by hand, so the test doesn't wait for the timer. The container gives the rack
    // a drag container as parent in which no drag is running.
    rack->timerCallback();
    EXPECT_TRUE(rack->dropIndicatorBounds().isEmpty());
    EXPECT_EQ(rack->getDropTargetPosition(), -1);
    EXPECT_FALSE(rack->isDragWatchRunning());
    // The fixture's pointer owns the rack, so it is detached before the local container goes away.
    container.removeChildComponent(rack.get());
}

TEST_F(EffectRackTest, BackgroundIsRenderedOnceUntilItsKeyChanges)
{
    auto image = zorv::test::paintComponent(*rack);
    zorv::test::paintComponent(*rack);
    // Two paints share one rendering. Below, a new size and then a changed theme colour each cost
    // exactly one more, so both belong to the key.
    EXPECT_EQ(rack->getBackgroundRenders(), 1);
    // The connector between positions 0 and 1 is drawn in cyan.
    const auto r0 = rack->getCardBounds(0);
    const auto r1 = rack->getCardBounds(1);
    const auto onLine = image.getPixelAt(r0.getRight() + 1, r0.getY() + r0.getHeight() / 2);
    EXPECT_TRUE(zorv::test::nearRgb(onLine, juce::Colour(0xff58cbfd), 40)) << onLine.toDisplayString(true);
    EXPECT_GT(r1.getX(), r0.getRight());

    rack->setBounds(0, 0, 1100, 420);
    zorv::test::paintComponent(*rack);
    EXPECT_EQ(rack->getBackgroundRenders(), 2);
    zorv::test::shiftRoleHue(ZorvTheme::cyanRole, 120.0f);
    zorv::test::paintComponent(*rack);
    EXPECT_EQ(rack->getBackgroundRenders(), 3);
    // The colour tables are shared beyond this rack, so the shifted hue has to be undone or later
    // tests would see it.
    ZorvTheme::resetColourTables();
}
} // namespace
