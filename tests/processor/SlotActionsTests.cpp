/*
 * Checks the slot actions of a real processor: soloing, initialising one slot or the whole rack,
 * the two bypass toggles and the limiter's random lock. A test builds its own processor, moves
 * parameters away from a known state, runs an action and compares parameters, slot chain and tree
 * properties with what was there before. Undo goes through expectSingleUndoStep, which takes the
 * step name, the action and a predicate for the finished state, and leaves the action undone.
 * Where a test reads the undo manager directly, it clears the history first so that setup edits
 * are not counted.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/processor/UndoStepCheck.h"
#include "tests/support/ResetCountingHelpers.h"

#include <array>
#include <functional>
#include <memory>

namespace
{
constexpr int tranceGateType = 18;

using BypassStates = std::array<bool, numEffectSlots>;

BypassStates bypassStates(ZorvVeskAudioProcessor& p)
{
    BypassStates states{};
    for (int i = 0; i < numEffectSlots; ++i)
        states[static_cast<size_t>(i)] = readRawParameter(p.getParameterTree(), slotBypassParameterId(i)) >= 0.5f;
    return states;
}

void setBypass(ZorvVeskAudioProcessor& p, int slot, bool on)
{
    setParameterNotifyingHost(p.getParameterTree(), slotBypassParameterId(slot), on ? 1.0f : 0.0f);
}

// The pattern a solo should leave. True means bypassed, so for slot 5 entry 5 is false and the
// rest are true.
BypassStates onlyActive(int slot)
{
    BypassStates states{};
    states.fill(true);
    states[static_cast<size_t>(slot)] = false;
    return states;
}

float normalised(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getParameter(id)->getValue();
}

// Reads the type written in the tree's state, which is held apart from the type the slot chain
// runs. A test of types has to look at both, or one could change without the other.
int storedType(ZorvVeskAudioProcessor& p, int slot)
{
    return static_cast<int>(p.getParameterTree().state.getProperty(juce::Identifier(slotTypePropertyId(slot))));
}

// Moves a parameter well away from its default.
void moveAway(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    // A failed ASSERT returns from this helper and not from the test that called it, so the caller
    // runs on with the parameter unmoved.
    auto* parameter = p.getParameterTree().getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    // Going to the far end gives a distance of at least 0.5 normalised: a default of 0.7 goes to
    // 0, a default of 0.5 or 0.2 goes to 1.
    setParameterNormalisedNotifyingHost(p.getParameterTree(), id, parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
}

using zorv::test::resetsCausedBy;
using ResetSpy = zorv::test::ResetCountingEffect;

bool atDefault(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    return std::abs(parameter->getValue() - parameter->getDefaultValue()) <= 1.0e-7f;
}
} // namespace

TEST(SlotSolo, SequencesRestoreTheStatesFromBeforeTheFirstSolo)
{
    struct Case
    {
        const char* label;
        std::vector<int> solos;
        int soloedAfter;
    };
    // Going from 3 to 5 must keep the states saved at 3. If the second solo saved again, it would
    // store the solo pattern of 3 and the third press would restore that. In the limited case -4
    // becomes slot 0, so the 0 after it is a repeat and ends the solo; -1 means no solo.
    const Case cases[] = {
        {"solo 3, then 5, then 5 again", {3, 5, 5}, -1},
        {"solo 3 twice", {3, 3}, -1},
        {"solo 3, then 5", {3, 5}, 5},
        {"out of range slots are limited", {-4, 0}, -1},
        {"solo 12 is slot 9", {12}, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ZorvVeskAudioProcessor p;
        // Slot 3 itself starts bypassed, so un-soloing must switch it off again.
        setBypass(p, 2, true);
        setBypass(p, 3, true);
        const auto before = bypassStates(p);

        for (const int slot : c.solos)
            p.getSlotActions().soloSlot(slot);

        EXPECT_EQ(p.getSlotActions().getSoloedSlot(), c.soloedAfter);
        EXPECT_EQ(bypassStates(p), c.soloedAfter < 0 ? before : onlyActive(c.soloedAfter));
    }
}

TEST(SlotSolo, UnsoloOverwritesBypassChangesMadeDuringTheSolo)
{
    ZorvVeskAudioProcessor p;
    const auto before = bypassStates(p);
    p.getSlotActions().soloSlot(6);
    // Both edits go against the solo pattern, where 6 is active and 1 is bypassed, and both are
    // lost when the second press writes the saved states back.
    setBypass(p, 6, true);
    setBypass(p, 1, false);
    p.getSlotActions().soloSlot(6);
    EXPECT_EQ(bypassStates(p), before);
}

TEST(SlotSolo, ARestoredStateEndsTheSoloAndTheNextSoloSavesTheRestoredBypasses)
{
    ZorvVeskAudioProcessor stored;
    setBypass(stored, 1, true);
    setBypass(stored, 8, true);
    const auto storedBypasses = bypassStates(stored);
    juce::MemoryBlock blob;
    stored.getStateInformation(blob);

    ZorvVeskAudioProcessor p;
    setBypass(p, 4, true);
    p.getSlotActions().soloSlot(3);
    // The solo of slot 3 has saved slot 4's bypass for later. Loading a state has to drop that
    // saved set, or the next press would carry slot 4's bypass into the loaded state.
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(p.getSlotActions().getSoloedSlot(), -1);
    EXPECT_EQ(bypassStates(p), storedBypasses);

    // Soloing slot 3 again begins a new solo rather than ending the old one with its stale states.
    p.getSlotActions().soloSlot(3);
    EXPECT_EQ(bypassStates(p), onlyActive(3));
    p.getSlotActions().soloSlot(3);
    EXPECT_EQ(bypassStates(p), storedBypasses);
}

TEST(SlotSolo, IsOneNamedUndoStep)
{
    ZorvVeskAudioProcessor p;
    // Both slots get the same type so that the second one's name carries a number: in the default
    // order slot 3 comes first and slot 7 second, hence the 2 in the step name.
    p.getSlotActions().setSlotEffectType(3, 11, true);
    p.getSlotActions().setSlotEffectType(7, 11, true);
    // Named after the slot's display name, which counts slots of one type in processing order.
    zorv::test::expectSingleUndoStep(
        p, "Solo PHASER 2", [&p] { p.getSlotActions().soloSlot(7); }, [&p] { return bypassStates(p) == onlyActive(7); });
}

TEST(SlotInit, ResetsTheCurrentTypeOnlyAndIsOneUndoStep)
{
    ZorvVeskAudioProcessor p;
    const int slot = 2;
    p.getSlotActions().setSlotEffectType(slot, tranceGateType, true);

    const auto& specs = effectParameterSpecs(tranceGateType);
    juce::StringArray moved;
    for (const auto& spec : specs)
        moved.add(slotParameterId(slot, tranceGateType, spec.id));
    // Kept: the slot's switches, its parameters of another type, and other slots.
    const juce::StringArray kept{slotBypassParameterId(slot), slotLockParameterId(slot),
                                 slotParameterId(slot, 2, "mix"), slotParameterId(slot + 1, tranceGateType, "step02")};

    for (const auto& id : moved)
        moveAway(p, id);
    // These have to be moved as well: a kept parameter still at its default would look the same
    // whether init had touched it or not.
    for (const auto& id : kept)
        moveAway(p, id);

    zorv::test::expectSingleUndoStep(
        p, "Init TRANCE GATE", [&p, slot] { p.getSlotActions().initSlot(slot); },
        [&p, &moved] {
            for (const auto& id : moved)
                if (!atDefault(p, id))
                    return false;
            return true;
        });

    // After the undo every moved value is back where it was, not just one of them.
    for (const auto& id : moved)
        EXPECT_FALSE(atDefault(p, id)) << id;
    // The helper left the init undone, so it runs again before the kept parameters are checked.
    p.getSlotActions().initSlot(slot);
    for (const auto& id : kept)
        EXPECT_FALSE(atDefault(p, id)) << id;
}

TEST(SlotInit, InitAllRestoresDefaultsOrderAndTypes)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    p.getSlotActions().setSlotEffectType(0, 23, true);
    p.getSlotActions().setSlotEffectType(4, 11, true);
    ASSERT_TRUE(p.getSlotActions().reorderEffects({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    moveAway(p, slotLockParameterId(5));
    moveAway(p, "matrixPage2Lock");
    moveAway(p, "mod07Lock");
    moveAway(p, "limiterAmount");
    moveAway(p, slotParameterId(4, 11, "mix"));
    // Soloing slot 1 bypasses slot 0, which is why slot 0's bypass is in the watched list below.
    // The solo, the limiter lock and the suspended route are set here to be cleared by init and
    // not to come back on undo.
    p.getSlotActions().soloSlot(1);
    p.getRandomLocks().toggleLimiterRandomLock();
    p.getModulationMatrix().setSuspendedVeskRoute(3, 120);

    const juce::StringArray watched{slotLockParameterId(5), "matrixPage2Lock", "mod07Lock", "limiterAmount",
                                    slotParameterId(4, 11, "mix"), slotBypassParameterId(0)};
    auto initialised = [&p, &tree, &watched] {
        for (const auto& id : watched)
            if (!atDefault(p, id))
                return false;
        // In the initial rack slot i holds type i, both in the tree's property and in the running
        // chain.
        for (int i = 0; i < numEffectSlots; ++i)
            if (storedType(p, i) != i || p.getSlotChain().getSlotEffectType(i) != i)
                return false;
        return p.getSlotChain().getEffectOrder() == makeIdentityOrder()
               && tree.state.getProperty("effectOrder").toString() == "0,1,2,3,4,5,6,7,8,9";
    };

    zorv::test::expectSingleUndoStep(p, "Init", [&p] { p.getSlotActions().initAll(); }, initialised);

    // The undo put the parameters, order and types back, but the limiter's lock stays off.
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), 23);
    EXPECT_EQ(storedType(p, 4), 11);
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), (EffectOrder{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_FALSE(static_cast<bool>(tree.state.getProperty("limiterRandomLocked")));

    // These stand outside the undo step: after init and undo there is still no solo, the reset
    // request is set and the suspended routes read 0.
    EXPECT_EQ(p.getSlotActions().getSoloedSlot(), -1);
    EXPECT_TRUE(p.isResetAllRequested());
    for (int route = 0; route < numModulationRoutes; ++route)
        EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(route), 0) << route;
}

TEST(SlotInit, AudioOfTheSlotIsResetOnce)
{
    ZorvVeskAudioProcessor p;
    std::shared_ptr<ResetSpy> spy;
    EXPECT_EQ(resetsCausedBy(p, 4, tranceGateType, [&p] { p.getSlotActions().initSlot(4); }, spy), 1);
    p.releaseResources();
}

TEST(SlotInit, InitAllKeepsAnEffectAlreadyOfItsSlotsTypeAndResetsIt)
{
    ZorvVeskAudioProcessor p;
    std::shared_ptr<ResetSpy> spy;
    // Type 6 in slot 6 is already what init wants. The pointer comparison below shows that the
    // same effect object stays in the chain, and the count of 1 that it is reset in place.
    EXPECT_EQ(resetsCausedBy(p, 6, 6, [&p] { p.getSlotActions().initAll(); }, spy), 1);
    EXPECT_EQ(p.getSlotChain().getSlotEffect(6), spy);
    p.releaseResources();
}

TEST(SlotInit, InitAllTouchesOnlyParametersAwayFromTheirDefaults)
{
    // Counts gesture starts, because writing a default over a default would leave no trace in the
    // parameter's value.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0;
        void parameterValueChanged(int, float) override {}
        void parameterGestureChanged(int, bool starting) override { begins += starting ? 1 : 0; }
    };
    ZorvVeskAudioProcessor p;
    moveAway(p, "vesk");
    GestureCounter vesk, untouched;
    p.getParameterTree().getParameter("vesk")->addListener(&vesk);
    p.getParameterTree().getParameter("outputDb")->addListener(&untouched);
    p.getSlotActions().initAll();
    // The counters are declared after the processor and so destroyed before it. They are taken off
    // the parameters while both still exist.
    p.getParameterTree().getParameter("vesk")->removeListener(&vesk);
    p.getParameterTree().getParameter("outputDb")->removeListener(&untouched);
    EXPECT_EQ(vesk.begins, 1);
    EXPECT_EQ(untouched.begins, 0);
}

TEST(SlotBypassToggles, EachToggleIsItsOwnUndoStep)
{
    struct Case
    {
        const char* id;
        const char* name;
        void (SlotActions::*toggle)();
        bool (SlotActions::*query)() const;
    };
    const Case cases[] = {
        {"inputBypass", "Toggle input bypass", &SlotActions::toggleInputBypass, &SlotActions::isInputBypassed},
        {"outputBypass", "Toggle output bypass", &SlotActions::toggleOutputBypass, &SlotActions::isOutputBypassed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ZorvVeskAudioProcessor p;
        EXPECT_FALSE((p.getSlotActions().*c.query)());
        zorv::test::expectSingleUndoStep(
            p, c.name, [&p, &c] { (p.getSlotActions().*c.toggle)(); }, [&p, &c] { return (p.getSlotActions().*c.query)(); });

        // Two toggles return the first value, one undo step each.
        auto& undo = p.getUndoManager();
        // Starts from an empty history so that the last check can prove that two toggles left two
        // steps and nothing more.
        undo.clearUndoHistory();
        (p.getSlotActions().*c.toggle)();
        (p.getSlotActions().*c.toggle)();
        EXPECT_FALSE((p.getSlotActions().*c.query)());
        EXPECT_EQ(normalised(p, c.id), 0.0f);
        ASSERT_TRUE(p.performUndo());
        EXPECT_TRUE((p.getSlotActions().*c.query)());
        ASSERT_TRUE(p.performUndo());
        EXPECT_FALSE((p.getSlotActions().*c.query)());
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST(SlotLimiterLock, ToggleMirrorsThePropertyAndIsNotUndoable)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    // Pending parameter values go into the tree before the history is cleared. Written later, they
    // could make canUndo true for a reason unrelated to the lock.
    p.flushParameterValuesToState();
    undo.clearUndoHistory();

    p.getRandomLocks().toggleLimiterRandomLock();
    EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_TRUE(static_cast<bool>(p.getParameterTree().state.getProperty("limiterRandomLocked")));
    EXPECT_FALSE(undo.canUndo());

    // The saved state carries it.
    juce::MemoryBlock block;
    p.getStateCodec().writeStateToBlock(block);
    // A fresh processor starts unlocked, so a true value below has come through the saved block.
    ZorvVeskAudioProcessor restored;
    restored.getStateCodec().restoreStateFromBinary(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_TRUE(restored.getRandomLocks().isLimiterRandomLocked());

    p.getRandomLocks().toggleLimiterRandomLock();
    EXPECT_FALSE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_FALSE(static_cast<bool>(p.getParameterTree().state.getProperty("limiterRandomLocked")));
}
