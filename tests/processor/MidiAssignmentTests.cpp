/*
 * Exercises the path from a MIDI message to a plugin parameter, from the bottom up. The first
 * tests call the free functions that pack an assignment into one word and evaluate it against a
 * controller event. The next ones run the learn hand-over, in which one side arms a slot, the
 * audio side takes it and stores a capture, and the first side collects it. The fixture tests then
 * drive a whole processor, sending MIDI through the audio callback and calling the learn object
 * directly. There a learn needs the order toggle, controller message, commit, because a capture
 * changes no assignment until it is committed.
 */
#include <gtest/gtest.h>

#include "editor/learn/MidiLearnClient.h"
#include "processor/MidiAssignments.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/MidiTestHelpers.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
// Pickup and enabled default to on and invert to off, so a call spells out a switch only where it
// matters. Channel 0 matches every channel, and number 128 stands for pitch bend, one past the
// highest controller number 127.
MidiAssignmentFields fields(int number, int channel, int target, bool invert = false, bool pickup = true,
                            bool enabled = true)
{
    return {number, channel, target, invert, pickup, enabled};
}

// A processor prepared for playback, with helpers that feed it MIDI through the audio callback.
class MidiFixture : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test gets its own processor
    // and starts without assignments or undo steps from the one before.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();

    // The block length of 64 matches the audio buffer that the allocation test passes to
    // processBlock itself.
    void SetUp() override { processor->prepareToPlay(48000.0, 64); }

    void send(std::initializer_list<juce::MidiMessage> messages) { ZorvTest::sendMidi(*processor, messages); }

    void cc(int channel, int controller, int value) { send({juce::MidiMessage::controllerEvent(channel, controller, value)}); }

    // The id must name an existing parameter, because the result is a reference and has no way to
    // say "not found". Values read through it are normalised to 0..1.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }

    int index(const juce::String& id) const { return processor->getParameterIndex(id); }

    // Taking the fields by value lets tests pass temporaries, since setMidiAssignment needs a
    // variable it can write the clamped fields back into. That write-back ends in this copy, so a
    // test that wants to see it has to call setMidiAssignment directly.
    void assign(int slot, MidiAssignmentFields f) { processor->getMidiLearn().setMidiAssignment(slot, f); }
};

struct CountingClient : MidiLearnClient
{
    CountingClient(ZorvVeskAudioProcessor& p, const juce::String& id) : MidiLearnClient(p)
    {
        // The id is set in this constructor's body, where a virtual call already reaches the
        // overrides below. Resetting the counter afterwards keeps a notification raised during
        // set-up out of the counts that tests compare.
        setParameterId(id);
        learnChanges = 0;
    }
    void learnStateChanged() override { ++learnChanges; }
    void midiActivity() override { ++flashes; }
    int learnChanges = 0;
    int flashes = 0;
};
} // namespace

// Number and target are stored plus one, so a zero field can mean "none". Out-of-range input is
// clamped to the nearest legal value and not rejected: number 500 becomes 128 and is stored as
// 129, and target -9 becomes -1 and is stored as 0.
TEST(MidiAssignmentWord, PacksAndClampsEveryField)
{
    static_assert(std::is_same_v<MidiAssignment, std::uint64_t>, "one assignment is one unsigned 64-bit word");
    struct Case
    {
        const char* label;
        MidiAssignmentFields in;
        int numberByte;
        int channel;
        int targetField;
        bool invert, pickup, enabled;
    };
    // The largest target index is 16777214 because its stored form, 0xFFFFFF, fills the 24-bit
    // field. A target of 1 << 26 has to stop at that value, since cutting off its high bits would
    // leave 0 and turn it into "no target".
    const Case cases[] = {
        {"largest legal values", fields(128, 16, 16777214, true, true, true), 129, 16, 0xFFFFFF, true, true, true},
        {"controller 7 on channel 1", fields(7, 1, 0), 8, 1, 1, false, true, true},
        {"number above pitch bend", fields(500, 0, 3), 129, 0, 4, false, true, true},
        {"number below none", fields(-7, 0, 3), 0, 0, 4, false, true, true},
        {"channel above 16", fields(1, 40, 3), 2, 16, 4, false, true, true},
        {"negative channel", fields(1, -3, 3), 2, 0, 4, false, true, true},
        {"target beyond 24 bits", fields(1, 0, 1 << 26, false, false, false), 2, 0, 0xFFFFFF, false, false, false},
        {"negative target", fields(1, 0, -9, true, false, true), 2, 0, 0, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto word = packMidiAssignment(c.in);
        EXPECT_EQ(midiWordNumberByte(word), c.numberByte);
        EXPECT_EQ(midiWordChannel(word), c.channel);
        EXPECT_EQ(midiWordTargetField(word), c.targetField);
        EXPECT_EQ(midiWordInvert(word), c.invert);
        EXPECT_EQ(midiWordPickup(word), c.pickup);
        EXPECT_EQ(midiWordEnabled(word), c.enabled);
        // The fields end at bit 39, so a clamped value must not spill into the bits above.
        EXPECT_EQ(word >> 40, 0u);
        const auto back = unpackMidiAssignment(word);
        // Unpacking takes the one off again, so number byte 129 reads back as 128 and byte 0 as
        // -1. The channel is stored without an offset because its 0 already has a meaning.
        EXPECT_EQ(back.number, c.numberByte - 1);
        EXPECT_EQ(back.channel, c.channel);
        EXPECT_EQ(back.targetIndex, c.targetField - 1);
    }

    // The layout is pinned by one traced word. Number 7 gives the low byte 0x08, channel 1 sets
    // bit 8, pickup and enabled set bits 14 and 15, and target 0 is stored as 1 at bit 16.
    // Together that is 0x1C108.
    EXPECT_EQ(packMidiAssignment(fields(7, 1, 0)), 0x1C108u);
    // Default fields and the empty word must convert into each other both ways, because tests
    // compare a cleared slot with default fields.
    EXPECT_EQ(packMidiAssignment(MidiAssignmentFields{}), emptyMidiAssignmentWord);
    EXPECT_EQ(unpackMidiAssignment(emptyMidiAssignmentWord), MidiAssignmentFields{});
    EXPECT_FALSE(isMidiWordUsed(emptyMidiAssignmentWord));
    // A controller number alone does not occupy a slot. Without a target the word counts as free,
    // even though it differs from the empty word.
    EXPECT_TRUE(isMidiWordFree(packMidiAssignment(fields(5, 0, -1))));
    EXPECT_FALSE(isMidiWordUsed(packMidiAssignment(fields(5, 0, -1))));
}

// One assignment fed a sequence of messages; each step says whether it moves the parameter.
TEST(MidiAssignmentEvaluation, ValueInvertBoolAndPickupRules)
{
    struct Step
    {
        int value;
        bool applied;
        float expected; // only read when applied
    };
    struct Case
    {
        const char* label;
        MidiAssignmentFields assignment;
        bool isBool;
        bool pitchBend;
        float current;
        std::vector<Step> steps;
    };
    const float tolerance = 1.0e-6f;
    // Continuous values are the controller value divided by its maximum, and on/off targets switch
    // between 63 and 64. With pickup on, a parameter at 0.5 ignores 10 and 20 (0.08 and 0.16),
    // moves at 100 (0.79) because the controller has passed it, and then follows back down to 30.
    // Value 64 is 0.504, less than one step of 1/127 away from 0.5, so it is taken without a
    // crossing.
    const Case cases[] = {
        {"full scale and zero", fields(7, 0, 0, false, false), false, false, 0.5f, {{127, true, 1.0f}, {0, true, 0.0f}}},
        {"inverted", fields(7, 0, 0, true, false), false, false, 0.5f, {{127, true, 0.0f}, {0, true, 1.0f}}},
        {"pitch bend full scale", fields(128, 0, 0, false, false), false, true, 0.5f,
         {{16383, true, 1.0f}, {0, true, 0.0f}}},
        {"pitch bend inverted", fields(128, 0, 0, true, false), false, true, 0.5f, {{16383, true, 0.0f}}},
        {"on/off threshold", fields(7, 0, 0), true, false, 0.0f, {{64, true, 1.0f}, {63, true, 0.0f}}},
        {"on/off inverted", fields(7, 0, 0, true), true, false, 1.0f, {{64, true, 0.0f}}},
        {"pickup waits until the controller crosses", fields(7, 0, 0), false, false, 0.5f,
         {{10, false, 0.0f}, {20, false, 0.0f}, {100, true, 100.0f / 127.0f}, {30, true, 30.0f / 127.0f}}},
        {"pickup takes a value within one step", fields(7, 0, 0), false, false, 0.5f, {{64, true, 64.0f / 127.0f}}},
        {"pickup from above", fields(7, 0, 0), false, false, 0.2f,
         {{120, false, 0.0f}, {90, false, 0.0f}, {10, true, 10.0f / 127.0f}}},
        {"disabled", fields(7, 0, 0, false, false, false), false, false, 0.5f, {{127, false, 0.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The pickup state lives across the steps of one case, because crossing is judged from
        // earlier values, and starts fresh for the next case.
        MidiPickupState state;
        const auto word = packMidiAssignment(c.assignment);
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE(step.value);
            // The event holds number, channel, value and the value's maximum. The maximum is what
            // lets 16383 from a pitch wheel and 127 from a controller both reach 1.0.
            const MidiControllerEvent event{c.pitchBend ? 128 : 7, 1, step.value, c.pitchBend ? 16383 : 127};
            // The start value lies outside 0..1, so an evaluation that reports success without
            // writing a result fails the comparison.
            float v = -1.0f;
            // The current value passed in stays the same for all steps. A later step that is far
            // from it therefore passes only because the state remembers the pickup.
            const bool applied = evaluateMidiAssignment(word, state, event, c.current, c.isBool, v);
            EXPECT_EQ(applied, step.applied);
            // The value is compared only when both sides agree that it was applied, so a wrong
            // decision is reported once and not again as a wrong number.
            if (applied && step.applied)
            {
                EXPECT_NEAR(v, step.expected, tolerance);
            }
        }
    }
}

TEST(MidiAssignmentEvaluation, ChannelNumberAndWordChanges)
{
    // Two different words can share this state because both have pickup off and their results
    // depend on the event alone.
    MidiPickupState state;
    float v = 0.0f;
    const auto anyChannel = packMidiAssignment(fields(7, 0, 0, false, false));
    const auto channelTen = packMidiAssignment(fields(7, 10, 0, false, false));
    EXPECT_TRUE(evaluateMidiAssignment(anyChannel, state, {7, 3, 100, 127}, 0.0f, false, v));
    EXPECT_FALSE(evaluateMidiAssignment(anyChannel, state, {8, 3, 100, 127}, 0.0f, false, v));
    EXPECT_TRUE(evaluateMidiAssignment(channelTen, state, {7, 10, 100, 127}, 0.0f, false, v));
    EXPECT_FALSE(evaluateMidiAssignment(channelTen, state, {7, 9, 100, 127}, 0.0f, false, v));

    // Once picked up a slot follows; a new word for it starts the pickup again.
    const auto pickup = packMidiAssignment(fields(7, 0, 0));
    MidiPickupState picked;
    // Value 64 is within one step of 0.5 and completes the pickup. Without that, the 0 in the next
    // check would be refused.
    ASSERT_TRUE(evaluateMidiAssignment(pickup, picked, {7, 1, 64, 127}, 0.5f, false, v));
    EXPECT_TRUE(evaluateMidiAssignment(pickup, picked, {7, 1, 0, 127}, 0.5f, false, v));
    const auto inverted = packMidiAssignment(fields(7, 0, 0, true));
    // Inverted, controller value 0 asks for 1.0, half the range away from the current 0.5. It is
    // refused because the changed word has dropped the earlier pickup.
    EXPECT_FALSE(evaluateMidiAssignment(inverted, picked, {7, 1, 0, 127}, 0.5f, false, v));
}

// Both threads' steps run here in one fixed order, which reproduces the interleaving without real
// threads. The value returned by takeArmedLearn identifies the arming, and storeCapture has to
// present it again, so a capture from an older arming can be told apart and dropped.
TEST(MidiLearnHandOver, ACaptureTakenBeforeAReArmIsNotCommittedToTheNewLearn)
{
    MidiLearnState learn;
    learn.arm(11, 0);
    // The audio thread takes slot 0 ...
    const int taken = learn.takeArmedLearn();
    ASSERT_EQ(MidiLearnState::slotOfArming(taken), 0);
    // ... the user re-arms for another parameter whose learn writes slot 5 ...
    learn.arm(22, 5);
    // ... and only then the audio thread stores what it captured for slot 0.
    learn.storeCapture(taken, 1, 7);

    MidiLearnState::Capture capture;
    // The stale capture must neither be delivered nor end the new learn, which stays armed with
    // its own slot and parameter.
    EXPECT_FALSE(learn.takeCapture(capture));
    EXPECT_TRUE(learn.isLearning());
    EXPECT_EQ(learn.armedSlot(), 5);
    EXPECT_EQ(learn.parameterIndex(), 22);

    // The next controller belongs to the new learn and commits.
    const int next = learn.takeArmedLearn();
    // The returned value is not the slot number itself, so the slot has to be read out of it with
    // slotOfArming.
    ASSERT_EQ(MidiLearnState::slotOfArming(next), 5);
    learn.storeCapture(next, 16, 128);
    ASSERT_TRUE(learn.takeCapture(capture));
    EXPECT_EQ(capture.slot, 5);
    EXPECT_EQ(capture.channel, 16);
    EXPECT_EQ(capture.number, 128);
    // A capture is taken once.
    EXPECT_FALSE(learn.takeCapture(capture));
}

// Comparing slot numbers is not enough here, because both armings use slot 0. If the late capture
// were accepted, controller 7 would be bound to parameter 22, although it was moved while
// parameter 11 was learning.
TEST(MidiLearnHandOver, ACaptureOfAnEarlierArmingOfTheSameSlotIsNotCommitted)
{
    // Two unassigned parameters both learn into the first free slot.
    MidiLearnState learn;
    learn.arm(11, 0);
    const int taken = learn.takeArmedLearn();
    learn.arm(22, 0);
    learn.storeCapture(taken, 1, 7);

    MidiLearnState::Capture capture;
    EXPECT_FALSE(learn.takeCapture(capture));
    EXPECT_TRUE(learn.isArmed());
    EXPECT_EQ(learn.armedSlot(), 0);
    EXPECT_EQ(learn.parameterIndex(), 22);

    const int next = learn.takeArmedLearn();
    learn.storeCapture(next, 3, 9);
    ASSERT_TRUE(learn.takeCapture(capture));
    EXPECT_EQ(capture.slot, 0);
    EXPECT_EQ(capture.channel, 3);
    EXPECT_EQ(capture.number, 9);
}

TEST_F(MidiFixture, LearnArmsCapturesOnTheMovedChannelAndCommitsAsOneUndoStep)
{
    auto& undo = processor->getUndoManager();
    // Clearing the history first ensures that the description checked further down comes from the
    // commit.
    undo.clearUndoHistory();
    const float before = parameter("vesk").getValue();

    // The return value is the slot the learn will write, here the first free one.
    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("vesk"), 0);
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterName(), "vesk");
    EXPECT_EQ(processor->getMidiLearn().getArmedLearnSlot(), 0);

    cc(10, 21, 100);
    EXPECT_FLOAT_EQ(parameter("vesk").getValue(), before) << "the learned message moves nothing";
    // A capture waiting for the timer still counts as learning.
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), index("vesk"));

    juce::String id;
    int number = -1;
    int channel = -1;
    // Committing is a separate call because the audio callback only stores the capture. The test
    // makes the call itself in place of the timer.
    ASSERT_TRUE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    EXPECT_EQ(id, "vesk");
    EXPECT_EQ(number, 21);
    EXPECT_EQ(channel, 10);
    EXPECT_EQ(undo.getUndoDescription(), "MIDI Learn: vesk");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), fields(21, 10, index("vesk")));
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
    EXPECT_EQ(processor->getMidiLearn().getArmedLearnSlot(), -1);
    // The capture was used up by the first commit, so a second one reports failure and changes
    // nothing.
    EXPECT_FALSE(processor->getMidiLearn().commitMidiLearn(id, number, channel));

    // Bound to channel 10 only; the pickup meets the parameter at 0 first.
    cc(10, 21, 0);
    cc(3, 21, 127);
    EXPECT_NEAR(parameter("vesk").getValue(), 0.0f, 1.0e-6f);
    cc(10, 21, 127);
    EXPECT_NEAR(parameter("vesk").getValue(), 1.0f, 1.0e-6f);
}

TEST_F(MidiFixture, CancelReToggleAndReuseOfTheParametersSlot)
{
    juce::String id;
    int number = 0;
    int channel = 0;

    // A capture that arrives and is cancelled before the timer commits is dropped.
    processor->getMidiLearn().toggleMidiLearn("vesk");
    cc(1, 5, 10);
    // Cancelling has to discard a stored capture as well as the armed slot. Otherwise the next
    // commit would still create the assignment.
    processor->getMidiLearn().cancelMidiLearn();
    EXPECT_FALSE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 0);

    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("vesk"), 0);
    // Toggling the parameter that is already learning switches the learn off and returns -2, while
    // an unknown parameter id returns -1. Neither can be mistaken for a slot, as slots start at 0.
    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("vesk"), -2);
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("noSuchParameter"), -1);

    // A second parameter re-arms; one that already has a slot reuses it and keeps its switches.
    assign(0, fields(3, 0, index("limiterAmount")));
    assign(4, fields(9, 2, index("vesk"), true, false, false));
    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("limiterAmount"), 0);
    // No cancel is needed in between. Toggling another parameter moves the learn straight to that
    // parameter's slot.
    EXPECT_EQ(processor->getMidiLearn().toggleMidiLearn("vesk"), 4);
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterName(), "vesk");
    cc(7, 40, 10);
    ASSERT_TRUE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    // Invert on and pickup off survive from the old assignment, while number and channel come from
    // the capture. Enabled goes from off to on, so a slot that has just been learned responds.
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(4), fields(40, 7, index("vesk"), true, false, true));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), fields(3, 0, index("limiterAmount")));
}

TEST_F(MidiFixture, LearningIntoAFreeSlotMovesTheParameterOutOfItsOldSlotInOneUndoStep)
{
    const auto old = fields(9, 3, index("vesk"), true, false);
    const auto other = fields(4, 0, index("limiterAmount"));
    assign(2, old);
    assign(0, other);
    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();

    // Slot 5 is free, so there is no controller to hand over yet and the call arms a learn,
    // reported as 2. The parameter's old slot stays assigned until the commit.
    ASSERT_EQ(processor->getMidiLearn().assignParameterToMidiSlot(5, "vesk"), 2);
    cc(6, 44, 3);
    juce::String id;
    int number = 0;
    int channel = 0;
    ASSERT_TRUE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    // The new slot gets default switches. Invert on and pickup off stay behind with the old
    // assignment, unlike a learn that reuses the parameter's own slot.
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), fields(44, 6, index("vesk")));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(2), MidiAssignmentFields{});
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), other);

    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(2), old);
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), MidiAssignmentFields{});
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), other);
    // One undo restored both slots and left the history empty, so the clearing of slot 2 and the
    // writing of slot 5 belong to one transaction.
    EXPECT_FALSE(undo.canUndo());
}

// The same late capture as in the hand-over tests, now with real slots behind it. Controller 50
// must reach neither slot 0, where it was taken, nor slot 3, which is armed when it arrives.
TEST_F(MidiFixture, ReArmWhileTheAudioThreadHoldsTheOldSlotKeepsBothSlotsIntact)
{
    assign(3, fields(30, 0, index("limiterAmount")));
    const auto slotThree = processor->getMidiLearn().getMidiAssignment(3);
    ASSERT_EQ(processor->getMidiLearn().toggleMidiLearn("vesk"), 0);

    auto& learn = processor->getMidiLearn().getMidiLearnState();
    const int taken = learn.takeArmedLearn();
    ASSERT_EQ(processor->getMidiLearn().toggleMidiLearn("limiterAmount"), 3);
    learn.storeCapture(taken, 1, 50);

    juce::String id;
    int number = 0;
    int channel = 0;
    EXPECT_FALSE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), MidiAssignmentFields{});
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(3), slotThree);
    EXPECT_EQ(processor->getMidiLearn().getArmedLearnSlot(), 3);

    cc(2, 60, 1);
    ASSERT_TRUE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    EXPECT_EQ(id, "limiterAmount");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(3), fields(60, 2, index("limiterAmount")));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), MidiAssignmentFields{});
}

// The assignments here have pickup on, yet the first message moves the parameter from either
// state. An on/off target has just two values, so there is no position between them to wait for.
TEST_F(MidiFixture, OnOffTargetsIgnorePickup)
{
    assign(0, fields(1, 0, index("inputBypass")));
    cc(1, 1, 64);
    EXPECT_EQ(parameter("inputBypass").getValue(), 1.0f);
    cc(1, 1, 63);
    EXPECT_EQ(parameter("inputBypass").getValue(), 0.0f);

    assign(0, fields(1, 0, index("inputBypass"), true));
    cc(1, 1, 64);
    EXPECT_EQ(parameter("inputBypass").getValue(), 0.0f);
    cc(1, 1, 10);
    EXPECT_EQ(parameter("inputBypass").getValue(), 1.0f);
}

TEST_F(MidiFixture, AnyWriteRestartsPickupOnEverySlot)
{
    assign(0, fields(7, 0, index("vesk")));
    cc(1, 7, 0); // vesk is at 0: picked up at once
    cc(1, 7, 100);
    EXPECT_NEAR(parameter("vesk").getValue(), 100.0f / 127.0f, 1.0e-3f);

    assign(9, fields(8, 0, index("limiterAmount")));
    cc(1, 7, 20);
    EXPECT_NEAR(parameter("vesk").getValue(), 100.0f / 127.0f, 1.0e-3f) << "slot 0 waits for pickup again";
}

// Evaluation does not stop at the first matching slot. Each slot also applies its own invert
// switch, so one message sends the two parameters to opposite ends.
TEST_F(MidiFixture, SeveralSlotsAnswerOneMessage)
{
    assign(0, fields(7, 0, index("vesk"), false, false));
    assign(1, fields(7, 0, index("limiterAmount"), true, false));
    cc(1, 7, 127);
    EXPECT_NEAR(parameter("vesk").getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR(parameter("limiterAmount").getValue(), 0.0f, 1.0e-6f);
}

// The audio side raises a counter for each parameter, and pollMidiActivity turns a changed counter
// into a call on the client of that parameter. Polling again without a new change calls nobody.
TEST_F(MidiFixture, ActivityCountsRealChangesAndTheFirstObservedChangeDoesNotFlash)
{
    assign(0, fields(7, 0, index("vesk"), false, false));
    CountingClient client(*processor, "vesk");
    CountingClient other(*processor, "limiterAmount");
    const int vesk = index("vesk");

    cc(1, 7, 127);
    EXPECT_EQ(processor->getMidiLearn().getMidiActivityCount(vesk), 1);
    cc(1, 7, 127); // no change: no activity
    EXPECT_EQ(processor->getMidiLearn().getMidiActivityCount(vesk), 1);
    EXPECT_EQ(processor->getMidiLearn().getMidiActivityCount(-1), 0);

    // The first poll that sees a change only records the counter as the starting point, so the
    // flash count stays 0 until the controller moves again.
    processor->getMidiLearn().pollMidiActivity();
    EXPECT_EQ(client.flashes, 0);
    cc(1, 7, 0);
    processor->getMidiLearn().pollMidiActivity();
    EXPECT_EQ(client.flashes, 1);
    processor->getMidiLearn().pollMidiActivity();
    EXPECT_EQ(client.flashes, 1);
    EXPECT_EQ(other.flashes, 0);

    processor->getMidiLearn().notifyMidiLearnStateChanged(vesk);
    EXPECT_EQ(client.learnChanges, 1);
    EXPECT_EQ(other.learnChanges, 0);
    // Index -1 addresses all clients at once, whereas a real index reaches just the client showing
    // that parameter.
    processor->getMidiLearn().notifyMidiLearnStateChanged(-1);
    EXPECT_EQ(client.learnChanges, 2);
    EXPECT_EQ(other.learnChanges, 1);
}

TEST_F(MidiFixture, AClientThatGoesAwayCancelsItsLearn)
{
    {
        CountingClient client(*processor, "vesk");
        processor->getMidiLearn().toggleMidiLearn("vesk");
        EXPECT_EQ(processor->getMidiLearn().getLearnParameterName(), "vesk");
    }
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
    processor->getMidiLearn().pollMidiActivity(); // the client is no longer listed
}

TEST_F(MidiFixture, AssignmentActionsAreNamedUndoStepsAndUndoRebuildsTheWords)
{
    auto& undo = processor->getUndoManager();
    const int vesk = index("vesk");
    assign(2, fields(7, 0, vesk));
    assign(5, fields(8, 0, index("limiterAmount")));
    undo.clearUndoHistory();

    // An occupied slot keeps its controller and only changes its target, reported as 1. The
    // parameter's previous slot 2 is emptied in the same step, so one undo brings both back. The
    // undo text counts slots from one, so slot 5 appears as 6.
    EXPECT_EQ(processor->getMidiLearn().assignParameterToMidiSlot(5, "vesk"), 1);
    EXPECT_EQ(undo.getUndoDescription(), "MIDI assignment 6: vesk");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), fields(8, 0, vesk));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(2), MidiAssignmentFields{});
    // The lookup returns the controller number, 8 here, and not the slot index 5.
    EXPECT_EQ(processor->getMidiLearn().findMidiAssignmentForParameter(vesk), 8);

    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(2), fields(7, 0, vesk));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), fields(8, 0, index("limiterAmount")));
    ASSERT_TRUE(processor->performRedo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), fields(8, 0, vesk));

    processor->getMidiLearn().setMidiAssignmentEnabled(5, false);
    EXPECT_EQ(undo.getUndoDescription(), "Disable MIDI assignment: vesk");
    bool enabled = true;
    // A disabled assignment is still found. The flag starts as true so that the false below proves
    // that the call wrote it.
    EXPECT_EQ(processor->getMidiLearn().findMidiAssignmentForParameter(vesk, &enabled), 8);
    EXPECT_FALSE(enabled);
    processor->getMidiLearn().setMidiAssignmentEnabled(5, true);
    EXPECT_EQ(undo.getUndoDescription(), "Enable MIDI assignment: vesk");

    processor->getMidiLearn().deleteMidiAssignment(5);
    EXPECT_EQ(undo.getUndoDescription(), "Delete MIDI assignment: vesk");
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 0);
    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(5), fields(8, 0, vesk));

    // Writing a slot directly does not remove the parameter from its other slot, so it now sits in
    // slots 5 and 9. Unlearning clears both and returns how many it removed.
    assign(9, fields(1, 0, vesk));
    EXPECT_EQ(processor->getMidiLearn().unlearnMidi("vesk"), 2);
    EXPECT_EQ(undo.getUndoDescription(), "Unlearn MIDI: vesk");
    EXPECT_EQ(processor->getMidiLearn().unlearnMidi("vesk"), 0);
    EXPECT_EQ(processor->getMidiLearn().unlearnMidi("noSuchParameter"), 0);

    assign(0, fields(1, 0, vesk));
    processor->getMidiLearn().clearMidiAssignments();
    EXPECT_EQ(undo.getUndoDescription(), "Clear MIDI assignments");
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 0);
    ASSERT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), fields(1, 0, vesk));
}

// Legal slots run from 0 to 31. Calls outside that range, with an unknown parameter, or on an
// empty slot must leave the undo history empty, so the user is not offered an undo that does
// nothing.
TEST_F(MidiFixture, RefusedActionsChangeNothing)
{
    auto& undo = processor->getUndoManager();
    undo.clearUndoHistory();

    EXPECT_EQ(processor->getMidiLearn().assignParameterToMidiSlot(32, "vesk"), 0);
    EXPECT_EQ(processor->getMidiLearn().assignParameterToMidiSlot(0, "noSuchParameter"), 0);
    // A free slot arms a learn for it instead.
    EXPECT_EQ(processor->getMidiLearn().assignParameterToMidiSlot(7, "vesk"), 2);
    EXPECT_EQ(processor->getMidiLearn().getArmedLearnSlot(), 7);
    processor->getMidiLearn().setMidiAssignmentEnabled(7, false);
    processor->getMidiLearn().deleteMidiAssignment(7);
    auto f = fields(3, 0, index("vesk"));
    processor->getMidiLearn().setMidiAssignment(-1, f);
    processor->getMidiLearn().setMidiAssignment(32, f);
    EXPECT_FALSE(undo.canUndo());
    // Reading a slot beyond the range returns default fields and empty texts, the same as an
    // unassigned slot, so callers need no range check before reading.
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(40), MidiAssignmentFields{});
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(40), "");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetName(0), "");

    // Clearing with no assignments child starts no transaction but still rebuilds.
    processor->getMidiLearn().clearMidiAssignments();
    EXPECT_FALSE(undo.canUndo());
    // The learn armed for slot 7 above is gone, so clearing also cancels a running learn even when
    // there is nothing to clear.
    EXPECT_EQ(processor->getMidiLearn().getArmedLearnSlot(), -1);
}

TEST_F(MidiFixture, SetMidiAssignmentClampsAndWritesThemBack)
{
    auto f = fields(500, 40, index("vesk"), true, false, true);
    processor->getMidiLearn().setMidiAssignment(1, f);
    // The caller's variable now holds what was stored, number 128 and channel 16, so it can show
    // the real values without reading the slot back.
    EXPECT_EQ(f, fields(128, 16, index("vesk"), true, false, true));
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(1), "vesk");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetName(1), parameter("vesk").getName(128));

    // Index 1 << 20 fits the 24-bit field but matches no parameter. The whole assignment is
    // emptied then, controller number included.
    auto noTarget = fields(5, 0, 1 << 20);
    processor->getMidiLearn().setMidiAssignment(1, noTarget);
    EXPECT_EQ(noTarget, MidiAssignmentFields{});
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(1), MidiAssignmentFields{});
}

TEST_F(MidiFixture, AControllerMovesAParameterWithoutAllocating)
{
    // Without the hooks the guard would have nothing to count and the test would pass without
    // checking anything, so it is skipped.
    if (!zorv::test::allocationHooksActive())
        GTEST_SKIP() << "allocation hooks not compiled in";
    assign(0, fields(7, 0, index("vesk"), false, false));
    assign(1, fields(128, 0, index("inputBypass")));
    cc(1, 7, 1); // the first block warms nothing up on purpose: it must be clean too

    // The MIDI buffer is sized and filled before the guard starts, so that its own memory is not
    // charged to processBlock.
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(2, 16383), 1);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    {
        zorv::test::AllocationGuard guard;
        processor->processBlock(buffer, midi);
        EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations";
    }
    EXPECT_NEAR(parameter("vesk").getValue(), 90.0f / 127.0f, 1.0e-3f);
    EXPECT_EQ(parameter("inputBypass").getValue(), 1.0f);

    // A learn capture on the audio thread allocates nothing either.
    processor->getMidiLearn().toggleMidiLearn("limiterAmount");
    juce::MidiBuffer learnMidi;
    learnMidi.addEvent(juce::MidiMessage::controllerEvent(3, 33, 5), 0);
    {
        zorv::test::AllocationGuard guard;
        processor->processBlock(buffer, learnMidi);
        EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations";
    }
    juce::String id;
    int number = 0;
    int channel = 0;
    // The commit runs outside the guard. It fills a string and opens an undo step, work that
    // belongs to the timer and not to the audio callback.
    EXPECT_TRUE(processor->getMidiLearn().commitMidiLearn(id, number, channel));
    EXPECT_EQ(number, 33);
}
