/*
 * Checks the gate effect against values worked out independently here. Many of the tests feed a
 * constant 1.0 through runGate, so each output sample is the gain itself, and setCrispGate turns
 * smoothing off so that a gate edge can be placed to within three samples. ReferenceRandom and
 * referencePattern repeat the effect's random draws in the same order, which lets a test predict a
 * whole pattern from the seed. A rig carries its position and generator state from one call to the
 * next, so a test that looks at a second cycle must run the first one to its end and keep using
 * the same reference object.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int tranceGate = 18;
constexpr double rate = 48000.0;
// 1/16 at 120 BPM: a quarter beat of half a second.
constexpr int samplesPerStep = 6000;

// A prepared rig, transport playing, whose setter insists that the parameter exists.
struct Rig : zorv::test::EffectTestRig
{
    // The slot index matters to the modulation test alone, because its destination numbers are
    // computed from the slot; the other tests stay in slot 0.
    explicit Rig(double rigSampleRate = 48000.0, int slotIndex = 0) : EffectTestRig(tranceGate, {.slot = slotIndex, .sampleRate = rigSampleRate})
    {
        playing = true;
    }
};

// The shared 48-bit generator, written out here from its definition.
struct ReferenceRandom
{
    // The four characters packed into 32 bits, the first in the highest byte. A new reference
    // starts from this seed, so it lines up only with an effect that has not drawn anything yet.
    std::uint64_t state = (std::uint64_t{ 'T' } << 24) | (std::uint64_t{ 'R' } << 16) | (std::uint64_t{ 'G' } << 8) | 'T';

    std::uint64_t step()
    {
        // The modulus keeps the low 48 bits. The product can exceed 64 bits, but unsigned
        // arithmetic wraps at 2^64, a multiple of 2^48, so the kept bits are still exact.
        state = (state * 0x5DEECE66DULL + 11ULL) % (1ULL << 48);
        return state;
    }

    float uniform()
    {
        // The top 32 of the 48 bits divided by 2^32 give a value in [0, 1). The cap matters for
        // the conversion to float: 1 - 2^-32 would round up to 1.0f, while 0.9999999 stays below
        // it.
        const double u = static_cast<double>(step() >> 16) / 4294967296.0;
        return static_cast<float>(std::min(u, 0.9999999));
    }
};

// The number of draws depends on the result: one per step, a second one for a step that is on when
// levels are not binary, and one at the end for step 1. A binary pattern of 4 steps therefore
// takes exactly 5 draws. Any change to this order puts the later patterns out of line with the
// effect.
std::array<float, 16> referencePattern(ReferenceRandom& random, int length, bool binary,
                                       const std::array<float, 16>& parameterLevels)
{
    auto levels = parameterLevels;
    for (int k = 0; k < length; ++k)
    {
        // The shift leaves the two highest of the 48 bits and the mask keeps the lower of them.
        const bool on = ((random.step() >> 46) & 1u) != 0;
        if (binary)
            levels[static_cast<size_t>(k)] = on ? 1.0f : 0.0f;
        else
            levels[static_cast<size_t>(k)] = on ? 0.15f + 0.85f * random.uniform() : 0.0f;
    }
    // With the top 32 bits scaled by 3 / 2^32 and truncated, the result is 0, 1 or 2, so step 1 is
    // forced to full level in about two patterns out of three. The draw is spent whether or not it
    // changes anything.
    if ((3 * (random.step() >> 16)) / 4294967296ULL != 0)
        levels[0] = 1.0f;
    for (int k = length; k < 16; ++k)
        levels[static_cast<size_t>(k)] = 0.0f;
    return levels;
}

const std::array<float, 16> defaultStepLevels{ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };

// Gain = output of a constant 1.0 input at full mix and depth, sample by sample.
std::vector<float> runGate(Rig& rig, int totalSamples, int blockSize, bool playing = true)
{
    juce::AudioBuffer<float> buffer(2, totalSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, totalSamples);

    // The rig is not reset here, so a second call goes on from the sample where the first one
    // stopped. The playing argument also replaces whatever the rig had before.
    rig.playing = playing;
    rig.processInBlocks(buffer, blockSize);

    std::vector<float> out(static_cast<size_t>(totalSamples));
    for (int i = 0; i < totalSamples; ++i)
    {
        EXPECT_FLOAT_EQ(buffer.getSample(0, i), buffer.getSample(1, i));
        out[static_cast<size_t>(i)] = buffer.getSample(0, i);
    }
    return out;
}

// Tests that need another depth, mix or step parameter set it after this call, since mix, depth,
// smooth, division and stepLength are all overwritten here.
void setCrispGate(Rig& rig, float stepLength)
{
    rig.set("mix", 1.0f);
    rig.set("depth", 1.0f);
    rig.set("smooth", 0.0f);
    rig.set("division", 2.0f); // 1/16
    rig.set("stepLength", stepLength);
}

// Samples of [from, to) at which the gain is above half of `level`.
int samplesAbove(const std::vector<float>& gain, int from, int to, float level)
{
    int count = 0;
    for (int i = from; i < to; ++i)
        count += gain[static_cast<size_t>(i)] > 0.5f * level ? 1 : 0;
    return count;
}

// Returns -1 when nothing crosses the threshold, which then fails a comparison with an expected
// start sample.
int firstSampleAbove(const std::vector<float>& gain, int from, int to, float threshold)
{
    for (int i = from; i < to; ++i)
        if (gain[static_cast<size_t>(i)] > threshold)
            return i;
    return -1;
}
} // namespace

TEST(TranceGateEffect, NewAndResetGateReportsNoStepAndBlankLevels)
{
    auto fresh = ZorvSlotDSP::createSlotEffect(tranceGate);
    EXPECT_EQ(fresh->getDisplayStep(), -1);
    EXPECT_EQ(fresh->getDisplayStepLevel(0), 0.0f);

    Rig rig;
    setCrispGate(rig, 0.5f);
    rig.set("autoRandomise", 1.0f);
    // The last of these 12010 samples is number 12009, and 12009 / 6000 is 2, so the third step is
    // showing before the reset.
    runGate(rig, 2 * samplesPerStep + 10, 256);
    EXPECT_EQ(rig.getEffect().getDisplayStep(), 2);

    rig.getEffect().reset();
    EXPECT_EQ(rig.getEffect().getDisplayStep(), -1);
    // Runs one past both ends of the 16 steps, so an index outside the pattern must read as 0 too.
    for (int k = -1; k <= 16; ++k)
        EXPECT_EQ(rig.getEffect().getDisplayStepLevel(k), 0.0f) << k;
}

// The fixed-seed auto pattern drives each step's gate: it opens on the step's first sample for
// stepLength x 6000 samples at the drawn level; the next cycle draws again from the same stream.
TEST(TranceGateEffect, AutoPatternOpensEachStepForItsGateLength)
{
    struct Case
    {
        bool binary;
        float patternLengthChoice;
        int patternLength;
        float stepLength;
    };
    // patternLengthChoice is the position in the parameter's list and patternLength the number of
    // steps it selects: 6 gives 16, 4 gives 8 and 1 gives 3.
    const Case cases[] = { { false, 6.0f, 16, 0.5f }, { true, 4.0f, 8, 0.25f }, { false, 1.0f, 3, 0.82f } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(testing::Message() << "binary " << tc.binary << ", length " << tc.patternLength);
        Rig rig(rate);
        setCrispGate(rig, tc.stepLength);
        rig.set("autoRandomise", 1.0f);
        rig.set("autoRandomiseBinary", tc.binary ? 1.0f : 0.0f);
        rig.set("patternLength", tc.patternLengthChoice);

        // One reference serves both cycles. Its state after the first pattern is the starting
        // point of the second, so it must not be created again in between.
        ReferenceRandom reference;
        const int cycleSamples = tc.patternLength * samplesPerStep;
        const auto gain = runGate(rig, cycleSamples, 500);

        const auto first = referencePattern(reference, tc.patternLength, tc.binary, defaultStepLevels);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(rig.getEffect().getDisplayStepLevel(k), first[static_cast<size_t>(k)]) << "step " << k;

        // Rounding is needed because 0.82f x 6000 lands just beside 4920, and a plain cast could
        // give 4919. The other two cases give 3000 and 1500.
        const int openSamples = static_cast<int>(std::lround(tc.stepLength * samplesPerStep));
        int soundingSteps = 0;
        for (int k = 0; k < tc.patternLength; ++k)
        {
            SCOPED_TRACE(testing::Message() << "step " << k);
            const float level = first[static_cast<size_t>(k)];
            const int start = k * samplesPerStep;
            const int end = start + samplesPerStep;
            if (level > 1.0e-4f)
            {
                ++soundingSteps;
                EXPECT_NEAR(gain[static_cast<size_t>(start + openSamples / 2)], level, 1.0e-4f);
                EXPECT_NEAR(samplesAbove(gain, start, end, level), openSamples, 3);
                if (k > 0)
                {
                    // The search begins 200 samples before the step, where the previous gate has
                    // already closed: the longest one here ends at 4920 of 6000. An opening that
                    // came early would be found as well as a late one. Step 0 is left out because
                    // there is nothing before it.
                    EXPECT_NEAR(firstSampleAbove(gain, start - 200, end, 0.5f * level), start, 3);
                }
            }
            if (openSamples + 200 < samplesPerStep || level <= 1.0e-4f)
            {
                EXPECT_NEAR(gain[static_cast<size_t>(end - 50)], 0.0f, 1.0e-4f);
            }
        }
        // Without a sounding step the level and length checks above would all be skipped and the
        // case would pass while testing nothing.
        EXPECT_GT(soundingSteps, 0);

        // The next cycle's first sample draws a fresh pattern.
        runGate(rig, 10, 10);
        // This continues the reference stream. The levels compared above still belonged to the
        // first pattern although its whole cycle had been played, because the draw waits for the
        // first sample of the next cycle.
        const auto second = referencePattern(reference, tc.patternLength, tc.binary, defaultStepLevels);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(rig.getEffect().getDisplayStepLevel(k), second[static_cast<size_t>(k)]) << "step " << k;
        EXPECT_EQ(rig.getEffect().getDisplayStep(), 0);
    }
}

TEST(TranceGateEffect, DisplayStepFollowsTheTempo)
{
    Rig rig;
    setCrispGate(rig, 0.5f);
    rig.set("patternLength", 4.0f); // 8 steps
    juce::AudioBuffer<float> buffer(2, 1000);

    // Sixty blocks make 60000 samples, or ten steps, so the count also wraps: block 49 ends at
    // sample 48999, which is step 8 and shows as 0.
    for (int block = 1; block <= 60; ++block)
    {
        buffer.clear();
        rig.process(buffer);
        // The display reports the step of the last sample processed. Block 6 ends at 5999 and
        // still shows step 0; block 7 ends at 6999 and shows step 1.
        const int lastSample = block * 1000 - 1;
        EXPECT_EQ(rig.getEffect().getDisplayStep(), (lastSample / samplesPerStep) % 8) << "block " << block;
    }
}

// In NEXT GATE mode a gate lasts stepLength x the distance to the next sounding step.
TEST(TranceGateEffect, NextGateModeSpansToTheNextSoundingStep)
{
    struct Case
    {
        float patternLengthChoice;
        int patternLength;
        std::array<float, 16> levels;
        int spanSteps;
    };
    // In the first row the only sounding step finds itself again one cycle later, so the span is
    // the full pattern of 8 steps. That gives 48000 samples with the gate open for 24000; the
    // other rows give 24000 with 12000 and 12000 with 6000.
    const Case cases[] = {
        { 4.0f, 8, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 8 },
        { 6.0f, 16, defaultStepLevels, 4 },
        { 6.0f, 16, { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }, 2 },
    };
    static constexpr const char* stepIds[16] = { "step01", "step02", "step03", "step04", "step05", "step06",
                                                 "step07", "step08", "step09", "step10", "step11", "step12",
                                                 "step13", "step14", "step15", "step16" };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(testing::Message() << "span " << tc.spanSteps);
        Rig rig;
        setCrispGate(rig, 0.5f);
        rig.set("gateLengthMode", 1.0f);
        rig.set("patternLength", tc.patternLengthChoice);
        for (size_t k = 0; k < 16; ++k)
            rig.set(stepIds[k], tc.levels[k]);

        const int gateSamples = tc.spanSteps * samplesPerStep;
        const auto gain = runGate(rig, gateSamples, 512);
        EXPECT_NEAR(samplesAbove(gain, 0, gateSamples, 1.0f), gateSamples / 2, 3);
        EXPECT_NEAR(gain[static_cast<size_t>(gateSamples / 2 - 100)], 1.0f, 1.0e-4f);
        EXPECT_NEAR(gain[static_cast<size_t>(gateSamples - 100)], 0.0f, 1.0e-4f);
    }
}

// Probabilities 0 and 1 decide without a draw; anything between takes one draw per step, which
// shifts the next auto pattern along the generator's stream.
TEST(TranceGateEffect, ProbabilityRollsOnlyBetweenZeroAndOne)
{
    static constexpr const char* probIds[16] = { "prob01", "prob02", "prob03", "prob04", "prob05", "prob06",
                                                 "prob07", "prob08", "prob09", "prob10", "prob11", "prob12",
                                                 "prob13", "prob14", "prob15", "prob16" };
    struct Case
    {
        float oddProbability;
        float evenProbability;
        int drawsPerCycle;
    };
    // The draw counts follow from four steps, two odd and two even: only the odd pair rolls in the
    // second row, and all four steps roll in the third.
    const Case cases[] = { { 0.0f, 1.0f, 0 }, { 0.5f, 1.0f, 2 }, { 0.5f, 0.25f, 4 } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(testing::Message() << "probabilities " << tc.oddProbability << " / " << tc.evenProbability);
        Rig rig;
        setCrispGate(rig, 0.5f);
        rig.set("autoRandomise", 1.0f);
        rig.set("autoRandomiseBinary", 1.0f);
        rig.set("patternLength", 2.0f); // 4 steps
        // The index starts at 0, so prob01 and prob03 take the even probability and prob02 and
        // prob04 the odd one.
        for (size_t k = 0; k < 16; ++k)
            rig.set(probIds[k], k % 2 == 0 ? tc.evenProbability : tc.oddProbability);

        ReferenceRandom reference;
        const auto first = referencePattern(reference, 4, true, defaultStepLevels);
        // Five samples beyond the cycle are enough to start the next one, so the effect has
        // already drawn its second pattern when the levels are read.
        const auto gain = runGate(rig, 4 * samplesPerStep + 5, 500);

        // Gains are checked only where the outcome is certain. With a probability between 0 and 1
        // the result of the roll is not modelled here, only the number of draws it uses.
        if (zorv::test::exactlyEqual(tc.oddProbability, 0.0f))
        {
            for (int k = 1; k < 4; k += 2)
                EXPECT_LT(samplesAbove(gain, k * samplesPerStep, (k + 1) * samplesPerStep, 1.0f), 10) << "step " << k;
            for (int k = 0; k < 4; k += 2)
                if (first[static_cast<size_t>(k)] > 0.0f)
                {
                    EXPECT_NEAR(samplesAbove(gain, k * samplesPerStep, (k + 1) * samplesPerStep, 1.0f), 3000, 3);
                }
        }

        // Skips the rolls made during the first cycle; the reference then stands where the effect
        // stood when it drew the second pattern.
        for (int d = 0; d < tc.drawsPerCycle; ++d)
            reference.step();
        const auto second = referencePattern(reference, 4, true, defaultStepLevels);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(rig.getEffect().getDisplayStepLevel(k), second[static_cast<size_t>(k)]) << "step " << k;
    }
}

TEST(TranceGateEffect, StoppedTransportHoldsTheCurrentStepLevel)
{
    Rig rig;
    setCrispGate(rig, 0.5f);
    rig.set("step01", 0.3f);
    rig.set("depth", 0.8f);
    rig.set("mix", 0.5f);

    // Three steps' worth of samples pass with the transport stopped. A moving gate would close
    // after 3000 samples and reach the silent third step at 12000, yet both checks expect the
    // settled value: 0.44, mixed by half to 0.72.
    const auto gain = runGate(rig, 3 * samplesPerStep, 512, false);
    // Gain settles at 1 - depth + level x depth, mixed in by half.
    const float settled = 1.0f - 0.8f + 0.3f * 0.8f;
    EXPECT_NEAR(gain.back(), 0.5f + 0.5f * settled, 1.0e-5f);
    EXPECT_NEAR(gain[static_cast<size_t>(2 * samplesPerStep)], 0.5f + 0.5f * settled, 1.0e-5f);
    EXPECT_EQ(rig.getEffect().getDisplayStep(), 0);
}

TEST(TranceGateEffect, RestartFlagReturnsToTheFirstStepEvenWithoutSamples)
{
    Rig rig;
    setCrispGate(rig, 0.5f);
    runGate(rig, 5 * samplesPerStep + 100, 512);
    EXPECT_EQ(rig.getEffect().getDisplayStep(), 5);

    // The flag is up only for a block of zero samples, so the effect has to act on it before
    // looking at the length. If it were missed, the following run would begin 100 samples into
    // step 5 and end in step 6.
    rig.restarted = true;
    juce::AudioBuffer<float> empty(2, 0);
    rig.process(empty);
    rig.restarted = false;

    const auto gain = runGate(rig, samplesPerStep, 500);
    EXPECT_EQ(rig.getEffect().getDisplayStep(), 0);
    // Step 1 is on by default: the gate is open for the first half of the step again.
    EXPECT_NEAR(samplesAbove(gain, 0, samplesPerStep, 1.0f), samplesPerStep / 2, 3);
}

// The step length moves with the sum of the Gate Length and Step Length destinations.
TEST(TranceGateEffect, StepLengthFollowsItsTwoModulationDestinations)
{
    // Slot 3 here must agree with the factor 3 in the two destination numbers below, which come to
    // 274 and 299.
    Rig rig(rate, 3);
    setCrispGate(rig, 0.5f);
    rig.modulation.setOffset(54 + 65 * 3 + 25, 0.2f);
    rig.modulation.setOffset(54 + 65 * 3 + 50, 0.1f);

    // 0.5 normalised in 0.02..1, moved by 0.3 of the range, snapped to the 0.001 grid.
    const double normalised = (0.5 - 0.02) / 0.98 + 0.3;
    // Traced through: 0.48 / 0.98 is 0.4898, plus 0.3 is 0.7898, which maps back to a length of
    // 0.794 and so to 4764 open samples.
    const double expectedLength = std::round((0.02 + normalised * 0.98) * 1000.0) / 1000.0;
    const auto gain = runGate(rig, samplesPerStep, 512);
    EXPECT_NEAR(samplesAbove(gain, 0, samplesPerStep, 1.0f), expectedLength * samplesPerStep, 3);
}

TEST(TranceGateEffect, ProcessesMonoWithoutAllocatingAndLeavesExtraChannels)
{
    Rig rig;
    setCrispGate(rig, 0.5f);
    rig.set("autoRandomise", 1.0f);

    juce::AudioBuffer<float> mono(1, 4096);
    juce::AudioBuffer<float> wide(3, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        mono.setSample(0, i, 0.5f);
        for (int ch = 0; ch < 3; ++ch)
            wide.setSample(ch, i, 0.5f);
    }

    {
        // The buffers are created and filled before the guard, so it covers processing alone.
        // Random patterns are switched on so that a pattern draw falls inside the guarded part as
        // well.
        zorv::test::AllocationGuard guard;
        rig.process(mono);
        rig.process(wide);
        EXPECT_TRUE(guard.clean());
    }

    // The gate is open for 3000 samples, so sample 4095 lies in the closed part whatever level was
    // drawn.
    EXPECT_LT(mono.getSample(0, 4095), 0.01f); // gate closed late in step 1
    for (int i = 0; i < 4096; ++i)
        EXPECT_EQ(wide.getSample(2, i), 0.5f);
}
