/*
 * Drives the plugin processor's audio callback block by block and checks the output samples, the
 * context given to effects, and side effects such as the reset flag, the modulation history and
 * heap use. The fixture prepares a processor at 48 kHz with 512-sample blocks and attaches a play
 * head whose fields the tests change between blocks. Parameters are set first, then a buffer is
 * processed in place and compared with a copy of its input or with a computed gain. Transport,
 * note and onset tests install a probe effect and read back what the slot chain passed to it.
 * GoogleTest builds a new fixture for each test, so processor state does not carry over.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/TransportHelpers.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using TestPlayHead = zorv::test::TestTransport;

// Records the block context the slot chain hands to an effect; passes audio through.
class ContextProbe final : public ZorvSlotDSP::Effect
{
public:
    int typeId() const override { return 0; }
    void prepare(double, int) override {}
    void reset() override {}
    void process(juce::AudioBuffer<float>&, const ZorvSlotDSP::EffectProcessContext& c) override
    {
        // Overwritten on each block, so a test must read the context before it processes the next
        // block.
        last = c;
        ++blocks;
    }
    ZorvSlotDSP::EffectProcessContext last;
    int blocks = 0;
};

class CallbackFixture : public ::testing::Test
{
protected:
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    TestPlayHead head;
    juce::MidiBuffer midi;

    void SetUp() override
    {
        // The processor is given the address of head, so changing head.playing, head.ppq or
        // head.bpm between blocks is enough to move the transport.
        processor->setPlayHead(&head);
        processor->prepareToPlay(sampleRate, blockSize);
    }

    // Takes the value in the parameter's own units and normalises it to 0..1, which is what
    // setValueNotifyingHost expects. A failed ASSERT returns from this helper only, and the
    // calling test goes on.
    void set(const juce::String& id, float value)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    // Writes the tree's raw value directly: values the host range cannot reach still reach
    // the callback (stored states, modulation), so its rules are tested on them.
    void setRaw(const juce::String& id, float value)
    {
        auto* raw = processor->getParameterTree().getRawParameterValue(id);
        ASSERT_NE(raw, nullptr) << id;
        raw->store(value);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        processor->processBlock(buffer, midi);
        // Clearing here stops events from being replayed in the next block. Tests that call
        // processBlock directly have to clear midi themselves.
        midi.clear();
    }

    // Returns shared ownership, so the test can read the probe while the slot chain uses it. The
    // four silent blocks are 2048 samples, about 43 ms, and by then the probe has already received
    // contexts; assertions should depend only on blocks processed after this returns.
    std::shared_ptr<ContextProbe> installProbe(int slot = 0)
    {
        auto probe = std::make_shared<ContextProbe>();
        processor->getSlotChain().installEffect(slot, probe);
        // Let the crossfade from the replaced effect finish.
        juce::AudioBuffer<float> silence(2, blockSize);
        for (int i = 0; i < 4; ++i)
        {
            silence.clear();
            process(silence);
        }
        return probe;
    }

    static juce::AudioBuffer<float> noise(float amplitude, std::uint32_t seed = 7)
    {
        juce::AudioBuffer<float> b(2, blockSize);
        zorv::test::fillNoise(b, seed, amplitude);
        return b;
    }

    // Reads channels 0 and 1 without checking, so the buffer must be stereo.
    static float peak(const juce::AudioBuffer<float>& b)
    {
        return juce::jmax(b.getMagnitude(0, 0, b.getNumSamples()), b.getMagnitude(1, 0, b.getNumSamples()));
    }
};

// Compares with exact equality, not a tolerance, so even a gain stage that only rounds the last
// bit fails. The sizes come from a; b must have at least as many channels and samples.
void expectEqualBuffers(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << ch << ":" << i;
}
} // namespace

TEST_F(CallbackFixture, FreshProcessorPassesAudioThrough)
{
    for (int k = 0; k < 5; ++k)
    {
        auto in = noise(0.9f, 100 + static_cast<std::uint32_t>(k));
        auto out = in;
        process(out);
        expectEqualBuffers(out, in);
    }
}

TEST_F(CallbackFixture, LimiterHoldsThePeakAtItsThreshold)
{
    set("limiterAmount", 1.0f);
    set(slotParameterId(0, 0, "mix"), 1.0f);
    set("inputDb", 12.0f);
    // About 0.251. The input gain of +12 dB lifts noise of amplitude 1.0 to as much as 3.98, far
    // above this bound, and the check starts with block 0, so the limiter gets no settling time.
    const float bound = std::pow(10.0f, -12.0f / 20.0f);
    for (int k = 0; k < 40; ++k)
    {
        auto b = noise(1.0f, 300 + static_cast<std::uint32_t>(k));
        process(b);
        ASSERT_LE(peak(b), bound * 1.0001f) << "block " << k;
    }
}

TEST_F(CallbackFixture, LimiterStaysOffWithoutWetSignalOrAmount)
{
    // Every slot bypassed: no wet share, so the limiter is skipped even at amount 0.5.
    set("limiterAmount", 0.5f);
    set("inputDb", 6.0f);
    for (int s = 0; s < 10; ++s)
        set(slotBypassParameterId(s), 1.0f);
    // About 1.995, so noise of 0.9 can reach 1.8. An active limiter would pull such peaks down and
    // break the sample-by-sample match with plain gain.
    const float gain = std::pow(10.0f, 6.0f * 0.05f);
    for (int k = 0; k < 20; ++k)
    {
        auto in = noise(0.9f, 500 + static_cast<std::uint32_t>(k));
        auto out = in;
        process(out);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_FLOAT_EQ(out.getSample(ch, i), in.getSample(ch, i) * gain);
    }

    // A wet slot with a tiny amount: identical to amount 0.
    ZorvVeskAudioProcessor tiny, off;
    // Both processors get the same wet slot and +12 dB of input gain, so the limiter amount is the
    // only setting that differs between them. The signal is loud enough for a working limiter to
    // change it.
    for (auto* p : {&tiny, &off})
    {
        p->prepareToPlay(sampleRate, blockSize);
        auto& tree = p->getParameterTree();
        tree.getParameter(slotParameterId(0, 0, "mix"))->setValueNotifyingHost(1.0f);
        auto* gainParam = tree.getParameter("inputDb");
        gainParam->setValueNotifyingHost(gainParam->convertTo0to1(12.0f));
    }
    // Stored directly in the raw value so that the callback sees exactly 0.00005, without the host
    // range altering it.
    tiny.getParameterTree().getRawParameterValue("limiterAmount")->store(0.00005f);
    off.getParameterTree().getRawParameterValue("limiterAmount")->store(0.0f);
    for (int k = 0; k < 20; ++k)
    {
        auto a = noise(1.0f, 900 + static_cast<std::uint32_t>(k));
        auto b = a;
        juce::MidiBuffer none;
        tiny.processBlock(a, none);
        off.processBlock(b, none);
        expectEqualBuffers(a, b);
    }
}

TEST_F(CallbackFixture, TransientFiresOnOnsetsAndHoldsFor45ms)
{
    auto probe = installProbe();
    // 480 samples are 10 ms at 48 kHz, so the 45 ms hold covers four and a half blocks. The single
    // impulse of 0.1 is -20 dB, above the onset floor, while 0.05 is about -26 dB, below it.
    juce::AudioBuffer<float> b(2, 480);
    auto block = [&](float level) {
        b.clear();
        b.setSample(0, 10, level);
        processor->processBlock(b, midi);
        return probe->last.transient;
    };
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(block(0.0f));
    EXPECT_TRUE(block(0.1f));
    EXPECT_FALSE(block(0.1f)); // 10 ms later: held, and the envelope is still high
    // Silence lets the envelope fall below the onset floor and the hold expire.
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(block(0.0f));
    EXPECT_TRUE(block(0.1f));
    EXPECT_FALSE(block(0.05f)); // below -24 dB never fires
}

TEST_F(CallbackFixture, StopFadeSpansThreeBlocksThenSilences)
{
    head.playing = true;
    juce::AudioBuffer<float> b(2, blockSize);
    // With a constant input of 1.0, each output sample equals the fade gain at that position.
    auto dc = [&] {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(b.getWritePointer(ch), 1.0f, blockSize);
    };
    dc();
    // One block has to run while playing, because the fade is started by the change from playing
    // to stopped.
    process(b);
    head.playing = false;
    const int fadeLength = 1200; // 25 ms at 48 kHz
    int remaining = fadeLength;
    for (int k = 0; k < 3; ++k)
    {
        dc();
        process(b);
        for (int i = 0; i < blockSize; ++i)
        {
            float expected = 0.0f;
            if (remaining > 0)
            {
                // Decremented before use, so the first faded sample is already 1199/1200 and the
                // 1200th is exactly 0.
                --remaining;
                expected = static_cast<float>(remaining) / fadeLength;
            }
            ASSERT_FLOAT_EQ(b.getSample(0, i), expected) << "block " << k << " sample " << i;
            ASSERT_FLOAT_EQ(b.getSample(1, i), expected);
        }
    }
    // Block 3 holds 1200 - 1024 = 176 faded samples, the last of them 0: silent from sample 175.
    EXPECT_EQ(b.getSample(0, 174), 1.0f / fadeLength);
    EXPECT_EQ(b.getSample(0, 175), 0.0f);
    // The silence does not last: the block after the three passes audio at full level again,
    // although the transport is still stopped.
    dc();
    process(b);
    EXPECT_FLOAT_EQ(b.getSample(0, 0), 1.0f);
}

TEST_F(CallbackFixture, RestartMeansStartOrAJumpBackOfMoreThanAHundredthBeat)
{
    auto probe = installProbe();
    juce::AudioBuffer<float> b(2, 64);
    struct Step
    {
        bool playing;
        double ppq;
        bool restarted;
    };
    // Each step is judged against the one before, so the order matters. The last step restarts
    // because playback was stopped in the step before it, not because of the jump from 20 to 30.
    const Step steps[] = {
        {true, 8.0, true},    // starting playback
        {true, 8.1, false},   // forward
        {true, 8.095, false}, // back by 0.005
        {true, 8.095, false}, // same place
        {true, 8.075, true},  // back by 0.02
        {true, 20.0, false},  // a jump forward never is
        {false, 20.0, false},
        {true, 30.0, true},
    };
    for (const auto& s : steps)
    {
        head.playing = s.playing;
        head.ppq = s.ppq;
        b.clear();
        processor->processBlock(b, midi);
        EXPECT_EQ(probe->last.restarted, s.restarted) << s.ppq;
        EXPECT_EQ(probe->last.playing, s.playing);
        EXPECT_EQ(processor->hostIsPlaying(), s.playing);
        EXPECT_TRUE(probe->last.position.valid);
        EXPECT_DOUBLE_EQ(probe->last.position.quarterNotes, s.ppq);
    }

    // No play head: 120 BPM, stopped, no position.
    processor->setPlayHead(nullptr);
    // Differs from the expected 120, so a processor still reading the detached play head would
    // fail the tempo check.
    head.bpm = 90.0;
    processor->processBlock(b, midi);
    EXPECT_DOUBLE_EQ(probe->last.tempoBpm, 120.0);
    EXPECT_FALSE(probe->last.playing);
    EXPECT_FALSE(probe->last.position.valid);
}

TEST_F(CallbackFixture, NoteOnFlagNeedsAVelocityAboveZero)
{
    auto probe = installProbe();
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    // MIDI treats a note-on with velocity 0 as a note-off, so it must not raise the flag.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0), 3);
    processor->processBlock(b, midi);
    EXPECT_FALSE(probe->last.noteOn);
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8) 64), 3);
    processor->processBlock(b, midi);
    EXPECT_TRUE(probe->last.noteOn);
    EXPECT_NEAR(probe->last.noteNumber, 72.0f, 1e-4f);
    midi.clear();
    // With no events in this block the flag drops again: it describes one block and is not held
    // while the note sounds.
    processor->processBlock(b, midi);
    EXPECT_FALSE(probe->last.noteOn);
}

TEST_F(CallbackFixture, InputGainSilencesAtMinus100AndIgnoresTinyValues)
{
    struct Case
    {
        float db;
        bool silent, untouched;
    };
    const Case cases[] = {{-100.0f, true, false}, {-0.00000005f, false, true}, {-6.0f, false, false}};
    for (const auto& c : cases)
    {
        // Goes through the raw value so that -0.00000005 dB arrives unrounded; the callback must
        // then leave the samples bit-identical.
        setRaw("inputDb", c.db);
        auto in = noise(0.5f);
        auto out = in;
        process(out);
        if (c.silent)
        {
            EXPECT_EQ(peak(out), 0.0f) << c.db;
        }
        if (c.untouched)
            expectEqualBuffers(out, in);
        if (!c.silent && !c.untouched)
        {
            // -6 dB is 10^(-6/20) = 10^-0.3, a factor of about 0.501.
            EXPECT_NEAR(out.getSample(0, 3), in.getSample(0, 3) * std::pow(10.0f, -0.3f), 1e-6f);
        }
    }
    // Back to 0 dB, so the silence checked next can only come from the bypass switches, which mute
    // the signal here instead of passing it through.
    setRaw("inputDb", 0.0f);
    set("inputBypass", 1.0f);
    auto muted = noise(0.5f);
    process(muted);
    EXPECT_EQ(peak(muted), 0.0f);
    set("inputBypass", 0.0f);
    set("outputBypass", 1.0f);
    auto mutedOut = noise(0.5f);
    process(mutedOut);
    EXPECT_EQ(peak(mutedOut), 0.0f);
}

TEST_F(CallbackFixture, ResetAllRequestIsConsumedByTheNextBlock)
{
    processor->requestResetAll();
    auto b = noise(0.1f);
    process(b);
    EXPECT_FALSE(processor->isResetAllRequested());
}

TEST_F(CallbackFixture, HistoryIsPushedOnlyWhileAReaderListens)
{
    auto& ring = processor->getModulationHistoryRing();
    auto b = noise(0.1f);
    process(b);
    EXPECT_EQ(ring.getWriteCounter(), 0u);
    // Reading starts at the position returned here, so only the two blocks processed after it are
    // delivered.
    auto position = ring.addReader();
    process(b);
    process(b);
    std::vector<ModulationHistoryRing::Entry> out(8);
    ASSERT_EQ(processor->readModulationHistory(position, out.data(), 8), 2);
    EXPECT_EQ(out[1].sampleCount, blockSize);
    // Entries arrive oldest first, so out[1] belongs to the latest block and can be compared with
    // the engine's current value. Entry index 0 corresponds to source 1.
    EXPECT_EQ(out[1].values[0], processor->getModulationEngine().getSourceValue(1));
    ring.removeReader();
}

TEST_F(CallbackFixture, FullBlockAllocatesNothingForEveryEffectType)
{
    head.playing = true;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        for (int s = 0; s < 10; ++s)
        {
            processor->getSlotChain().setSlotEffectType(s, type);
            set(slotParameterId(s, type, "mix"), 1.0f);
        }
        set("limiterAmount", 0.7f);
        // Warm-up blocks: parameter caches fill and the type-change crossfades run out.
        for (int k = 0; k < 8; ++k)
        {
            auto b = noise(0.5f, 40 + static_cast<std::uint32_t>(k));
            // Moves forward on each block, since a step back of more than 0.01 beat would count as
            // a restart.
            head.ppq += 0.1;
            process(b);
        }
        // The buffers and MIDI events are built before the guard exists, because their own heap
        // use would otherwise be counted against the callback.
        std::vector<juce::AudioBuffer<float>> blocks;
        for (int k = 0; k < 8; ++k)
            blocks.push_back(noise(0.5f, 60 + static_cast<std::uint32_t>(k)));
        juce::MidiBuffer events;
        events.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        events.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 5);
        {
            zorv::test::AllocationGuard guard;
            for (auto& b : blocks)
            {
                head.ppq += 0.1;
                processor->processBlock(b, events);
            }
            EXPECT_TRUE(guard.clean()) << "type " << type << ": " << guard.allocations() << " allocations, "
                                       << guard.frees() << " frees";
        }
        // Runs after the guard's scope has closed, so only the processing itself is measured. It
        // then checks that the output of this effect type holds valid samples.
        for (const auto& b : blocks)
        {
            const auto check = zorv::test::checkSamples(b);
            EXPECT_TRUE(check.ok) << "type " << type << " " << check.problem;
        }
    }
}
