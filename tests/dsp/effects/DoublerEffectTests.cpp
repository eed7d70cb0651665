#include "dsp/effects/DoublerEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

namespace
{
using namespace zorv::test;
constexpr int doubler = 12;

void setFixed(EffectTestRig& rig, float delayMs)
{
    rig.set("delay", delayMs);
    rig.set("detune", 0.0f);
    rig.set("depth", 0.0f);
    rig.set("rate", 0.35f);
    rig.set("width", 1.0f);
    rig.set("feedback", 0.0f);
    rig.set("mix", 1.0f);
}
} // namespace

// Impulse on the left only: the left line recirculates, so the copy arrives at D, 2D, 3D with
// gains 1, f, f^2; mid/side width w puts (1 + w) / 2 of it on the left and (1 - w) / 2 on the right.
TEST(DoublerEffect, ImpulseArrivesAtTheDelayAndRecirculatesByTheFeedback)
{
    struct Case
    {
        double rate;
        float delayMs;
        int delaySamples;
        float feedback;
        float width;
    };
    const Case cases[] = { { 48000.0, 30.0f, 1440, 0.4f, 1.0f }, { 48000.0, 30.0f, 1440, 0.0f, 0.0f },
                           { 48000.0, 5.0f, 240, 0.6f, 2.0f }, { 22050.0, 20.0f, 441, 0.4f, 1.0f },
                           { 192000.0, 45.0f, 8640, 0.25f, 0.5f } };

    for (const auto& c : cases)
    {
        EffectTestRig rig(doubler, {.sampleRate = c.rate});
        setFixed(rig, c.delayMs);
        rig.set("feedback", c.feedback);
        rig.set("width", c.width);
        const double f = rig.getParameter("feedback");
        const double w = rig.getParameter("width");

        const int total = 3 * c.delaySamples + 64;
        const auto out = rig.run({ impulse(total), Signal(static_cast<size_t>(total), 0.0f) });

        std::vector<double> tap(static_cast<size_t>(total), 0.0);
        tap[static_cast<size_t>(c.delaySamples)] = 1.0;
        tap[static_cast<size_t>(2 * c.delaySamples)] = f;
        tap[static_cast<size_t>(3 * c.delaySamples)] = f * f;
        for (int n = 0; n < total; ++n)
        {
            const auto i = static_cast<size_t>(n);
            ASSERT_NEAR(out[0][i], tap[i] * (1.0 + w) * 0.5, 1.0e-5) << "left, sample " << n << ", rate " << c.rate;
            ASSERT_NEAR(out[1][i], tap[i] * (1.0 - w) * 0.5, 1.0e-5) << "right, sample " << n << ", rate " << c.rate;
        }
    }
}

// A ramp read at delay d returns n - d: the outputs trace the drifting delays
// d = (sin(2 pi p) a depth + delay) ms, a = detune / 100 * 0.9, the right channel at p + 0.47.
TEST(DoublerEffect, DelayDriftsByTheDetuneAndTheChannelsDriftApart)
{
    struct Case
    {
        double rate;
        float delayMs;
        float detune;
        float depth;
        float driftHz;
    };
    const Case cases[] = { { 48000.0, 10.0f, 30.0f, 1.0f, 1.0f }, { 48000.0, 30.0f, 15.0f, 0.5f, 3.0f },
                           { 22050.0, 20.0f, 30.0f, 1.0f, 2.0f }, { 96000.0, 45.0f, 8.0f, 0.45f, 0.35f } };

    for (const auto& c : cases)
    {
        EffectTestRig rig(doubler, {.sampleRate = c.rate});
        setFixed(rig, c.delayMs);
        rig.set("detune", c.detune);
        rig.set("depth", c.depth);
        rig.set("rate", c.driftHz);
        const double swingMs = rig.getParameter("detune") / 100.0 * 0.9 * rig.getParameter("depth");
        const double delayMs = rig.getParameter("delay");
        const double hz = rig.getParameter("rate");

        const int total = static_cast<int>(c.rate);
        const auto rising = ramp(total);
        const auto out = rig.run({ rising, rising });

        double worst = 0.0;
        double widest = 0.0;
        for (int n = static_cast<int>(0.05 * c.rate); n < total; ++n)
        {
            const double p = n * hz / c.rate;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double q = p + (ch == 1 ? 0.47 : 0.0);
                const double expected = (std::sin(twoPi * (q - std::floor(q))) * swingMs + delayMs) * 0.001 * c.rate;
                const double measured = n - out[static_cast<size_t>(ch)][static_cast<size_t>(n)];
                worst = std::max(worst, std::abs(measured - expected));
            }
            widest = std::max(widest, std::abs(static_cast<double>(out[0][static_cast<size_t>(n)] - out[1][static_cast<size_t>(n)])));
        }
        EXPECT_LT(worst, 0.05) << "rate " << c.rate << ", drift " << c.driftHz;
        // 0.47 cycles apart: at some point the two delays differ by almost the full swing.
        EXPECT_GT(widest, 1.5 * swingMs * 0.001 * c.rate * std::sin(0.47 * twoPi / 2.0)) << c.rate;
    }
}

TEST(DoublerEffect, MixZeroMonoUnpreparedAndAllocation)
{
    const auto left = randomNoise(4800, 0.5f, 1);
    const auto right = randomNoise(4800, 0.5f, 2);
    {
        EffectTestRig rig(doubler, {});
        rig.set("mix", 0.0f);
        const auto out = rig.run({ left, right });
        EXPECT_EQ(out[0], left);
        EXPECT_EQ(out[1], right);
    }

    EffectTestRig stereoRig(doubler, {});
    EffectTestRig monoRig(doubler, {});
    for (auto* rig : { &stereoRig, &monoRig })
    {
        rig->set("mix", 0.8f);
        rig->set("delay", 5.0f);
        rig->set("width", 1.7f);
    }
    const auto stereoOut = stereoRig.run({ left, left });
    EXPECT_EQ(monoRig.run({ left })[0], stereoOut[0]);
    EXPECT_NE(stereoOut[0], stereoOut[1]);

    EffectTestRig unprepared(doubler, {.prepared = false});
    unprepared.set("mix", 0.5f);
    const float m = unprepared.getParameter("mix");
    const auto out = unprepared.run({ left, right });
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_NEAR(out[0][i], left[i] * (1.0f - m), 1.0e-6f) << i;

    EXPECT_TRUE(stereoRig.processAllocatesNothing());
}
