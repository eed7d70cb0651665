#include <gtest/gtest.h>

#include "dsp/effects/DopplerEffect.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int dopplerType = 17;

// No shift, no motion, no rotation, no feedback, unity width and focus.
void setNeutral(zorv::test::EffectTestRig& rig, float mix)
{
    rig.setParameter("mix", mix);
    rig.setParameter("doppler", 0.0f);
    rig.setParameter("rate", 0.35f);
    rig.setParameter("depth", 0.0f);
    rig.setParameter("width", 1.0f);
    rig.setParameter("focus", 1.0f);
    rig.setParameter("stereo", 0.0f);
    rig.setParameter("feedback", 0.0f);
    rig.setParameter("orbit", 0.0f);
}

void fillStereoTest(juce::AudioBuffer<float>& buffer, double rate, int offset = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = static_cast<double>(i + offset) / rate;
        buffer.setSample(0, i, 0.5f * static_cast<float>(std::sin(2.0 * zorv::test::pi * 700.0 * t)));
        if (buffer.getNumChannels() > 1)
            buffer.setSample(1, i, 0.3f * static_cast<float>(std::sin(2.0 * zorv::test::pi * 1900.0 * t + 1.0)));
    }
}
} // namespace

TEST(DopplerEffect, NeutralSettingsReturnTheInputAtAnyMix)
{
    for (const double rate : {22050.0, 48000.0, 192000.0})
    {
        for (const float mix : {0.0f, 0.35f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, mix " << mix);
            zorv::test::EffectTestRig rig(dopplerType);
            rig.prepare(rate, 512);
            setNeutral(rig, mix);
            // Focus starts at 0.8 and glides to 1 with a 60 ms time constant; give it a second.
            const int settle = static_cast<int>(rate);
            juce::AudioBuffer<float> buffer(2, settle + 8192);
            fillStereoTest(buffer, rate);
            juce::AudioBuffer<float> input(buffer);
            rig.processInBlocks(buffer, 512);
            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = settle; i < buffer.getNumSamples(); ++i)
                    worst = std::max(worst, std::abs(buffer.getSample(ch, i) - input.getSample(ch, i)));
            EXPECT_LT(worst, 1e-5f);
        }
    }
}

// The shifter's rotation y = cos(phi) x[n] - sin(phi) x[n-1] turns a sine of frequency w into
// lines at w + shift and w - shift of amplitudes cos(pi/4 - w/2) and cos(pi/4 + w/2).
TEST(DopplerEffect, BaseShiftMovesASineToBothSidebandsOfTheShift)
{
    constexpr double rate = 48000.0;
    constexpr double input = 1000.0;
    constexpr double shift = 150.0;
    zorv::test::EffectTestRig rig(dopplerType);
    rig.prepare(rate, 512);
    setNeutral(rig, 1.0f);
    rig.setParameter("doppler", static_cast<float>(shift));
    juce::AudioBuffer<float> buffer(2, 48000 + 16384);
    zorv::test::fillSine(buffer, input, rate, 1.0f);
    rig.processInBlocks(buffer, 512);
    const std::vector<float> out(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples());

    const double w = 2.0 * zorv::test::pi * input / rate;
    EXPECT_NEAR(zorv::test::toneAmplitude(out, 48000, 16384, input + shift, rate), std::cos(zorv::test::pi / 4 - w / 2), 0.01);
    EXPECT_NEAR(zorv::test::toneAmplitude(out, 48000, 16384, input - shift, rate), std::cos(zorv::test::pi / 4 + w / 2), 0.01);
    EXPECT_LT(zorv::test::toneAmplitude(out, 48000, 16384, input, rate), 0.01);
}

TEST(DopplerEffect, WidthScalesTheSideAndLoudSamplesAreLimited)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        float width;
        float left;
        float right;
        float expectedLeft;
        float expectedRight;
    };
    // mid = (l + r) / 2, side = (l - r) / 2 * width, out = mid +- side, each clamped to +-4.
    const Case cases[] = {
        {0.0f, 0.6f, -0.2f, 0.2f, 0.2f},
        {2.0f, 0.6f, -0.2f, 1.0f, -0.6f},
        {1.0f, 5.0f, -6.0f, 4.0f, -4.0f},
        {2.5f, 3.0f, 1.0f, 4.0f, -0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " input " << c.left << ", " << c.right);
        zorv::test::EffectTestRig rig(dopplerType);
        rig.prepare(rate, 512);
        setNeutral(rig, 1.0f);
        rig.setParameter("width", c.width);
        juce::AudioBuffer<float> buffer(2, 512);
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample(0, i, c.left);
                buffer.setSample(1, i, c.right);
            }
            rig.process(buffer);
        }
        EXPECT_NEAR(buffer.getSample(0, 511), c.expectedLeft, 1e-4f);
        EXPECT_NEAR(buffer.getSample(1, 511), c.expectedRight, 1e-4f);
    }
}

// A block longer than prepared runs as prepared-size chunks: the same as the host handing the
// samples over in blocks of that size, with every sample mixed.
TEST(DopplerEffect, OversizedBlockIsProcessedWholeInPreparedChunks)
{
    constexpr double rate = 44100.0;
    const auto configure = [](zorv::test::EffectTestRig& rig, float mix)
    {
        setNeutral(rig, mix);
        rig.setParameter("doppler", 220.0f);
        rig.setParameter("depth", 0.7f);
        rig.setParameter("rate", 3.0f);
        rig.setParameter("width", 1.8f);
        rig.setParameter("orbit", 0.6f);
        rig.setParameter("feedback", 0.3f);
    };

    zorv::test::EffectTestRig whole(dopplerType), split(dopplerType);
    whole.prepare(rate, 256);
    split.prepare(rate, 256);
    configure(whole, 0.6f);
    configure(split, 0.6f);
    juce::AudioBuffer<float> a(2, 2000), b(2, 2000);
    for (int block = 0; block < 5; ++block)
    {
        fillStereoTest(a, rate, block * 2000);
        b.makeCopyOf(a);
        {
            zorv::test::AllocationGuard guard;
            whole.process(a);
            EXPECT_TRUE(guard.clean());
        }
        split.processInBlocks(b, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "block " << block << " channel " << ch << " sample " << i;
    }

    // At mix 0 nothing of the shifted signal may reach the output, past the first chunk too.
    zorv::test::EffectTestRig dry(dopplerType);
    dry.prepare(rate, 256);
    configure(dry, 0.0f);
    fillStereoTest(a, rate);
    b.makeCopyOf(a);
    dry.process(a);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "channel " << ch << " sample " << i;
}

TEST(DopplerEffect, MixGlidesInFromDryAfterPrepare)
{
    constexpr double rate = 48000.0;
    zorv::test::EffectTestRig rig(dopplerType);
    rig.prepare(rate, 480);
    setNeutral(rig, 1.0f);
    rig.setParameter("focus", 0.0f); // wet gain 0.25 after the focus glide
    juce::AudioBuffer<float> buffer(2, 480);
    for (int i = 0; i < 480; ++i)
    {
        buffer.setSample(0, i, 1.0f);
        buffer.setSample(1, i, 1.0f);
    }
    rig.process(buffer);
    // After one 10 ms block: mix = 1 - e^(-10/30), focus = 0 + 0.8 e^(-10/60).
    const double mix = 1.0 - std::exp(-1.0 / 3.0);
    const double gain = 0.25 + 0.75 * 0.8 * std::exp(-1.0 / 6.0);
    EXPECT_NEAR(buffer.getSample(0, 479), 1.0 + (gain - 1.0) * mix, 1e-4);
}
