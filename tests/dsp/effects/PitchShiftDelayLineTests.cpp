#include <gtest/gtest.h>

#include "dsp/PitchShiftDelayLine.h"
#include "tests/support/SignalHelpers.h"

#include <cmath>
#include <limits>

using ZorvSlotDSP::PitchShiftDelayLine;

TEST(PitchShiftDelayLine, UnpreparedPassesInputThroughAndSilentStepDoesNothing)
{
    PitchShiftDelayLine line;
    float l = 0.0f, r = 0.0f;
    line.process(0.25f, -0.5f, 7.0f, 45.0f, l, r);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, -0.5f);
    line.processSilence(1, 7.0f, 45.0f);
    EXPECT_EQ(line.getWritePosition(), 0);
    EXPECT_EQ(line.getReadPhase(), 0.0);
    EXPECT_TRUE(line.isSilent());
}

TEST(PitchShiftDelayLine, SizesForTheMaximumAndClampsTheWindow)
{
    PitchShiftDelayLine line;
    line.prepare(48000.0, 180.0f);
    EXPECT_EQ(line.getLength(), 8640 + 8);

    // 5 ms counts as 10 ms; 180 ms still fits the buffer.
    EXPECT_DOUBLE_EQ(line.windowSamples(5.0f), 480.0);
    EXPECT_DOUBLE_EQ(line.windowSamples(180.0f), 8640.0);
    EXPECT_DOUBLE_EQ(line.windowSamples(500.0f), 8640.0);

    // One octave up over a 480-sample window: the phase moves by -1/480 per sample.
    float l = 0.0f, r = 0.0f;
    line.process(0.0f, 0.0f, 12.0f, 5.0f, l, r);
    EXPECT_NEAR(line.getReadPhase(), 1.0 - 1.0 / 480.0, 1e-12);
    EXPECT_EQ(line.getWritePosition(), 1);
}

TEST(PitchShiftDelayLine, BelowTheBypassThresholdReturnsTheInputExactly)
{
    PitchShiftDelayLine line;
    line.prepare(44100.0, 180.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = std::sin(0.01f * static_cast<float>(i));
        float l = 1.0f, r = 1.0f;
        line.process(x, -x, 0.00005f, 45.0f, l, r);
        ASSERT_EQ(l, x);
        ASSERT_EQ(r, -x);
    }
    EXPECT_EQ(line.getReadPhase(), 0.0);
    EXPECT_EQ(line.getWritePosition(), 2000);
    EXPECT_FALSE(line.isSilent());
}

TEST(PitchShiftDelayLine, ConstantInputStaysConstantBecauseTapGainsAreNormalised)
{
    PitchShiftDelayLine line;
    line.prepare(48000.0, 180.0f);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        line.process(0.3f, -0.2f, 5.0f, 30.0f, l, r);
        if (i > 3000)
        {
            ASSERT_NEAR(l, 0.3f, 1e-5f);
            ASSERT_NEAR(r, -0.2f, 1e-5f);
        }
    }
}

TEST(PitchShiftDelayLine, MovesASineByTheSetInterval)
{
    constexpr double rate = 48000.0;
    constexpr double input = 440.0;
    struct Case
    {
        float semitones;
        float windowMs;
    };
    const Case cases[] = {{12.0f, 45.0f}, {7.0f, 60.0f}, {-5.0f, 45.0f}, {-12.0f, 90.0f}, {19.0f, 30.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        PitchShiftDelayLine line;
        line.prepare(rate, 180.0f);
        const auto x = zorv::test::sineWave(input, rate, 32768);
        std::vector<float> left(x.size()), right(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            line.process(x[i], x[i], c.semitones, c.windowMs, left[i], right[i]);

        // The crossfading taps spread the tone into lines one tap cycle apart around the
        // shifted pitch: most power lies near it, centred on it, and little stays at the input.
        const double expected = input * std::pow(2.0, c.semitones / 12.0);
        EXPECT_NEAR(zorv::test::spectralCentroid(left, 8192, 14, rate, 20.0, 8000.0), expected, expected * 0.03);
        EXPECT_GT(zorv::test::powerShare(left, 8192, 14, rate, expected * 0.9, expected * 1.1), 0.8);
        EXPECT_LT(zorv::test::powerShare(left, 8192, 14, rate, input * 0.97, input * 1.03), 0.05);
        EXPECT_EQ(left, right);
    }
}

// Silence skipped in runs of any length, across the end of the line, moves phase and write
// position exactly as processing zeros one by one does.
TEST(PitchShiftDelayLine, SilentRunsTrackContinuousProcessingOfZeros)
{
    struct Case
    {
        float semitones;
        float windowMs;
    };
    const Case cases[] = {{7.0f, 45.0f}, {-12.0f, 10.0f}, {24.0f, 180.0f}, {0.00005f, 45.0f}, {0.0f, 45.0f}};
    const int runLengths[] = {1, 512, 63, 9000, 7, 20000, 64};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        PitchShiftDelayLine running, silent;
        running.prepare(48000.0, 180.0f);
        silent.prepare(48000.0, 180.0f);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            const float x = std::sin(0.05f * static_cast<float>(i));
            running.process(x, -x, c.semitones, c.windowMs, l, r);
            silent.process(x, -x, c.semitones, c.windowMs, l, r);
        }
        for (const int n : runLengths)
        {
            for (int i = 0; i < n; ++i)
                running.process(0.0f, 0.0f, c.semitones, c.windowMs, l, r);
            silent.processSilence(n, c.semitones, c.windowMs);
            ASSERT_EQ(silent.getReadPhase(), running.getReadPhase()) << n;
            ASSERT_EQ(silent.getWritePosition(), running.getWritePosition()) << n;
        }
        // The runs covered the whole line: what was stored before them is gone.
        EXPECT_TRUE(silent.isSilent());
        EXPECT_TRUE(running.isSilent());
    }
}

// Runs of samples fed at once, across the end of the line and with and without a shift, leave
// the line as feeding them one by one does: the shifted output that follows is the very same.
TEST(PitchShiftDelayLine, FeedingARunMatchesFeedingItSampleBySample)
{
    const auto left = zorv::test::randomNoise(3000, 0.7f, 3);
    const auto right = zorv::test::randomNoise(3000, 0.7f, 4);
    for (const float semitones : { 0.0f, 5.0f })
    {
        SCOPED_TRACE(semitones);
        PitchShiftDelayLine runs, samples;
        runs.prepare(48000.0, 10.0f); // a line of about 480 samples: the runs cross its end
        samples.prepare(48000.0, 10.0f);
        const int runLengths[] = { 1, 64, 63, 200, 7, 480, 64 };
        size_t start = 0;
        for (int round = 0; start + 500 < left.size(); ++round)
        {
            const int n = runLengths[static_cast<size_t>(round) % std::size(runLengths)];
            runs.feed(left.data() + start, right.data() + start, n, semitones, 8.0f);
            for (int i = 0; i < n; ++i)
                samples.feed(left[start + static_cast<size_t>(i)], right[start + static_cast<size_t>(i)], semitones, 8.0f);
            start += static_cast<size_t>(n);
            ASSERT_EQ(runs.getWritePosition(), samples.getWritePosition());
            ASSERT_EQ(runs.getReadPhase(), samples.getReadPhase());
        }
        float heard = 0.0f;
        for (int i = 0; i < 600; ++i)
        {
            float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
            runs.process(0.0f, 0.0f, 7.0f, 8.0f, aL, aR);
            samples.process(0.0f, 0.0f, 7.0f, 8.0f, bL, bR);
            ASSERT_EQ(aL, bL) << i;
            ASSERT_EQ(aR, bR) << i;
            heard += std::abs(aL) + std::abs(aR);
        }
        EXPECT_GT(heard, 1.0f);
    }
}

TEST(PitchShiftDelayLine, SilentStepWritesZerosAndBelowThresholdLeavesThePhase)
{
    PitchShiftDelayLine line;
    line.prepare(48000.0, 20.0f);
    float l = 0.0f, r = 0.0f;
    line.process(1.0f, 1.0f, 3.0f, 10.0f, l, r);
    const double phase = line.getReadPhase();
    EXPECT_FALSE(line.isSilent());

    // Wrap the whole buffer with silent steps below the threshold: the one stored sample is
    // overwritten, the phase stays.
    for (int i = 0; i < line.getLength(); ++i)
        line.processSilence(1, 0.00001f, 10.0f);
    EXPECT_EQ(line.getReadPhase(), phase);
    EXPECT_EQ(line.getWritePosition(), 1);
    EXPECT_TRUE(line.isSilent());

    // A changed shift after a bypassed stretch recomputes the step rather than reusing a stale one.
    line.processSilence(1, -12.0f, 10.0f);
    const double expectedPhase = phase + (1.0 - 0.5) / 480.0;
    EXPECT_NEAR(line.getReadPhase(), expectedPhase - std::floor(expectedPhase), 1e-12);
}

TEST(PitchShiftDelayLine, NegativeZeroCountsAsSoundAndResetSilences)
{
    PitchShiftDelayLine line;
    line.prepare(48000.0, 50.0f);
    EXPECT_TRUE(line.isSilent());
    float l = 0.0f, r = 0.0f;
    line.process(-0.0f, 0.0f, 0.0f, 45.0f, l, r);
    EXPECT_FALSE(line.isSilent());
    line.process(std::numeric_limits<float>::denorm_min(), 0.0f, 0.0f, 45.0f, l, r);
    line.reset();
    EXPECT_TRUE(line.isSilent());
    EXPECT_EQ(line.getWritePosition(), 0);
    EXPECT_EQ(line.getReadPhase(), 0.0);
}
