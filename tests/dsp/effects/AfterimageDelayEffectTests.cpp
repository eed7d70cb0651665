#include <gtest/gtest.h>

#include "dsp/AfterimageDelayEngine.h"
#include "dsp/effects/AfterimageDelayEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ExactlyEqual.h"

#include <bit>
#include <cmath>

using namespace zorv::test;
using ZorvSlotDSP::DelayParams;
using ZorvSlotDSP::AfterimageDelayEngine;

namespace
{
DelayParams plainParams()
{
    DelayParams p;
    p.mix = 1.0f;
    p.feedback = 0.0f;
    p.tone = 20000.0f;
    p.sync = false;
    p.time = 250.0f;
    p.pitchWindow = 45.0f;
    p.gateRepeats = 4;
    p.gateTime = 750.0f;
    p.gateRelease = 30.0f;
    return p;
}

struct StereoSignal
{
    std::vector<float> left, right;
};

// Feeds the engine in blocks; trigger fires at the start of the given block.
StereoSignal runEngine(AfterimageDelayEngine& engine, const StereoSignal& in, const DelayParams& p, double tempo, int blockSize,
                 int triggerBlock = -1)
{
    StereoSignal out = in;
    const int total = static_cast<int>(in.left.size());
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int start = 0, block = 0; start < total; start += blockSize, ++block)
    {
        const int n = std::min(blockSize, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.copyFrom(0, 0, in.left.data() + start, n);
        buffer.copyFrom(1, 0, in.right.data() + start, n);
        engine.process(buffer, p, tempo, block == triggerBlock);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.left.begin() + start);
        std::copy(buffer.getReadPointer(1), buffer.getReadPointer(1) + n, out.right.begin() + start);
    }
    return out;
}

StereoSignal stereoImpulse(int total, float left = 1.0f, float right = 1.0f)
{
    StereoSignal s {std::vector<float>(static_cast<size_t>(total), 0.0f), std::vector<float>(static_cast<size_t>(total), 0.0f)};
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

int firstNonZeroAfter(const std::vector<float>& x, int from)
{
    for (int i = from; i < static_cast<int>(x.size()); ++i)
        if (! zorv::test::exactlyEqual(x[static_cast<size_t>(i)], 0.0f))
            return i;
    return -1;
}

float toneCoefficient(double hz, double rate)
{
    return static_cast<float>(std::exp(-2.0 * juce::MathConstants<double>::pi * std::min(hz, 0.45 * rate) / rate));
}
} // namespace

TEST(AfterimageDelayEffect, EchoArrivesAfterTheSyncedDivision)
{
    struct Case
    {
        double tempo;
        int division;
        double beats; // the label's note value in quarter-note beats
    };
    const Case cases[] {
        {120.0, 7, 0.75},      // 1/8.
        {120.0, 0, 0.125},     // 1/32
        {100.0, 6, 2.0 / 3.0}, // 1/4T
        {150.0, 9, 4.0 / 3.0}, // 1/2T
        {0.0, 14, 4.0},        // 1 Bar at the default tempo
        {500.0, 11, 2.0},      // 1/2 at the tempo limit of 400
        {20.0, 16, 8.0},       // 2 Bars: 24 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " division " << c.division);
        const double tempo = c.tempo <= 0.0 ? 120.0 : std::min(c.tempo, 400.0);
        const int expected = static_cast<int>(std::lround(60.0 / tempo * c.beats * 48000.0));

        AfterimageDelayEngine engine;
        engine.prepare(48000.0);
        auto p = plainParams();
        p.sync = true;
        p.division = c.division;
        const auto out = runEngine(engine, stereoImpulse(expected + 100), p, c.tempo, 512);

        EXPECT_EQ(firstNonZeroAfter(out.left, 1), expected);
        EXPECT_EQ(firstNonZeroAfter(out.right, 1), expected);
        // The impulse enters through the saturator and leaves through the tone low-pass.
        const float a = toneCoefficient(20000.0, 48000.0);
        EXPECT_NEAR(out.left[static_cast<size_t>(expected)], std::tanh(1.0f) * (1.0f - a), 1.0e-5f);
        EXPECT_NEAR(out.left[static_cast<size_t>(expected + 1)], std::tanh(1.0f) * (1.0f - a) * a, 1.0e-5f);
    }
}

// 2 Bars at the slowest tempo with the widest stereo offset is the longest delay there is: the
// right line's echo still arrives, and the lines hold nothing beyond it.
TEST(AfterimageDelayEffect, LinesHoldTheLongestReachableDelayAndNoMore)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        AfterimageDelayEngine engine;
        engine.prepare(rate);
        auto p = plainParams();
        p.sync = true;
        p.division = 16; // 2 Bars: 24 s at 20 BPM
        p.stereoOffset = 0.5f;
        const double longest = 24.0 * rate * 1.225;
        StereoSignal in = stereoImpulse(static_cast<int>(longest) + 2000);
        for (size_t i = 0; i < 20; ++i)
            in.left[i] = in.right[i] = 1.0f;
        const auto out = runEngine(engine, in, p, 20.0, 4096);
        EXPECT_NEAR(firstNonZeroAfter(out.left, 20), 24.0 * rate * 0.775, 1.0);
        EXPECT_NEAR(firstNonZeroAfter(out.right, 20), longest, 1.0);
        EXPECT_LT(engine.getBufferLength(), longest + 64.0);
    }
}

TEST(AfterimageDelayEffect, FreeTimeStereoOffsetAndPingPong)
{
    {
        AfterimageDelayEngine engine;
        engine.prepare(48000.0);
        auto p = plainParams();
        p.stereoOffset = 0.5f; // left 0.775, right 1.225 of 250 ms
        // A 20-sample pulse: the products land a hair off whole samples, and on the first pass a
        // tap reaching one sample beyond what was written reads nothing.
        StereoSignal in = stereoImpulse(16000);
        for (size_t i = 0; i < 20; ++i)
            in.left[i] = in.right[i] = 1.0f;
        const auto out = runEngine(engine, in, p, 120.0, 256);
        EXPECT_NEAR(firstNonZeroAfter(out.left, 20), 9300, 1);
        EXPECT_NEAR(firstNonZeroAfter(out.right, 20), 14700, 1);
    }

    // Ping-pong: the mid signal enters on the left, and every repeat changes sides.
    AfterimageDelayEngine engine;
    engine.prepare(48000.0);
    auto p = plainParams();
    p.time = 100.0f;
    p.pingPong = true;
    p.feedback = 0.5f;
    const auto out = runEngine(engine, stereoImpulse(20000, 1.0f, 0.0f), p, 120.0, 256);
    EXPECT_EQ(firstNonZeroAfter(out.left, 1), 4800);
    EXPECT_EQ(firstNonZeroAfter(out.right, 1), 9600);
    EXPECT_NEAR(out.left[4800], std::tanh(0.5f) * (1.0f - toneCoefficient(20000.0, 48000.0)), 1.0e-5f);
    EXPECT_GT(std::abs(out.left[14400]), 0.0f);
    EXPECT_LT(std::abs(out.right[14400]), 1.0e-6f);
    EXPECT_LT(std::abs(out.left[9600]), 1.0e-6f);
}

// A long block runs the loop in stretches shorter than the shortest tap; sample by sample it
// has none. Delays of one or two samples, near the stretch length and beyond, from the empty
// line on, in both routings: every sample must be the very one.
TEST(AfterimageDelayEffect, BlockSizeChangesNoSampleWhateverTheDelay)
{
    // At 1 kHz a millisecond is a sample.
    constexpr double rate = 1000.0;
    struct Setting
    {
        float timeMs, stereoOffset;
        bool pingPong;
    };
    const Setting settings[] = { { 1.0f, 0.0f, false }, { 1.5f, 0.5f, true }, { 2.0f, -0.5f, false },
                                 { 2.5f, 0.2f, true },  { 63.0f, 0.0f, false }, { 64.0f, 0.0f, true },
                                 { 64.5f, 0.0f, false }, { 65.0f, 0.0f, false }, { 66.0f, -0.01f, true },
                                 { 130.25f, 0.37f, false } };
    StereoSignal in { std::vector<float>(3000, 0.0f), std::vector<float>(3000, 0.0f) };
    juce::AudioBuffer<float> noise(2, 1200);
    fillNoise(noise, 17u, 0.8f);
    for (size_t i = 0; i < 1200; ++i)
    {
        in.left[i] = noise.getSample(0, static_cast<int>(i));
        in.right[i] = noise.getSample(1, static_cast<int>(i));
    }
    for (const auto& setting : settings)
    {
        auto p = plainParams();
        p.time = setting.timeMs;
        p.stereoOffset = setting.stereoOffset;
        p.pingPong = setting.pingPong;
        p.feedback = 0.93f;
        p.tone = 300.0f;
        p.diffusion = 0.4f;
        p.mix = 0.8f;
        AfterimageDelayEngine whole, single;
        whole.prepare(rate);
        single.prepare(rate);
        const auto a = runEngine(whole, in, p, 120.0, 512);
        const auto b = runEngine(single, in, p, 120.0, 1);
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.left[i]), std::bit_cast<std::uint32_t>(b.left[i]))
                << setting.timeMs << " ms, sample " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.right[i]), std::bit_cast<std::uint32_t>(b.right[i]))
                << setting.timeMs << " ms, sample " << i;
        }
        // The echoes ring on after the input ends.
        float tail = 0.0f;
        for (size_t i = 1200; i < 1400; ++i)
            tail += std::abs(a.left[i]) + std::abs(a.right[i]);
        EXPECT_GT(tail, 0.1f) << setting.timeMs << " ms";
    }
}

TEST(AfterimageDelayEffect, FreezeCirculatesTheLoopUnchanged)
{
    AfterimageDelayEngine engine;
    engine.prepare(48000.0);
    auto p = plainParams();
    p.time = 50.0f; // 2400 samples
    p.feedback = 0.3f;

    StereoSignal in = stereoImpulse(2400 * 10, 0.5f, 0.25f);
    StereoSignal out = in;
    juce::AudioBuffer<float> buffer(2, 480);
    std::vector<float> previousPeriod;
    int comparedPeriods = 0;
    for (int block = 0; block < 50; ++block)
    {
        // Loud input during the freeze must not enter the loop.
        for (int i = 0; i < 480; ++i)
        {
            const float x = block == 0 ? in.left[static_cast<size_t>(i)] : 0.8f * std::sin(0.05f * static_cast<float>(i));
            buffer.setSample(0, i, block == 0 ? in.left[static_cast<size_t>(i)] : x);
            buffer.setSample(1, i, block == 0 ? in.right[static_cast<size_t>(i)] : x);
        }
        p.freeze = block >= 6;
        p.mix = 1.0f;
        engine.process(buffer, p, 120.0, false);
        if (block >= 10)
        {
            // Frozen output is the circulating loop through the tone filter, the dry input is off.
            for (int i = 0; i < 480; ++i)
                out.left[static_cast<size_t>((block % 5) * 480 + i)] = buffer.getSample(0, i);
        }
        if (block >= 10 && block % 5 == 4)
        {
            std::vector<float> period(out.left.begin(), out.left.begin() + 2400);
            if (! previousPeriod.empty())
            {
                for (size_t i = 0; i < period.size(); ++i)
                    ASSERT_NEAR(period[i], previousPeriod[i], 1.0e-6f) << "block " << block << " sample " << i;
                ++comparedPeriods;
            }
            previousPeriod = period;
        }
    }
    EXPECT_EQ(comparedPeriods, 7);
    // The frozen echo still sounds at its level from before the freeze.
    float peak = 0.0f;
    for (float v : previousPeriod)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.2f);
}

TEST(AfterimageDelayEffect, GateReleasesAfterRepeatsOrTimeAndForgetsTheEchoes)
{
    // REPEATS, 4 at 250 ms: the release starts 4 x 250 ms + 30 ms after the trigger.
    {
        AfterimageDelayEngine engine;
        engine.prepare(48000.0);
        auto p = plainParams();
        p.feedback = 0.6f;
        p.gateMode = 1;
        p.hardCutoff = true;
        const int limit = 4 * 12000 + 1440;
        juce::AudioBuffer<float> buffer(2, limit - 1);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        buffer.setSample(1, 0, 1.0f);
        engine.process(buffer, p, 120.0, true);
        EXPECT_TRUE(engine.isGateArmed());
        EXPECT_FALSE(engine.isGateReleased());
        // The fourth echo was heard at full level.
        EXPECT_GT(std::abs(buffer.getSample(0, 48000)), 0.05f);

        juce::AudioBuffer<float> one(2, 1);
        one.clear();
        engine.process(one, p, 120.0, false);
        EXPECT_TRUE(engine.isGateReleased());

        // A hard cutoff fades over 1.5 ms, then the loop is cleared.
        juce::AudioBuffer<float> tail(2, 71);
        tail.clear();
        engine.process(tail, p, 120.0, false);
        EXPECT_FALSE(engine.isGateArmed());
        EXPECT_EQ(engine.getGateLevel(), 0.0f);
        EXPECT_LT(engine.getFilledCount(), 72);
        juce::AudioBuffer<float> after(2, 24000);
        after.clear();
        engine.process(after, p, 120.0, false);
        EXPECT_EQ(after.getMagnitude(0, 0, 24000), 0.0f); // the fifth echo never comes
    }

    // TIME, 100 ms with a 30 ms fade: the level falls linearly from 100 ms on.
    {
        AfterimageDelayEngine engine;
        engine.prepare(48000.0);
        auto p = plainParams();
        p.time = 20.0f;
        p.feedback = 0.9f;
        p.gateMode = 2;
        p.gateTime = 100.0f;
        p.gateRelease = 30.0f;
        // The counter reaches 4800 on sample 4799, where the fade takes its first step.
        juce::AudioBuffer<float> buffer(2, 4799 + 720);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        engine.process(buffer, p, 120.0, true);
        EXPECT_TRUE(engine.isGateReleased());
        EXPECT_NEAR(engine.getGateLevel(), 1.0f - 720.0f / 1440.0f, 1.0e-4f);
    }
}

TEST(AfterimageDelayEffect, PitchedRepeatsAreLimitedToAnOctave)
{
    auto runWithPitch = [](float pitch)
    {
        AfterimageDelayEngine engine;
        engine.prepare(48000.0);
        auto p = plainParams();
        p.time = 200.0f;
        p.feedback = 0.8f;
        p.pitch = pitch;
        StereoSignal in {std::vector<float>(40000, 0.0f), std::vector<float>(40000, 0.0f)};
        const auto tone = sineWave(500.0, 48000.0, 6000, 0.3f);
        std::copy(tone.begin(), tone.end(), in.left.begin());
        std::copy(tone.begin(), tone.end(), in.right.begin());
        return runEngine(engine, in, p, 120.0, 512);
    };
    const auto octave = runWithPitch(12.0f);
    const auto beyond = runWithPitch(24.0f);
    ASSERT_EQ(octave.left, beyond.left);

    // The first repeat is the plain tap; the second went once through the shifter.
    EXPECT_NEAR(zeroCrossingFrequency(octave.left, 9600 + 500, 9600 + 5000, 48000.0), 500.0, 5.0);
    EXPECT_NEAR(zeroCrossingFrequency(octave.left, 19200 + 1500, 19200 + 5000, 48000.0), 1000.0, 20.0);
}

// The shortcut on silence leaves the engine exactly where the full path does: with the gate and
// the repeat pitch (stepped sample by sample), plain (moved by the block) through a change of
// delay time in the silence (a crossfade) and past a whole lap of the line written with zeros,
// and after a gate switched on cleared a line full of sound, whose old samples the silence must
// overwrite.
TEST(AfterimageDelayEffect, SilenceShortcutMatchesTheFullPath)
{
    struct Case
    {
        const char* name;
        bool gated;
        int blockSize;
        int soundBlocks; // sound without a trigger from the first block on, filling the line
    };
    const int lapOf512 = [] {
        AfterimageDelayEngine e;
        e.prepare(48000.0);
        return e.getBufferLength() / 512 + 1;
    }();
    for (const auto& c : {Case{"gate and repeat pitch", true, 256, 0}, Case{"plain", false, 512, 0},
                          Case{"a gate clears a full line", true, 512, lapOf512}})
    {
        SCOPED_TRACE(c.name);
        AfterimageDelayEngine fast, full;
        fast.prepare(48000.0);
        full.prepare(48000.0);
        full.setSilenceShortcutEnabled(false);
        auto p = plainParams();
        p.time = 30.0f;
        p.feedback = 0.7f;
        if (c.gated)
        {
            p.pitch = 5.0f;
            p.gateMode = 2;
            p.gateTime = 60.0f;
            p.gateRelease = 10.0f;
        }

        // Silence, a triggered burst (which the gate, where on, later forgets), silence, a second
        // burst. Plain, the second comes once the echoes have died and the line has gone round.
        const int lap = fast.getBufferLength() / c.blockSize;
        const int first = c.soundBlocks + 20;
        const int second = c.gated ? first + 100 : first + 1000 + lap;
        const int blocks = second + 80;
        juce::AudioBuffer<float> a(2, c.blockSize), b(2, c.blockSize);
        int shortcutBlocks = 0;
        for (int block = 0; block < blocks; ++block)
        {
            a.clear();
            const bool trigger = block == first || block == second;
            const int soundLength = block < c.soundBlocks ? c.blockSize : trigger ? 64 : 0;
            for (int i = 0; i < soundLength; ++i)
            {
                const auto t = static_cast<float>(block * c.blockSize + i);
                a.setSample(0, i, 0.7f * std::sin(0.3f * t));
                a.setSample(1, i, -0.4f * std::sin(0.2f * t));
            }
            if (!c.gated && block == second - 40)
                p.time = 45.0f;
            // The gate comes on with the first burst, after the line filled with sound.
            if (c.gated)
                p.gateMode = block < c.soundBlocks ? 0 : 2;
            b.makeCopyOf(a, true);
            fast.process(a, p, 120.0, trigger);
            full.process(b, p, 120.0, trigger);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(a.getSample(ch, i)), std::bit_cast<std::uint32_t>(b.getSample(ch, i)))
                        << "block " << block << " sample " << i;
            shortcutBlocks += fast.isKnownSilent() ? 1 : 0;
            if (block == second - 1)
                EXPECT_TRUE(fast.isKnownSilent() && !fast.isCrossfading());
        }
        // The shortcut ran after the reset or the first sound, and again once the loop was
        // silent (with the gate, once it had cleared the loop: the second burst is forgotten too).
        EXPECT_GT(shortcutBlocks, c.gated && c.soundBlocks > 0 ? 50 : 100);
        if (c.gated)
            EXPECT_TRUE(fast.isKnownSilent());
    }
}

TEST(AfterimageDelayEffect, StartUpGuardKeepsTheDryAloneUntilTheFirstEcho)
{
    EffectTestRig rig(8, {});
    rig.set("mix", 1.0f);
    rig.set("timing", 0.0f);
    rig.set("time", 100.0f);
    rig.set("feedback", 0.5f);
    rig.set("pingPong", 0.0f);

    const auto input = sineWave(440.0, 48000.0, 9600, 0.5f);
    auto& effect = rig.as<ZorvSlotDSP::AfterimageDelayEffect>();
    juce::AudioBuffer<float> buffer(2, 480);
    for (int block = 0; block < 20; ++block)
    {
        buffer.copyFrom(0, 0, input.data() + block * 480, 480);
        buffer.copyFrom(1, 0, input.data() + block * 480, 480);
        AllocationGuard guard;
        rig.process(buffer);
        EXPECT_TRUE(guard.clean());
        if (block < 10) // one delay time: 4800 samples
        {
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ(buffer.getSample(0, i), input[static_cast<size_t>(block * 480 + i)]) << block;
        }
        // Then the wet share fades in over 50 ms, five blocks.
        EXPECT_EQ(effect.isStartUpActive(), block < 14) << block;
    }

    rig.getEffect().reset();
    EXPECT_TRUE(effect.isStartUpActive());

    // Unprepared: the block passes through.
    auto fresh = ZorvSlotDSP::createSlotEffect(8);
    juce::AudioBuffer<float> mono(1, 32);
    for (int i = 0; i < 32; ++i)
        mono.setSample(0, i, 0.3f);
    fresh->process(mono, rig.makeContext());
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(mono.getSample(0, i), 0.3f);
}
