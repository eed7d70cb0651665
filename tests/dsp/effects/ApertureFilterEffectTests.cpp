/*
 * Checks a state-variable filter effect against an analytic model of its response and against the
 * cutoff and envelope its engine reports. The parameterised test plays small sines through a fresh
 * rig and compares the measured gain with the prototype, cascaded, driven and mixed as the
 * settings ask. The later tests process single blocks and then read the engine, so the parameters
 * and the note must be set before the block runs.
 */
#include "dsp/effects/ApertureFilterEffect.h"
#include "tests/support/EffectTestHelpers.h"

#include <complex>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;

enum class Shape
{
    lowpass,
    bandpass,
    highpass,
    notch
};

// Analog state-variable prototype mapped through the bilinear transform with the cutoff prewarped.
std::complex<double> prototype(Shape shape, double hz, double cutoffHz, double q)
{
    // The ratio is 1 when hz equals the cutoff, so s becomes j and the denominator j / q:
    // low-pass, band-pass and high-pass then all have a gain of q, and the notch 1 - q.
    const double x = std::tan(pi * hz / rate) / std::tan(pi * cutoffHz / rate);
    const std::complex<double> s(0.0, x);
    const auto denominator = s * s + s / q + 1.0;
    switch (shape)
    {
        case Shape::lowpass:
            return 1.0 / denominator;
        case Shape::bandpass:
            return s / denominator;
        case Shape::highpass:
            return s * s / denominator;
        case Shape::notch:
        default:
            return 1.0 - s / denominator;
    }
}

// The cases fill this by position and leave trailing fields at their defaults, so a new field
// belongs at the end with a neutral default.
struct ResponseCase
{
    const char* name;
    int type; // 0 LP, 1 BP, 2 HP, 3 notch
    // 0 runs one stage, 1 multiplies in a second one.
    int slope;
    float cutoff;
    float resonance;
    float bias = 0.0f;
    float drive = 0.0f;
    float mix = 1.0f;
    float note = 60.0f;
    float keyTrack = 0.0f;
};

class ApertureResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// Small sines keep the drive shaper and the output saturation linear, so the measured gain is the
// filter's own response.
TEST_P(ApertureResponse, SteadyStateGainFollowsTheFilterShape)
{
    const auto& c = GetParam();
    // The type indexes this array unchecked, so it must stay within 0 to 3.
    const Shape shapes[] = { Shape::lowpass, Shape::bandpass, Shape::highpass, Shape::notch };
    const Shape shape = shapes[c.type];

    for (const double hz : { 100.0, 500.0, 1000.0, 2000.0, 8000.0 })
    {
        // A new rig for each frequency keeps the filter state of one tone out of the next
        // measurement.
        EffectTestRig rig(0, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("type", static_cast<float>(c.type));
        rig.set("slope", static_cast<float>(c.slope));
        const float cutoff = rig.set("cutoff", c.cutoff);
        const float resonance = rig.set("resonance", c.resonance);
        const float bias = rig.set("bias", c.bias);
        const float drive = rig.set("drive", c.drive);
        const float mix = rig.set("mix", c.mix);
        rig.set("keyTrack", c.keyTrack);
        rig.noteNumber = c.note;

        const double effectiveCutoff = cutoff * std::pow(2.0, (c.note - 60.0) / 12.0 * c.keyTrack);
        // Bias of either sign raises the first stage's q: 0.6 with a bias of 0.75 gives 0.675.
        const double qA = std::clamp(std::abs(bias) * 0.1 + resonance, 0.1, 1.0);
        auto filter = prototype(shape, hz, effectiveCutoff, qA);
        if (c.slope == 1)
        {
            // The second stage is detuned by the signed bias. At 0.75 a 1000 Hz cutoff moves to
            // 1060 Hz, and q falls from 0.675 to about 0.614.
            const double cutoffB = effectiveCutoff * std::clamp(1.0 + 0.08 * bias, 0.85, 1.15);
            const double qB = std::clamp((1.0 - 0.12 * bias) * qA, 0.1, 1.0);
            filter *= prototype(shape, hz, cutoffB, qB);
        }
        const double driveGain = std::pow(10.0, drive / 20.0);
        // Drive scales the wet path only. Wet and dry are added as complex values before the
        // magnitude is taken, because the filter's phase shift decides how far they cancel.
        const double expected = std::abs(mix * driveGain * filter + (1.0 - mix));

        // Even 12 dB of drive lifts this only to about 0.04.
        const float amplitude = 0.01f;
        const auto left = sineWave(hz, rate, 12000, amplitude);
        const auto out = rig.run({ left, left }, 256);
        for (int channel = 0; channel < 2; ++channel)
        {
            // Skipping the first 7200 samples lets the filter settle. The remaining 4800 are 0.1
            // s, a whole number of cycles for every test tone, ten at 100 Hz.
            const double measured = std::abs(toneAt(out[static_cast<size_t>(channel)], hz, rate, 7200, 4800)) / amplitude;
            // The absolute term is needed where the expected gain is near zero, as for the notch
            // with q 1 at its own cutoff.
            EXPECT_NEAR(measured, expected, 0.02 * expected + 0.002)
                << c.name << " at " << hz << " Hz, channel " << channel;
        }
    }
}

// GoogleTest builds the test names from the case names, so these must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApertureResponse,
    ::testing::Values(ResponseCase { "lowpass12", 0, 0, 1000.0f, 0.707f },
                      ResponseCase { "lowpass24", 0, 1, 1000.0f, 0.707f },
                      ResponseCase { "bandpass12", 1, 0, 1000.0f, 1.0f },
                      ResponseCase { "highpass12", 2, 0, 1000.0f, 0.707f },
                      ResponseCase { "highpass24", 2, 1, 2000.0f, 0.5f },
                      ResponseCase { "notch12", 3, 0, 1000.0f, 1.0f },
                      ResponseCase { "notch24", 3, 1, 1000.0f, 0.8f },
                      ResponseCase { "biasedLowpass24", 0, 1, 1000.0f, 0.6f, 0.75f },
                      ResponseCase { "drivenLowpass", 0, 0, 1000.0f, 0.707f, 0.0f, 12.0f },
                      ResponseCase { "halfMixBandpass", 1, 0, 1000.0f, 0.9f, 0.0f, 0.0f, 0.5f },
                      ResponseCase { "keyTrackOctaveUp", 0, 0, 1000.0f, 0.707f, 0.0f, 0.0f, 1.0f, 72.0f, 1.0f },
                      ResponseCase { "halfKeyTrackDown", 2, 0, 2000.0f, 0.707f, 0.0f, 0.0f, 1.0f, 36.0f, 0.5f }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

const ZorvSlotDSP::FilterEngine& engineOf(const EffectTestRig& rig)
{
    // The reference cast throws std::bad_cast if the rig holds another effect, rather than
    // yielding a null pointer.
    return dynamic_cast<const ZorvSlotDSP::ApertureFilterEffect&>(rig.getEffect()).getEngine();
}

TEST(Aperture, EffectiveCutoffStaysBetween20HzAndTheRateLimit)
{
    // The upper limit is 0.45 of the sample rate: 40000 Hz is cut to 21600 at 48 kHz, while 30000
    // Hz passes at 96 kHz. At the low end 10 Hz is raised to 20.
    struct Case
    {
        double sampleRate;
        float cutoff;
        float note;
        float expected;
    };
    // Key tracking of one octave either way around note 60.
    for (const auto& c : { Case { 48000.0, 20.0f, 48.0f, 20.0f }, Case { 48000.0, 20000.0f, 72.0f, 21600.0f },
                           Case { 44100.0, 15000.0f, 72.0f, 19845.0f }, Case { 96000.0, 15000.0f, 72.0f, 30000.0f } })
    {
        EffectTestRig rig(0, {.sampleRate = c.sampleRate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("keyTrack", 1.0f);
        rig.set("cutoff", c.cutoff);
        rig.noteNumber = c.note;
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        rig.process(buffer);
        EXPECT_NEAR(engineOf(rig).getFilterA().getCutoffFrequency(), c.expected, c.expected * 1.0e-4f)
            << c.sampleRate << " " << c.cutoff << " " << c.note;
    }
}

TEST(Aperture, EnvelopeFollowsTheBlockPeakAndDecaysPerBlock)
{
    EffectTestRig rig(0, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    const float cutoff = rig.set("cutoff", 200.0f);
    rig.set("envelope", 1.0f);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    // One sample is enough, since the envelope takes the peak of the block, not an average.
    buffer.setSample(0, 17, 1.0f); // a full-scale block
    rig.process(buffer);
    EXPECT_FLOAT_EQ(engineOf(rig).getEnvelope(), 1.0f);
    // An envelope of 1 at full amount opens the cutoff by five octaves, a factor of 32, within the
    // same block.
    EXPECT_NEAR(engineOf(rig).getFilterA().getCutoffFrequency(), cutoff * 32.0f, cutoff * 32.0f * 1.0e-5f);

    buffer.clear();
    rig.process(buffer);
    EXPECT_FLOAT_EQ(engineOf(rig).getEnvelope(), 0.92f);
    // The silent block decays the envelope to 0.92, which leaves 4.6 octaves, about 24 times the
    // cutoff.
    const float afterOne = cutoff * std::pow(2.0f, 0.92f * 5.0f);
    EXPECT_NEAR(engineOf(rig).getFilterA().getCutoffFrequency(), afterOne, afterOne * 1.0e-4f);

    // A negative amount closes the filter, down to the 20 Hz floor.
    rig.set("envelope", -1.0f);
    buffer.clear();
    buffer.setSample(1, 3, -1.0f);
    rig.process(buffer);
    // Five octaves below 200 Hz would be 6.25 Hz, so the floor applies.
    EXPECT_FLOAT_EQ(engineOf(rig).getFilterA().getCutoffFrequency(), 20.0f);
}

TEST(Aperture, EnvelopeOpensTheFilterAudibly)
{
    // A loud block raises a 300 Hz low-pass by up to five octaves: a 4 kHz tone passes.
    EffectTestRig closed(0, {.sampleRate = rate, .noteNumber = 60.0f});
    EffectTestRig opened(0, {.sampleRate = rate, .noteNumber = 60.0f});
    for (auto* rig : { &closed, &opened })
    {
        rig->set("mix", 1.0f);
        rig->set("cutoff", 300.0f);
        rig->set("resonance", 0.707f);
    }
    // This amount is the only setting that differs. The 0.9 peak gives 4.5 octaves and moves 300
    // Hz to about 6.8 kHz, above the tone.
    opened.set("envelope", 1.0f);

    const auto tone = sineWave(4000.0, rate, 4096, 0.9f);
    // Measuring from sample 2048 skips the onset, and 2040 samples hold exactly 170 cycles of 4
    // kHz.
    const auto quiet = toneAt(closed.runMono(tone, 4096), 4000.0, rate, 2048, 2040);
    const auto loud = toneAt(opened.runMono(tone, 4096), 4000.0, rate, 2048, 2040);
    EXPECT_GT(toDb(std::abs(loud)) - toDb(std::abs(quiet)), 30.0);
}

} // namespace
