#include "dsp/effects/ChorusEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <map>

namespace
{
using namespace zorv::test;
constexpr int chorus = 13;

void setFixed(EffectTestRig& rig, float delayMs, int voices)
{
    rig.set("rate", 0.28f);
    rig.set("delay", delayMs);
    rig.set("depth", 0.0f);
    rig.set("voices", static_cast<float>(voices));
    rig.set("spread", 0.7f);
    rig.set("prism", 0.45f);
    rig.set("feedback", 0.0f);
    rig.set("width", 1.0f);
    rig.set("mix", 1.0f);
}

// A linearly interpolated read at delay d = k + phi puts (1 - phi) at sample k and phi at k + 1.
void addTap(std::map<int, double>& taps, double delaySamples, double gain)
{
    const double k = std::floor(delaySamples);
    const double phi = delaySamples - k;
    taps[static_cast<int>(k)] += gain * (1.0 - phi);
    taps[static_cast<int>(k) + 1] += gain * phi;
}
// Runs silence until the 110 ms line is full, so that a fractional read no longer waits for
// history; returns the output of the signal that follows.
Channels runOnFullLine(EffectTestRig& rig, const Signal& left, const Signal& right)
{
    const auto fill = static_cast<size_t>(std::ceil(0.11 * rig.getSampleRate())) + 16;
    Signal l(fill, 0.0f), r(fill, 0.0f);
    l.insert(l.end(), left.begin(), left.end());
    r.insert(r.end(), right.begin(), right.end());
    auto out = rig.run({ l, r });
    for (auto& channel : out)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(fill));
    return out;
}
} // namespace

// Depth 0: every voice reads at the base delay D. Even voices keep their channel, odd voices
// cross and read 1.5 % later on the right; the wet sums are divided by the voice count and
// width w sets the side gain.
TEST(ChorusEffect, ImpulseFindsEvenVoicesAtTheDelayAndOddVoicesCrossed)
{
    struct Case
    {
        double rate;
        float delayMs;
        int voices;
        float width;
        int impulseChannel;
    };
    const Case cases[] = { { 48000.0, 10.0f, 2, 1.0f, 0 }, { 48000.0, 10.0f, 3, 1.0f, 0 },
                           { 48000.0, 10.0f, 3, 1.0f, 1 }, { 48000.0, 25.0f, 6, 0.0f, 0 },
                           { 48000.0, 4.0f, 5, 2.0f, 1 }, { 22050.0, 20.0f, 4, 1.15f, 0 },
                           { 192000.0, 45.0f, 2, 1.0f, 1 } };

    for (const auto& c : cases)
    {
        EffectTestRig rig(chorus, {.sampleRate = c.rate});
        setFixed(rig, c.delayMs, c.voices);
        rig.set("width", c.width);
        const double d = rig.getParameter("delay") * 0.001 * c.rate;
        const double w = rig.getParameter("width");
        const double evenShare = ((c.voices + 1) / 2) / static_cast<double>(c.voices);
        const double oddShare = (c.voices / 2) / static_cast<double>(c.voices);

        std::map<int, double> wetLeft, wetRight;
        if (c.impulseChannel == 0)
        {
            addTap(wetLeft, d, evenShare);
            addTap(wetRight, d * 1.015, oddShare);
        }
        else
        {
            addTap(wetLeft, d, oddShare);
            addTap(wetRight, d, evenShare);
        }

        const int total = static_cast<int>(d * 1.1) + 32;
        Signal silence(static_cast<size_t>(total), 0.0f);
        const auto pulse = impulse(total);
        const auto out = c.impulseChannel == 0 ? runOnFullLine(rig, pulse, silence) : runOnFullLine(rig, silence, pulse);

        for (int n = 0; n < total; ++n)
        {
            const double l = wetLeft.count(n) != 0 ? wetLeft[n] : 0.0;
            const double r = wetRight.count(n) != 0 ? wetRight[n] : 0.0;
            const double mid = (l + r) * 0.5;
            const double side = (l - r) * 0.5 * w;
            ASSERT_NEAR(out[0][static_cast<size_t>(n)], mid + side, 1.0e-5) << "left " << n << ", voices " << c.voices << ", rate " << c.rate;
            ASSERT_NEAR(out[1][static_cast<size_t>(n)], mid - side, 1.0e-5) << "right " << n << ", voices " << c.voices << ", rate " << c.rate;
        }
    }
}

// Two voices, feedback f, impulse on the left at 48 kHz with D = 480: the left line returns
// f/4 at 2D, and the right line, filled only through the crossed odd voice, returns f/5 at 967
// and f/20 at 968 on the left, and 2f/5 at 967 on the right.
TEST(ChorusEffect, FeedbackFillsBothChannelsThroughTheCrossedVoices)
{
    for (const float feedback : { -0.9f, 0.5f })
    {
        EffectTestRig rig(chorus, {.sampleRate = 48000.0});
        setFixed(rig, 10.0f, 2);
        rig.set("feedback", feedback);
        const double f = rig.getParameter("feedback");
        const int total = 1000;
        const auto out = runOnFullLine(rig, impulse(total), Signal(static_cast<size_t>(total), 0.0f));
        EXPECT_NEAR(out[0][960], f / 4.0, 1.0e-5);
        EXPECT_NEAR(out[0][967], f / 5.0, 1.0e-5);
        EXPECT_NEAR(out[0][968], f / 20.0, 1.0e-5);
        EXPECT_NEAR(out[1][967], 2.0 * f / 5.0, 1.0e-5);
        EXPECT_NEAR(out[0][900], 0.0, 1.0e-6);
    }
}

// Right after reset nothing comes out until the line holds as much history as the delay.
TEST(ChorusEffect, WetIsSilentUntilTheLineHoldsTheDelay)
{
    EffectTestRig rig(chorus, {.sampleRate = 48000.0});
    setFixed(rig, 10.0f, 2);
    rig.set("feedback", 0.5f);
    const int total = 2000;
    const auto noise = randomNoise(total, 0.5f, 4);
    rig.run({ noise, noise });
    rig.getEffect().reset();
    const auto out = rig.run({ noise, noise });
    for (int n = 0; n < 480; ++n)
        ASSERT_EQ(out[0][static_cast<size_t>(n)], 0.0f) << n;
    EXPECT_NE(out[0][480], 0.0f);
}

// Ramps on both channels: each read at delay d gives n - d, so the outputs trace the mean voice
// delay, voice j at ((sin(2 pi frac(j spread / V + p)) / 2 + 1/2) depth ((j - (V - 1) / 2) prism 0.12 + 1)
// + delay) ms, odd voices 1.5 % later on the right.
TEST(ChorusEffect, VoicesSweepWithTheirPhaseSpreadAndPrismFan)
{
    struct Case
    {
        double rate;
        int voices;
        float lfoHz;
        float depthMs;
        float delayMs;
        float spread;
        float prism;
    };
    const Case cases[] = { { 48000.0, 2, 1.0f, 5.0f, 10.0f, 0.5f, 1.0f }, { 48000.0, 3, 2.5f, 20.0f, 30.0f, 1.0f, 0.8f },
                           { 48000.0, 6, 6000.0f, 36.0f, 45.0f, 0.7f, 1.0f }, { 22050.0, 4, 6000.0f, 12.0f, 8.0f, 0.3f, 0.5f },
                           { 192000.0, 5, 0.7f, 30.0f, 20.0f, 0.9f, 1.0f } };

    for (const auto& c : cases)
    {
        EffectTestRig rig(chorus, {.sampleRate = c.rate});
        setFixed(rig, c.delayMs, c.voices);
        rig.set("rate", c.lfoHz);
        rig.set("depth", c.depthMs);
        rig.set("spread", c.spread);
        rig.set("prism", c.prism);
        const double hz = rig.getParameter("rate");
        const double depth = rig.getParameter("depth");
        const double delay = rig.getParameter("delay");
        const double spread = rig.getParameter("spread");
        const double prism = rig.getParameter("prism");
        const double v = c.voices;

        const int total = static_cast<int>(0.5 * c.rate);
        const auto rising = ramp(total);
        const auto out = rig.run({ rising, rising });

        double worst = 0.0;
        for (int n = static_cast<int>(0.1 * c.rate); n < total; ++n)
        {
            const double p = n * hz / c.rate;
            double leftMean = 0.0, rightMean = 0.0;
            for (int j = 0; j < c.voices; ++j)
            {
                double q = j / v * spread + p;
                q -= std::floor(q);
                const double fan = (j - (v - 1.0) * 0.5) * prism * 0.12 + 1.0;
                const double dA = ((std::sin(twoPi * q) * 0.5 + 0.5) * depth * fan + delay) * 0.001 * c.rate;
                leftMean += dA / v;
                rightMean += ((j % 2) != 0 ? dA * 1.015 : dA) / v;
            }
            worst = std::max(worst, std::abs(n - out[0][static_cast<size_t>(n)] - leftMean));
            worst = std::max(worst, std::abs(n - out[1][static_cast<size_t>(n)] - rightMean));
        }
        EXPECT_LT(worst, 0.05) << "rate " << c.rate << ", voices " << c.voices << ", lfo " << c.lfoHz;
    }
}

TEST(ChorusEffect, ExtremeSettingsStayBoundedAtEveryRate)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        for (const float feedback : { -0.9f, 0.9f })
        {
            EffectTestRig rig(chorus, {.sampleRate = rate});
            setFixed(rig, 45.0f, 6);
            rig.set("depth", 36.0f);
            rig.set("prism", 1.0f);
            rig.set("rate", 6000.0f);
            rig.set("feedback", feedback);
            rig.set("width", 2.0f);
            const auto noise = randomNoise(static_cast<int>(rate), 0.5f, 9);
            const auto out = rig.run({ noise, noise });
            EXPECT_TRUE(allClean(out)) << rate;
            EXPECT_LT(peakOf(out), 15.0f) << rate;
        }
    }
}

TEST(ChorusEffect, MixZeroMonoUnpreparedAndAllocation)
{
    const auto left = randomNoise(4800, 0.5f, 1);
    const auto right = randomNoise(4800, 0.5f, 2);
    {
        EffectTestRig rig(chorus, {});
        rig.set("mix", 0.0f);
        const auto out = rig.run({ left, right });
        EXPECT_EQ(out[0], left);
        EXPECT_EQ(out[1], right);
    }

    EffectTestRig stereoRig(chorus, {});
    EffectTestRig monoRig(chorus, {});
    for (auto* rig : { &stereoRig, &monoRig })
    {
        rig->set("mix", 0.8f);
        rig->set("voices", 3.0f);
        rig->set("delay", 4.0f);
    }
    const auto stereoOut = stereoRig.run({ left, left });
    EXPECT_EQ(monoRig.run({ left })[0], stereoOut[0]);
    EXPECT_NE(stereoOut[0], stereoOut[1]);

    EffectTestRig unprepared(chorus, {.prepared = false});
    unprepared.set("mix", 0.5f);
    const float m = unprepared.getParameter("mix");
    const auto out = unprepared.run({ left, right });
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_NEAR(out[0][i], left[i] * (1.0f - m), 1.0e-6f) << i;

    EXPECT_TRUE(stereoRig.processAllocatesNothing());
}
