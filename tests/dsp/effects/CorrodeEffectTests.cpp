#include "dsp/effects/CorrodeEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <set>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> ramp(int length, float from, float to)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = from + (to - from) * static_cast<float>(i) / static_cast<float>(length - 1);
    return out;
}

TEST(Corrode, DownsampleHoldsEachValueForItsStepLength)
{
    struct Case
    {
        float downsample;
        int holdSamples; // round(downsample^1.35 * 63) + 1, worked out by hand
    };
    for (const auto& c : { Case { 0.0f, 1 }, Case { 1.0f, 64 }, Case { 0.5f, 26 }, Case { 0.25f, 11 } })
    {
        EffectTestRig rig(3, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("amount", 0.0f);
        rig.set("bandLimit", 20000.0f);
        rig.set("downsample", c.downsample);
        // A rising ramp changes every sample, so every new held value differs from the last.
        const auto out = rig.runMono(ramp(1000, -0.9f, 0.9f), 100); // blocks that split the steps

        int runStart = 0;
        for (int i = 1; i <= static_cast<int>(out.size()); ++i)
        {
            if (i == static_cast<int>(out.size())
                || ! zorv::test::exactlyEqual(out[static_cast<size_t>(i)], out[static_cast<size_t>(i - 1)]))
            {
                if (i < static_cast<int>(out.size()))
                    ASSERT_EQ(i - runStart, c.holdSamples) << "downsample " << c.downsample << " at " << i;
                else
                    EXPECT_LE(i - runStart, c.holdSamples);
                runStart = i;
            }
        }
    }
}

TEST(Corrode, BitDepthPutsEveryOutputOnItsQuantiserGrid)
{
    struct Case
    {
        float amount;
        double steps; // 2^(bits - 1) with bits = 24 - round(amount * 20), at least 4
    };
    for (const auto& c : { Case { 1.0f, 8.0 }, Case { 0.8f, 128.0 }, Case { 0.5f, 8192.0 }, Case { 0.0f, 8388608.0 } })
    {
        EffectTestRig rig(3, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("amount", c.amount);
        const auto out = rig.runMono(sineWave(110.0, rate, 4800, 1.0f), 256);
        std::set<float> levels(out.begin(), out.end());
        for (const float level : levels)
        {
            const double scaled = level * c.steps;
            ASSERT_EQ(scaled, std::round(scaled)) << "amount " << c.amount << " level " << level;
            ASSERT_LE(std::abs(level), 1.0f);
        }
        if (zorv::test::exactlyEqual(c.steps, 8.0))
            EXPECT_EQ(levels.size(), 17u); // a full-scale sine visits -8/8 .. 8/8
        else
            EXPECT_GT(levels.size(), 17u);
    }
}

TEST(Corrode, ClipLevelClipsAndNormalisesToFullScale)
{
    EffectTestRig rig(3, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    rig.set("amount", 0.0f);
    const float clip = rig.set("clipLevel", 0.25f);
    const auto input = sineWave(50.0, rate, 9600, 0.5f);
    const auto out = rig.runMono(input, 256);
    const float peak = *std::max_element(out.begin(), out.end());
    EXPECT_EQ(peak, 1.0f);
    // Half the amplitude is above the clip level: |sin| > 0.5 for two thirds of the time.
    const auto clipped =
        std::count_if(out.begin(), out.end(), [](float v) { return zorv::test::exactlyEqual(std::abs(v), 1.0f); });
    EXPECT_NEAR(static_cast<double>(clipped) / static_cast<double>(out.size()), 2.0 / 3.0, 0.01);
    // Below the clip level the signal is scaled up by 1 / clip.
    EXPECT_NEAR(out[20], input[20] / clip, 0.01f);

    // The lowest clip level is 0.08, above the control's own 0.05.
    rig.set("clipLevel", 0.05f);
    const auto quiet = rig.runMono(sineWave(50.0, rate, 9600, 0.06f), 256);
    EXPECT_NEAR(*std::max_element(quiet.begin(), quiet.end()), 0.06f / 0.08f, 0.005f);
}

TEST(Corrode, BandLimitIsAOnePoleLowPass)
{
    for (const float corner : { 1000.0f, 5000.0f })
    {
        EffectTestRig rig(3, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("amount", 0.0f);
        const float bandLimit = rig.set("bandLimit", corner);
        const double a = 1.0 - std::exp(-2.0 * pi * bandLimit / rate);
        for (const double hz : { 200.0, 4000.0, 12000.0 })
        {
            const auto out = rig.runMono(sineWave(hz, rate, 9600, 0.5f), 256);
            const auto z1 = std::exp(std::complex<double>(0.0, -2.0 * pi * hz / rate));
            const double expected = std::abs(a / (1.0 - (1.0 - a) * z1));
            EXPECT_NEAR(std::abs(toneAt(out, hz, rate, 4800, 4800)) / 0.5, expected, 0.01 * expected)
                << corner << " Hz corner at " << hz;
        }
    }
}

TEST(Corrode, RatesBelow8kHzWorkAs8kHz)
{
    // First output of an impulse is the low-pass coefficient: 1 - exp(-2 pi 1000 / 8000).
    for (const double hostRate : { 4000.0, 8000.0 })
    {
        EffectTestRig rig(3, {.sampleRate = hostRate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("amount", 0.0f);
        const float bandLimit = rig.set("bandLimit", 1000.0f);
        const auto out = rig.runMono(impulse(16, 1.0f), 256);
        EXPECT_NEAR(out[0], 1.0 - std::exp(-2.0 * pi * bandLimit / 8000.0), 1.0e-6) << hostRate;
        EXPECT_EQ(dynamic_cast<const ZorvSlotDSP::CorrodeEffect&>(rig.getEffect()).getSampleRate(), 8000.0);
    }
}

TEST(Corrode, MixBlendsDryAndCrushed)
{
    EffectTestRig full(3, {.sampleRate = rate, .noteNumber = 60.0f}), half(3, {.sampleRate = rate, .noteNumber = 60.0f});
    for (auto* rig : { &full, &half })
    {
        rig->set("amount", 1.0f);
        rig->set("downsample", 0.3f);
    }
    full.set("mix", 1.0f);
    half.set("mix", 0.5f);
    const auto input = lcgNoise(2048, 0.7f);
    const auto wet = full.runMono(input, 256);
    const auto blended = half.runMono(input, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(blended[i], 0.5f * input[i] + 0.5f * wet[i], 1.0e-6f) << i;
}
} // namespace
