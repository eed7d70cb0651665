#include <gtest/gtest.h>

#include "dsp/SafetyLimiter.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using ZorvSlotDSP::SafetyLimiter;

namespace
{
struct LimiterCase
{
    const char* name;
    double sampleRate;
    int channels;
    int blockSize;
    float peak;                 // input level
    std::vector<float> amounts; // one per block, cycled: threshold and release follow it
    int resetEvery;             // 0 = never
};

float thresholdFor(float amount)
{
    return -0.1f - 11.9f * std::pow(amount, 1.53f);
}

struct Comparison
{
    long long samples = 0, differing = 0;
    double worstUnits = 0.0; // in units of the last place of the framework's output
};

// Runs the framework limiter and ours on the same blocks with the same settings and compares
// every output sample.
Comparison compare(const LimiterCase& c, int blocks)
{
    juce::dsp::Limiter<float> reference;
    reference.prepare({c.sampleRate, static_cast<juce::uint32>(c.blockSize), static_cast<juce::uint32>(c.channels)});
    reference.reset();
    reference.setRelease(45.0f);
    reference.reset();
    SafetyLimiter limiter;
    limiter.prepare(c.sampleRate, c.channels);
    limiter.reset();
    limiter.setRelease(45.0f);
    limiter.reset();

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    juce::AudioBuffer<float> a(c.channels, c.blockSize), b(c.channels, c.blockSize);
    long long n = 0;
    Comparison result;
    for (int block = 0; block < blocks; ++block)
    {
        // Noise bursts swelling and fading, so both stages attack, hold and release.
        for (int i = 0; i < c.blockSize; ++i, ++n)
        {
            const float swell = 0.5f + 0.5f * std::sin(static_cast<float>(n) * 0.0007f);
            for (int ch = 0; ch < c.channels; ++ch)
                a.setSample(ch, i, noise(rng) * c.peak * swell * (ch == 1 ? 0.7f : 1.0f));
        }
        b.makeCopyOf(a, true);

        if (c.resetEvery > 0 && block > 0 && block % c.resetEvery == 0)
        {
            reference.reset();
            limiter.reset();
        }
        const float amount = c.amounts[static_cast<size_t>(block) % c.amounts.size()];
        const float threshold = thresholdFor(amount);
        reference.setThreshold(threshold);
        reference.setRelease(150.0f - 70.0f * amount);
        limiter.setThreshold(threshold);
        limiter.setRelease(150.0f - 70.0f * amount);

        juce::dsp::AudioBlock<float> view(a);
        reference.process(juce::dsp::ProcessContextReplacing<float>(view));
        limiter.process(b);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
            {
                const float expected = a.getSample(ch, i), got = b.getSample(ch, i);
                ++result.samples;
                if (std::memcmp(&expected, &got, sizeof(float)) == 0)
                    continue;
                ++result.differing;
                const double unit = std::nextafter(std::abs(expected), 2.0f) - std::abs(expected);
                const double units = std::abs(static_cast<double>(got) - expected) / unit;
                // A NaN counts as far off.
                result.worstUnits = units <= result.worstUnits ? result.worstUnits : (std::isnan(units) ? 1.0e9 : units);
            }
    }
    return result;
}
} // namespace

// The limiter is the framework's, computed in one pass: while it compresses, releases, ramps its
// make-up gain to a new threshold and restarts from a reset, its output stays within a few units
// in the last place of the framework's (a last-bit difference of the first stage's gain passes
// through the second stage and the make-up gain), and nearly every sample is the same float.
TEST(SafetyLimiter, MatchesTheFrameworkLimiter)
{
    const std::vector<LimiterCase> cases {
        {"steady amount, loud noise", 48000.0, 2, 512, 2.0f, {0.215f}, 0},
        {"steady amount, quiet signal below both thresholds", 48000.0, 2, 512, 0.05f, {0.5f}, 0},
        {"amount moving every block (make-up gain ramps)", 48000.0, 2, 512, 1.5f, {0.0f, 0.3f, 1.0f, 0.6f}, 0},
        {"ramp longer than a block (64-sample blocks)", 48000.0, 2, 64, 1.5f, {0.1f, 0.1f, 0.9f, 0.9f, 0.9f}, 0},
        {"resets between blocks", 44100.0, 2, 256, 1.2f, {1.0f, 0.4f}, 3},
        {"mono at 96 kHz", 96000.0, 1, 1024, 3.0f, {0.8f}, 0},
        {"odd block length, four channels", 192000.0, 4, 77, 1.0f, {0.05f, 0.95f}, 5},
    };
    for (const auto& c : cases)
    {
        const auto result = compare(c, 120);
        EXPECT_LE(result.worstUnits, 4.0) << c.name;
        EXPECT_LE(result.differing * 1000, result.samples) << c.name;
    }
}

TEST(SafetyLimiter, OutputStaysWithinTheClipAndResetForgetsTheEnvelope)
{
    SafetyLimiter limiter;
    limiter.prepare(48000.0, 2);
    limiter.setThreshold(-12.0f);
    limiter.setRelease(80.0f);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, (i % 2 == 0 ? 8.0f : -8.0f));
        limiter.process(buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_LE(std::abs(buffer.getSample(ch, i)), 1.0f);
    }
    // A quiet signal right after a reset passes with only the make-up gain, not the gain
    // reduction the loud blocks left behind.
    limiter.reset();
    buffer.clear();
    buffer.setSample(0, 0, 0.01f);
    limiter.process(buffer);
    const float makeUp = std::pow(10.0f, 0.1875f) * juce::Decibels::decibelsToGain(12.0f);
    EXPECT_NEAR(buffer.getSample(0, 0), 0.01f * makeUp, 1.0e-6f);
}

// A silent stretch leaves the limiter exactly where working through it sample by sample does:
// the twin is fed negative zeros, which are not silence to the shortcut but are to the
// arithmetic, so it takes the per-sample path. The sound that follows comes out the same to the
// bit, also while the make-up gain was ramping through the silence.
TEST(SafetyLimiter, SilenceAtRestSkipsTheWorkAndChangesNothing)
{
    SafetyLimiter shortcut, stepped;
    for (auto* l : {&shortcut, &stepped})
        l->prepare(48000.0, 2);
    juce::AudioBuffer<float> a(2, 512), b(2, 512);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
    const auto burst = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const auto x = noise(rng);
                a.setSample(ch, i, x);
                b.setSample(ch, i, x);
            }
    };
    // Fresh: at rest from the start; the threshold moves, so the make-up gain ramps.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        for (auto* l : {&shortcut, &stepped})
            l->setThreshold(round == 0 ? -3.0f : -9.0f);
        a.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(b.getWritePointer(ch), -0.0f, 512);
        shortcut.process(a);
        stepped.process(b);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(a.getSample(ch, i), 0.0f);
        burst();
        shortcut.process(a);
        stepped.process(b);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), 512 * sizeof(float)), 0) << ch;
        // After the sound the envelopes decay; once they are at zero the shortcut takes over again.
        for (int block = 0; block < 1200; ++block)
        {
            a.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill(b.getWritePointer(ch), -0.0f, 512);
            juce::ScopedNoDenormals noDenormals;
            shortcut.process(a);
            stepped.process(b);
        }
    }
}

