/*
 * Checks the pitch effect from outside, by feeding it known signals through EffectTestRig and
 * measuring what comes back. Algorithm 0 is the time-domain delay line, which answers at once;
 * algorithm 1 is the vocoder, whose output is one frame late. A test fills a Settings, apply hands
 * it to the rig, and run returns both output channels for spectral or exact comparison. Tests that
 * switch parameters midway, watch allocations or use one channel drive a rig block by block or
 * directly instead. A rig is prepared before its parameters are set and before it processes sound.
 */
#include <gtest/gtest.h>

#include "dsp/effects/PitchEffect.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int pitchType = 14;
// The switching test divides this by its block size of 256, so it must remain a multiple of that:
// 1024 gives 4 whole blocks.
constexpr int latency = ZorvSlotDSP::PitchEffect::vocoderLatencySamples;

// The defaults describe a neutral effect: delay line, no shift, fully wet, no feedback. A test
// therefore names just the values it is about.
struct Settings
{
    int algorithm = 0;
    float pitch = 0.0f;
    float fine = 0.0f;
    float mix = 1.0f;
    float stereo = 0.0f;
    float feedback = 0.0f;
    float window = 45.0f;
};

// Writes every field, not just the changed ones, so no result depends on the effect's own
// parameter defaults.
void apply(zorv::test::EffectTestRig& rig, const Settings& s)
{
    rig.setParameter("algorithm", static_cast<float>(s.algorithm));
    rig.setParameter("pitch", s.pitch);
    rig.setParameter("fine", s.fine);
    rig.setParameter("mix", s.mix);
    rig.setParameter("stereo", s.stereo);
    rig.setParameter("feedback", s.feedback);
    rig.setParameter("window", s.window);
}

// Runs left/right inputs through a freshly prepared effect in 512-sample blocks.
std::vector<std::vector<float>> run(const Settings& s, const std::vector<float>& left, const std::vector<float>& right,
                                    double rate = 48000.0)
{
    zorv::test::EffectTestRig rig(pitchType);
    rig.prepare(rate, 512);
    apply(rig, s);
    // The buffer takes its length from left alone, so right must be equally long: a longer one
    // would be copied past the end, a shorter one would leave samples unset.
    juce::AudioBuffer<float> buffer(2, static_cast<int>(left.size()));
    std::copy(left.begin(), left.end(), buffer.getWritePointer(0));
    std::copy(right.begin(), right.end(), buffer.getWritePointer(1));
    rig.processInBlocks(buffer, 512);
    return {std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()),
            std::vector<float>(buffer.getReadPointer(1), buffer.getReadPointer(1) + buffer.getNumSamples())};
}

// The three levels add up to 0.6, which keeps the sum below full scale. The highest partial,
// 5432.1 Hz, also fits under the 11025 Hz limit of the lowest rate used here, 22050 Hz.
std::vector<float> chord(double rate, int count)
{
    auto a = zorv::test::sineWave(220.0, rate, count, 0.3f);
    const auto b = zorv::test::sineWave(1234.5, rate, count, 0.2f, 0.7);
    const auto c = zorv::test::sineWave(5432.1, rate, count, 0.1f, 2.1);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i] + c[i];
    return a;
}
} // namespace

TEST(PitchEffect, MovesASineByTheSetIntervalInBothModes)
{
    constexpr double rate = 48000.0;
    constexpr double input = 440.0;
    struct Case
    {
        int algorithm;
        float pitch;
        float fine;
    };
    const Case cases[] = {{0, 7.0f, 0.0f}, {0, -12.0f, 0.0f}, {0, 3.0f, 50.0f}, {1, 7.0f, 0.0f},
                          {1, -12.0f, 0.0f}, {1, 3.0f, 50.0f}, {1, 12.0f, -30.0f}};
    const auto x = zorv::test::sineWave(input, rate, 44000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << ", " << c.pitch << " st " << c.fine << " cents");
        Settings s;
        s.algorithm = c.algorithm;
        s.pitch = c.pitch;
        s.fine = c.fine;
        const auto out = run(s, x, x);
        // Cents are hundredths of a semitone, so 3 st and 50 cents make 3.5 semitones: 440 *
        // 2^(3.5 / 12) is about 538.6 Hz.
        const double expected = input * std::pow(2.0, (c.pitch + c.fine / 100.0) / 12.0);
        if (c.algorithm == 1)
        {
            // The vocoder puts the tone's power around the shifted frequency; rounding bins down
            // for a falling ratio pulls the peak by up to about a percent.
            EXPECT_NEAR(zorv::test::dominantFrequency(out[0], 8192, 15, rate), expected, expected * 0.012);
            EXPECT_GT(zorv::test::powerShare(out[0], 8192, 15, rate, expected * 0.97, expected * 1.03), 0.95);
        }
        else
        {
            // The delay line's crossfades split the tone into several lines, and the strongest
            // need not sit on the shifted pitch. The centre of the power is compared instead, and
            // the band that must hold most of it is wider than for the vocoder.
            EXPECT_NEAR(zorv::test::spectralCentroid(out[0], 8192, 15, rate, 20.0, 8000.0), expected, expected * 0.03);
            EXPECT_GT(zorv::test::powerShare(out[0], 8192, 15, rate, expected * 0.9, expected * 1.1), 0.8);
        }
        // Both sides got the same input with no stereo offset, so they must agree bit for bit.
        EXPECT_EQ(out[0], out[1]);
    }
}

// Without a shift the wet signal equals the dry one, so a mix of 0.4 must also blend two equal
// values back to exactly that value. Comparing from sample 0 shows too that this mode adds no
// delay, and the different left and right signals would reveal swapped channels.
TEST(PitchEffect, UnshiftedTimeDomainReturnsTheInputAtAnyMix)
{
    const auto left = chord(48000.0, 6000);
    const auto right = zorv::test::sineWave(300.0, 48000.0, 6000);
    for (const float mix : {0.0f, 0.4f, 1.0f})
    {
        Settings s;
        s.mix = mix;
        const auto out = run(s, left, right);
        EXPECT_EQ(out[0], left) << mix;
        EXPECT_EQ(out[1], right) << mix;
    }
}

TEST(PitchEffect, VocoderAtRatioOneIsTheInputExactlyOneFrameLate)
{
    // The frame is counted in samples, not milliseconds, so the delay must be the same at each of
    // these rates.
    for (const double rate : {22050.0, 48000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        const auto left = chord(rate, 20000);
        const auto right = zorv::test::sineWave(777.0, rate, 20000, 0.6f);
        for (const float mix : {0.0f, 1.0f, 0.5f})
        {
            SCOPED_TRACE(mix);
            Settings s;
            s.algorithm = 1;
            s.mix = mix;
            const auto out = run(s, left, right, rate);

            // Nothing leaves before a whole frame is in, in either path.
            for (int i = 0; i < latency; ++i)
            {
                ASSERT_EQ(out[0][static_cast<size_t>(i)], 0.0f) << i;
                ASSERT_EQ(out[1][static_cast<size_t>(i)], 0.0f) << i;
            }
            // Past the first frames' partial overlap every sample is the input 1024 samples back.
            double worst = 0.0;
            for (size_t i = 2 * latency; i < left.size(); ++i)
            {
                // At a mix of 0.5 this also proves that dry and wet are aligned: if the dry path
                // were not delayed by the same frame, the two would comb and miss the delayed
                // input by far more than the limit.
                worst = std::max(worst, static_cast<double>(std::abs(out[0][i] - left[i - latency])));
                worst = std::max(worst, static_cast<double>(std::abs(out[1][i] - right[i - latency])));
                // At mix 0 just the delayed dry signal is heard, and a pure delay has no rounding
                // error to allow for. The other mixes contain resynthesised sound and get a small
                // tolerance.
                if (zorv::test::exactlyEqual(mix, 0.0f))
                {
                    ASSERT_EQ(out[0][i], left[i - latency]);
                    ASSERT_EQ(out[1][i], right[i - latency]);
                }
            }
            EXPECT_LT(worst, 0.006);
        }
    }
}

// 24 semitones plus 100 cents ask for 25 semitones, just beyond the vocoder's limit of two
// octaves.
TEST(PitchEffect, VocoderClampsItsRatioToFourWhileTheDelayLineUsesTheFullShift)
{
    constexpr double rate = 48000.0;
    constexpr double input = 200.0;
    const auto x = zorv::test::sineWave(input, rate, 44000);
    struct Case
    {
        int algorithm;
        double expected;
    };
    // 4 and 2^(25/12) = 4.24 lie 6 % apart.
    const Case cases[] = {{1, input * 4.0}, {0, input * std::pow(2.0, 25.0 / 12.0)}};
    for (const auto& c : cases)
    {
        Settings s;
        s.algorithm = c.algorithm;
        s.pitch = 24.0f;
        s.fine = 100.0f;
        s.window = 20.0f;
        const auto out = run(s, x, x);
        // The vocoder's line is sharp; the delay line spreads its tone around the shift.
        const double found = c.algorithm == 1 ? zorv::test::dominantFrequency(out[0], 8192, 15, rate)
                                              : zorv::test::spectralCentroid(out[0], 8192, 15, rate, 20.0, 8000.0);
        // The 1.5 % tolerance is about 12 Hz, while the two expected pitches, 800 Hz and about
        // 847.6 Hz, lie some 48 Hz apart, so neither algorithm can pass with the other's result.
        EXPECT_NEAR(found, c.expected, c.expected * 0.015) << "algorithm " << c.algorithm;
    }
}

TEST(PitchEffect, VocoderStereoOffsetSpreadsThePitchBetweenTheSides)
{
    constexpr double rate = 48000.0;
    const auto x = zorv::test::sineWave(1000.0, rate, 50000);
    Settings s;
    s.algorithm = 1;
    s.stereo = 12.0f;
    const auto out = run(s, x, x);
    // A stereo value of 12 moves each side by 12 cents, left up and right down: about 1006.96 and
    // 993.09 Hz. A tolerance of 1 Hz rejects both an unshifted tone and swapped sides.
    const double up = 1000.0 * std::pow(2.0, 0.12 / 12.0);
    const double down = 1000.0 * std::pow(2.0, -0.12 / 12.0);
    EXPECT_NEAR(zorv::test::dominantFrequency(out[0], 8192, 15, rate), up, 1.0);
    EXPECT_NEAR(zorv::test::dominantFrequency(out[1], 8192, 15, rate), down, 1.0);
}

TEST(PitchEffect, SwitchingToTheVocoderRestartsBothPathsFromSilence)
{
    zorv::test::EffectTestRig rig(pitchType);
    rig.prepare(48000.0, 256);
    Settings s;
    s.pitch = 5.0f;
    s.mix = 0.5f;
    apply(rig, s);
    juce::AudioBuffer<float> buffer(2, 256);
    // Twenty blocks are 5120 samples of sound, so anything kept from the old algorithm would be
    // heard after the switch.
    for (int block = 0; block < 20; ++block)
    {
        zorv::test::fillSine(buffer, 330.0, 48000.0, 0.5f);
        rig.process(buffer);
    }
    // Proves that the effect was sounding before the switch; otherwise the silence below would
    // show nothing.
    EXPECT_GT(buffer.getMagnitude(0, 0, 256), 0.1f);

    rig.setParameter("algorithm", 1.0f);
    // The mix is 0.5, so the dry path has to be silent as well during these 4 blocks, not just the
    // vocoder.
    for (int block = 0; block < latency / 256; ++block)
    {
        zorv::test::fillSine(buffer, 330.0, 48000.0, 0.5f);
        rig.process(buffer);
        EXPECT_TRUE(ZorvSlotDSP::isBufferSilent(buffer, 2)) << block;
    }
    zorv::test::fillSine(buffer, 330.0, 48000.0, 0.5f);
    // The fifth block is the first to start with a whole frame already stored, so sound must
    // return here.
    rig.process(buffer);
    EXPECT_GT(buffer.getMagnitude(0, 0, 256), 0.1f);
}

TEST(PitchEffect, FeedbackStaysBoundedAndProcessingAllocatesNothing)
{
    for (const int algorithm : {0, 1})
    {
        SCOPED_TRACE(algorithm);
        zorv::test::EffectTestRig rig(pitchType);
        rig.prepare(44100.0, 512);
        Settings s;
        s.algorithm = algorithm;
        s.pitch = 7.0f;
        s.feedback = 0.8f;
        s.stereo = -12.0f;
        apply(rig, s);
        juce::AudioBuffer<float> buffer(2, 512);
        float peak = 0.0f;
        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                // A full-scale square wave that flips every 37 samples, with the right side
                // inverted. Counting from the start of the test rather than of the block keeps its
                // phase unbroken across blocks.
                const float v = ((block * 512 + i) / 37) % 2 == 0 ? 1.0f : -1.0f;
                buffer.setSample(0, i, v);
                buffer.setSample(1, i, -v);
            }
            zorv::test::AllocationGuard guard;
            rig.process(buffer);
            // Read straight after process, before the checks below do work of their own that is
            // not the effect's.
            ASSERT_TRUE(guard.clean());
            const auto check = zorv::test::checkSamples(buffer);
            ASSERT_TRUE(check.ok) << check.problem;
            peak = std::max(peak, buffer.getMagnitude(0, 512));
        }
        // A loop gain of 0.8 on a unity-gain shifter bounds the output to 1 / (1 - 0.8) of the input.
        EXPECT_LT(peak, 5.0f);
        // The lower bound catches an effect that stays bounded merely by falling silent.
        EXPECT_GT(peak, 0.5f);
    }
}

TEST(PitchEffect, MonoBufferIsShiftedOnItsOneChannel)
{
    zorv::test::EffectTestRig rig(pitchType);
    rig.prepare(48000.0, 512);
    Settings s;
    s.algorithm = 1;
    s.pitch = 12.0f;
    apply(rig, s);
    // With a single channel there is no right side to read or write, so the effect has to follow
    // the buffer's channel count. An octave up takes 440 Hz to 880 Hz.
    juce::AudioBuffer<float> buffer(1, 44000);
    zorv::test::fillSine(buffer, 440.0, 48000.0, 0.5f);
    rig.processInBlocks(buffer, 512);
    const std::vector<float> out(buffer.getReadPointer(0), buffer.getReadPointer(0) + 44000);
    EXPECT_NEAR(zorv::test::dominantFrequency(out, 8192, 15, 48000.0), 880.0, 2.0);
}
