/*
 * Measures the comb filter against a linear model and against echo times worked out by hand. Most
 * tests send a quiet impulse through a rig and read the result either as a frequency response or
 * as the position of the strongest echo; one drives the filter engine directly to choose the tune
 * floor itself. The glide test looks inside the engine at its smoothed delay, and the last one
 * uses a louder sine to bring out the drive shaper's distortion.
 */
#include "dsp/FilterEngine.h"
#include "dsp/effects/CombEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <complex>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;
const double combDriveGain = std::pow(10.0, 3.0 / 20.0); // the comb always runs with 3 dB of drive
// Comes to 0.6875, the level of the delayed path against a direct path of 1.
constexpr double combOutputGain = 0.55 + 0.55 * 0.25;

// Linear model of the comb: direct path plus a delayed loop of feedback through a one-pole damper.
std::complex<double> combModel(double hz, double delaySamples, double feedback, double damping)
{
    const double w = 2.0 * pi * hz / rate;
    const auto zD = std::exp(std::complex<double>(0.0, -w * delaySamples));
    const auto z1 = std::exp(std::complex<double>(0.0, -w));
    // Unity gain at 0 Hz whatever the damping, so damping shortens the ring of high frequencies
    // first. With damping 0 the filter drops out.
    const auto loopFilter = (1.0 - damping) / (1.0 - damping * z1);
    // The closed form of the echo series zD + feedback x loopFilter x zD^2 + ...: the first echo
    // is undamped, and each later one has passed the loop once more.
    return combDriveGain * (1.0 + combOutputGain * zD / (1.0 - feedback * loopFilter * zD));
}

// The cast throws std::bad_cast if the rig holds another effect. The reference points into the
// rig's effect and must not outlive it.
const ZorvSlotDSP::FilterEngine& engineOf(const EffectTestRig& rig)
{
    return dynamic_cast<const ZorvSlotDSP::CombEffect&>(rig.getEffect()).getEngine();
}

struct ResponseCase
{
    float tune;
    float feedback;
    float damping;
};

TEST(Comb, ImpulseResponseMatchesTheTunedFeedbackComb)
{
    for (const auto& c : { ResponseCase { 480.0f, 0.9f, 0.0f }, ResponseCase { 480.0f, -0.9f, 0.0f },
                           ResponseCase { 240.0f, 0.7f, 0.5f }, ResponseCase { 1200.0f, -0.5f, 0.3f } })
    {
        EffectTestRig rig(1, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        // Without a glide the delay sits at its target from the first sample, as the
        // time-invariant model requires.
        rig.set("clickReduction", 0.0f);
        // The model is built from the values that set returns, so any difference from the
        // requested value enters both sides of the comparison.
        const float tune = rig.set("tune", c.tune);
        const float feedback = rig.set("feedback", c.feedback);
        const float damping = rig.set("damping", c.damping);
        // Small enough to keep the drive shaper close to linear, which combModel assumes.
        const float amplitude = 1.0e-3f;
        const auto response = rig.runMono(impulse(48000, amplitude), 512);

        // The four cases give whole delays of 100, 100, 200 and 40 samples.
        const double delay = rate / tune;
        // Quarter steps of the tune land on peaks, on troughs and between them for either sign of
        // feedback.
        for (double k = 0.5; k <= 8.0; k += 0.25)
        {
            const double hz = k * tune;
            // The dialled damping is scaled before it becomes the pole: 0.5 gives 0.4925, and full
            // damping stays at 0.985, short of a pole at 1.
            const double expected = toDb(std::abs(combModel(hz, delay, feedback, damping * 0.985)));
            const double measured = toDb(std::abs(responseAt(response, amplitude, hz, rate)));
            EXPECT_NEAR(measured, expected, 0.3) << "tune " << c.tune << " feedback " << c.feedback << " at " << hz;
        }
    }
}

// Positive feedback puts the peaks on the harmonics of the tune, negative feedback half-way between.
TEST(Comb, PeaksAreSpacedByTheTune)
{
    for (const float feedback : { 0.9f, -0.9f })
    {
        EffectTestRig rig(1, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("damping", 0.0f);
        rig.set("feedback", feedback);
        const float tune = rig.set("tune", 441.0f);
        const float amplitude = 1.0e-3f;
        const auto response = rig.runMono(impulse(16000, amplitude), 512);

        // Negative feedback inverts each pass, so echoes add up where the delay is half a cycle
        // off: the first centre is 1.5 x 441 = 661.5 Hz.
        const double offset = feedback > 0.0f ? 0.0 : 0.5;
        for (int k = 1; k <= 6; ++k)
        {
            const double centre = (k + offset) * tune;
            double best = 0.0, bestHz = 0.0;
            // Neighbouring peaks are one tune apart, so 0.45 of it on each side keeps them out of
            // the search. The 2 Hz grid is finer than the tightest tolerance, about 4.4 Hz.
            for (double hz = centre - 0.45 * tune; hz <= centre + 0.45 * tune; hz += 2.0)
            {
                const double magnitude = std::abs(responseAt(response, amplitude, hz, rate));
                if (magnitude > best)
                {
                    best = magnitude;
                    bestHz = hz;
                }
            }
            EXPECT_NEAR(bestHz, centre, 0.01 * centre) << "feedback " << feedback << " peak " << k;
        }
    }
}

// Compares magnitudes, so an inverted echo counts too. Index 0 is ignored, the earliest of equal
// peaks wins, and fewer than two samples give 1.
int strongestLag(const std::vector<float>& response)
{
    int best = 1;
    for (int i = 1; i < static_cast<int>(response.size()); ++i)
        if (std::abs(response[static_cast<size_t>(i)]) > std::abs(response[static_cast<size_t>(best)]))
            best = i;
    return best;
}

// The single echo (no feedback) arrives one period of the effective frequency late.
TEST(Comb, EchoArrivesOnePeriodLate)
{
    struct Case
    {
        float tune;
        float keyTrack;
        float note;
        double expectedHz;
    };
    // The expected values follow tune x 2^(keyTrack x (note - 60) / 12): 960 Hz at half tracking
    // and note 36 drops one octave to 480. 8000 Hz two octaves up stays at the 8000 Hz ceiling.
    for (const auto& c : { Case { 480.0f, 0.0f, 60.0f, 480.0 }, Case { 30.0f, 0.0f, 60.0f, 30.0 },
                           Case { 22.0f, 0.0f, 60.0f, 22.0 }, Case { 240.0f, 1.0f, 72.0f, 480.0 },
                           Case { 960.0f, 0.5f, 36.0f, 480.0 }, Case { 8000.0f, 1.0f, 84.0f, 8000.0 },
                           Case { 40.0f, 1.0f, 48.0f, 35.0 } }) // 20 Hz is raised to the 35 Hz floor
    {
        EffectTestRig rig(1, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("feedback", 0.0f);
        rig.set("damping", 0.0f);
        rig.set("keyTrack", c.keyTrack);
        const float tune = rig.set("tune", c.tune);
        rig.noteNumber = c.note;
        const auto response = rig.runMono(impulse(4000, 0.01f), 256);
        // Skip the direct sound at sample 0.
        std::vector<float> tail(response.begin() + 3, response.end());
        const double expectedLag = rate / (c.expectedHz * tune / c.tune);
        // Adding 3 undoes the trimmed start. The shortest lag, 6 samples at 8000 Hz, still falls
        // inside the tail.
        EXPECT_NEAR(strongestLag(tail) + 3, expectedLag, 1.0) << "tune " << c.tune << " note " << c.note;
    }
}

TEST(Comb, ModulatedTuneStopsAtTheFloorOfTheDialledTune)
{
    struct Case
    {
        float tune;
        float floor;
        double expectedHz;
    };
    // The effect passes the dialled tune (22..35 Hz) as the floor: modulation may reach it, not pass it.
    for (const auto& c : { Case { 25.0f, 30.0f, 30.0 }, Case { 10.0f, 22.0f, 22.0 }, Case { 25.0f, 440.0f, 35.0 },
                           Case { 31.0f, 30.0f, 31.0 } })
    {
        ZorvSlotDSP::FilterEngine engine;
        engine.prepare(rate, 4096);
        ZorvSlotDSP::FilterEngineParams params;
        params.mode = 4;
        params.tune = c.tune;
        params.tuneFloor = c.floor;
        params.feedback = 0.0f;
        params.damping = 0.0f;
        params.clickReduction = 0.0f;
        juce::AudioBuffer<float> buffer(1, 4096);
        buffer.clear();
        buffer.setSample(0, 0, 0.01f);
        engine.process(buffer, params, 60.0f);
        std::vector<float> tail(buffer.getReadPointer(0) + 3, buffer.getReadPointer(0) + 4096);
        EXPECT_NEAR(strongestLag(tail) + 3, rate / c.expectedHz, 1.0) << c.tune << " / " << c.floor;
    }
}

TEST(Comb, ModulationReachesDownToTheFloorOfTheDialledTune)
{
    struct Case
    {
        float tune;
        float offset;
        double expectedHz;
    };
    // A full negative offset should land on the floor: 440 Hz dialled has an echo near sample 109,
    // but modulated down it moves to about 1371, one period of 35 Hz.
    for (const auto& c : { Case { 30.0f, -1.0f, 30.0 }, Case { 440.0f, -1.0f, 35.0 }, Case { 22.0f, -1.0f, 22.0 } })
    {
        EffectTestRig rig(1, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("feedback", 0.0f);
        rig.set("damping", 0.0f);
        rig.set("tune", c.tune);
        rig.modulate(5, c.offset);
        const auto response = rig.runMono(impulse(4000, 0.01f), 256);
        std::vector<float> tail(response.begin() + 3, response.end());
        EXPECT_NEAR(strongestLag(tail) + 3, rate / c.expectedHz, 1.0) << c.tune;
    }
}

TEST(Comb, ClickReductionSetsTheGlideTimeConstant)
{
    struct Case
    {
        float clickReduction;
        double timeConstantMs;
    };
    // The times follow 80 ms x (clickReduction / 100)^2, so 50 gives 20 ms and 25 gives 5 ms.
    for (const auto& c : { Case { 0.0f, 0.0 }, Case { 50.0f, 20.0 }, Case { 100.0f, 80.0 }, Case { 25.0f, 5.0 } })
    {
        EffectTestRig rig(1, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("clickReduction", c.clickReduction);
        const float from = rig.set("tune", 480.0f);
        rig.runMono(lcgNoise(256, 0.1f), 256);
        // The first block must start at the target delay of 100 samples; a glide from elsewhere
        // would still be under way after 256 samples at the longer settings.
        EXPECT_FLOAT_EQ(engineOf(rig).getSmoothedCombDelay(), static_cast<float>(rate / from));

        const float to = rig.set("tune", 240.0f);
        const double start = rate / from, target = rate / to;
        // Runs exactly one time constant, for example 960 samples for 20 ms. With no glide a
        // single sample must be enough to arrive.
        const int samples = c.timeConstantMs > 0.0 ? static_cast<int>(c.timeConstantMs * rate / 1000.0) : 1;
        rig.runMono(lcgNoise(samples, 0.1f), samples);
        // Share of the jump still to go, 1 at the start and 0 on arrival. After one time constant
        // e^-1, about 0.37, is left, so from 100 towards 200 samples the delay stands near 163.
        const double remaining = (target - engineOf(rig).getSmoothedCombDelay()) / (target - start);
        if (zorv::test::exactlyEqual(c.timeConstantMs, 0.0))
            EXPECT_EQ(remaining, 0.0);
        else
            EXPECT_NEAR(remaining, std::exp(-1.0), 0.003) << c.clickReduction;
    }
}

TEST(Comb, BiasShapesTheInputAsymmetrically)
{
    // Bias adds an even-order term to the drive shaper: a sine gains a second harmonic.
    EffectTestRig plain(1, {.sampleRate = rate, .noteNumber = 60.0f}), biased(1, {.sampleRate = rate, .noteNumber = 60.0f});
    for (auto* rig : { &plain, &biased })
    {
        rig->set("mix", 1.0f);
        rig->set("feedback", 0.0f);
        rig->set("tune", 8000.0f);
    }
    biased.set("bias", 1.0f);
    const auto tone = sineWave(500.0, rate, 9600, 0.2f);
    // Skips the first 4800 samples, then measures over 50 whole periods of 500 Hz, so the
    // fundamental does not leak into the 1000 Hz reading.
    const double plainSecond = std::abs(toneAt(plain.runMono(tone, 256), 1000.0, rate, 4800, 4800));
    const double biasedSecond = std::abs(toneAt(biased.runMono(tone, 256), 1000.0, rate, 4800, 4800));
    EXPECT_LT(plainSecond, 1.0e-5);
    EXPECT_GT(biasedSecond, 1.0e-3);
}
} // namespace
