/*
 * Checks the flanger by comparing its output with closed-form models rather than stored audio. A
 * test builds an EffectTestRig, sets parameters by name, runs a signal through it and works out
 * what the comb or the sweep should give. The comb and sweep tests begin with setQuiet, override
 * what they need and read the settings back from the rig, so the model uses the values the effect
 * really holds. The later tests cover bounded feedback, dry and mono equality, use without
 * preparation, and allocation.
 */
#include "dsp/effects/FlangeEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

namespace
{
using namespace zorv::test;
// Type number that makes the rig build the flanger.
constexpr int flange = 10;

// Baseline of a fixed 1 ms delay, fully wet, with no sweep, feedback or channel offset. Call it
// before a test's own settings, because it overwrites eight parameters.
void setQuiet(EffectTestRig& rig)
{
    rig.set("timing", 0.0f);
    rig.set("rate", 0.5f);
    rig.set("baseDelay", 1.0f);
    rig.set("depth", 0.0f);
    rig.set("feedback", 0.0f);
    rig.set("stereo", 0.0f);
    rig.set("tone", 20000.0f);
    rig.set("mix", 1.0f);
}

// Pole t of the one-pole low-pass LP, exp(-2 pi fc / rate). At 48 kHz a 20 kHz tone gives about
// 0.073, so the filter still adds a small lag and loss that the models below must include.
float toneCoefficient(float toneHz, double rate)
{
    return std::exp(-6.2831855f * toneHz / static_cast<float>(rate));
}
} // namespace

// With no sweep the flanger is a comb: y = (1 - m) x + m LP(v), v = z^-D (x + f LP(v)), so
// H = 1 - m + m LP z^-D / (1 - f LP z^-D); with f = 0 the notches sit at odd multiples of 1 / 2D.
TEST(FlangeEffect, FixedDelayCombHasItsNotchesAtTheDelay)
{
    struct Case
    {
        float feedback;
        double hz;
        bool notch;
    };
    // Ignoring the low-pass, 1 ms is half a cycle at 500 Hz, so the loop term is -1 and the gain
    // is |0.5 - 0.5| = 0. Feedback 0.6 fills that notch to 0.5 - 0.5 / 1.6 = 0.19 and lifts the
    // 1000 Hz peak to 0.5 + 0.5 / 0.4 = 1.75.
    const Case cases[] = { { 0.0f, 500.0, true }, { 0.0f, 1500.0, true }, { 0.0f, 1000.0, false },
                           { 0.0f, 750.0, false }, { 0.0f, 250.0, false }, { 0.6f, 500.0, false },
                           { 0.6f, 1000.0, false }, { -0.6f, 500.0, false }, { -0.6f, 1000.0, false } };
    const double rate = 48000.0;
    const double delaySamples = 48.0; // 1 ms

    for (const auto& c : cases)
    {
        EffectTestRig rig(flange, {.sampleRate = rate});
        setQuiet(rig);
        rig.set("mix", 0.5f);
        rig.set("feedback", c.feedback);
        const double m = rig.getParameter("mix");
        const double f = rig.getParameter("feedback");
        const double t = toneCoefficient(rig.getParameter("tone"), rate);

        const auto z1 = unitDelay(c.hz, rate);
        const auto lowPass = (1.0 - t) / (1.0 - t * z1);
        const auto loop = lowPass * std::pow(z1, delaySamples);
        const double expected = std::abs(1.0 - m + m * loop / (1.0 - f * loop));

        EXPECT_NEAR(measuredGain(rig, c.hz), expected, 0.01) << "feedback " << c.feedback << " at " << c.hz << " Hz";
        if (c.notch)
        {
            // Tests the model itself: a case marked as a notch must predict a near null, not
            // merely agree with the measurement.
            EXPECT_LT(expected, 0.01);
        }
    }
}

// A ramp read at a delay d returns n - d, so the wet output traces the sweep:
// d = ((sin(2 pi p) / 2 + 1/2) W + B) ms, the right channel at p + stereo / 2.
TEST(FlangeEffect, DelaySweepsBetweenBaseAndBasePlusDepthAtTheLfoRate)
{
    struct Case
    {
        bool sync;
        int division;
        double tempo;
        double expectedHz;
        float stereo;
    };
    const Case cases[] = {
        { false, 0, 120.0, 2.0, 1.0f },  // free rate
        { true, 3, 120.0, 2.0, 1.0f },   // 1/4 at 120 bpm: one cycle per beat
        { true, 0, 60.0, 8.0, 0.5f },    // 1/32: 0.125 beats
        { true, 5, 150.0, 0.625, 0.0f }, // 1/1: four beats
    };

    for (const double rate : { 48000.0, 22050.0 })
    {
        for (const auto& c : cases)
        {
            EffectTestRig rig(flange, {.sampleRate = rate});
            setQuiet(rig);
            rig.set("timing", c.sync ? 1.0f : 0.0f);
            rig.set("division", static_cast<float>(c.division));
            // Synced cases get a free rate of 0.3 Hz that matches none of the expected speeds, so
            // an effect that ignored the tempo would fail.
            rig.set("rate", c.sync ? 0.3f : static_cast<float>(c.expectedHz));
            rig.set("baseDelay", 1.0f);
            rig.set("depth", 4.0f);
            rig.set("stereo", c.stereo);
            rig.tempoBpm = c.tempo;

            const double lfoHz = c.sync ? c.expectedHz : static_cast<double>(rig.getParameter("rate"));
            const double base = rig.getParameter("baseDelay");
            const double width = rig.getParameter("depth");
            const double t = toneCoefficient(rig.getParameter("tone"), rate);
            // A one-pole low-pass trails a ramp of slope 1 by t / (1 - t) samples. That is about
            // 0.079 samples at 48 kHz, more than the 0.05 tolerance, so it has to be subtracted
            // from the measured delay.
            const double lag = t / (1.0 - t);

            const int total = static_cast<int>(rate);
            const auto rising = ramp(total);
            const auto out = rig.run({ rising, rising });

            double worst = 0.0;
            // The longest delay is 1 + 4 = 5 ms, so after 50 ms the reads lie well inside the ramp
            // and the filter has settled.
            for (int n = static_cast<int>(0.05 * rate); n < total; ++n)
            {
                const double p = static_cast<double>(n) * lfoHz / rate;
                for (int ch = 0; ch < 2; ++ch)
                {
                    // Full stereo puts the right channel half a cycle ahead: at p = 0.25 the left
                    // delay is 5 ms while the right is 1 ms.
                    const double q = p + (ch == 1 ? c.stereo * 0.5 : 0.0);
                    const double expected = ((std::sin(twoPi * (q - std::floor(q))) * 0.5 + 0.5) * width + base) * 0.001 * rate;
                    const double measured = n - out[static_cast<size_t>(ch)][static_cast<size_t>(n)] - lag;
                    worst = std::max(worst, std::abs(measured - expected));
                }
            }
            EXPECT_LT(worst, 0.05) << "rate " << rate << " Hz, sync " << c.sync << ", division " << c.division;
        }
    }
}

TEST(FlangeEffect, ExtremeFeedbackStaysBoundedAtEveryRate)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        for (const float feedback : { -0.95f, 0.95f })
        {
            EffectTestRig rig(flange, {.sampleRate = rate});
            setQuiet(rig);
            // Fast, deep sweep from 0.1 to 10.1 ms, so the feedback loop is tried while its length
            // changes quickly.
            rig.set("rate", 10.0f);
            rig.set("baseDelay", 0.1f);
            rig.set("depth", 10.0f);
            rig.set("feedback", feedback);
            const int total = static_cast<int>(rate);
            const auto noise = randomNoise(total, 0.5f, 7);
            const auto out = rig.run({ noise, noise });
            EXPECT_TRUE(allClean(out)) << rate;
            // Loop gain at most 0.95: the wet level cannot exceed 0.5 / (1 - 0.95).
            EXPECT_LT(peakOf(out), 10.0f) << rate;
        }
    }
}

TEST(FlangeEffect, MixZeroMonoAndUnpreparedHandling)
{
    const int total = 4800;
    const auto left = randomNoise(total, 0.5f, 1);
    const auto right = randomNoise(total, 0.5f, 2);

    {
        EffectTestRig rig(flange, {});
        rig.set("mix", 0.0f);
        // Strong feedback must leave no trace at mix 0; the comparison is exact, without a
        // tolerance.
        rig.set("feedback", 0.9f);
        const auto out = rig.run({ left, right });
        EXPECT_EQ(out[0], left);
        EXPECT_EQ(out[1], right);
    }

    // Mono feeds both sides of the line; the single channel equals the stereo left output.
    EffectTestRig stereoRig(flange, {});
    EffectTestRig monoRig(flange, {});
    for (auto* rig : { &stereoRig, &monoRig })
    {
        rig->set("mix", 0.7f);
        rig->set("depth", 3.0f);
        rig->set("rate", 3.0f);
        // The half-cycle offset makes the two stereo outputs differ. Without it the mono result
        // would match either side and not show which one it follows.
        rig->set("stereo", 1.0f);
        rig->set("feedback", 0.5f);
    }
    const auto stereoOut = stereoRig.run({ left, left });
    const auto monoOut = monoRig.run({ left });
    ASSERT_EQ(monoOut.size(), 1u);
    EXPECT_EQ(monoOut[0], stereoOut[0]);
    EXPECT_NE(stereoOut[1], stereoOut[0]);

    // Never prepared: no history, so the wet signal is silence and the output is (1 - m) x.
    EffectTestRig unprepared(flange, {.prepared = false});
    unprepared.set("mix", 0.5f);
    const float m = unprepared.getParameter("mix");
    const auto out = unprepared.run({ left, right });
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        ASSERT_NEAR(out[0][i], left[i] * (1.0f - m), 1.0e-6f) << i;
        ASSERT_NEAR(out[1][i], right[i] * (1.0f - m), 1.0e-6f) << i;
    }
}

TEST(FlangeEffect, ProcessAllocatesNothing)
{
    EffectTestRig rig(flange, {.sampleRate = 48000.0, .maximumBlockSize = 256});
    rig.set("mix", 0.5f);
    // Turns tempo sync on, so the synced timing path is covered by the allocation check.
    rig.set("timing", 1.0f);
    EXPECT_TRUE(rig.processAllocatesNothing());
}
