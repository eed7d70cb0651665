/*
 * Checks the order in which ten effect slots are processed, both as text and inside a live
 * processor, along with the effect type each slot holds. The order exists twice, as a property of
 * the saved state and in the slot chain, and the tests look at both because unusable text leaves
 * them different. Changing a slot's type also switches off modulation routes the new type cannot
 * take, and one undo has to bring back type and routes together. Most processor tests clear the
 * undo history first, so that what it holds afterwards comes from the calls under test.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

namespace
{
// The order of a new processor, and also what the parser returns for any text it refuses.
const EffectOrder identity{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Routes count from 1 and take two digits, so route 4 with "Amount" gives "mod04Amount".
juce::String routeId(int route, const char* suffix)
{
    return "mod" + juce::String(route).paddedLeft('0', 2) + suffix;
}

// Reads the text in the state, not the chain's order; after unusable text the two differ.
juce::String storedOrder(ZorvVeskAudioProcessor& p)
{
    return p.getParameterTree().state.getProperty("effectOrder").toString();
}

// Raw parameter values are floats, so a destination number is rounded before it is compared as an
// integer.
int routeDestination(ZorvVeskAudioProcessor& p, int route)
{
    return juce::roundToInt(p.getParameterTree().getRawParameterValue(routeId(route, "Destination"))->load());
}

bool routeEnabled(ZorvVeskAudioProcessor& p, int route)
{
    return p.getParameterTree().getRawParameterValue(routeId(route, "Enabled"))->load() > 0.5f;
}

// Generic numbers of the type's catalogue, read from the records themselves.
bool catalogueHasNumber(int type, int number)
{
    for (const auto& spec : effectParameterSpecs(type))
        if (spec.genericNumber == number)
            return true;
    return false;
}

// Finds the lowest number below activationGenericNumber that the type has, or lacks. Returns 0 if
// there is none, so callers must check for a positive result first.
int firstNumber(int type, bool present)
{
    for (int n = 1; n < activationGenericNumber; ++n)
        if (catalogueHasNumber(type, n) == present)
            return n;
    return 0;
}
} // namespace

// Empty items are dropped and an item counts by its leading digits, so "1x,0,2abc" starts 1, 0, 2
// and "x" is 0. What remains must be ten different numbers from 0 to 9; a repeat, a 10, a -1 or an
// eleventh item gives the identity order as a whole, never a repaired list.
TEST(EffectOrderText, ParsesOnlyTenDistinctIndices)
{
    const struct
    {
        const char* text;
        EffectOrder expected;
    } cases[] = {
        {"5,0,8,9,2,1,3,4,7,6", {5, 0, 8, 9, 2, 1, 3, 4, 7, 6}},
        {" 9 , 8,7,6,5,4,3,2,1,0 ", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {",,1,0,2,3,4,5,6,7,8,9,,", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"+1,0,2,3,4,5,6,7,8,9", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"1x,0,2abc,3,4,5,6,7,8,9", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"x,1,2,3,4,5,6,7,8,9", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // "x" reads as 0
        {"x,0,2,3,4,5,6,7,8,9", identity},                        // "x" is 0, then 0 again
        {"1,1,2,3,4,5,6,7,8,9", identity},
        {"9,8,7,6,5,4,3,2,1,10", identity},
        {"-1,0,2,3,4,5,6,7,8,9", identity},
        {"9,8,7,6,5,4,3,2,1", identity},
        {"9,8,7,6,5,4,3,2,1,0,0", identity},
        {"", identity},
        {"99999999999999999999,0,1,2,3,4,5,6,7,8", identity},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseEffectOrder(c.text), c.expected);
    }

    EXPECT_EQ(formatEffectOrder({5, 0, 8, 9, 2, 1, 3, 4, 7, 6}), "5,0,8,9,2,1,3,4,7,6");
    EXPECT_EQ(formatEffectOrder(identity), "0,1,2,3,4,5,6,7,8,9");
}

TEST(EffectOrderProcessor, NonPermutationChangesNothing)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    // One order names 0 twice and lacks 1; the other has ten different entries but goes one past
    // the last slot. They fail for different reasons.
    const EffectOrder repeated{0, 0, 2, 3, 4, 5, 6, 7, 8, 9};
    const EffectOrder outOfRange{0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    for (const auto& order : {repeated, outOfRange})
    {
        EXPECT_FALSE(p.getSlotActions().setEffectOrder(order, &undo));
        EXPECT_FALSE(p.getSlotActions().reorderEffects(order));
        EXPECT_EQ(storedOrder(p), "0,1,2,3,4,5,6,7,8,9");
        EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity);
        EXPECT_FALSE(undo.canUndo());
        // An empty description shows that a refused order does not leave a named but empty undo
        // step behind.
        EXPECT_TRUE(undo.getUndoDescription().isEmpty());
    }
}

TEST(EffectOrderProcessor, SetOrderWithoutUndoManagerIsNotRecordedAndStateTextIsApplied)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    const EffectOrder order{3, 2, 1, 0, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(p.getSlotActions().setEffectOrder(order, nullptr));
    EXPECT_EQ(storedOrder(p), "3,2,1,0,4,5,6,7,8,9");
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order);
    EXPECT_FALSE(undo.canUndo());

    auto& state = p.getParameterTree().state;
    // Changes the text alone, as a loaded state would; applyEffectOrderFromState then carries it
    // over to the chain.
    state.setProperty("effectOrder", "9,8,7,6,5,4,3,2,1,0", nullptr);
    p.getSlotActions().applyEffectOrderFromState();
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    // 9 appears twice and 8 is missing. The chain falls back to the identity order and does not
    // keep the reversed one it had a moment ago.
    state.setProperty("effectOrder", "9,9,7,6,5,4,3,2,1,0", nullptr);
    p.getSlotActions().applyEffectOrderFromState();
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity);
    EXPECT_EQ(storedOrder(p), "9,9,7,6,5,4,3,2,1,0"); // read, never rewritten

    state.removeProperty("effectOrder", nullptr);
    p.getSlotActions().setEffectOrder(order, nullptr);
    p.getSlotActions().applyEffectOrderFromState();
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order); // property written again by setEffectOrder
}

TEST(EffectOrderProcessor, SlotTypeSwapClampsAndSkipsTheSameType)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    // Slot 3 already holds type 3, so nothing changes and no undo step may appear.
    p.getSlotActions().setSlotEffectType(3, 3, true);
    EXPECT_FALSE(undo.canUndo());

    p.getSlotActions().setSlotEffectType(42, 99, true); // slot 9, type 23
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(9), numEffectTypes - 1);
    // Property names count slots from 1, so slot index 9 is stored as slot10Type.
    EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty("slot10Type")), numEffectTypes - 1);
    EXPECT_EQ(undo.getUndoDescription(), "Swap slot effect");

    // Not undoable: joins the transaction already open.
    undo.beginNewTransaction("Structural randomise all");
    p.getSlotActions().setSlotEffectType(-5, 12, false); // slot 0
    p.getSlotActions().setSlotEffectType(1, 13, false);
    EXPECT_EQ(undo.getUndoDescription(), "Structural randomise all");
    // One undo takes back both changes made inside the open transaction. Slot 9 keeps its type,
    // because that swap belongs to the transaction before.
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), 0);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(1), 1);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(9), numEffectTypes - 1);
}

// A title gets a number only while more than one slot holds that type. The number follows the
// processing order and not the slot index, so a reorder alone can change it.
TEST(EffectOrderProcessor, DisplayNamesNumberSameTypesInProcessingOrder)
{
    ZorvVeskAudioProcessor p;
    const juce::String title2(effectTypeTitle(2));

    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(2), title2);
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(-3), juce::String(effectTypeTitle(0)));

    p.getSlotActions().setSlotEffectType(7, 2, true);
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(2), title2 + " 1");
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(7), title2 + " 2");

    // Slot 7 now runs first and slot 2 fourth, so the two exchange numbers; slot 3 is still the
    // only one of its type and stays unnumbered.
    p.getSlotActions().reorderEffects({7, 0, 1, 2, 3, 4, 5, 6, 8, 9});
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(7), title2 + " 1");
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(2), title2 + " 2");
    EXPECT_EQ(p.getSlotActions().getSlotDisplayName(3), juce::String(effectTypeTitle(3)));
}

// A route into the changed slot survives if the new type has the parameter it points to; otherwise
// its destination becomes 0 and it is switched off. Its amount is kept either way. Routes into
// other slots, or to destinations outside the slots, must not be touched.
TEST(EffectOrderProcessor, TypeSwapPrunesRoutesTheNewTypeCannotTakeAndUndoRestoresThem)
{
    constexpr int beatRepeater = 20;
    for (const int newType : {beatRepeater, 5})
    {
        SCOPED_TRACE(newType);
        ZorvVeskAudioProcessor p;
        auto& tree = p.getParameterTree();
        auto& undo = p.getUndoManager();
        undo.clearUndoHistory();

        // Both numbers are looked up in the catalogue, so the cases remain valid when a type gains
        // or loses parameters.
        const int kept = firstNumber(newType, true);
        const int lacking = firstNumber(newType, false);
        ASSERT_GT(kept, 0);
        ASSERT_GT(lacking, 0);

        // Row i is set up as route i + 1. The fourth row, the parameter the new type lacks, is the
        // one checked again after the redo, so the order of the rows matters.
        const struct
        {
            int destination;
            bool survives;
        } routes[] = {
            {slotDestinationId(3, activationGenericNumber), true},
            {slotDestinationId(3, beatGenericNumber), newType == beatRepeater},
            {slotDestinationId(3, kept), true},
            {slotDestinationId(3, lacking), false},
            {slotDestinationId(4, lacking), true},
            {slotDestinationId(4, beatGenericNumber), true},
            {1, true},
        };
        for (int i = 0; i < static_cast<int>(std::size(routes)); ++i)
        {
            setParameterNotifyingHost(tree, routeId(i + 1, "Destination"), static_cast<float>(routes[i].destination));
            setParameterNotifyingHost(tree, routeId(i + 1, "Enabled"), 1.0f);
            setParameterNotifyingHost(tree, routeId(i + 1, "Amount"), 0.5f);
        }

        p.getSlotActions().setSlotEffectType(3, newType, true);
        for (int i = 0; i < static_cast<int>(std::size(routes)); ++i)
        {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(routeDestination(p, i + 1), routes[i].survives ? routes[i].destination : 0);
            EXPECT_EQ(routeEnabled(p, i + 1), routes[i].survives);
            EXPECT_FLOAT_EQ(tree.getRawParameterValue(routeId(i + 1, "Amount"))->load(), 0.5f);
        }

        // A single undo must restore the type and every pruned route; a second step would mean the
        // pruning had been recorded on its own.
        ASSERT_TRUE(p.performUndo());
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(3), 3);
        for (int i = 0; i < static_cast<int>(std::size(routes)); ++i)
        {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(routeDestination(p, i + 1), routes[i].destination);
            EXPECT_TRUE(routeEnabled(p, i + 1));
        }

        ASSERT_TRUE(p.performRedo());
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(3), newType);
        EXPECT_EQ(routeDestination(p, 4), 0);
        EXPECT_FALSE(routeEnabled(p, 4));
    }
}
