/*
 * Exercises the modulation matrix's handling of Vesk routes: assigning a destination, switching it
 * off, clearing it, and suspending it while linked panner bands make its destination unavailable.
 * The fixture sets up slots and routes through parameters, calls the matrix, and reads the routes
 * back. Assign actions must be single undo steps, whereas suspensions are remembered per route
 * beside the parameters and have to be dropped on undo, retargeting or a type change. A state
 * restore has to work them out again from the restored links and routes.
 */
#include <gtest/gtest.h>

#include "model/ModulationIds.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <memory>

namespace
{
constexpr int pannerType = 23;

// Holds the plain values of one matrix row, with switches and choice indexes stored as floats. The
// braces in the tests fill it by position: {1, 16, 100, 0.5f, 0} means enabled, source 16,
// destination 100, amount 0.5, curve 0.
struct Route
{
    float enabled, source, destination, amount, curve;
};

class VeskFixture : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so no route, lock or suspension carries over
    // from one test to the next.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }

    // The assertion returns from this helper only, not from the calling test. A wrong identifier
    // therefore fails the test but lets its remaining lines run.
    void set(const juce::String& id, float plain)
    {
        ASSERT_NE(tree().getParameter(id), nullptr) << id;
        setParameterNotifyingHost(tree(), id, plain);
    }

    void setRoute(int r, Route values)
    {
        const auto& ids = ZorvModIds::routes[r];
        set(ids.enabled, values.enabled);
        set(ids.source, values.source);
        set(ids.destination, values.destination);
        set(ids.amount, values.amount);
        set(ids.curve, values.curve);
    }

    // Reads the live parameter values, so the result is current even before the tree has flushed
    // them into its state.
    Route route(int r)
    {
        const auto& ids = ZorvModIds::routes[r];
        return {readRawParameter(tree(), ids.enabled), readRawParameter(tree(), ids.source),
                readRawParameter(tree(), ids.destination), readRawParameter(tree(), ids.amount),
                readRawParameter(tree(), ids.curve)};
    }

    void expectRoute(int r, Route expected)
    {
        // Names the route in failure messages, which matters where this helper runs in a loop over
        // all 32 routes.
        SCOPED_TRACE("route " + juce::String(r));
        const auto actual = route(r);
        EXPECT_FLOAT_EQ(actual.enabled, expected.enabled);
        EXPECT_FLOAT_EQ(actual.source, expected.source);
        EXPECT_FLOAT_EQ(actual.destination, expected.destination);
        EXPECT_NEAR(actual.amount, expected.amount, 1.0e-6f);
        EXPECT_FLOAT_EQ(actual.curve, expected.curve);
    }

    void panner(int slot, bool threeBand, bool lowMid, bool midHigh)
    {
        // The type is set first because the parameters written below are addressed by slot and
        // type together.
        processor->getSlotActions().setSlotEffectType(slot, pannerType, false);
        set(slotParameterId(slot, pannerType, "mode"), threeBand ? 1.0f : 0.0f);
        set(slotParameterId(slot, pannerType, "linkLowMid"), lowMid ? 1.0f : 0.0f);
        set(slotParameterId(slot, pannerType, "linkMidHigh"), midHigh ? 1.0f : 0.0f);
    }
};
} // namespace

// Walks one destination through its life cycle. Routes 0 to 2 are each made unusable for a
// different reason, so the search has to pass over all three and settle on route 3.
TEST_F(VeskFixture, AssignTakesTheFirstFreeUnlockedRouteThenDisablesReEnablesAndClears)
{
    auto& undo = processor->getUndoManager();
    setRoute(0, {0, 1, 0, 0, 0});   // has a source: not free
    set("mod02Lock", 1.0f);         // locked
    setRoute(2, {1, 0, 0, 0, 0});   // enabled: not free
    // Flushing before the clear puts the setup edits into the state now, so they cannot appear
    // later as part of the first assign's undo step.
    processor->flushParameterValuesToState();
    undo.clearUndoHistory();

    processor->getModulationMatrix().assignVeskRange(100, 1.0f, false);
    EXPECT_EQ(undo.getUndoDescription(), "Assign VESK range");
    // Source 16 is what the matrix writes for a Vesk route. The curve stays at 0 because the
    // assign supplies only a destination and an amount.
    expectRoute(3, {1, 16, 100, 1.0f, 0});
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationVeskRouted(100));

    // Assigning a destination that already has an enabled Vesk route turns the route off. The new
    // amount of 0.5 is ignored, so the row keeps its 1.0.
    processor->getModulationMatrix().assignVeskRange(100, 0.5f, false);
    EXPECT_EQ(undo.getUndoDescription(), "Disable VESK assignment");
    expectRoute(3, {0, 16, 100, 1.0f, 0});
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationRouted(100)) << "the edit marks the cache stale";

    // A dormant route comes back with the new amount and its own curve, locked or not.
    set(ZorvModIds::routes[3].curve, 2.0f);
    set("mod04Lock", 1.0f);
    // The dormant row is found by its source and destination, so the lock, which only bars a row
    // from being picked as free, does not stop it. Its amount becomes 0.5 and its curve stays at
    // 2.
    processor->getModulationMatrix().assignVeskRange(100, 0.5f, false);
    EXPECT_EQ(undo.getUndoDescription(), "Assign VESK range");
    expectRoute(3, {1, 16, 100, 0.5f, 2.0f});

    // Passing true empties the row whatever its enabled state would otherwise lead to. The curve
    // goes back to 0 too, so nothing from the old assignment is left for the next use of the row.
    processor->getModulationMatrix().assignVeskRange(100, 1.0f, true);
    EXPECT_EQ(undo.getUndoDescription(), "Clear VESK Matrix row");
    expectRoute(3, {0, 0, 0, 0, 0});

    // Each action is one undo step.
    ASSERT_TRUE(processor->performUndo());
    // One undo brings back all five fields together, including the curve that had been set by
    // hand.
    expectRoute(3, {1, 16, 100, 0.5f, 2.0f});
}

TEST_F(VeskFixture, AFirstAssignIsUndoneInOneStep)
{
    auto& undo = processor->getUndoManager();
    processor->flushParameterValuesToState();
    undo.clearUndoHistory();
    // In a new instance every row is empty, so route 0 is the first free one.
    processor->getModulationMatrix().assignVeskRange(200, 0.5f, false);
    expectRoute(0, {1, 16, 200, 0.5f, 0});
    ASSERT_TRUE(processor->performUndo());
    expectRoute(0, {0, 0, 0, 0, 0});
    // The assign writes several parameters. An empty history after one undo shows that they shared
    // a transaction.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(VeskFixture, AmountsAreLimitedToZeroToOne)
{
    const struct
    {
        float amount;
        float stored;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    // Each case gets its own destination, 60, 61 and 62. Reusing one would make the second assign
    // switch the route off instead of storing a new amount.
    int destination = 60;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        processor->getModulationMatrix().assignVeskRange(destination, c.amount, false);
        bool found = false;
        // Searches by destination so that the check does not depend on which row the assign
        // picked.
        for (int r = 0; r < 32; ++r)
            if (juce::roundToInt(route(r).destination) == destination)
            {
                found = true;
                EXPECT_NEAR(route(r).amount, c.stored, 1.0e-6f);
            }
        // Without this check the test would pass even if no row had been assigned, since the
        // amount is compared only on a match.
        EXPECT_TRUE(found);
        ++destination;
    }
}

TEST_F(VeskFixture, NoUsableRouteChangesNothingAndRecordsNoStep)
{
    auto& undo = processor->getUndoManager();
    set("matrixPage1Lock", 1.0f);
    set("matrixPage2Lock", 1.0f);
    processor->flushParameterValuesToState();
    undo.clearUndoHistory();

    // The two page locks together cover all 32 rows, so there is no free row to take. The action
    // must then leave without opening a transaction, or the user would get an undo step that does
    // nothing.
    processor->getModulationMatrix().assignVeskRange(100, 1.0f, false);
    EXPECT_FALSE(undo.canUndo());
    for (int r = 0; r < 32; ++r)
        expectRoute(r, {0, 0, 0, 0, 0});
}

// A link makes both of its bands unavailable: low-mid takes out 756 and 766 and leaves 776, while
// mid-high takes out 766 and 776 and leaves 756. Links count only while the slot holds a panner in
// three-band mode.
TEST_F(VeskFixture, LinkedPannerBandsAreNotAvailable)
{
    struct Case
    {
        const char* label;
        int type;
        bool threeBand, lowMid, midHigh;
        bool low, mid, high;
    };
    // The columns are type, three-band mode, the two links, then the expected availability of the
    // low, mid and high bands.
    const Case cases[] = {
        {"low-mid link", pannerType, true, true, false, false, false, true},
        {"mid-high link", pannerType, true, false, true, true, false, false},
        {"no link", pannerType, true, false, false, true, true, true},
        {"one band", pannerType, false, true, true, true, true, true},
        {"another effect", 5, true, true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The links are written while the slot holds the panner, and the type under test is set
        // afterwards. For type 5 the link parameters stay on, which shows that the slot's current
        // type is checked as well.
        panner(2, c.threeBand, c.lowMid, c.midHigh);
        processor->getSlotActions().setSlotEffectType(2, c.type, false);
        EXPECT_EQ(processor->getModulationMatrix().isDestinationAvailable(756), c.low);
        EXPECT_EQ(processor->getModulationMatrix().isDestinationAvailable(766), c.mid);
        EXPECT_EQ(processor->getModulationMatrix().isDestinationAvailable(776), c.high);
    }
    // Other destinations of the slot and destinations of no slot are always available.
    panner(2, true, true, true);
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationAvailable(746));
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationAvailable(794));
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationAvailable(1));

    // Assigning to a band that is not available does nothing.
    processor->getModulationMatrix().assignVeskRange(766, 1.0f, false);
    for (int r = 0; r < 32; ++r)
        EXPECT_FALSE(route(r).enabled >= 0.5f);
}

TEST_F(VeskFixture, BandLinksSuspendAndReturnVeskRoutes)
{
    // Starts with three bands and no links, so destination 766, the mid band of slot 2, is
    // available and both rows below are live.
    panner(2, true, false, false);
    // Rows 5 and 6 share a destination and differ in source, so only the source can explain why
    // one is suspended and the other is not.
    setRoute(5, {1, 16, 766, 0.8f, 0});
    setRoute(6, {1, 3, 766, 0.4f, 0}); // not Vesk: left alone

    set(slotParameterId(2, pannerType, "linkMidHigh"), 1.0f);
    // The update has to be called after the link parameter is written, since it works from the
    // current link values. It clears only the enabled field and remembers the destination, so the
    // row can return unchanged.
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    expectRoute(5, {0, 16, 766, 0.8f, 0});
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 766);
    expectRoute(6, {1, 3, 766, 0.4f, 0});

    set(slotParameterId(2, pannerType, "linkMidHigh"), 0.0f);
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    expectRoute(5, {1, 16, 766, 0.8f, 0});
    // Zero stands for no suspension. The entry must be cleared on return, or a later update could
    // switch on a row that the user had since disabled.
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 0);

    // Retargeted while suspended: the suspension is forgotten and the route stays off.
    set(slotParameterId(2, pannerType, "linkMidHigh"), 1.0f);
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    ASSERT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 766);
    set(ZorvModIds::routes[5].destination, 756.0f);
    // The remembered 766 no longer matches the row's 756, so the entry is dropped. Band 756 is
    // available under a mid-high link, yet the row is not switched on, because it was retargeted
    // while off.
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 0);
    set(slotParameterId(2, pannerType, "linkMidHigh"), 0.0f);
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    // Removing the link must not revive the row either, as no suspension is left to return from.
    EXPECT_FLOAT_EQ(route(5).enabled, 0.0f);

    // A slot that no longer holds the panner forgets the suspensions of its destinations.
    set(ZorvModIds::routes[5].destination, 766.0f);
    set(ZorvModIds::routes[5].enabled, 1.0f);
    set(slotParameterId(2, pannerType, "linkMidHigh"), 1.0f);
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    // The suspension is set up again as a precondition, so the zero expected at the end cannot be
    // left over from the step before.
    ASSERT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 766);
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(7); // another slot: untouched
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 766);
    processor->getSlotActions().setSlotEffectType(2, 5, false);
    // With type 5 in the slot, 766 is no longer one of its band destinations, so the update drops
    // the entry instead of holding it for a panner that might return.
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 0);
}

TEST_F(VeskFixture, UndoAndRestoreForgetSuspensions)
{
    // Plants a suspension directly on a row that was never routed, so the test covers only the
    // forgetting and not how suspensions arise.
    processor->getModulationMatrix().setSuspendedVeskRoute(4, 766);
    // Gives performUndo something to undo. Without a recorded step it would return false and the
    // assertion would fail.
    processor->getModulationMatrix().assignVeskRange(100, 1.0f, false);
    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(4), 0);

    processor->getModulationMatrix().setSuspendedVeskRoute(4, 766);
    juce::MemoryBlock blob;
    processor->getStateCodec().writeStateToBlock(blob);
    // Restoring into the same processor shows that the restore clears entries already in memory.
    // The saved rows have no Vesk route to a linked band, so none is created again.
    processor->getStateCodec().restoreStateFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(4), 0);
}

// No band link update is called after the type change, so the change itself has to clear the
// suspension along with the row's destination.
TEST_F(VeskFixture, ARoutePrunedByATypeChangeIsNoLongerSuspended)
{
    panner(2, true, false, true);
    setRoute(5, {1, 16, 766, 0.8f, 0});
    processor->getModulationMatrix().updateVeskRoutesForBandLinks(2);
    ASSERT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 766);
    // The pruning relies on type 1 having no destination number 71. If that type ever gained one,
    // the row could survive the change and the checks below would fail for a reason unrelated to
    // suspensions.
    ASSERT_FALSE(slotTypeHasDestination(1, 71));
    processor->getSlotActions().setSlotEffectType(2, 1, true);
    EXPECT_FLOAT_EQ(route(5).destination, 0.0f);
    EXPECT_EQ(processor->getModulationMatrix().getSuspendedVeskRoute(5), 0);
}

TEST_F(VeskFixture, ARestoreSuspendsVeskRoutesToLinkedBandsWithoutLeavingAnUndoStep)
{
    // The low-mid link is on before row 7 is filled in, and no link update runs afterwards. The
    // saved state therefore holds an enabled Vesk route to 756, a band that is not available.
    panner(2, true, true, false);
    set(ZorvModIds::routes[7].source, 16.0f);
    set(ZorvModIds::routes[7].destination, 756.0f);
    set(ZorvModIds::routes[7].enabled, 1.0f);
    juce::MemoryBlock blob;
    processor->getStateCodec().writeStateToBlock(blob);

    // A separate instance is used so that the suspension found in it can only come from the
    // restore.
    ZorvVeskAudioProcessor restored;
    restored.getStateCodec().restoreStateFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_FLOAT_EQ(readRawParameter(restored.getParameterTree(), ZorvModIds::routes[7].enabled), 0.0f);
    EXPECT_EQ(restored.getModulationMatrix().getSuspendedVeskRoute(7), 756);
    restored.flushParameterValuesToState(); // what the tree's timer would do next
    // The restore switches the row off by changing a parameter. If that change were still pending,
    // the flush would record it and the user's first undo would turn the route back on.
    EXPECT_FALSE(restored.getUndoManager().canUndo());
}

TEST_F(VeskFixture, ForwardingReadOutsClampTheirArguments)
{
    // The engine read-outs are called with the nearest valid index as the expected value. The
    // ranges are 0 to 18 for sources, 0 to 9 for slots and up to 794 for destinations, so 25 reads
    // source 18 and slot 12 reads slot 9.
    auto& engine = processor->getModulationEngine();
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getModulationSourceValue(25), engine.getSourceValue(18));
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getModulationSourceValue(-4), engine.getSourceValue(0));
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDisplaySlotActivation(-1), engine.getDisplaySlotActivation(0));
    EXPECT_EQ(processor->getModulationMatrix().getDisplaySlotModulated(12), engine.getDisplaySlotModulated(9));
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getModulationDestinationOffset(900), engine.getDestinationOffset(794));
}
