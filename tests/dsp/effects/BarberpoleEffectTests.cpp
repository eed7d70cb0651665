/*
 * Checks the barberpole phaser through a prepared rig: where its sweep phase stands after a known
 * time, and what its audio output does at zero depth, at low sample rates and with one or three
 * channels. A test sets parameters first, then processes seeded noise or silence in place, and
 * finally reads the buffer or the display phase. Because the noise can be regenerated from its
 * seed, a test gets its dry reference by calling the generator again instead of keeping a copy.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "dsp/effects/BarberpoleEffect.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>

namespace
{
constexpr int barberpole = 19;

// A prepared rig, transport playing, whose setter insists that the parameter exists.
struct Rig : zorv::test::EffectTestRig
{
    explicit Rig(double rigSampleRate = 48000.0, int slotIndex = 0) : EffectTestRig(barberpole, {.slot = slotIndex, .sampleRate = rigSampleRate})
    {
        playing = true;
    }
};

// Phases live on a circle, so 0.99999 and 0 are 0.00001 apart, not 0.99999. Both arguments must
// lie in 0..1, or 1 - d can go negative and pass any upper bound.
double circularDistance(double a, double b)
{
    const double d = std::abs(a - b);
    return std::min(d, 1.0 - d);
}

// One generator fills the channels one after the other, so channel 0 depends on the seed, length
// and amplitude but not on the channel count. The mono test relies on this when it compares
// against a three-channel original.
juce::AudioBuffer<float> noise(int channels, int samples, float amplitude, juce::int64 seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace

// The sweep phase moves by rate / sample rate per sample, up or down, free or tempo-synced.
TEST(BarberpoleEffect, DisplayPhaseAfterAKnownTime)
{
    struct Case
    {
        const char* name;
        float timing;
        float rateHz;
        float division;
        double tempo;
        float direction;
        int samples;
        double expectedPhase;
    };
    // Expected phase is rate x time, wrapped, and subtracted from 1 when moving down: 14400
    // samples are 0.3 s, at 2 Hz 0.6 of a cycle, so downwards 0.4.
    const Case cases[] = {
        { "free 1 Hz up, 0.25 s", 0.0f, 1.0f, 9.0f, 120.0, 1.0f, 12000, 0.25 },
        { "free 1 Hz down, 0.25 s", 0.0f, 1.0f, 9.0f, 120.0, 0.0f, 12000, 0.75 },
        { "free 1 Hz up, one second", 0.0f, 1.0f, 9.0f, 120.0, 1.0f, 48000, 0.0 },
        { "free 0.12 Hz down, 3 s", 0.0f, 0.12f, 9.0f, 120.0, 0.0f, 144000, 1.0 - 0.36 },
        // 1/4 at 120 BPM: one cycle per beat, 2 Hz.
        { "sync 1/4 up, 0.1 s", 1.0f, 1.0f, 9.0f, 120.0, 1.0f, 4800, 0.2 },
        // 1/8D at 90 BPM: 0.75 beats per cycle, 2 Hz.
        { "sync 1/8D down, 0.3 s", 1.0f, 1.0f, 8.0f, 90.0, 0.0f, 14400, 0.4 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        Rig rig;
        rig.set("mix", 1.0f);
        rig.set("timing", tc.timing);
        rig.set("rate", tc.rateHz);
        rig.set("division", tc.division);
        rig.set("direction", tc.direction);
        EXPECT_EQ(rig.getEffect().getDisplayPhase(), 0.0f);

        auto buffer = noise(2, tc.samples, 0.25f, 7);
        // The sweep must advance with the transport stopped, in the synced cases too.
        rig.playing = false;
        rig.tempoBpm = tc.tempo;
        rig.processInBlocks(buffer, 480);
        const double phase = rig.getEffect().getDisplayPhase();
        // The circular distance alone would accept a phase of exactly 1.0 where 0.0 is expected,
        // so the half-open range is checked separately.
        EXPECT_GE(phase, 0.0);
        EXPECT_LT(phase, 1.0);
        EXPECT_LT(circularDistance(phase, tc.expectedPhase), 1.0e-5) << phase;
    }
}

TEST(BarberpoleEffect, ResetReturnsThePhaseToZero)
{
    Rig rig;
    rig.set("rate", 2.0f);
    juce::AudioBuffer<float> buffer(2, 3000);
    buffer.clear();
    rig.process(buffer);
    // At 2 Hz, 3000 samples cover 0.125 of a cycle: the phase is 0.125 going up or 0.875 going
    // down, above 0.1 either way.
    EXPECT_GT(rig.getEffect().getDisplayPhase(), 0.1f);
    rig.getEffect().reset();
    EXPECT_EQ(rig.getEffect().getDisplayPhase(), 0.0f);
}

// With depth 0 both chains sit at 80 Hz, so the crossfade between them is inaudible and the
// output does not depend on how fast the sweep runs.
TEST(BarberpoleEffect, ZeroDepthIsAStaticPhaser)
{
    auto run = [](float rateHz)
    {
        Rig rig;
        rig.set("mix", 0.5f);
        rig.set("feedback", 0.5f);
        rig.set("depth", 0.0f);
        rig.set("spread", 4.0f);
        rig.set("rate", rateHz);
        auto buffer = noise(2, 8192, 0.5f, 3);
        rig.processInBlocks(buffer, 256);
        return buffer;
    };

    // 8192 samples last about 0.17 s: in free timing the slow sweep covers 0.002 of a cycle, the
    // fast one about 1.14, which includes a wrap.
    const auto slow = run(0.01f);
    const auto fast = run(6.66f);
    const auto dry = noise(2, 8192, 0.5f, 3);
    double difference = 0.0;
    double wetness = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
        {
            difference = std::max(difference, static_cast<double>(std::abs(slow.getSample(ch, i) - fast.getSample(ch, i))));
            wetness = std::max(wetness, static_cast<double>(std::abs(slow.getSample(ch, i) - dry.getSample(ch, i))));
        }
    EXPECT_LT(difference, 1.0e-5);
    EXPECT_GT(wetness, 0.05); // the phaser does act
}

// A 19 kHz all-pass ceiling lies above Nyquist below 38 kHz; the ceiling is held at 0.45 x rate.
TEST(BarberpoleEffect, StaysStableAtLowSampleRates)
{
    // The two limits meet near 42.2 kHz: 0.45 x 44100 is 19845, so 19000 still holds, while 0.45 x
    // 32000 gives 14400.
    EXPECT_DOUBLE_EQ(ZorvSlotDSP::BarberpoleEffect::maximumFrequencyHz(48000.0), 19000.0);
    EXPECT_DOUBLE_EQ(ZorvSlotDSP::BarberpoleEffect::maximumFrequencyHz(44100.0), 19000.0);
    EXPECT_DOUBLE_EQ(ZorvSlotDSP::BarberpoleEffect::maximumFrequencyHz(32000.0), 14400.0);
    EXPECT_DOUBLE_EQ(ZorvSlotDSP::BarberpoleEffect::maximumFrequencyHz(22050.0), 9922.5);

    for (const double rate : { 8000.0, 22050.0, 32000.0, 44100.0 })
    {
        SCOPED_TRACE(rate);
        Rig rig(rate);
        rig.set("mix", 1.0f);
        rig.set("depth", 1.0f);
        rig.set("spread", 4.0f); // sweeps 12 octaves above 80 Hz: well past the ceiling
        rig.set("feedback", 0.9f);
        rig.set("stages", 16.0f);
        rig.set("rate", 0.5f);

        const int samples = static_cast<int>(rate * 3.0);
        auto buffer = noise(2, samples, 0.5f, 11);
        rig.processInBlocks(buffer, 512);

        float peak = 0.0f;
        // Tracked apart from the peak because std::max(peak, NaN) returns peak, so a NaN would
        // slip through the level check.
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
            {
                finite = finite && std::isfinite(buffer.getSample(ch, i));
                peak = std::max(peak, std::abs(buffer.getSample(ch, i)));
            }
        EXPECT_TRUE(finite);
        EXPECT_LT(peak, 20.0f);
    }
}

TEST(BarberpoleEffect, ProcessesMonoAndTwoChannelsOnlyWithoutAllocating)
{
    Rig rig;
    rig.set("mix", 1.0f);
    auto mono = noise(1, 2048, 0.5f, 5);
    auto wide = noise(3, 2048, 0.5f, 5);
    const auto original = noise(3, 2048, 0.5f, 5);

    {
        // The buffers are built before this scope, since their own allocations would otherwise
        // count.
        zorv::test::AllocationGuard guard;
        rig.process(mono);
        rig.process(wide);
        EXPECT_TRUE(guard.clean());
    }

    bool monoChanged = false;
    for (int i = 0; i < 2048; ++i)
    {
        monoChanged = monoChanged || ! zorv::test::exactlyEqual(mono.getSample(0, i), original.getSample(0, i));
        EXPECT_EQ(wide.getSample(2, i), original.getSample(2, i));
    }
    EXPECT_TRUE(monoChanged);
}
