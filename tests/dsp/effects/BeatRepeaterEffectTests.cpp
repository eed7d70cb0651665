#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>

namespace
{
constexpr int beatRepeater = 20;

// A prepared rig, transport playing, whose setter insists that the parameter exists.
struct Rig : zorv::test::EffectTestRig
{
    explicit Rig(double rigSampleRate = 48000.0, int slotIndex = 0) : EffectTestRig(beatRepeater, {.slot = slotIndex, .sampleRate = rigSampleRate})
    {
        playing = true;
    }
};

// Exact in float for every index used here, so a replayed sample names its source.
float ramp(int n)
{
    return static_cast<float>(n) / 65536.0f;
}

juce::AudioBuffer<float> rampBuffer(int samples, int offset = 0)
{
    juce::AudioBuffer<float> buffer(2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample(0, i, ramp(offset + i));
        buffer.setSample(1, i, -ramp(offset + i));
    }
    return buffer;
}

// What a loop of `length` samples recorded from input index `source` plays, started at
// output sample `loopStart`.
struct ExpectedLoop
{
    int loopStart;
    int source;
    int length;
    double speed = 1.0;
    bool reversed = false;
    double gate = 1.0;

    float at(int n) const
    {
        if (n < loopStart)
            return ramp(n);
        const double position = std::fmod((n - loopStart) * speed, static_cast<double>(length));
        if (position / length > gate)
            return 0.0f;
        const int i = static_cast<int>(std::floor(position));
        return ramp(source + (reversed ? length - 1 - i : i));
    }
};

void setRepeater(Rig& rig)
{
    rig.set("mix", 1.0f);
    rig.set("timing", 1.0f);
    rig.set("division", 0.0f); // 1/64: 1500 samples at 120 BPM and 48 kHz
    rig.set("repeats", 1.0f);
    rig.set("beat", 1.0f);
    rig.set("probability", 0.0f);
    rig.set("pitch", 0.0f);
    rig.set("reverse", 0.0f);
    rig.set("gate", 1.0f);
}

void expectLoop(const juce::AudioBuffer<float>& out, const ExpectedLoop& loop)
{
    int mismatches = 0;
    for (int n = 0; n < out.getNumSamples() && mismatches < 5; ++n)
    {
        const float expected = loop.at(n);
        if (! zorv::test::exactlyEqual(out.getSample(0, n), expected)
            || ! zorv::test::exactlyEqual(out.getSample(1, n), -expected))
        {
            ++mismatches;
            ADD_FAILURE() << "sample " << n << ": " << out.getSample(0, n) * 65536.0f << " / "
                          << out.getSample(1, n) * -65536.0f << ", expected " << expected * 65536.0f;
        }
    }
}
} // namespace

// A ramp makes every replayed sample name its source: loop length, window, reverse, gate and
// pitch are read straight off the output.
TEST(BeatRepeaterEffect, LoopsTheCapturedUnitOfARamp)
{
    struct Case
    {
        const char* name;
        float timing;
        float length;
        float repeats;
        float beat;
        float reverse;
        float gate;
        float pitch;
        double tempo;
        ExpectedLoop loop;
    };
    const Case cases[] = {
        { "one unit", 1, 125, 1, 1, 0, 1, 0, 120, { 1499, 0, 1500 } },
        { "reversed", 1, 125, 1, 1, 1, 1, 0, 120, { 1499, 0, 1500, 1.0, true } },
        { "gate 0.5", 1, 125, 1, 1, 0, 0.5f, 0, 120, { 1499, 0, 1500, 1.0, false, 0.5 } },
        { "gate 0.5 an octave up", 1, 125, 1, 1, 0, 0.5f, 12, 120, { 1499, 0, 1500, 2.0, false, 0.5 } },
        { "an octave down, reversed", 1, 125, 1, 1, 1, 1, -12, 120, { 1499, 0, 1500, 0.5, true } },
        { "two units", 1, 125, 2, 1, 0, 1, 0, 120, { 2999, 0, 1500 } },
        { "fourth of two units", 1, 125, 2, 4, 0, 1, 0, 120, { 5999, 4500, 1500 } },
        { "a sixteenth, beat ignored", 1, 125, -3, 5, 0, 1, 0, 120, { 93, 0, 94 } },
        { "a quarter unit", 1, 125, -1, 1, 0, 1, 0, 120, { 374, 0, 375 } },
        { "free 125 ms", 0, 125, 1, 1, 0, 1, 0, 120, { 5999, 0, 6000 } },
        { "free 8 ms floor", 0, 8, 1, 1, 0, 1, 0, 120, { 383, 0, 384 } },
        { "tempo 0 counts as 120", 1, 125, 1, 1, 0, 1, 0, 0, { 1499, 0, 1500 } },
        { "tempo 500 counts as 400", 1, 125, 1, 1, 0, 1, 0, 500, { 449, 0, 450 } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        Rig rig;
        setRepeater(rig);
        rig.set("timing", tc.timing);
        rig.set("length", tc.length);
        rig.set("repeats", tc.repeats);
        rig.set("beat", tc.beat);
        rig.set("reverse", tc.reverse);
        rig.set("gate", tc.gate);
        rig.set("pitch", tc.pitch);

        auto buffer = rampBuffer(20000);
        rig.tempoBpm = tc.tempo;
        rig.processInBlocks(buffer, 256);
        expectLoop(buffer, tc.loop);
    }
}

// Stopped, the audio passes untouched and nothing is recorded; the loop waits for the transport.
TEST(BeatRepeaterEffect, PassesThroughWhileTheTransportIsStopped)
{
    Rig rig;
    setRepeater(rig);

    auto stopped = rampBuffer(3000);
    rig.playing = false;
    rig.processInBlocks(stopped, 256);
    const auto dry = rampBuffer(3000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(stopped.getSample(ch, i), dry.getSample(ch, i)) << i;

    // The first playing block starts the capture: its loop holds the ramp from there on.
    auto playing = rampBuffer(6000, 3000);
    rig.playing = true;
    rig.processInBlocks(playing, 256);
    for (int i = 0; i < 6000; ++i)
    {
        const float expected = i < 1499 ? ramp(3000 + i) : ramp(3000 + (i - 1499) % 1500);
        ASSERT_EQ(playing.getSample(0, i), expected) << i;
    }

    // Stopping again passes audio, and the loop resumes where it stood.
    auto pause = rampBuffer(1000, 50000);
    rig.playing = false;
    rig.processInBlocks(pause, 256);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(pause.getSample(0, i), ramp(50000 + i)) << i;

    auto resumed = rampBuffer(1500, 90000);
    rig.playing = true;
    rig.processInBlocks(resumed, 256);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(resumed.getSample(0, i), ramp(3000 + (6000 - 1499 + i) % 1500)) << i;
}

// A hit recaptures only when the roll passes; a probability of 0 never does.
TEST(BeatRepeaterEffect, HitsRecaptureByProbability)
{
    for (const float probability : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(probability);
        Rig rig;
        setRepeater(rig);
        rig.set("probability", probability);

        auto first = rampBuffer(4096);
        rig.processInBlocks(first, 256);

        rig.noteOn = true;
        auto hitBlock = rampBuffer(256, 4096);
        rig.process(hitBlock);
        rig.noteOn = false;

        auto after = rampBuffer(4096, 4096 + 256);
        rig.processInBlocks(after, 256);

        // Output sample n counts from 4096, the hit block's first sample.
        for (int n = 0; n < 4096 + 256; ++n)
        {
            const float out = n < 256 ? hitBlock.getSample(0, n) : after.getSample(0, n - 256);
            const int oldLoopIndex = (4096 + n - 1499) % 1500;
            float expected = ramp(oldLoopIndex);
            if (probability >= 1.0f && n >= 1499)
                expected = ramp(4096 + (n - 1499) % 1500);
            ASSERT_EQ(out, expected) << n;
        }
    }
}

// The beat comes through the slot's Beat destination, not the generic-number block.
TEST(BeatRepeaterEffect, BeatFollowsTheSlotBeatDestination)
{
    Rig rig(48000.0, 2);
    setRepeater(rig);
    // 1 + 0.2 x 15 = beat 4 of the 1..16 range.
    rig.modulation.setOffset(714 + 2, 0.2f);

    auto buffer = rampBuffer(12000);
    rig.processInBlocks(buffer, 256);
    expectLoop(buffer, { 5999, 4500, 1500 });
}

TEST(BeatRepeaterEffect, HandlesMonoAndUnpreparedWithoutAllocating)
{
    Rig rig;
    setRepeater(rig);
    juce::AudioBuffer<float> mono(1, 4096);
    for (int i = 0; i < 4096; ++i)
        mono.setSample(0, i, ramp(i));
    {
        zorv::test::AllocationGuard guard;
        for (int start = 0; start < 4096; start += 512)
        {
            juce::AudioBuffer<float> view(mono.getArrayOfWritePointers(), 1, start, 512);
            rig.process(view);
        }
        EXPECT_TRUE(guard.clean());
    }
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(mono.getSample(0, i), i < 1499 ? ramp(i) : ramp((i - 1499) % 1500)) << i;

    rig.recreateEffect(); // bound, never prepared
    auto buffer = rampBuffer(4096);
    rig.process(buffer);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(buffer.getSample(0, i), ramp(i)) << i;
}
