/*
 * Tests the frequency shifter at two levels: the core, called directly with a state, a buffer and
 * a parameter set, and the slot effect that wraps it. The core works in place and carries its
 * phase and last saturated output in the state, so consecutive calls on one state continue the
 * same signal. Most expectations come from the rotation y = cos(a) x - sin(a) x', where x' is the
 * previous input and a the channel's phasor angle. The effect tests then confirm parameter
 * reading, dry/wet mixing, reset and allocation.
 */
#include <gtest/gtest.h>

#include "dsp/FrequencyShifterCore.h"
#include "dsp/effects/FrequencyShifterEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <cmath>

using namespace zorv::test;
using ZorvSlotDSP::FrequencyShifterCore;
using ZorvSlotDSP::FrequencyShifterParams;
using ZorvSlotDSP::FrequencyShifterState;

namespace
{
// At a quarter of the sample rate the one-sample-delayed copy is the exact quadrature of the
// input, so the shifter turns a sine at rate/4 into a pure sine at rate/4 + phasor rate.
struct ShiftCase
{
    double rate;
    float shift, fine, stereo;
    double expectedLeftHz, expectedRightHz;
};
} // namespace

TEST(FrequencyShifterCore, QuarterRateSineMovesByEachChannelsPhasorRate)
{
    // The left phasor runs at shift + fine + 45 * stereo Hz and the right at shift + fine - 45 *
    // stereo. Shift 100 with stereo 1 gives 145 and 55 Hz, which moves the 12000 Hz sine to 12145
    // and 12055 Hz.
    const ShiftCase cases[] {
        {48000.0, 100.0f, 0.0f, 1.0f, 12145.0, 12055.0},
        {48000.0, 100.0f, 0.0f, -1.0f, 12055.0, 12145.0},
        {48000.0, -250.0f, 10.0f, 0.0f, 11760.0, 11760.0},
        {48000.0, 0.0f, 0.0f, 0.5f, 12022.5, 11977.5},
        {44100.0, 1000.0f, -20.0f, 0.25f, 11025.0 + 980.0 + 11.25, 11025.0 + 980.0 - 11.25},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " fine " << c.fine << " stereo " << c.stereo);
        const int n = static_cast<int>(c.rate); // one second
        const auto input = sineWave(c.rate / 4.0, c.rate, n, 0.5f);

        FrequencyShifterState state;
        state.sampleRate = c.rate;
        juce::AudioBuffer<float> buffer(2, n);
        buffer.copyFrom(0, 0, input.data(), n);
        buffer.copyFrom(1, 0, input.data(), n);
        // Parameter order is mix, shift, fine, feedback, stereo. Mix 1 and feedback 0 leave only
        // the rotated signal.
        FrequencyShifterCore(state, buffer, {1.0f, c.shift, c.fine, 0.0f, c.stereo});

        const std::vector<float> left(buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        const std::vector<float> right(buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
        // Counting starts at sample 10, since the first output has no real previous input to
        // rotate with.
        EXPECT_NEAR(zeroCrossingFrequency(left, 10, static_cast<size_t>(n), c.rate), c.expectedLeftHz, 0.5);
        EXPECT_NEAR(zeroCrossingFrequency(right, 10, static_cast<size_t>(n), c.rate), c.expectedRightHz, 0.5);

        // A pure rotation keeps the amplitude.
        float peak = 0.0f;
        for (int i = 10; i < n; ++i)
            peak = std::max(peak, std::abs(left[static_cast<size_t>(i)]));
        EXPECT_NEAR(peak, 0.5f, 0.002f);
    }
}

TEST(FrequencyShifterCore, PhaseStaysInOneCycleAndRunsOnAcrossBlocks)
{
    const auto input = sineWave(440.0, 48000.0, 4096, 0.4f);
    const FrequencyShifterParams params {0.7f, -333.0f, 3.0f, 0.3f, 0.8f};

    FrequencyShifterState whole;
    juce::AudioBuffer<float> a(2, 4096);
    a.copyFrom(0, 0, input.data(), 4096);
    a.copyFrom(1, 0, input.data(), 4096);
    FrequencyShifterCore(whole, a, params);

    FrequencyShifterState pieces;
    std::vector<float> out(4096);
    // Blocks of 37 do not divide 4096, so the last one holds 26 samples. The pieces match the
    // single pass only if phase, previous input and feedback all survive between calls.
    for (int start = 0; start < 4096; start += 37)
    {
        const int n = std::min(37, 4096 - start);
        juce::AudioBuffer<float> b(2, n);
        b.copyFrom(0, 0, input.data() + start, n);
        b.copyFrom(1, 0, input.data() + start, n);
        FrequencyShifterCore(pieces, b, params);
        std::copy(b.getReadPointer(0), b.getReadPointer(0) + n, out.begin() + start);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The shift is negative, so the phase has to wrap from below zero back into [0, 1).
            EXPECT_GE(pieces.phase[ch], 0.0);
            EXPECT_LT(pieces.phase[ch], 1.0);
        }
    }
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], a.getSample(0, i), 1.0e-6f) << i;

    // The negative shift turned the phasor backwards: -330 Hz + 36 Hz for 4096 samples.
    const double cycles = (-330.0 + static_cast<double>(0.8f) * 45.0) * 4096.0 / 48000.0;
    // Here cycles is -294 * 4096 / 48000 = -25.088, and subtracting its floor of -26 leaves 0.912.
    // The stereo value is widened from 0.8f because the double 0.8 would move the result by about
    // 4.6e-8, beyond the tolerance.
    EXPECT_NEAR(whole.phase[0], cycles - std::floor(cycles), 1.0e-8);
}

TEST(FrequencyShifterCore, ZeroShiftIsIdentityAndTinyMixLeavesTheBlock)
{
    const auto input = sineWave(997.0, 48000.0, 512, 0.8f);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.copyFrom(0, 0, input.data(), 512);
    buffer.copyFrom(1, 0, input.data(), 512);

    FrequencyShifterState state;
    // With both phasors at rate 0 the angle stays 0, so y = 1 * x - 0 * x' and the samples must
    // match exactly.
    FrequencyShifterCore(state, buffer, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input[static_cast<size_t>(i)]);

    // The buffer still equals the input after the identity pass, so it is reused. Had the left
    // phasor run, 545 Hz over 512 samples would leave its phase near 0.813 instead of 0.
    FrequencyShifterState untouched;
    FrequencyShifterCore(untouched, buffer, {0.0001f, 500.0f, 0.0f, 0.9f, 1.0f});
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(1, i), input[static_cast<size_t>(i)]);
    EXPECT_EQ(untouched.phase[0], 0.0);
    EXPECT_EQ(untouched.feedbackState[0], 0.0f);
}

TEST(FrequencyShifterCore, FeedbackIsBoundedByTheSaturator)
{
    FrequencyShifterState state;
    juce::AudioBuffer<float> buffer(2, 256);
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            // Refilled for every block because the core overwrites it. The left channel alternates
            // at half the sample rate and the right is constant, the two extremes of frequency.
            buffer.setSample(0, i, (i % 2 == 0) ? 8.0f : -8.0f);
            buffer.setSample(1, i, 8.0f);
        }
        // Feedback above its range acts as 0.95.
        FrequencyShifterCore(state, buffer, {1.0f, 37.0f, 0.0f, 3.0f, 0.2f});
        for (int ch = 0; ch < 2; ++ch)
        {
            // The bound includes 1 itself, because tanh of a large float rounds to exactly 1.
            ASSERT_LE(std::abs(state.feedbackState[ch]), 1.0f);
            // |x + 0.95 fb| <= 8.95 and the rotation of (x', previous x') at most doubles it.
            for (int i = 0; i < 256; ++i)
                ASSERT_LE(std::abs(buffer.getSample(ch, i)), 2.0f * 8.95f + 1.0e-3f);
        }
    }
}

TEST(FrequencyShifterCore, WithoutFeedbackTheLastOutputIsStillRemembered)
{
    FrequencyShifterState state;
    juce::AudioBuffer<float> buffer(1, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample(0, i, 0.3f * std::sin(0.2f * static_cast<float>(i)));
    // Taken before the call, since processing in place destroys the inputs.
    const float lastInput = buffer.getSample(0, 63);
    const float previousInput = buffer.getSample(0, 62);
    FrequencyShifterCore(state, buffer, {1.0f, 120.0f, 0.0f, 0.0f, 0.0f});

    // Mono buffers use the left phasor only.
    const double angle = juce::MathConstants<double>::twoPi * state.phase[0];
    const float y = static_cast<float>(std::cos(angle)) * lastInput - static_cast<float>(std::sin(angle)) * previousInput;
    EXPECT_NEAR(buffer.getSample(0, 63), y, 1.0e-6f);
    // The saturated output is stored even at feedback 0, so feedback raised later starts from the
    // true last sample.
    EXPECT_NEAR(state.feedbackState[0], std::tanh(y), 1.0e-6f);
    EXPECT_EQ(state.feedbackState[1], 0.0f);
    EXPECT_NEAR(state.phase[0], 64.0 * 120.0 / 48000.0, 1.0e-12);
}

TEST(FrequencyShifterEffect, ReadsItsParametersAndMixesPerChannel)
{
    EffectTestRig rig(6, {});
    rig.set("mix", 0.5f);
    rig.set("shift", 100.0f);
    rig.set("fine", 0.0f);
    rig.set("stereo", 1.0f);
    rig.set("feedback", 0.0f);

    const int n = 48000;
    const auto input = sineWave(12000.0, 48000.0, n, 0.5f);
    const auto out = rig.run({input, input}, 480);

    // Half dry, half shifted: both tones at a quarter of the amplitude each.
    std::vector<float> wetLeft(static_cast<size_t>(n)), wetRight(static_cast<size_t>(n));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    {
        // Undoes the mix: out = 0.5 dry + 0.5 wet, so wet = 2 (out - 0.5 dry). The dry 12000 Hz
        // tone would otherwise disturb the crossing count.
        wetLeft[i] = 2.0f * (out[0][i] - 0.5f * input[i]);
        wetRight[i] = 2.0f * (out[1][i] - 0.5f * input[i]);
    }
    EXPECT_NEAR(zeroCrossingFrequency(wetLeft, 10, static_cast<size_t>(n), 48000.0), 12145.0, 0.5);
    EXPECT_NEAR(zeroCrossingFrequency(wetRight, 10, static_cast<size_t>(n), 48000.0), 12055.0, 0.5);

    // Reset returns the phase to zero but must keep the sample rate, or later shifts would run at
    // the wrong speed.
    rig.getEffect().reset();
    EXPECT_EQ(rig.as<ZorvSlotDSP::FrequencyShifterEffect>().getShifterState().phase[0], 0.0);
    EXPECT_EQ(rig.as<ZorvSlotDSP::FrequencyShifterEffect>().getShifterState().sampleRate, 48000.0);
}

TEST(FrequencyShifterEffect, ProcessesWithoutAllocatingAndUnpreparedStaysFinite)
{
    EffectTestRig rig(6, {});
    rig.set("mix", 1.0f);
    rig.set("shift", 700.0f);
    rig.set("feedback", 0.9f);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    {
        // The buffer is built before the guard's scope, since creating it allocates. Each pass
        // processes the previous pass's output, so the impulse is shifted again and again.
        AllocationGuard guard;
        for (int i = 0; i < 20; ++i)
            rig.process(buffer);
        EXPECT_TRUE(guard.clean());
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));

    // This instance is never prepared and borrows only the rig's context. The mono buffer also
    // checks that no second channel is assumed.
    auto fresh = ZorvSlotDSP::createSlotEffect(6);
    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    mono.setSample(0, 3, 0.5f);
    fresh->process(mono, rig.makeContext()); // no bindings of its own: reads through the tree
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(std::isfinite(mono.getSample(0, i)));
}
