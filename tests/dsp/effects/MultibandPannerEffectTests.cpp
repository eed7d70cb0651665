/*
 * Checks effect type 23 against formulas worked out in the tests, not against stored output. The
 * rig starts with full mix and no smoothing, so a parameter set between runs acts in full on the
 * next one. One-band tests mostly feed constant input and read the last pair of samples, while
 * three-band tests set mode to 1 and render long enough for the crossover filters to settle before
 * measuring. Where a three-band test sends a second signal through the same rig, it calls reset in
 * between so that filter state from the first cannot leak in.
 */
#include <gtest/gtest.h>

#include "dsp/effects/MultibandPannerEffect.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/EffectTestHelpers.h"

#include <cmath>
#include <vector>

namespace
{
using ZorvSlotDSP::MultibandPannerEffect;

constexpr int panner = 23;
constexpr double rate = 48000.0;
// Scales a pan amount of 0 to 1 onto a quarter turn, where cosine falls from 1 to 0 and sine rises
// from 0 to 1.
constexpr double halfPi = 1.5707963267948966;

// A prepared rig with the mix fully up and no control smoothing, whose setter insists that the
// parameter exists.
struct Rig : zorv::test::EffectTestRig
{
    explicit Rig(double rigSampleRate = rate) : EffectTestRig(panner, {.sampleRate = rigSampleRate})
    {
        set("mix", 1.0f);
        set("smooth", 0.0f);
    }

    // Two channels through the effect in blocks of 512; returns the result.
    std::vector<std::vector<float>> run(const std::vector<float>& left, const std::vector<float>& right)
    {
        // The left channel sets the length, so the right one must be at least as long. This
        // overload also hides any run of the base class for calls made on a Rig.
        juce::AudioBuffer<float> buffer(2, static_cast<int>(left.size()));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample(0, i, left[static_cast<size_t>(i)]);
            buffer.setSample(1, i, right[static_cast<size_t>(i)]);
        }
        processInBlocks(buffer, 512);
        return { std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()),
                 std::vector<float>(buffer.getReadPointer(1), buffer.getReadPointer(1) + buffer.getNumSamples()) };
    }

    // One block of constant input; returns the last output pair.
    std::pair<float, float> runDc(float left, float right, int samples = 256)
    {
        // Since just the last pair counts, a larger sample count gives filters time to settle; the
        // three-band tests pass 48000, one second at the default rate.
        const auto out = run(std::vector<float>(static_cast<size_t>(samples), left),
                             std::vector<float>(static_cast<size_t>(samples), right));
        return { out[0].back(), out[1].back() };
    }
};

// The pan law written out from its definition, with exact sine and cosine.
std::pair<double, double> expectedPan(double left, double right, double x, bool triangular)
{
    // The sign of x picks the direction and its size picks the amount. The channel panned towards
    // keeps its full level and gains a share of the other. For L 0.6, R 0.2 and x 0.5, the
    // triangular law gives 0.3 and 0.5, and the circular one about 0.424 and 0.624.
    const double a = std::abs(x);
    const double keep = triangular ? 1.0 - a : std::cos(a * halfPi);
    const double feed = triangular ? a : std::sin(a * halfPi);
    if (x > 0.0)
        return { left * keep, right + left * feed };
    if (x < 0.0)
        return { left + right * feed, right * keep };
    return { left, right };
}

TEST(MultibandPannerEffect, TypeIdIs23)
{
    MultibandPannerEffect effect;
    EXPECT_EQ(effect.typeId(), 23);
}

TEST(MultibandPannerEffect, PanLawTableHoldsSineAndCosineOfAQuarterTurn)
{
    const auto& table = MultibandPannerEffect::panLawTable();
    ASSERT_EQ(table.size(), 2048u);
    // Both ends, their neighbours and an entry near the middle.
    for (const size_t i : { size_t{ 0 }, size_t{ 1 }, size_t{ 1023 }, size_t{ 2046 }, size_t{ 2047 } })
    {
        // The divisor is 2047, not 2048, so that the last entry lands exactly on the quarter turn.
        const double theta = static_cast<double>(i) / 2047.0 * halfPi;
        EXPECT_FLOAT_EQ(table[i].sine, static_cast<float>(std::sin(theta))) << i;
        // An absolute tolerance, because the cosine reaches about 0 at the last entry, where a
        // comparison in units of float precision would be far too strict.
        EXPECT_NEAR(table[i].cosine, std::cos(theta), 1.0e-7) << i;
    }
}

TEST(MultibandPannerEffect, BothPanLawsOnDcFollowTheirDefinitions)
{
    const float left = 0.6f;
    const float right = 0.2f;
    for (const bool triangular : { false, true })
    {
        Rig rig;
        rig.set("panLaw", triangular ? 1.0f : 0.0f);
        for (const float x : { -1.0f, -0.75f, -0.5f, -0.125f, 0.0f, 0.25f, 0.333f, 0.9f, 1.0f })
        {
            rig.set("pan", x);
            const auto [outL, outR] = rig.runDc(left, right);
            // Uses the value the parameter really holds, because its range may have moved a
            // setting such as 0.333.
            const auto [wantL, wantR] = expectedPan(left, right, rig.getParameter("pan"), triangular);
            EXPECT_NEAR(outL, wantL, 2.0e-6) << (triangular ? "triangular " : "circular ") << x;
            EXPECT_NEAR(outR, wantR, 2.0e-6) << (triangular ? "triangular " : "circular ") << x;
        }
    }
}

// The law itself changes nothing at pan 0; through the effect only the mid/side round trip's
// rounding remains.
TEST(MultibandPannerEffect, PanZeroLeavesBothChannelsUnchangedInBothLaws)
{
    const auto& table = MultibandPannerEffect::panLawTable();
    for (const bool triangular : { false, true })
    {
        float l = 0.3f;
        float r = -0.7f;
        MultibandPannerEffect::applyPanLaw(l, r, 0.0f, triangular, table);
        EXPECT_EQ(l, 0.3f);
        EXPECT_EQ(r, -0.7f);

        Rig rig;
        rig.set("panLaw", triangular ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer(2, 512);
        zorv::test::fillNoise(buffer, 11u, 0.7f);
        // A copy taken before processing, which overwrites the buffer in place.
        juce::AudioBuffer<float> input(buffer);
        rig.process(buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR(buffer.getSample(ch, i), input.getSample(ch, i), 1.0e-7f) << ch << " " << i;
    }
}

TEST(MultibandPannerEffect, FullCircularPanMovesOneChannelWhollyIntoTheOther)
{
    Rig rig;
    rig.set("pan", 1.0f);
    auto [l, r] = rig.runDc(0.5f, 0.25f);
    EXPECT_NEAR(l, 0.0f, 1.0e-7f);
    // The moved channel is added at full level, not averaged: 0.25 + 0.5 = 0.75.
    EXPECT_NEAR(r, 0.75f, 1.0e-7f);

    rig.set("pan", -1.0f);
    std::tie(l, r) = rig.runDc(0.5f, 0.25f);
    EXPECT_NEAR(l, 0.75f, 1.0e-7f);
    EXPECT_NEAR(r, 0.0f, 1.0e-7f);
}

TEST(MultibandPannerEffect, MidSideLevelsAndOutputLevelInOneBandMode)
{
    // L 0.6, R 0.2: mid 0.4, side 0.2.
    Rig rig;
    rig.set("mid", -60.0f);
    auto [l, r] = rig.runDc(0.6f, 0.2f);
    // The bottom of the range means silence, not a gain of 0.001, which would leave 0.0004 of mid
    // and fail the tolerance. With the mid gone, L = M + S and R = M - S leave 0.2 and -0.2.
    EXPECT_NEAR(l, 0.2f, 1.0e-6f);
    EXPECT_NEAR(r, -0.2f, 1.0e-6f);

    // Each level goes back to 0 dB before the next is tried, so one control acts at a time.
    rig.set("mid", 0.0f);
    rig.set("side", 6.0f);
    const double sideGain = std::pow(10.0, 6.0 / 20.0);
    std::tie(l, r) = rig.runDc(0.6f, 0.2f);
    // The side gain is about 1.995, so the outputs are near 0.799 and 0.001; the right channel
    // almost cancels.
    EXPECT_NEAR(l, 0.4 + 0.2 * sideGain, 1.0e-6);
    EXPECT_NEAR(r, 0.4 - 0.2 * sideGain, 1.0e-6);

    rig.set("side", 0.0f);
    rig.set("output", -12.0f);
    // About 0.251, which puts the outputs near 0.151 and 0.050.
    const double out = std::pow(10.0, -12.0 / 20.0);
    std::tie(l, r) = rig.runDc(0.6f, 0.2f);
    EXPECT_NEAR(l, 0.6 * out, 1.0e-6);
    EXPECT_NEAR(r, 0.2 * out, 1.0e-6);
}

TEST(MultibandPannerEffect, LevelConversionSilencesAtTheBottomAndCapsAtSixDecibels)
{
    EXPECT_EQ(MultibandPannerEffect::panLevelDbToGain(-60.0f), 0.0f);
    // Silence reaches up to and includes -59.9 dB. Just above it, at -59.8 dB, the plain formula
    // applies and gives about 0.00102.
    EXPECT_EQ(MultibandPannerEffect::panLevelDbToGain(-59.9f), 0.0f);
    EXPECT_NEAR(MultibandPannerEffect::panLevelDbToGain(-59.8f), std::pow(10.0, -59.8 / 20.0), 1.0e-9);
    EXPECT_FLOAT_EQ(MultibandPannerEffect::panLevelDbToGain(0.0f), 1.0f);
    EXPECT_NEAR(MultibandPannerEffect::panLevelDbToGain(6.0f), 1.99526, 1.0e-5);
    // Anything above 6 dB is held there: 12 dB would otherwise give a gain of nearly 4.
    EXPECT_NEAR(MultibandPannerEffect::panLevelDbToGain(12.0f), 1.99526, 1.0e-5);
}

TEST(MultibandPannerEffect, SmoothingGlidesPerSampleWithTheSetTimeConstant)
{
    Rig rig;
    rig.set("panLaw", 1.0f); // triangular: with L 1 and R 0 the right output is the pan itself
    rig.set("smooth", 25.0f);
    // No block has run yet, so the glide starts from the pan's initial 0, which the formula below
    // relies on.
    rig.set("pan", 1.0f);
    const auto out = rig.run(std::vector<float>(2400, 1.0f), std::vector<float>(2400, 0.0f));
    // The per-sample factor of a one-pole glide: 25 ms at 48000 Hz is a time constant of 1200
    // samples.
    const double g = std::exp(-1.0 / (25.0 * rate * 0.001));
    for (const int n : { 0, 1, 100, 1199, 2399 })
    {
        // The exponent is n + 1 because the first output sample has already taken one step. At n =
        // 1199 the pan has covered 1 - 1/e, about 0.632, and at n = 2399 about 0.865.
        const double pan = 1.0 - std::pow(g, n + 1);
        EXPECT_NEAR(out[1][static_cast<size_t>(n)], pan, 2.0e-5) << n;
        EXPECT_NEAR(out[0][static_cast<size_t>(n)], 1.0 - pan, 2.0e-5) << n;
    }
}

TEST(MultibandPannerEffect, MixBlendsAndZeroMixLeavesTheBlockUntouched)
{
    Rig rig;
    rig.set("panLaw", 1.0f);
    rig.set("pan", 1.0f);
    rig.set("mix", 0.5f);
    auto [l, r] = rig.runDc(1.0f, 0.0f);
    // The wet pair is (0, 1) and the dry pair (1, 0), so half of each gives 0.5 on both sides.
    EXPECT_NEAR(l, 0.5f, 1.0e-7f);
    EXPECT_NEAR(r, 0.5f, 1.0e-7f);

    // At mix 0 the comparison is exact, so even the rounding of a mid/side round trip would fail
    // it.
    rig.set("mix", 0.0f);
    juce::AudioBuffer<float> buffer(2, 300);
    zorv::test::fillNoise(buffer, 5u, 0.5f);
    juce::AudioBuffer<float> input(buffer);
    rig.process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i));
}

TEST(MultibandPannerEffect, MonoBufferFeedsBothSidesAndWritesOnlyItsChannel)
{
    Rig rig;
    rig.set("pan", -1.0f);
    juce::AudioBuffer<float> buffer(1, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample(0, i, 0.5f);
    rig.process(buffer);
    EXPECT_NEAR(buffer.getSample(0, 63), 1.0f, 1.0e-7f); // L + R * feed, with R = L

    rig.set("pan", 1.0f);
    // The buffer still holds the output of the first call, near 1. A full right pan keeps none of
    // the left channel, and the part moved to the right has no channel to land in, so the result
    // is still 0.
    rig.process(buffer);
    EXPECT_NEAR(buffer.getSample(0, 63), 0.0f, 1.0e-7f);
}

TEST(MultibandPannerEffect, CrossoverHalvesEachSideAtItsCutoff)
{
    MultibandPannerEffect::LinkwitzRileyCrossover crossover;
    crossover.setCutoff(rate, 1000.0);
    const auto sine = zorv::test::sineWave(1000.0, rate, 48000, 0.5f);
    std::vector<float> low(sine.size());
    std::vector<float> high(sine.size());
    for (size_t i = 0; i < sine.size(); ++i)
    {
        const auto bands = crossover.split(sine[i]);
        low[i] = bands.low;
        high[i] = bands.high;
    }
    // At its cutoff each side of the crossover passes half the amplitude, so 0.5 becomes 0.25. The
    // first 24000 samples are skipped while the filters settle, and the rest hold 500 whole
    // cycles.
    EXPECT_NEAR(zorv::test::toneAmplitude(low, 24000, 24000, 1000.0, rate), 0.25, 1.0e-3);
    EXPECT_NEAR(zorv::test::toneAmplitude(high, 24000, 24000, 1000.0, rate), 0.25, 1.0e-3);
}

// All pans and the balance at 0: the three bands sum to an all-pass of the input, flat in
// magnitude at every frequency, for several crossover settings and rates.
TEST(MultibandPannerEffect, ThreeBandSumIsFlatInMagnitude)
{
    struct Setting
    {
        double sampleRate;
        float lowMid;
        float midHigh;
    };
    // The last setting asks for a 12000 Hz crossover at a rate of 22050 Hz, above half the rate,
    // and the sum must still be flat there.
    for (const auto setting : { Setting{ 48000.0, 250.0f, 3500.0f }, Setting{ 44100.0, 80.0f, 1000.0f },
                                Setting{ 96000.0, 2000.0f, 12000.0f }, Setting{ 22050.0, 600.0f, 12000.0f } })
    {
        for (const double hz : { 30.0, 80.0, 250.0, 700.0, 1000.0, 2000.0, 3500.0, 6000.0, 9000.0 })
        {
            Rig rig(setting.sampleRate);
            rig.set("mode", 1.0f);
            rig.set("lowMidX", setting.lowMid);
            rig.set("midHighX", setting.midHigh);
            const int total = static_cast<int>(setting.sampleRate);
            const auto left = zorv::test::sineWave(hz, setting.sampleRate, total, 0.5f);
            // A different level from the left channel, so that both mid and side carry signal.
            const auto right = zorv::test::sineWave(hz, setting.sampleRate, total, 0.25f, 1.0);
            const auto out = rig.run(left, right);
            // The second half of a one-second render. Half a second holds whole cycles of each
            // frequency in the list, as they are all even numbers of Hz.
            const auto window = static_cast<size_t>(total / 2);
            const auto start = static_cast<size_t>(total) - window;
            // Dividing by the input measured over the same window gives the gain without relying
            // on the nominal amplitude.
            const double gainL = zorv::test::toneAmplitude(out[0], start, window, hz, setting.sampleRate)
                                 / zorv::test::toneAmplitude(left, start, window, hz, setting.sampleRate);
            const double gainR = zorv::test::toneAmplitude(out[1], start, window, hz, setting.sampleRate)
                                 / zorv::test::toneAmplitude(right, start, window, hz, setting.sampleRate);
            EXPECT_NEAR(gainL, 1.0, 1.0e-3) << setting.sampleRate << " Hz rate, " << hz << " Hz";
            EXPECT_NEAR(gainR, 1.0, 1.0e-3) << setting.sampleRate << " Hz rate, " << hz << " Hz";
        }
    }
}

TEST(MultibandPannerEffect, ThreeBandSumIsAnAllPassNotTheInput)
{
    Rig rig;
    rig.set("mode", 1.0f);
    const auto sine = zorv::test::sineWave(250.0, rate, 24000, 0.5f);
    const auto out = rig.run(sine, sine);
    // An inverted sine of amplitude 0.5 differs from its input by up to 1, and an unchanged one by
    // 0, so the limit of 0.3 tells the two apart with room for phase added by the other crossover.
    double worst = 0.0;
    for (size_t i = 12000; i < sine.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::abs(out[0][i] - sine[i])));
    EXPECT_GT(worst, 0.3); // a Linkwitz-Riley pair turns a sine at its crossover by half a turn
}

TEST(MultibandPannerEffect, ThreeBandPansActOnTheirOwnBands)
{
    Rig rig;
    rig.set("mode", 1.0f);
    // The mid band's pan is left alone, so just the outer bands should move anything.
    rig.set("lowPan", 1.0f);
    rig.set("highPan", -1.0f);
    const int total = 48000;
    const std::vector<float> silence(total, 0.0f);

    // DC and a low tone lie in the low band: the right pan carries the left channel across.
    auto [l, r] = rig.runDc(0.5f, 0.0f, total);
    EXPECT_NEAR(l, 0.0f, 1.0e-4f);
    EXPECT_NEAR(r, 0.5f, 1.0e-4f);

    // A tone in the high band leaves the left channel where it is under a left pan.
    rig.reset();
    const auto high = zorv::test::sineWave(15000.0, rate, total, 0.5f);
    auto out = rig.run(high, silence);
    EXPECT_NEAR(zorv::test::toneAmplitude(out[0], 24000, 24000, 15000.0, rate), 0.5, 5.0e-3);
    EXPECT_LT(zorv::test::toneAmplitude(out[1], 24000, 24000, 15000.0, rate), 5.0e-3);

    // A mid-band tone is untouched in magnitude by the low and high pans.
    rig.reset();
    const auto mid = zorv::test::sineWave(1000.0, rate, total, 0.5f);
    out = rig.run(silence, mid);
    // The signal is on the right only, so what reaches the left came through the high band's left
    // pan. The limits are looser than for the 15000 Hz tone because 1000 Hz lies between the
    // crossovers, where the outer bands still pass a little.
    EXPECT_LT(zorv::test::toneAmplitude(out[0], 24000, 24000, 1000.0, rate), 2.0e-2);
    EXPECT_NEAR(zorv::test::toneAmplitude(out[1], 24000, 24000, 1000.0, rate), 0.5, 2.0e-2);
}

TEST(MultibandPannerEffect, BalanceRemovesMidOrSideInThreeBandMode)
{
    const auto sine = zorv::test::sineWave(800.0, rate, 4096, 0.5f);
    std::vector<float> inverted(sine.size());
    // Two equal channels are pure mid, and a channel with its inverse is pure side. Removing that
    // one part must therefore leave exact zeros, not just small values.
    for (size_t i = 0; i < sine.size(); ++i)
        inverted[i] = -sine[i];

    Rig rig;
    rig.set("mode", 1.0f);
    rig.set("msBalance", 1.0f); // no mid left
    auto out = rig.run(sine, sine);
    for (size_t i = 0; i < sine.size(); ++i)
    {
        ASSERT_EQ(out[0][i], 0.0f) << i;
        ASSERT_EQ(out[1][i], 0.0f) << i;
    }

    // Clears the filters first, since the exact comparison leaves no room for anything remaining
    // from the first run.
    rig.reset();
    rig.set("msBalance", -1.0f); // no side left
    out = rig.run(sine, inverted);
    for (size_t i = 0; i < sine.size(); ++i)
    {
        ASSERT_EQ(out[0][i], 0.0f) << i;
        ASSERT_EQ(out[1][i], 0.0f) << i;
    }
}

TEST(MultibandPannerEffect, MidHighCrossoverStaysOneHundredHertzAboveTheLowMid)
{
    auto render = [](float lowMid, float midHigh)
    {
        // A new rig and the same noise seed for each render, so that only the crossover settings
        // can make the results differ.
        Rig rig;
        rig.set("mode", 1.0f);
        // Panning the mid band makes its edges show in the channel levels and not just in the
        // phase.
        rig.set("midPan", 0.6f);
        rig.set("lowMidX", lowMid);
        rig.set("midHighX", midHigh);
        juce::AudioBuffer<float> buffer(2, 8192);
        zorv::test::fillNoise(buffer, 3u, 0.5f);
        rig.processInBlocks(buffer, 512);
        return buffer;
    };
    // 1000 Hz lies below the low-mid crossover of 2000 Hz, so it is raised to 2000 + 100 = 2100 Hz
    // and must match the second render bit for bit.
    const auto clamped = render(2000.0f, 1000.0f);
    const auto explicitGap = render(2000.0f, 2100.0f);
    // Shows that the mid-high setting does change the output; without it, the equality would also
    // hold for a control that had no effect.
    const auto wider = render(2000.0f, 4000.0f);
    bool differs = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
        {
            ASSERT_EQ(clamped.getSample(ch, i), explicitGap.getSample(ch, i)) << ch << " " << i;
            differs = differs || !juce::exactlyEqual(clamped.getSample(ch, i), wider.getSample(ch, i));
        }
    EXPECT_TRUE(differs);
}

TEST(MultibandPannerEffect, OneBandControlsDoNotActInThreeBandMode)
{
    Rig rig;
    rig.set("mode", 1.0f);
    // In one-band mode this pan alone would turn the input below into 0 and 0.75.
    rig.set("pan", 1.0f);
    rig.set("mid", -60.0f);
    rig.set("output", -12.0f);
    // Constant input lies in the low band, so after a second of settling the untouched levels
    // should come back.
    const auto [l, r] = rig.runDc(0.5f, 0.25f, 48000);
    EXPECT_NEAR(l, 0.5f, 1.0e-4f);
    EXPECT_NEAR(r, 0.25f, 1.0e-4f);
}
} // namespace
