/*
 * Checks that parameter edits and slot edits enter the undo history as separate steps, and that
 * undo and redo move the parameter tree and the audio-side slot chain together. The setter cases
 * count listener callbacks to tell a real change from a repeated value. The processor cases clear
 * the history, run an action through getSlotActions, then step with performUndo and performRedo.
 * The swap and reorder cases read the tree's state and the live chain separately after each step,
 * because an undo that restored only one of them would leave the two disagreeing.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

namespace
{
// Counts callbacks on one parameter. Begins and ends are kept apart so that a gesture that is
// opened but not closed shows up as unequal counts.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0;
    int ends = 0;
    int changes = 0;

    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
};

// Reads the type from the tree's state, not from the slot chain, so a test can compare the two
// sides of one edit.
int storedType(ZorvVeskAudioProcessor& p, int slot)
{
    return static_cast<int>(p.getParameterTree().state.getProperty(juce::Identifier(slotTypePropertyId(slot))));
}

// Gives the plain value last flushed into the state. It can lag behind the parameter's own
// getValue until the tree flushes.
float storedParameterValue(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    return static_cast<float>(p.getParameterTree().state.getChildWithProperty("id", id).getProperty("value"));
}
} // namespace

TEST(UndoParameterSetters, GestureOnlyForARealChange)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();

    struct Case
    {
        const char* label;
        const char* id;
        bool normalised;
        float value;
        float expectedNormalised;
        int expectedGestures;
    };
    // limiterAmount and mod01Destination start at their defaults; each case starts from the last.
    auto* limiter = tree.getParameter("limiterAmount");
    auto* destination = tree.getParameter("mod01Destination");
    ASSERT_NE(limiter, nullptr);
    ASSERT_NE(destination, nullptr);
    const float limiterStart = limiter->getValue();
    // A choice index maps to index / 794 in normalised form, so choice 12 is expected at 12 / 794,
    // about 0.0151.
    const float destinationSteps = 794.0f; // choices 0..794

    // The order of the rows matters because the parameters are not reset between them. 12.4 snaps
    // to choice 12 and counts as one change; 11.6 then also snaps to 12, so nothing has changed
    // and no gesture may be sent. The comparison therefore has to be made after clamping and
    // snapping, not on the raw argument.
    const Case cases[] = {
        {"same plain value", "limiterAmount", false, limiter->convertFrom0to1(limiterStart), limiterStart, 0},
        {"1e-8 away", "limiterAmount", true, limiterStart + 1.0e-8f, limiterStart, 0},
        {"above 1 clamps", "limiterAmount", true, 1.7f, 1.0f, 1},
        {"below 0 clamps", "limiterAmount", true, -3.0f, 0.0f, 1},
        {"plain snaps to a choice", "mod01Destination", false, 12.4f, 12.0f / destinationSteps, 1},
        {"plain snaps to the same choice", "mod01Destination", false, 11.6f, 12.0f / destinationSteps, 0},
        {"plain above the range", "mod01Destination", false, 5000.0f, 1.0f, 1},
        {"a switch given 0.7 turns on", "inputBypass", true, 0.7f, 1.0f, 1},
        {"a switch already on stays on for 0.9", "inputBypass", true, 0.9f, 1.0f, 0},
        {"a switch given 0.3 turns off", "inputBypass", true, 0.3f, 0.0f, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto* parameter = tree.getParameter(c.id);
        GestureCounter counter;
        parameter->addListener(&counter);
        if (c.normalised)
            setParameterNormalisedNotifyingHost(tree, c.id, c.value);
        else
            setParameterNotifyingHost(tree, c.id, c.value);
        // The counter lives only for this iteration, so it must be detached before it goes out of
        // scope or the parameter would keep a dangling listener.
        parameter->removeListener(&counter);

        EXPECT_NEAR(parameter->getValue(), c.expectedNormalised, 1.0e-6f);
        EXPECT_EQ(counter.begins, c.expectedGestures);
        EXPECT_EQ(counter.ends, c.expectedGestures);
        // One change inside one begin and end pair is what a host needs to record the edit as a
        // single automation gesture.
        EXPECT_EQ(counter.changes, c.expectedGestures);
    }

    // Unknown identifiers are ignored.
    setParameterNotifyingHost(tree, "noSuchParameter", 1.0f);
    setParameterNormalisedNotifyingHost(tree, "noSuchParameter", 1.0f);
}

TEST(UndoProcessor, NothingToUndoOrRedoChangesNothing)
{
    ZorvVeskAudioProcessor p;
    p.getUndoManager().clearUndoHistory();
    const auto order = p.getSlotChain().getEffectOrder();

    EXPECT_FALSE(p.performUndo());
    EXPECT_FALSE(p.performRedo());
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order);
    // In a new instance slot s holds type s, which makes the slot index itself the expected value.
    for (int s = 0; s < numEffectSlots; ++s)
        EXPECT_EQ(p.getSlotChain().getSlotEffectType(s), s);
}

TEST(UndoProcessor, SwapSlotEffectIsOneTransactionForTreeAndAudio)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    // Slot 4 starts with type 4, so the undo below must bring back 4 and the redo 11.
    p.getSlotActions().setSlotEffectType(4, 11, true);
    EXPECT_EQ(undo.getUndoDescription(), "Swap slot effect");
    EXPECT_EQ(storedType(p, 4), 11);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(4), 11);

    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(storedType(p, 4), 4);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(4), 4);
    // The history was emptied before the swap, so having nothing left after one undo proves that
    // the swap recorded just one transaction.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.getRedoDescription(), "Swap slot effect");

    ASSERT_TRUE(p.performRedo());
    EXPECT_EQ(storedType(p, 4), 11);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(4), 11);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoProcessor, ReorderEffectsIsOneTransactionForTreeAndAudio)
{
    ZorvVeskAudioProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();
    const EffectOrder identity{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const EffectOrder order{5, 0, 8, 9, 2, 1, 3, 4, 7, 6};

    ASSERT_TRUE(p.getSlotActions().reorderEffects(order));
    EXPECT_EQ(undo.getUndoDescription(), "Reorder effects");
    // The state keeps the order as comma-separated text while the chain keeps an array, so each
    // form is checked on its own.
    EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "5,0,8,9,2,1,3,4,7,6");
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order);

    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "0,1,2,3,4,5,6,7,8,9");
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), identity);

    ASSERT_TRUE(p.performRedo());
    EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "5,0,8,9,2,1,3,4,7,6");
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order);
}

// The parameter tree copies values into the state only when it flushes; an edit made before an
// action must stay in the transaction that was open then, not join the action's.
TEST(UndoProcessor, EarlierParameterEditStaysOutOfTheNextAction)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    auto& undo = p.getUndoManager();
    // copyState flushes pending parameter values into the state. Doing it before the history is
    // cleared keeps start-up values out of the transactions examined below.
    juce::ignoreUnused(tree.copyState());
    undo.clearUndoHistory();

    auto* amount = tree.getParameter("limiterAmount");
    const float before = amount->getValue();
    // Picks a value on the far side of the middle, so the edit is a real change whatever the
    // default is.
    const float edited = before > 0.5f ? 0.1f : 0.9f;
    undo.beginNewTransaction("Edit");
    amount->setValueNotifyingHost(edited); // no flush yet: the tree still holds the old value

    const EffectOrder order{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(p.getSlotActions().reorderEffects(order));
    // This second action follows directly, so the two undos below also show that the reorder and
    // the swap did not merge.
    p.getSlotActions().setSlotEffectType(2, 7, true);

    // Undo the swap, then the reorder: the edit survives both.
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(2), 2);
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), order);
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), makeIdentityOrder());
    EXPECT_NEAR(amount->getValue(), edited, 1.0e-6f);

    // The edit is its own transaction.
    EXPECT_EQ(undo.getUndoDescription(), "Edit");
    ASSERT_TRUE(p.performUndo());
    EXPECT_NEAR(amount->getValue(), before, 1.0e-6f);
    // The state holds plain values, so the normalised start value is converted before the
    // comparison. This shows that the undo reached the tree and not just the live parameter.
    EXPECT_NEAR(storedParameterValue(p, "limiterAmount"), amount->convertFrom0to1(before), 1.0e-4f);
}
