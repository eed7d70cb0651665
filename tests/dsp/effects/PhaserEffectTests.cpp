#include "dsp/effects/PhaserEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <bit>
#include <cstdint>

namespace
{
using namespace zorv::test;
constexpr int phaser = 11;

void setStatic(EffectTestRig& rig, float centre, int stages)
{
    rig.set("timing", 0.0f);
    rig.set("rate", 0.5f);
    rig.set("centre", centre);
    rig.set("depth", 0.0f);
    rig.set("feedback", 0.0f);
    rig.set("stages", static_cast<float>(stages));
    rig.set("stereo", 0.0f);
    rig.set("mix", 0.5f);
}
} // namespace

// Each bilinear first-order all-pass stage turns the phase by -2 atan(tan(pi f / R) / g) with
// g = tan(pi c / R); mixed half and half with the dry signal, S stages cancel where the total
// phase is an odd multiple of pi: f = R / pi * atan(g tan((2k + 1) pi / 2S)). For S = 2, 6, 10
// one of them is the centre itself.
TEST(PhaserEffect, NotchesSitWhereTheChainTurnsByOddMultiplesOfPi)
{
    for (const double rate : { 48000.0, 22050.0 })
    {
        for (const int stages : { 2, 4, 6, 12 })
        {
            const float centre = 1000.0f;
            const double g = std::tan(pi * centre / rate);
            for (int k = 0; 2 * k + 1 < stages; ++k)
            {
                const double notchHz = rate / pi * std::atan(g * std::tan((2 * k + 1) * pi / (2.0 * stages)));
                EffectTestRig rig(phaser, {.sampleRate = rate});
                setStatic(rig, centre, stages);
                EXPECT_LT(measuredGain(rig, notchHz), 0.01) << "stages " << stages << ", notch " << k << " at " << notchHz;
            }

            // Between two notches the chain is back in phase with the input (for two stages
            // that point is Nyquist).
            if (stages > 2)
            {
                const double peakHz = rate / pi * std::atan(g * std::tan(pi / stages));
                EffectTestRig peakRig(phaser, {.sampleRate = rate});
                setStatic(peakRig, centre, stages);
                EXPECT_NEAR(measuredGain(peakRig, peakHz), 1.0, 0.01) << "stages " << stages;
            }

            // All-pass alone: flat.
            EffectTestRig wetRig(phaser, {.sampleRate = rate});
            setStatic(wetRig, centre, stages);
            wetRig.set("mix", 1.0f);
            EXPECT_NEAR(measuredGain(wetRig, centre), 1.0, 0.01) << "stages " << stages;
        }
    }
}

// With feedback of the chain output A^S, one sample later: H = 1 - m + m A^S / (1 - f z^-1 A^S).
TEST(PhaserEffect, FeedbackShapesTheResponseAsTheLoopPredicts)
{
    struct Case
    {
        float feedback;
        float mix;
        int stages;
        double hz;
    };
    const Case cases[] = { { 0.6f, 0.5f, 6, 1000.0 }, { 0.6f, 0.5f, 6, 400.0 }, { 0.6f, 0.5f, 6, 3000.0 },
                           { -0.6f, 0.5f, 6, 1000.0 }, { -0.6f, 0.5f, 4, 700.0 }, { 0.9f, 1.0f, 2, 2500.0 },
                           { 0.3f, 0.25f, 12, 1500.0 } };
    const double rate = 48000.0;

    for (const auto& c : cases)
    {
        EffectTestRig rig(phaser, {.sampleRate = rate});
        setStatic(rig, 1000.0f, c.stages);
        rig.set("feedback", c.feedback);
        rig.set("mix", c.mix);
        const double f = rig.getParameter("feedback");
        const double m = rig.getParameter("mix");
        const double g = std::tan(pi * rig.getParameter("centre") / rate);
        const double a = (1.0 - g) / (1.0 + g);

        const auto z1 = unitDelay(c.hz, rate);
        const auto chain = std::pow((z1 - a) / (1.0 - a * z1), c.stages);
        const double expected = std::abs(1.0 - m + m * chain / (1.0 - f * z1 * chain));
        EXPECT_NEAR(measuredGain(rig, c.hz), expected, 0.01) << "feedback " << c.feedback << ", " << c.hz << " Hz";
    }
}

// The sweep tops out at 18 kHz, but never above 0.45 R: tan(pi f / R) must stay positive.
TEST(PhaserEffect, SweepCeilingStaysBelowNyquistAtLowRates)
{
    struct Case
    {
        double rate;
        double ceilingHz;
    };
    const Case cases[] = { { 22050.0, 9922.5 }, { 32000.0, 14400.0 }, { 44100.0, 18000.0 }, { 48000.0, 18000.0 },
                           { 192000.0, 18000.0 } };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(ZorvSlotDSP::PhaserEffect::sweepCeilingHz(c.rate), c.ceilingHz);
        // Centre 8000 Hz, depth 1: the top of the sweep (phase 1/4) asks for 64 kHz.
        const double g = std::tan(pi * c.ceilingHz / c.rate);
        EXPECT_NEAR(ZorvSlotDSP::PhaserEffect::allPassCoefficient(0.25, 8000.0f, 1.0f, c.rate), (1.0 - g) / (1.0 + g), 1.0e-6);
        // Bottom of a sweep from 80 Hz: floored at 30 Hz.
        const double g30 = std::tan(pi * 30.0 / c.rate);
        EXPECT_NEAR(ZorvSlotDSP::PhaserEffect::allPassCoefficient(0.75, 80.0f, 1.0f, c.rate), (1.0 - g30) / (1.0 + g30), 1.0e-6);
        for (int i = 0; i < 64; ++i)
            EXPECT_LT(std::abs(ZorvSlotDSP::PhaserEffect::allPassCoefficient(i / 64.0, 8000.0f, 1.0f, c.rate)), 1.0f);
    }

    for (const double rate : { 22050.0, 32000.0, 192000.0 })
    {
        for (const float feedback : { -0.95f, 0.95f })
        {
            EffectTestRig rig(phaser, {.sampleRate = rate});
            setStatic(rig, 8000.0f, 12);
            rig.set("depth", 1.0f);
            rig.set("rate", 7.0f);
            rig.set("stereo", 1.0f);
            rig.set("feedback", feedback);
            rig.set("mix", 1.0f);
            const auto noise = randomNoise(static_cast<int>(rate), 0.5f, 3);
            const auto out = rig.run({ noise, noise });
            EXPECT_TRUE(allClean(out)) << rate;
            EXPECT_LT(peakOf(out), 20.0f) << rate;
        }
    }
}

// Stereo 1 runs the right sweep half a cycle ahead: the same as the left sweep of a phaser that
// has first idled (silent, states at rest) for half a cycle.
TEST(PhaserEffect, StereoPhaseOffsetsTheRightSweep)
{
    const double rate = 48000.0;
    const int half = 24000; // half a cycle at 1 Hz
    const int total = 24000;
    const auto noise = randomNoise(total, 0.5f, 11);

    auto configure = [](EffectTestRig& rig, float stereo)
    {
        setStatic(rig, 1000.0f, 6);
        rig.set("depth", 1.0f);
        rig.set("rate", 1.0f);
        rig.set("feedback", 0.5f);
        rig.set("stereo", stereo);
    };

    EffectTestRig offsetRig(phaser, {.sampleRate = rate});
    configure(offsetRig, 1.0f);
    const auto offsetOut = offsetRig.run({ noise, noise });

    EffectTestRig idledRig(phaser, {.sampleRate = rate});
    configure(idledRig, 0.0f);
    Signal delayed(static_cast<size_t>(half), 0.0f);
    delayed.insert(delayed.end(), noise.begin(), noise.end());
    const auto idledOut = idledRig.run({ delayed, delayed });

    double worst = 0.0;
    for (int i = 0; i < total; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(offsetOut[1][static_cast<size_t>(i)]
                                                             - idledOut[1][static_cast<size_t>(half + i)])));
    EXPECT_LT(worst, 2.0e-3);
    EXPECT_NE(offsetOut[0], offsetOut[1]);
    // Stereo 0: one coefficient for both channels, identical channels stay identical.
    EXPECT_EQ(idledOut[0], idledOut[1]);
}

// A fast, deep, stereo sweep through twelve stages with strong feedback, against the chain
// worked out one channel and one sample at a time from the library-function coefficient. Blocks
// of odd length end their stretches on a single sample; mono runs the left chain alone.
TEST(PhaserEffect, SweptChainFollowsTheLibraryCoefficientInEveryBlockLength)
{
    const double rate = 48000.0;
    const int total = 12000;
    const auto left = randomNoise(total, 0.5f, 21);
    const auto right = randomNoise(total, 0.5f, 22);
    auto configure = [](EffectTestRig& rig) {
        setStatic(rig, 1200.0f, 12);
        rig.set("depth", 1.0f);
        rig.set("feedback", 0.85f);
        rig.set("mix", 0.7f);
    };
    EffectTestRig probe(phaser, {.sampleRate = rate});
    configure(probe);
    const float sweepHz = probe.set("rate", 7.0f);
    const float stereo = probe.set("stereo", 0.35f);

    const auto reference = [&](const Channels& input) {
        Channels out = input;
        float state[2][12] = {};
        float memory[2] = {};
        double phase = 0.0;
        const double offsets[2] = { 0.0, static_cast<double>(stereo) * 0.5 };
        for (size_t i = 0; i < out[0].size(); ++i)
        {
            for (size_t channel = 0; channel < out.size(); ++channel)
            {
                const float a = ZorvSlotDSP::PhaserEffect::allPassCoefficient(phase + offsets[channel], 1200.0f, 1.0f, rate);
                const float x = out[channel][i];
                float u = x + 0.85f * memory[channel];
                for (auto& z : state[channel])
                {
                    const float y = z - u * a;
                    z = ZorvSlotDSP::flushTinyState(y * a + u);
                    u = y;
                }
                memory[channel] = ZorvSlotDSP::flushTinyState(u);
                out[channel][i] = x + (memory[channel] - x) * 0.7f;
            }
            phase = ZorvSlotDSP::wrapCycle(phase + static_cast<double>(sweepHz) / rate);
        }
        return out;
    };

    for (const bool mono : { false, true })
    {
        const Channels input = mono ? Channels { left } : Channels { left, right };
        const auto expected = reference(input);
        Channels whole;
        for (const int blockSize : { 512, 37, 1 })
        {
            EffectTestRig rig(phaser, {.sampleRate = rate});
            configure(rig);
            rig.set("rate", sweepHz);
            rig.set("stereo", stereo);
            const auto out = rig.run(input, blockSize);
            for (size_t channel = 0; channel < input.size(); ++channel)
            {
                double worst = 0.0;
                for (size_t i = 0; i < out[channel].size(); ++i)
                    worst = std::max(worst, static_cast<double>(std::abs(out[channel][i] - expected[channel][i])));
                EXPECT_LT(worst, 2.0e-5) << (mono ? "mono" : "stereo") << ", blocks of " << blockSize << ", channel " << channel;
            }
            // Two coefficients at once or one alone, the very same values.
            if (whole.empty())
                whole = out;
            int moved = 0;
            for (size_t channel = 0; channel < out.size(); ++channel)
                for (size_t i = 0; i < out[channel].size(); ++i)
                    moved += std::bit_cast<std::uint32_t>(out[channel][i]) != std::bit_cast<std::uint32_t>(whole[channel][i]) ? 1 : 0;
            EXPECT_EQ(moved, 0) << (mono ? "mono" : "stereo") << ", blocks of " << blockSize;
        }
    }
}

TEST(PhaserEffect, SyncedSweepMatchesTheEquivalentFreeRate)
{
    struct Case
    {
        int division;
        double tempo;
        float hz;
    };
    const Case cases[] = { { 3, 120.0, 2.0f }, { 0, 60.0, 8.0f }, { 7, 120.0, 0.125f } };
    const auto noise = randomNoise(24000, 0.5f, 5);
    for (const auto& c : cases)
    {
        EffectTestRig synced(phaser, {});
        EffectTestRig free(phaser, {});
        for (auto* rig : { &synced, &free })
        {
            setStatic(*rig, 700.0f, 6);
            rig->set("depth", 1.0f);
            rig->set("feedback", 0.4f);
        }
        synced.set("timing", 1.0f);
        synced.set("division", static_cast<float>(c.division));
        synced.set("rate", 0.05f);
        synced.tempoBpm = c.tempo;
        free.set("rate", c.hz);
        const auto a = synced.run({ noise, noise });
        const auto b = free.run({ noise, noise });
        double worst = 0.0;
        for (size_t i = 0; i < a[0].size(); ++i)
            worst = std::max(worst, static_cast<double>(std::abs(a[0][i] - b[0][i])));
        EXPECT_LT(worst, 1.0e-3) << "division " << c.division;
    }
}

TEST(PhaserEffect, MixZeroMonoAndAllocation)
{
    const auto left = randomNoise(4800, 0.5f, 1);
    const auto right = randomNoise(4800, 0.5f, 2);
    {
        EffectTestRig rig(phaser, {});
        rig.set("mix", 0.0f);
        const auto out = rig.run({ left, right });
        EXPECT_EQ(out[0], left);
        EXPECT_EQ(out[1], right);
    }

    EffectTestRig stereoRig(phaser, {});
    EffectTestRig monoRig(phaser, {});
    for (auto* rig : { &stereoRig, &monoRig })
    {
        rig->set("mix", 0.5f);
        rig->set("rate", 3.0f);
        rig->set("stereo", 1.0f);
    }
    EXPECT_EQ(monoRig.run({ left })[0], stereoRig.run({ left, left })[0]);

    EXPECT_TRUE(stereoRig.processAllocatesNothing());
}
