/*
 * Checks the resonator's echo loop against closed-form predictions: where it rings, how fast it
 * fades, how far modulation can lower it and how its delay glides. Each test builds its own rig,
 * sets parameters, sends an impulse, noise or silence through runMono, then judges the output
 * samples, a spectrum value from responseAt or the smoothed delay read through resonatorOf.
 * Parameters must be set before the run they are meant to shape. Where a formula needs a setting,
 * it mostly takes the value that set returned rather than the one requested.
 */
#include "dsp/effects/ResonatorEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <complex>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;

const ZorvSlotDSP::ResonatorEffect& resonatorOf(const EffectTestRig& rig)
{
    // The cast is to a reference, so a rig built with another effect's type number throws
    // std::bad_cast here instead of yielding a null pointer.
    return dynamic_cast<const ZorvSlotDSP::ResonatorEffect&>(rig.getEffect());
}

TEST(Resonator, RingsAtTheTunedPitch)
{
    struct Case
    {
        float tune;
        double periodSamples; // 48000 / tune
    };
    for (const auto& c : { Case { 110.0f, 436.3636 }, Case { 440.0f, 109.0909 }, Case { 1000.0f, 48.0 },
                           Case { 3000.0f, 16.0 }, Case { 8000.0f, 6.0 } })
    {
        EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("feedback", 0.9f);
        rig.set("decay", 4.0f);
        rig.set("damping", 0.0f);
        const float tune = rig.set("tune", c.tune);
        const float amplitude = 1.0e-3f;
        const auto response = rig.runMono(impulse(24000, amplitude), 512);
        EXPECT_NEAR(resonatorOf(rig).getSmoothedDelay(), c.periodSamples, 1.0e-3);

        double best = 0.0, bestHz = 0.0;
        // Scans 10% either side of the tuned pitch in steps of 0.2%; around 1000 Hz that is 900,
        // 902 and so on up to about 1100. The tolerance on the peak is three such steps, 6 Hz in
        // that example.
        for (double hz = 0.9 * tune; hz <= 1.1 * tune; hz += 0.002 * tune)
        {
            const double magnitude = std::abs(responseAt(response, amplitude, hz, rate));
            if (magnitude > best)
            {
                best = magnitude;
                bestHz = hz;
            }
        }
        EXPECT_NEAR(bestHz, tune, 0.006 * tune) << "tune " << c.tune;
    }
}

// Linear model: the dry input plus the loop of feedback through the one-pole damper.
TEST(Resonator, ImpulseResponseMatchesTheDampedLoop)
{
    struct Case
    {
        float feedback;
        float decay;
        float damping;
    };
    for (const auto& c : { Case { 0.9f, 4.0f, 0.0f }, Case { 0.7f, 0.05f, 0.5f }, Case { 0.985f, 1.0f, 0.8f } })
    {
        EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        const float tune = rig.set("tune", 480.0f);
        const float feedback = rig.set("feedback", c.feedback);
        const float decay = rig.set("decay", c.decay);
        const float damping = rig.set("damping", c.damping);
        const float amplitude = 1.0e-3f;
        const auto response = rig.runMono(impulse(48000, amplitude), 512);

        // Decay is a time constant in seconds, applied as one sample's worth of exponential fall
        // and multiplied by the feedback. With feedback 0.7 and decay 0.05 this is exp(-1 / 2400)
        // * 0.7, about 0.6997 per trip.
        const double loopGain = std::exp(-1.0 / (rate * decay)) * feedback;
        // The factor keeps the damper's pole below 1 for damping up to 1; a damping of 0.8 puts it
        // at 0.784.
        const double p = damping * 0.98;
        const double delay = rate / tune;
        for (double hz = 120.0; hz < 5000.0; hz += 70.0)
        {
            const double w = 2.0 * pi * hz / rate;
            const auto zD = std::exp(std::complex<double>(0.0, -w * delay));
            const auto z1 = std::exp(std::complex<double>(0.0, -w));
            // The echo joins the dry impulse at 0.9, and the endless repeats sum to 1 / (1 -
            // loop). The damper (1 - p) / (1 - p * z1) has unit gain at 0 Hz, so damping shortens
            // the highs while the lowest frequencies keep the full loop gain.
            const auto expected = 1.0 + 0.9 * zD / (1.0 - loopGain * (1.0 - p) / (1.0 - p * z1) * zD);
            EXPECT_NEAR(toDb(std::abs(responseAt(response, amplitude, hz, rate))), toDb(std::abs(expected)), 0.3)
                << "feedback " << c.feedback << " at " << hz;
        }
    }
}

TEST(Resonator, SuccessiveEchoesFallByTheLoopGain)
{
    struct Case
    {
        float feedback;
        float decay;
    };
    for (const auto& c : { Case { 0.985f, 4.0f }, Case { 0.5f, 0.03f }, Case { 0.985f, 0.03f }, Case { 0.0f, 1.0f } })
    {
        EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("damping", 0.0f);
        rig.set("tune", 480.0f); // a period of exactly 100 samples
        const float feedback = rig.set("feedback", c.feedback);
        const float decay = rig.set("decay", c.decay);
        const auto response = rig.runMono(impulse(400, 1.0e-4f), 256);
        // For feedback 0.5 and decay 0.03 the ratio is exp(-1 / 1440) * 0.5, about 0.49965. That
        // lies further from 0.5 than the 1.0e-4 tolerance, so this case would notice if the decay
        // were ignored.
        const double expected = std::min(std::exp(-1.0 / (rate * decay)) * feedback, 0.985);
        // The first echo has not been through the feedback yet, so it shows the bare echo level of
        // 0.9 in all cases.
        EXPECT_NEAR(response[100], 0.9e-4, 1.0e-8);
        // With no feedback the second echo is zero, and the third-to-second ratio further down
        // would divide by it.
        if (c.feedback <= 0.0f)
        {
            EXPECT_NEAR(response[200], 0.0f, 1.0e-12f); // a single echo
            continue;
        }
        EXPECT_NEAR(response[200] / response[100], expected, 1.0e-4) << c.feedback << " " << c.decay;
        EXPECT_NEAR(response[300] / response[200], expected, 1.0e-4) << c.feedback << " " << c.decay;
    }
}

TEST(Resonator, ModulationReachesDownToTheFloorOfTheDialledTune)
{
    struct Case
    {
        float tune;
        float offset;
        // The floor is 35 Hz or the dialled tune, whichever is lower. From 440 Hz a full downward
        // offset stops at 35 Hz, a delay of about 1371 samples, while a dialled 30 Hz stays at 30
        // Hz, 1600 samples.
        double expectedHz;
    };
    for (const auto& c : { Case { 30.0f, -1.0f, 30.0 }, Case { 440.0f, -1.0f, 35.0 }, Case { 100.0f, -1.0f, 35.0 },
                           Case { 25.0f, -0.5f, 25.0 } })
    {
        EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("tune", c.tune);
        rig.modulate(5, c.offset);
        rig.runMono(lcgNoise(64, 0.1f), 256);
        const double expected = rate / c.expectedHz;
        EXPECT_NEAR(resonatorOf(rig).getSmoothedDelay(), expected, 1.0e-3 * expected) << c.tune;
    }
}

TEST(Resonator, ClickReductionSetsTheGlideTimeConstant)
{
    struct Case
    {
        float clickReduction;
        // The time constant grows with the square of the setting: half of 100 gives a quarter of
        // 80 ms.
        double timeConstantMs;
    };
    for (const auto& c : { Case { 0.0f, 0.0 }, Case { 100.0f, 80.0 }, Case { 50.0f, 20.0 } })
    {
        EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("clickReduction", c.clickReduction);
        const float from = rig.set("tune", 480.0f);
        rig.runMono(lcgNoise(256, 0.1f), 256);
        // Even with the 80 ms glide the delay must sit at its target after this short first run,
        // which gives the second tune change a settled starting point.
        EXPECT_FLOAT_EQ(resonatorOf(rig).getSmoothedDelay(), static_cast<float>(rate / from));

        const float to = rig.set("tune", 960.0f);
        const double start = rate / from, target = rate / to;
        // The second run lasts exactly one time constant, 3840 samples for 80 ms. Without a glide
        // a single sample has to be enough to arrive.
        const int samples = c.timeConstantMs > 0.0 ? static_cast<int>(c.timeConstantMs * rate / 1000.0) : 1;
        rig.runMono(lcgNoise(samples, 0.1f), samples);
        // This is the share of the jump still to go. From 100 towards 50 samples, one time
        // constant leaves exp(-1), so the delay should read about 68.4.
        const double remaining = (target - resonatorOf(rig).getSmoothedDelay()) / (target - start);
        if (zorv::test::exactlyEqual(c.timeConstantMs, 0.0))
            EXPECT_EQ(remaining, 0.0);
        else
            EXPECT_NEAR(remaining, std::exp(-1.0), 0.003) << c.clickReduction;
    }
}

TEST(Resonator, ResetSilencesTheLoopAndRetunesAtOnce)
{
    EffectTestRig rig(5, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    rig.set("feedback", 0.985f);
    rig.set("clickReduction", 100.0f);
    rig.set("tune", 200.0f);
    rig.runMono(lcgNoise(4800, 0.5f), 256);
    rig.set("tune", 1000.0f);
    rig.getEffect().reset();
    // Without the reset, a glide from 240 to 48 samples would still be about 55 samples short
    // after these 4800, and the loop at feedback 0.985 would still be ringing. Exact zeros and a
    // delay of 48 therefore show that both were cleared.
    const auto out = rig.runMono(std::vector<float>(4800, 0.0f), 256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return zorv::test::exactlyEqual(v, 0.0f); }));
    EXPECT_FLOAT_EQ(resonatorOf(rig).getSmoothedDelay(), 48.0f);
}
} // namespace
