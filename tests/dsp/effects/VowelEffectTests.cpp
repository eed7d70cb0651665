/*
 * Compares the vowel filter with an analytical model and with a simple tone measurement. The
 * parameterised test sends an impulse through the effect, reads the magnitude at chosen
 * frequencies, looks for a peak near each of the three strong formants, and then matches the whole
 * curve to a weighted sum of four band-passes. The last test plays one tone through two rigs that
 * differ only in morph and compares the levels.
 */
#include "dsp/effects/VowelEffect.h"
#include "tests/support/EffectTestHelpers.h"

#include <array>
#include <complex>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;

// Both frequencies go through the tangent that the bilinear transform uses, so the model bends
// towards the top of the band as a digital filter does. At the centre x is 1, s squared cancels
// the 1, and the gain equals q.
std::complex<double> bandpass(double hz, double centreHz, double q)
{
    const double x = std::tan(pi * hz / rate) / std::tan(pi * centreHz / rate);
    const std::complex<double> s(0.0, x);
    return s / (s * s + s / q + 1.0);
}

struct FormantCase
{
    const char* name;
    float morph;
    float spread;
    float resonance;
    float drive;
    std::array<double, 4> formantsHz; // worked out by hand from the vowel shapes
};

class VowelFormants : public ::testing::TestWithParam<FormantCase>
{
};

TEST_P(VowelFormants, FourFormantPeaksAtTheMorphedVowel)
{
    const auto& c = GetParam();
    EffectTestRig rig(2, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    rig.set("morph", c.morph);
    rig.set("spread", c.spread);
    // The model below uses the value returned by the setter, not the one in the table, so it
    // follows what set reports for the parameter.
    const float resonance = rig.set("resonance", c.resonance);
    const float drive = rig.set("drive", c.drive);
    // The model is linear and an impulse response describes only linear behaviour, so the level is
    // kept low. The same amplitude is handed to responseAt.
    const float amplitude = 1.0e-3f;
    const auto response = rig.runMono(impulse(24000, amplitude), 512);

    auto magnitude = [&](double hz) { return std::abs(responseAt(response, amplitude, hz, rate)); };

    // The three strong formants are peaks of the response; the weak fourth only shapes the top
    // end, which the comparison with the model below covers.
    for (size_t j = 0; j < 3; ++j)
    {
        const double f = c.formantsHz[j];
        double best = 0.0, bestHz = 0.0;
        // Scans 8 % either side in 1 Hz steps but accepts only 1.5 %: for 800 Hz that is 736 to
        // 864 Hz searched and 12 Hz allowed. A peak at the edge of the scan therefore fails.
        for (double hz = 0.92 * f; hz <= 1.08 * f; hz += 1.0)
            if (magnitude(hz) > best)
            {
                best = magnitude(hz);
                bestHz = hz;
            }
        EXPECT_NEAR(bestHz, f, 0.015 * f) << c.name << " formant " << f;
        if (j < 2)
        {
            EXPECT_GT(toDb(best) - toDb(magnitude(0.85 * f)), 3.0) << c.name << " formant " << f;
        }
    }

    // And the whole response is the weighted sum of the four resonant band-passes.
    const double r = (resonance - 0.1) * 7.2 / 0.9 + 1.8;
    // A resonance of 1.0 gives r = 9.0 and q values of 8.28, 9.0, 9.54 and 9.9; 0.55 gives r =
    // 5.4. None of these cases reaches a clamp limit.
    const std::array<double, 4> q { std::clamp(0.92 * r, 1.4, 9.0), std::clamp(r, 1.4, 9.5),
                                    std::clamp(1.06 * r, 1.4, 10.0), std::clamp(1.1 * r, 1.4, 10.5) };
    const std::array<double, 4> weight { 1.0, 0.9, 0.48, 0.22 };
    // Root of the sum of the squared weights, about 1.445. It must be changed together with the
    // weights above.
    const double norm = std::sqrt(1.0 + 0.81 + 0.2304 + 0.0484);
    const double driveGain = std::pow(10.0, drive / 20.0);
    // A geometric step spaces the points evenly in pitch, so the low formants are sampled as
    // densely as the high ones.
    for (double hz = 100.0; hz < 6000.0; hz *= 1.07)
    {
        std::complex<double> sum = 0.0;
        for (size_t j = 0; j < 4; ++j)
            sum += weight[j] * bandpass(hz, c.formantsHz[j], q[j]);
        const double expected = std::abs(driveGain * (sum * 1.12 / norm + 0.06));
        EXPECT_NEAR(toDb(magnitude(hz)), toDb(expected), 0.3) << c.name << " at " << hz;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VowelFormants,
    ::testing::Values(FormantCase { "firstRow", 0.0f, 1.0f, 1.0f, 0.0f, { 800.0, 1150.0, 2784.0, 3926.0 } },
                      FormantCase { "lastRow", 1.0f, 1.0f, 1.0f, 0.0f, { 325.0, 700.0, 2428.8, 3523.33 } },
                      FormantCase { "halfwaySecondAndThird", 0.375f, 1.0f, 0.55f, 0.0f,
                                    { 375.0, 1850.0, 2616.0, 3422.67 } },
                      FormantCase { "narrowSpread", 0.5f, 0.5f, 1.0f, 6.0f, { 494.97, 1414.21, 2508.0, 3312.0 } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Vowel, SweepingTheMorphMovesTheFirstFormant)
{
    // Row 0 has its first formant at 800 Hz, row 1 at 400 Hz: a 800 Hz tone loses level.
    EffectTestRig open(2, {.sampleRate = rate, .noteNumber = 60.0f}), closed(2, {.sampleRate = rate, .noteNumber = 60.0f});
    for (auto* rig : { &open, &closed })
    {
        rig->set("mix", 1.0f);
        rig->set("resonance", 1.0f);
    }
    open.set("morph", 0.0f);
    closed.set("morph", 0.25f);
    // Only the second half of the 9600 samples is measured, after the filters have settled. At 60
    // samples per period, 4800 samples hold exactly 80 periods.
    const auto tone = sineWave(800.0, rate, 9600, 0.01f);
    const double atOpen = std::abs(toneAt(open.runMono(tone, 256), 800.0, rate, 4800, 4800));
    const double atClosed = std::abs(toneAt(closed.runMono(tone, 256), 800.0, rate, 4800, 4800));
    EXPECT_GT(toDb(atOpen) - toDb(atClosed), 12.0);
}
} // namespace
