/*
 * Checks the wavefolder against a fold curve worked out by hand and a one-pole filter formula. A
 * test fills a Shape, setShape writes it to the rig with the tone fully open and no dry signal,
 * and the expected output is scaled by reductionGain, since even the lowest reduction setting
 * lowers the level. The remaining tests cover exact silence, decaying tails, channel handling, the
 * dry path and allocation.
 */
#include "dsp/effects/WavefolderEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

namespace
{
using namespace zorv::test;
constexpr int wavefolder = 15;

// The defaults describe a shape that passes inputs up to 2 in magnitude unchanged. The tests fill
// this by position and leave the rest at the defaults, so the field order must stay as it is.
struct Shape
{
    float drive = 1.0f;
    float folds = 1.0f;
    float threshold = 1.0f;
    int stages = 1;
    float symmetry = 0.0f;
    float bias = 0.0f;
    int reduction = 0;
};

// Writes every field and also tone and mix, so a test that wants another tone or a dry mix has to
// set it after this call.
void setShape(EffectTestRig& rig, const Shape& s)
{
    rig.set("drive", s.drive);
    rig.set("folds", s.folds);
    rig.set("threshold", s.threshold);
    rig.set("stages", static_cast<float>(s.stages));
    rig.set("symmetry", s.symmetry);
    rig.set("bias", s.bias);
    rig.set("gainReduction", static_cast<float>(s.reduction));
    rig.set("tone", 20000.0f);
    rig.set("mix", 1.0f);
}

double reductionGain(int index)
{
    // Index 0 is -6 dB, a factor of about 0.501, and index 3 is -24 dB, about 0.063.
    return std::pow(10.0, -6.0 * (index + 1) / 20.0);
}
} // namespace

// A held input settles the tone filter, so the output is (fold(x) - fold(0)) Q. Expected folds
// by hand: |y| up to 2T passes, 2T..4T falls back to 0, period 4T; symmetry adds 1/4 per stage;
// the input gain is drive (folds / 2 + 1/2) after a bias / 2 offset.
TEST(WavefolderEffect, HeldInputsFollowTheTriangularFoldCurve)
{
    struct Case
    {
        float x;
        Shape shape;
        double folded;
        double silence;
    };
    // Two rows traced: 7.0 less one period of 4 is 3.0, which falls back to 1.0. With two stages
    // and symmetry 1, 2.25 folds back to 1.75 and another 1/4 makes 2.0, while silence reaches
    // 0.5, leaving 1.5. In the last row only the difference of the two zeros counts, since zero
    // input must give zero for any shape.
    const Case cases[] = {
        { 0.5f, {}, 0.5, 0.0 },
        { 1.5f, {}, 1.5, 0.0 },
        { 2.0f, {}, 2.0, 0.0 },
        { 3.0f, {}, 1.0, 0.0 },
        { -3.0f, {}, -1.0, 0.0 },
        { 4.0f, {}, 0.0, 0.0 },
        { 4.5f, {}, 0.5, 0.0 },
        { 7.0f, {}, 1.0, 0.0 },
        { 1.5f, { 1.0f, 1.0f, 0.5f }, 0.5, 0.0 },
        { -0.75f, { 1.0f, 1.0f, 0.5f }, -0.75, 0.0 },
        { 1.5f, { 2.0f }, 1.0, 0.0 },
        { 1.5f, { 1.0f, 3.0f }, 1.0, 0.0 },
        { 1.0f, { 1.0f, 1.0f, 1.0f, 1, 0.0f, 0.4f }, 1.2, 0.2 },
        { 2.0f, { 1.0f, 1.0f, 1.0f, 2, 1.0f }, 2.0, 0.5 },
        { 0.0f, { 4.0f, 2.0f, 0.3f, 5, -0.8f, 0.9f }, 0.0, 0.0 },
    };
    int reduction = 0;
    for (const auto& c : cases)
    {
        auto shape = c.shape;
        shape.reduction = reduction;
        // Steps through the four reduction settings from case to case, so all of them are covered
        // without a table of their own.
        reduction = (reduction + 1) % 4;

        EffectTestRig rig(wavefolder, {});
        setShape(rig, shape);
        const auto held = Signal(256, c.x);
        const auto out = rig.run({ held, held });
        const double expected = (c.folded - c.silence) * reductionGain(shape.reduction);
        EXPECT_NEAR(out[0].back(), expected, 2.0e-5) << "x " << c.x << ", reduction " << shape.reduction;
        EXPECT_NEAR(out[1].back(), expected, 2.0e-5) << "x " << c.x;
    }
}

// Inside the unfolded range the effect is the one-pole low-pass m' = (1 - k) y + k m,
// k = exp(-2 pi tone / R), times the level cut.
TEST(WavefolderEffect, ToneIsAOnePoleLowPass)
{
    struct Case
    {
        double rate;
        float toneHz;
        double hz;
    };
    const Case cases[] = { { 48000.0, 1000.0f, 1000.0 }, { 48000.0, 1000.0f, 5000.0 }, { 22050.0, 500.0f, 2000.0 },
                           { 22050.0, 20000.0f, 5000.0 }, { 192000.0, 7000.0f, 15000.0 } };
    for (const auto& c : cases)
    {
        EffectTestRig rig(wavefolder, {.sampleRate = c.rate});
        setShape(rig, {});
        rig.set("tone", c.toneHz);
        // Tone 1000 Hz at 48 kHz gives k = 0.877 and a filter gain of 0.708 at 1000 Hz, or 0.355
        // after the cut. With 20000 Hz at a rate of 22050 the formula still holds, and k is only
        // about 0.003.
        const double k = std::exp(-twoPi * rig.getParameter("tone") / c.rate);
        const double expected = std::abs((1.0 - k) / (1.0 - k * unitDelay(c.hz, c.rate))) * reductionGain(0);
        EXPECT_NEAR(measuredGain(rig, c.hz), expected, 0.005) << c.rate << " Hz, tone " << c.toneHz;
    }
}

TEST(WavefolderEffect, SilenceStaysSilentAndTailsEndInExactZeros)
{
    for (const double rate : { 22050.0, 192000.0 })
    {
        EffectTestRig rig(wavefolder, {.sampleRate = rate});
        // Symmetry and bias are both non-zero, so the folded value of silence is not simply zero
        // and has to cancel exactly for the output to be 0.
        setShape(rig, { 5.0f, 3.0f, 0.4f, 3, -0.6f, 0.7f, 2 });
        rig.set("tone", 500.0f);

        const Signal silence(4096, 0.0f);
        for (const auto& channel : rig.run({ silence, silence }))
            for (float v : channel)
                ASSERT_EQ(v, 0.0f);

        auto input = randomNoise(4096, 0.8f, 21);
        // At 192 kHz and 500 Hz the filter shrinks by e^-0.0164 per sample. Over 20000 samples
        // that is about e^-327, far below the smallest float, so an exact zero can be demanded.
        input.resize(4096 + 20000, 0.0f);
        const auto out = rig.run({ input, input });
        EXPECT_TRUE(allClean(out)) << rate;
        EXPECT_EQ(out[0].back(), 0.0f) << rate;
        EXPECT_EQ(out[1].back(), 0.0f) << rate;
    }
}

TEST(WavefolderEffect, ChannelHandlingMixZeroAndAllocation)
{
    EffectTestRig rig(wavefolder, {});
    setShape(rig, { 3.0f, 2.0f, 0.5f, 2, 0.2f, 0.1f, 1 });
    const auto noise = randomNoise(512, 0.9f, 5);

    juce::AudioBuffer<float> buffer(3, 512);
    for (int ch = 0; ch < 3; ++ch)
        buffer.copyFrom(ch, 0, noise.data(), 512);
    zorv::test::AllocationGuard guard;
    rig.getEffect().process(buffer, rig.makeContext());
    // Read straight after processing, because the guard lives to the end of the test and the rigs
    // created below may allocate.
    EXPECT_TRUE(guard.clean());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(2, i), noise[static_cast<size_t>(i)]);
    // Shows that the effect did something to the first channel; otherwise the untouched third
    // channel would prove nothing.
    EXPECT_NE(buffer.getSample(0, 100), noise[100]);

    EffectTestRig monoRig(wavefolder, {});
    EffectTestRig stereoRig(wavefolder, {});
    for (auto* r : { &monoRig, &stereoRig })
        setShape(*r, { 3.0f, 2.0f, 0.5f, 2, 0.2f, 0.1f, 1 });
    // Compared bit for bit: the left channel must not depend on whether a right channel is
    // present.
    EXPECT_EQ(monoRig.run({ noise })[0], stereoRig.run({ noise, noise })[0]);

    EffectTestRig dryRig(wavefolder, {});
    setShape(dryRig, { 8.0f });
    dryRig.set("mix", 0.0f);
    EXPECT_EQ(dryRig.run({ noise })[0], noise);
}
