#include <gtest/gtest.h>

#include "dsp/effects/TimeSlicerEffect.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/EffectTestHelpers.h"

#include <cmath>
#include <vector>

namespace
{
using ZorvSlotDSP::TimeSlicerEffect;

constexpr int timeSlicer = 22;
constexpr double rate = 48000.0;
// One beat at 120 bpm ("1/4" period).
constexpr int beatPeriod = 24000;

struct Rig : zorv::test::EffectTestRig
{
    Rig() : EffectTestRig(timeSlicer, {.sampleRate = rate})
    {
        tempoBpm = 120.0;
        set("mix", 1.0f);
    }

    std::vector<float> run(const std::vector<float>& input)
    {
        juce::AudioBuffer<float> buffer(2, static_cast<int>(input.size()));
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input.size(); ++i)
                buffer.setSample(ch, static_cast<int>(i), input[i]);
        processInBlocks(buffer, 512);
        return std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples());
    }
};

TEST(TimeSlicerEffect, WarpMapsTheEndsAndInvertsForEveryAmount)
{
    // W(1/2, -1) = expm1(ln 32 / 2) / expm1(ln 32) = (sqrt 32 - 1) / 31.
    const double decelerated = (std::sqrt(32.0) - 1.0) / 31.0;
    EXPECT_NEAR(TimeSlicerEffect::warp(0.5, -1.0), decelerated, 1e-12);
    EXPECT_NEAR(TimeSlicerEffect::warp(0.5, 1.0), 1.0 - decelerated, 1e-12);
    EXPECT_DOUBLE_EQ(TimeSlicerEffect::warp(0.3, 0.0), 0.3);

    for (const double amount : { -1.0, -0.4, -1e-3, 0.0, 1e-3, 0.6, 1.0 })
    {
        EXPECT_NEAR(TimeSlicerEffect::warp(0.0, amount), 0.0, 1e-12) << amount;
        EXPECT_NEAR(TimeSlicerEffect::warp(1.0, amount), 1.0, 1e-12) << amount;
        for (double y = 0.0; y <= 1.0; y += 0.125)
            EXPECT_NEAR(TimeSlicerEffect::warp(TimeSlicerEffect::inverseWarp(y, amount), amount), y, 1e-9) << amount;
    }
}

TEST(TimeSlicerEffect, WindowTablesHoldHannTriangleAndSine)
{
    const auto& tables = TimeSlicerEffect::windowTables();
    for (const int i : { 0, 300, 1023, 1500, 2047 })
    {
        const double x = i / 2047.0;
        EXPECT_NEAR(tables[0][static_cast<size_t>(i)], 0.5 - 0.5 * std::cos(2.0 * zorv::test::pi * x), 1e-6);
        EXPECT_NEAR(tables[1][static_cast<size_t>(i)], 1.0 - std::abs(2.0 * x - 1.0), 1e-6);
        EXPECT_NEAR(tables[2][static_cast<size_t>(i)], std::sin(zorv::test::pi * x), 1e-6);
    }
}

TEST(TimeSlicerEffect, RecordsTheFirstPeriodDryThenReplaysItSliceBySlice)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("slices", 4.0f);
    rig.set("gate", 1.0f);
    rig.set("crossfade", 0.0f);
    const auto input = zorv::test::sineWave(310.0, rate, 2 * beatPeriod);
    const auto output = rig.run(input);

    for (int n = 0; n < beatPeriod; ++n)
        ASSERT_EQ(output[static_cast<size_t>(n)], input[static_cast<size_t>(n)]) << n;

    // Inside each slice (away from its fades and the start fade) the last period plays unshifted.
    const int slice = beatPeriod / 4;
    for (int s = 0; s < 4; ++s)
        for (int h = s * slice + 400; h < (s + 1) * slice - 400; ++h)
            ASSERT_NEAR(output[static_cast<size_t>(beatPeriod + h)], input[static_cast<size_t>(h)], 1e-6) << h;
}

struct SlicePitchCase
{
    float pitch;
    double secondSliceRatio;
    int soundingSamples; // of the second slice, which is half a period long
};

TEST(TimeSlicerEffect, SecondOfTwoSlicesPlaysAtThePitchProgressionsRatio)
{
    constexpr double tone = 500.0;
    constexpr int half = beatPeriod / 2;
    const SlicePitchCase cases[] = {
        { 12.0f, 2.0, half / 2 },  // an octave up reads the half slice in a quarter period
        { -12.0f, 0.5, half },     // an octave down sounds the whole slice
        { 7.0f, std::pow(2.0, 7.0 / 12.0), static_cast<int>(half / std::pow(2.0, 7.0 / 12.0)) },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set("division", 0.0f);
        rig.set("slices", 2.0f);
        rig.set("gate", 1.0f);
        rig.set("crossfade", 0.0f);
        rig.set("pitch", c.pitch);
        const auto output = rig.run(zorv::test::sineWave(tone, rate, 2 * beatPeriod));

        const auto firstSlice = zorv::test::dominantFrequency(output, beatPeriod + 1000, 12, rate);
        EXPECT_NEAR(firstSlice, tone, 3.0) << c.pitch;
        const auto secondSlice = zorv::test::dominantFrequency(output, beatPeriod + half + 200, 12, rate);
        EXPECT_NEAR(secondSlice, tone * c.secondSliceRatio, 0.006 * tone * c.secondSliceRatio) << c.pitch;

        // Past its sounding length the slice is silent until the period ends.
        for (int h = half + c.soundingSamples + 1; h < beatPeriod; ++h)
            ASSERT_EQ(output[static_cast<size_t>(beatPeriod + h)], 0.0f) << c.pitch << " at " << h;
    }
}

TEST(TimeSlicerEffect, MixZeroStaysDryWhileRecordingGoesOn)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("slices", 2.0f);
    rig.set("gate", 1.0f);
    rig.set("crossfade", 0.0f);
    rig.set("mix", 0.0f);
    const auto input = zorv::test::sineWave(230.0, rate, 3 * beatPeriod);
    const std::vector<float> dryPart(input.begin(), input.begin() + 2 * beatPeriod);
    const auto dryOut = rig.run(dryPart);
    for (size_t n = 0; n < dryPart.size(); ++n)
        ASSERT_EQ(dryOut[n], dryPart[n]) << n;

    // The second period was recorded at mix 0: it plays at once in the third.
    rig.set("mix", 1.0f);
    const std::vector<float> wetPart(input.begin() + 2 * beatPeriod, input.end());
    const auto wetOut = rig.run(wetPart);
    const int fade = static_cast<int>(rate * 0.005);
    for (int h = fade; h < beatPeriod / 2 - 400; ++h)
        ASSERT_NEAR(wetOut[static_cast<size_t>(h)], input[static_cast<size_t>(beatPeriod + h)], 1e-6) << h;
}

TEST(TimeSlicerEffect, GrainsWithoutPitchOrJitterFollowTheLastPeriodHalfAGrainBehind)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("engine", 1.0f);
    rig.set("grainSize", 35.0f);
    rig.set("overlap", 0.65f);
    rig.set("stereoSpread", 0.0f);
    constexpr double tone = 200.0;
    const auto input = zorv::test::sineWave(tone, rate, 2 * beatPeriod);
    const auto output = rig.run(input);

    // Grain length 1680 samples: a grain spawned at clock s starts at s (T - 1) / T - 840 and
    // moves one sample per sample, so all live grains read near h - 840 - (h - 840) / T.
    constexpr int halfGrain = 840;
    for (int h = 3000; h < beatPeriod - 3000; ++h)
    {
        const double x = h - halfGrain - (h - halfGrain) / static_cast<double>(beatPeriod);
        const double expected = 0.5 * std::sin(2.0 * zorv::test::pi * tone * x / rate);
        ASSERT_NEAR(output[static_cast<size_t>(beatPeriod + h)], expected, 0.01) << h;
    }
}

TEST(TimeSlicerEffect, GrainPitchRisesWithThePositionInThePeriod)
{
    Rig rig;
    rig.set("division", 3.0f); // two bars: 192000 samples at 120 bpm
    rig.set("engine", 1.0f);
    rig.set("pitch", 12.0f);
    rig.set("grainSize", 120.0f);
    rig.set("overlap", 0.0f);
    constexpr int period = 8 * beatPeriod;
    constexpr int grainLength = 5760; // 120 ms, spawned back to back from the period start
    constexpr double tone = 500.0;
    const auto output = rig.run(zorv::test::sineWave(tone, rate, period + period * 4 / 5));

    // A lone grain is normalised by its own window, so inside it the replay is a plain sine at
    // the ratio 2^(spawn clock / period) of its spawn.
    for (const int grain : { 8, 16, 25 })
    {
        const int spawn = grain * grainLength;
        const auto measured = zorv::test::dominantFrequency(output, static_cast<size_t>(period + spawn + 800), 12, rate);
        const double expected = tone * std::pow(2.0, static_cast<double>(spawn) / period);
        EXPECT_NEAR(measured, expected, 0.005 * expected) << grain;
    }
}

TEST(TimeSlicerEffect, WarpChangeWaitsForTheNextPeriod)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("slices", 2.0f);
    rig.set("gate", 1.0f);
    rig.set("crossfade", 0.0f);
    rig.set("pitch", 12.0f);
    constexpr int half = beatPeriod / 2;
    const auto input = zorv::test::sineWave(500.0, rate, 3 * beatPeriod);
    rig.run(std::vector<float>(input.begin(), input.begin() + beatPeriod + half));
    rig.set("decelAccel", -1.0f);
    // rest[h] is clock h of the second half of period 2, rest[half + h] clock h of period 3.
    const auto rest = rig.run(std::vector<float>(input.begin() + beatPeriod + half, input.end()));

    // Period 2 keeps its even split: the octave-up slice sounds from half to three quarters.
    EXPECT_NEAR(zorv::test::dominantFrequency(rest, 200, 11, rate), 1000.0, 12.0);
    EXPECT_GT(zorv::test::rms(rest, 500, 5000), 0.3);

    // Period 3 is decelerated: the split lies at W(1/2, -1) of the period, and the octave-up
    // slice sounds for a quarter period from there.
    const double split = beatPeriod * TimeSlicerEffect::warp(0.5, -1.0);
    const auto periodThree = static_cast<size_t>(half);
    EXPECT_NEAR(zorv::test::dominantFrequency(rest, periodThree + 200, 11, rate), 500.0, 12.0);
    EXPECT_NEAR(zorv::test::dominantFrequency(rest, periodThree + static_cast<size_t>(split) + 200, 11, rate), 1000.0, 12.0);
    EXPECT_GT(zorv::test::rms(rest, periodThree + static_cast<size_t>(split) + 500, 5000), 0.3);
    for (int h = static_cast<int>(std::ceil(split)) + beatPeriod / 4 + 1; h < beatPeriod; ++h)
        ASSERT_EQ(rest[periodThree + static_cast<size_t>(h)], 0.0f) << h;
}
TEST(TimeSlicerEffect, EngineSwitchCrossfadesOnlyOnceSomethingIsCaptured)
{
    constexpr double tone = 200.0;
    const auto input = zorv::test::sineWave(tone, rate, 2 * beatPeriod);
    const auto configure = [](Rig& rig, float engine)
    {
        rig.set("division", 0.0f);
        // The defaults, which are also what the slices keep while they fade out.
        rig.set("slices", 32.0f);
        rig.set("gate", 0.94f);
        rig.set("crossfade", 0.08f);
        rig.set("stereoSpread", 0.0f);
        rig.set("engine", engine);
    };

    // During the first (dry) period a switch is immediate: the result matches grains from the start.
    Rig grainsAll;
    configure(grainsAll, 1.0f);
    const auto reference = grainsAll.run(input);
    Rig switchedEarly;
    configure(switchedEarly, 0.0f);
    auto early = switchedEarly.run(std::vector<float>(input.begin(), input.begin() + 4096));
    switchedEarly.set("engine", 1.0f);
    const auto earlyRest = switchedEarly.run(std::vector<float>(input.begin() + 4096, input.end()));
    early.insert(early.end(), earlyRest.begin(), earlyRest.end());
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ(early[n], reference[n]) << n;

    // After a capture the slices (the last period unshifted, 750-sample slices sounding 705
    // samples with 72-sample fades) blend into the grains over 5 ms with a smoothstep; the one
    // fresh grain reads 840 + 6375 / 24000 samples behind.
    Rig switchedLate;
    configure(switchedLate, 0.0f);
    constexpr int switchClock = 6375;
    switchedLate.run(std::vector<float>(input.begin(), input.begin() + beatPeriod + switchClock));
    switchedLate.set("engine", 1.0f);
    const auto late = switchedLate.run(std::vector<float>(input.begin() + beatPeriod + switchClock, input.end()));

    const auto sine = [&](double x) { return 0.5 * std::sin(2.0 * zorv::test::pi * tone * x / rate); };
    constexpr int fade = 240;
    for (int k = 20; k < 2000; ++k)
    {
        const int h = switchClock + k;
        const int d = h % 750;
        const double g = juce::jmin(juce::jlimit(0.0, 1.0, d / 72.0), juce::jlimit(0.0, 1.0, (705.0 - d) / 72.0));
        const double slices = d < 705 ? sine(h) * (3.0 - 2.0 * g) * g * g : 0.0;
        const double grainsAt = sine(h - 840.0 - static_cast<double>(switchClock) / beatPeriod);
        const double v = k < fade ? 1.0 - (fade - 1 - k) / static_cast<double>(fade) : 1.0;
        const double blend = (3.0 - 2.0 * v) * v * v;
        const double expected = slices + (grainsAt - slices) * blend;
        ASSERT_NEAR(late[static_cast<size_t>(k)], expected, k < fade ? 2e-4 : 0.01) << k;
    }
}

TEST(TimeSlicerEffect, MonoBufferReplaysItsOneChannel)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("slices", 2.0f);
    rig.set("gate", 1.0f);
    rig.set("crossfade", 0.0f);
    juce::AudioBuffer<float> buffer(1, 2 * beatPeriod);
    zorv::test::fillNoise(buffer, 9u, 0.5f);
    juce::AudioBuffer<float> input(buffer);
    rig.processInBlocks(buffer, 333);
    for (int h = 400; h < beatPeriod / 2 - 400; ++h)
        ASSERT_NEAR(buffer.getSample(0, beatPeriod + h), input.getSample(0, h), 1e-6) << h;
}

TEST(TimeSlicerEffect, CertainGlitchesReplaySlicesFromDrawnPositions)
{
    Rig rig;
    rig.set("division", 0.0f);
    rig.set("slices", 4.0f);
    rig.set("gate", 1.0f);
    rig.set("crossfade", 0.0f);
    rig.set("probability", 1.0f);
    juce::AudioBuffer<float> buffer(2, 2 * beatPeriod);
    zorv::test::fillNoise(buffer, 21u, 0.5f);
    juce::AudioBuffer<float> input(buffer);
    rig.processInBlocks(buffer, 512);

    // Each new slice draws the glitch roll, the source (top 32 of the 48 bits) and the jitter.
    ZorvSlotDSP::Lcg48 generator(ZorvSlotDSP::fourCharSeed('T', 'I', 'M', 'E'));
    constexpr int slice = beatPeriod / 4;
    bool anyMoved = false;
    for (int f = 0; f < 4; ++f)
    {
        generator.next();
        generator.next();
        const int source = static_cast<int>(4.0 * static_cast<double>(static_cast<std::uint32_t>(generator.state >> 16)) / 4294967296.0);
        generator.next();
        anyMoved = anyMoved || source != f;
        for (int d = 400; d < slice - 400; ++d)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(buffer.getSample(ch, beatPeriod + f * slice + d), input.getSample(ch, source * slice + d), 1e-6)
                    << "slice " << f << " from " << source << " at " << d;
    }
    EXPECT_TRUE(anyMoved);
}

} // namespace
