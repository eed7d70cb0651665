/*
 * Checks the ring modulator by feeding it signals that expose its carrier. A sine input shows the
 * sum and difference tones, while a constant input turns the output into a scaled copy of the
 * carrier, whose pitch, phase, shape and range can then be measured. Most measurements go through
 * toneAt, which reads one frequency from a stretch of output; others compare samples or simple
 * statistics. Each run starts from a newly built rig, except where the sample-and-hold test resets
 * its rig to compare the start levels.
 */
#include "dsp/effects/RingModEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/ExactlyEqual.h"

#include <numeric>

using namespace zorv::test;

namespace
{
constexpr double rate = 48000.0;

// The numbers are sent as the waveform parameter, so their order must match the effect's own list
// of waveforms.
enum Shape
{
    sine = 0,
    triangle,
    square,
    sawUp,
    sawDown,
    pulse25,
    pulse75,
    rectifiedSine,
    noiseShape,
    sampleAndHold
};

std::vector<float> constant(int length, float value)
{
    return std::vector<float>(static_cast<size_t>(length), value);
}

struct SidebandCase
{
    const char* name;
    int waveform;
    float mix;
    // An expected amplitude of 0 states that the tone must be absent, such as the input itself at
    // 300 Hz when the mix is full.
    std::vector<std::pair<double, double>> tones; // frequency, expected amplitude
};

class RingSidebands : public ::testing::TestWithParam<SidebandCase>
{
};

// A 300 Hz input of amplitude 0.5 against a 1 kHz carrier: the sum and difference frequencies of
// each carrier harmonic carry half the product of the amplitudes.
TEST_P(RingSidebands, ProductTonesAppearAtSumAndDifferenceFrequencies)
{
    const auto& c = GetParam();
    EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", c.mix);
    rig.set("waveform", static_cast<float>(c.waveform));
    rig.set("carrier", 1000.0f);
    const auto out = rig.runMono(sineWave(300.0, rate, 9600, 0.5f), 256);
    // The second half of the run is measured. It holds 4800 samples, in which any multiple of 10
    // Hz completes whole cycles, so the listed tones do not leak into one another. The fixed 0.002
    // in the tolerance leaves room for tones expected to be zero.
    for (const auto& [hz, expected] : c.tones)
        EXPECT_NEAR(std::abs(toneAt(out, hz, rate, 4800, 4800)), expected, 0.02 * expected + 0.002)
            << c.name << " at " << hz;
}

// The amplitudes follow from the harmonics. A square wave's fundamental is 4 / pi, so each side
// tone gets 0.5 * (4 / pi) / 2 = 1 / pi, its third harmonic a third of that, and its missing
// second harmonic leaves nothing at 1700 Hz. The saw's fundamental is 2 / pi and its second
// harmonic half as strong. At half mix the side tones halve and 300 Hz returns at 0.25. GoogleTest
// builds test names from the name field, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Carriers, RingSidebands,
    ::testing::Values(SidebandCase { "sine", sine, 1.0f, { { 700, 0.25 }, { 1300, 0.25 }, { 300, 0 }, { 1000, 0 } } },
                      SidebandCase { "halfMixSine", sine, 0.5f, { { 700, 0.125 }, { 1300, 0.125 }, { 300, 0.25 } } },
                      SidebandCase { "square", square, 1.0f,
                                     { { 700, 1 / pi }, { 1300, 1 / pi }, { 2700, 1 / (3 * pi) }, { 3300, 1 / (3 * pi) },
                                       { 1700, 0 }, { 300, 0 } } },
                      SidebandCase { "sawUp", sawUp, 1.0f,
                                     { { 700, 0.5 / pi }, { 1300, 0.5 / pi }, { 1700, 0.25 / pi }, { 2300, 0.25 / pi } } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Ring, NoteTrackingSetsTheCarrierFromTheNote)
{
    struct Case
    {
        float noteTrack;
        float note;
        float carrier;
        // Tracking blends the two frequencies linearly in Hz: half of note 69's 440 Hz plus half
        // of 1000 Hz is 720 Hz. At full tracking the carrier setting has no influence.
        double expectedHz;
    };
    for (const auto& c : { Case { 1.0f, 69.0f, 5000.0f, 440.0 }, Case { 1.0f, 81.0f, 100.0f, 880.0 },
                           Case { 0.5f, 69.0f, 1000.0f, 720.0 }, Case { 0.0f, 69.0f, 1000.0f, 1000.0 } })
    {
        EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("noteTrack", c.noteTrack);
        const float carrier = rig.set("carrier", c.carrier);
        // Replaces the note given at construction, and has to happen before the run.
        rig.noteNumber = c.note;
        // A constant input makes the output the carrier itself.
        const auto out = rig.runMono(constant(9600, 0.5f), 256);
        // Corrects the expectation for any difference between the requested carrier and the value
        // set returned, weighted by the share the carrier still has.
        const double hz = c.expectedHz + (1.0 - c.noteTrack) * (carrier - c.carrier);
        EXPECT_NEAR(std::abs(toneAt(out, hz, rate, 0, 9600)), 0.5, 0.01) << c.noteTrack << " " << c.note;
    }
}

TEST(Ring, StereoPhaseOffsetsTheRightCarrier)
{
    for (const float degrees : { 90.0f, -45.0f, 180.0f, 0.0f })
    {
        EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("carrier", 500.0f);
        const float offset = rig.set("stereoPhase", degrees);
        const auto out = rig.run({ constant(9600, 1.0f), constant(9600, 1.0f) }, 256);
        // Dividing the two complex tones subtracts their phases. The 9600 samples hold exactly 100
        // cycles of 500 Hz.
        const double difference = std::arg(toneAt(out[1], 500.0, rate, 0, 9600) / toneAt(out[0], 500.0, rate, 0, 9600));
        const double expected = std::remainder(offset * pi / 180.0, 2.0 * pi);
        // The second wrap matters at 180 degrees, where the measured angle may come out near
        // either pi or -pi; both must count as the same phase.
        EXPECT_NEAR(std::remainder(difference - expected, 2.0 * pi), 0.0, 1.0e-3) << degrees;
    }
}

TEST(Ring, CarrierShapesHaveTheirLevelsAndDutyCycles)
{
    struct Case
    {
        int waveform;
        double mean;
        double positiveShare;
    };
    // The pulse means come from the duty cycle: high for a quarter gives 0.25 - 0.75 = -0.5. The
    // rectified sine is 2 * |sin| - 1, with mean 4 / pi - 1, and it is positive where |sin|
    // exceeds 0.5, which is two thirds of the cycle.
    for (const auto& c : { Case { sine, 0.0, 0.5 }, Case { triangle, 0.0, 0.5 }, Case { square, 0.0, 0.5 },
                           Case { sawUp, 0.0, 0.5 }, Case { sawDown, 0.0, 0.5 }, Case { pulse25, -0.5, 0.25 },
                           Case { pulse75, 0.5, 0.75 }, Case { rectifiedSine, 4.0 / pi - 1.0, 2.0 / 3.0 } })
    {
        EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("waveform", static_cast<float>(c.waveform));
        rig.set("carrier", 480.0f); // 100 samples per cycle
        const auto out = rig.runMono(constant(10000, 1.0f), 256);
        const double mean = std::accumulate(out.begin(), out.end(), 0.0) / static_cast<double>(out.size());
        const double positive =
            static_cast<double>(std::count_if(out.begin(), out.end(), [](float v) { return v > 0.0f; }))
            / static_cast<double>(out.size());
        EXPECT_NEAR(mean, c.mean, 0.015) << "waveform " << c.waveform;
        // One sample in a 100-sample cycle is a share of 0.01, so the tolerance allows for a
        // sample that lands on a zero crossing or an edge.
        EXPECT_NEAR(positive, c.positiveShare, 0.015) << "waveform " << c.waveform;
        EXPECT_LE(*std::max_element(out.begin(), out.end()), 1.0f);
        EXPECT_GE(*std::min_element(out.begin(), out.end()), -1.0f);

        if (c.waveform == sawUp || c.waveform == sawDown)
        {
            int rising = 0;
            for (size_t i = 1; i < out.size(); ++i)
                rising += out[i] > out[i - 1] ? 1 : 0;
            const double risingShare = rising / static_cast<double>(out.size() - 1);
            // A rising saw climbs on 99 of 100 steps and drops on one. The falling saw rises only
            // at its jump, about 0.01, which the tolerance of 0.011 admits.
            EXPECT_NEAR(risingShare, c.waveform == sawUp ? 0.99 : 0.0, 0.011);
        }
    }
}

TEST(Ring, SampleAndHoldStartsFromItsResetLevelsUntilTheFirstWrap)
{
    EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    rig.set("waveform", static_cast<float>(sampleAndHold));
    rig.set("carrier", 100.0f); // a wrap every 480 samples
    const auto out = rig.run({ constant(1500, 1.0f), constant(1500, 1.0f) }, 256);
    // The checks stay about 10 samples clear of the wraps near 480 and 960, so the exact wrap
    // sample is left open.
    for (int i = 0; i < 470; ++i)
    {
        ASSERT_FLOAT_EQ(out[0][static_cast<size_t>(i)], 0.37f) << i;
        ASSERT_FLOAT_EQ(out[1][static_cast<size_t>(i)], -0.41f) << i;
    }
    // New levels after the wrap, held until the next one, different per channel.
    const float left = out[0][500], right = out[1][500];
    EXPECT_NE(left, 0.37f);
    EXPECT_NE(left, right);
    for (int i = 490; i < 950; ++i)
    {
        // A held level must repeat bit for bit, hence exact equality.
        ASSERT_EQ(out[0][static_cast<size_t>(i)], left);
        ASSERT_EQ(out[1][static_cast<size_t>(i)], right);
    }
    EXPECT_NE(out[0][1000], left);

    // Reset restores the start levels.
    rig.getEffect().reset();
    const auto again = rig.run({ constant(10, 1.0f), constant(10, 1.0f) }, 256);
    EXPECT_FLOAT_EQ(again[0][0], 0.37f);
    EXPECT_FLOAT_EQ(again[1][0], -0.41f);
}

TEST(Ring, NoiseIsIndependentPerChannelAndIgnoresStereoPhase)
{
    std::vector<std::vector<float>> outputs;
    for (const float degrees : { 0.0f, 135.0f })
    {
        EffectTestRig rig(4, {.sampleRate = rate, .noteNumber = 60.0f});
        rig.set("mix", 1.0f);
        rig.set("waveform", static_cast<float>(noiseShape));
        rig.set("stereoPhase", degrees);
        const auto out = rig.run({ constant(20000, 1.0f), constant(20000, 1.0f) }, 256);
        outputs.push_back(out[0]);
        outputs.push_back(out[1]);
    }
    // Entries 0 and 1 are left and right at 0 degrees, 2 and 3 the same at 135. Equality also
    // requires both rigs to start their noise from the same state.
    EXPECT_EQ(outputs[0], outputs[2]);
    EXPECT_EQ(outputs[1], outputs[3]);

    const auto& left = outputs[0];
    const auto& right = outputs[1];
    double meanL = 0, powerL = 0, cross = 0;
    int repeats = 0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        meanL += left[i];
        powerL += left[i] * left[i];
        cross += left[i] * right[i];
        repeats += i > 0 && zorv::test::exactlyEqual(left[i], left[i - 1]) ? 1 : 0;
    }
    const double n = static_cast<double>(left.size());
    // For 20000 uniform values the mean has a standard deviation of about 0.004, so 0.02 leaves
    // roughly five of them.
    EXPECT_NEAR(meanL / n, 0.0, 0.02);
    EXPECT_NEAR(powerL / n, 1.0 / 3.0, 0.02); // uniform in -1..1
    EXPECT_NEAR(cross / n, 0.0, 0.02);
    EXPECT_EQ(repeats, 0); // a new value every sample
}

TEST(Ring, CarrierIsLimitedToAUsableRange)
{
    // 16 kHz at 22.05 kHz is above 0.45 x rate: the carrier runs at 9922.5 Hz.
    EffectTestRig rig(4, {.sampleRate = 22050.0, .noteNumber = 60.0f});
    rig.set("mix", 1.0f);
    rig.set("carrier", 16000.0f);
    const auto out = rig.runMono(constant(22050, 1.0f), 256);
    // The run lasts one second, so a carrier just 1 Hz away would average out to almost nothing.
    // Full amplitude here pins the limit tightly.
    EXPECT_NEAR(std::abs(toneAt(out, 9922.5, 22050.0, 0, 22050)), 1.0, 0.01);
}
} // namespace
