/*
 * Checks the ratchet, which captures the sound after a trigger and replays it as a burst of timed
 * repeats. Most tests drive RatchetEngine directly: they change a few fields of baseParams, then
 * either call trigger and read the onset table, or send a signal through runEngine and locate the
 * repeats in the output. The engine must be prepared first, and its capture, burst, hold-off and
 * random state carry over from one block to the next. The last test goes through the effect
 * itself, to check how its parameters, tempo and note-on reach the engine.
 */
#include <gtest/gtest.h>

#include "dsp/RatchetEngine.h"
#include "dsp/effects/RatchetEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ExactlyEqual.h"

#include <cmath>

using namespace zorv::test;
using ZorvSlotDSP::RatchetEngine;
using ZorvSlotDSP::RatchetParams;

namespace
{
// A burst that is easy to calculate: division 3 is a quarter of a beat, so at 120 BPM and 48 kHz
// the 4 repeats lie 6000 samples apart. While sync is on, rate has no influence. Probability 1
// makes each trigger fire, and trigger 0 listens for audio attacks alone.
RatchetParams baseParams()
{
    RatchetParams p;
    p.mix = 1.0f;
    p.count = 4;
    p.multiplier = 1;
    p.sync = true;
    p.rate = 55.0f;
    p.division = 3;
    p.probability = 1.0f;
    p.trigger = 0;
    p.threshold = -30.0f;
    return p;
}

// Runs a mono signal (fed to both channels) through the engine in blocks.
std::vector<std::vector<float>> runEngine(RatchetEngine& engine, const std::vector<float>& input, const RatchetParams& p,
                                          double tempo, int blockSize, int noteOnBlock = -1)
{
    std::vector<std::vector<float>> out(2, std::vector<float>(input.size()));
    const int total = static_cast<int>(input.size());
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int start = 0, block = 0; start < total; start += blockSize, ++block)
    {
        // The last block may be shorter, so a signal length need not be a multiple of the block
        // size.
        const int n = std::min(blockSize, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.copyFrom(0, 0, input.data() + start, n);
        buffer.copyFrom(1, 0, input.data() + start, n);
        // Blocks count from 0, so the default noteOnBlock of -1 never matches and no note is sent.
        engine.process(buffer, p, tempo, block == noteOnBlock);
        for (int c = 0; c < 2; ++c)
            std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + n, out[static_cast<size_t>(c)].begin() + start);
    }
    return out;
}

// Start of every run of non-zero output that follows at least minGap zero samples.
std::vector<int> burstStarts(const std::vector<float>& x, int minGap)
{
    std::vector<int> starts;
    // Starts as if a full gap had already passed, so that sound on sample 0 counts as a burst.
    int zeros = minGap;
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        if (! zorv::test::exactlyEqual(x[static_cast<size_t>(i)], 0.0f))
        {
            // A zero run shorter than minGap does not split a burst, so a stray zero inside a
            // repeat adds no false start.
            if (zeros >= minGap)
                starts.push_back(i);
            zeros = 0;
        }
        else
            ++zeros;
    }
    return starts;
}

// Each click falls in a straight line from level to level / length. With the defaults it ends at
// 0.018 rather than 0, so burstStarts sees it as one piece. Each position plus length must stay
// within total, since the writes are not bounds-checked.
std::vector<float> clickAt(int total, std::initializer_list<int> positions, int length = 50, float level = 0.9f)
{
    std::vector<float> x(static_cast<size_t>(total), 0.0f);
    for (int p : positions)
        for (int i = 0; i < length; ++i)
            x[static_cast<size_t>(p + i)] = level * (1.0f - static_cast<float>(i) / static_cast<float>(length));
    return x;
}
} // namespace

TEST(RatchetEffect, RepeatsFollowTheSyncedDivisionAtTheTempo)
{
    struct Case
    {
        double tempo;
        int division;
        double beats; // the label's note value in quarter-note beats
    };
    // The last row has no usable tempo and must act as 120 BPM, giving an interval of 3000
    // samples.
    const Case cases[] {{120.0, 3, 0.25}, {90.0, 4, 1.0 / 3.0}, {140.0, 5, 0.5}, {174.0, 0, 1.0 / 16.0}, {0.0, 1, 0.125}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " division " << c.division);
        const double tempo = c.tempo > 0.0 ? c.tempo : 120.0;
        const double interval = 60.0 / tempo * c.beats * 48000.0;

        RatchetEngine engine;
        engine.prepare(48000.0);
        auto p = baseParams();
        p.division = c.division;
        // Six intervals and a margin leave time for the fourth repeat to finish, which the
        // isPlaying check at the end relies on.
        const int total = static_cast<int>(interval * 6.0) + 10000;
        const auto input = clickAt(total, {0});
        const auto out = runEngine(engine, input, p, c.tempo, 256);

        // The dry click passes the saturator at the start; after it only repeats sound.
        const auto starts = burstStarts(out[0], 8);
        // The dry click and four repeats.
        ASSERT_EQ(starts.size(), 5u);
        EXPECT_EQ(starts[0], 0);
        // An onset between two samples sounds on the next whole one: at 90 BPM the interval is
        // 10666.67, so the repeats start at 10667, 21334 and 32000. Taking off 1.0e-9 keeps
        // rounding noise in a whole product such as 32000 from lifting it to 32001.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(starts[static_cast<size_t>(k)], static_cast<int>(std::ceil(interval * k - 1.0e-9))) << "repeat " << k;

        // Each repeat replays the captured click at the centre pan gain.
        const int first = starts[1];
        // An onset between samples need not line up with the captured samples, so values are
        // compared just for whole intervals, here 6000 and 3000.
        if (zorv::test::exactlyEqual(interval, std::floor(interval)))
        {
            // The captured sample is scaled by 0.72 and the centre pan gain, then saturated: 0.9
            // becomes about 0.458 and leaves as about 0.429.
            for (int j = 0; j < 50; ++j)
                ASSERT_NEAR(out[0][static_cast<size_t>(first + j)], std::tanh(0.72f * std::sqrt(0.5f) * input[static_cast<size_t>(j)]), 1.0e-6f);
        }
        EXPECT_FALSE(engine.isPlaying());
    }
}

TEST(RatchetEffect, OnsetTableFollowsCountMultiplierAndCurve)
{
    struct Case
    {
        int count, multiplier;
        float curve;
        int expectedRepeats;
    };
    // The last two rows test the limits on count: 0 acts as 1, and 40 acts as 16, which times 4
    // gives 64 repeats.
    const Case cases[] {{16, 8, 0.0f, 128}, {5, 1, 1.0f, 5}, {5, 1, -1.0f, 5}, {4, 2, 0.5f, 8}, {0, 1, 0.0f, 1}, {40, 4, 0.0f, 64}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " x" << c.multiplier << " curve " << c.curve);
        RatchetEngine engine;
        engine.prepare(48000.0);
        auto p = baseParams();
        p.sync = false;
        p.rate = 100.0f;
        p.count = c.count;
        p.multiplier = c.multiplier;
        p.curve = c.curve;
        // Triggering directly builds the table at once, without audio or an attack to detect.
        engine.trigger(p, 120.0);

        ASSERT_EQ(engine.getOnsetCount(), c.expectedRepeats);
        const double f = 4800.0;
        // The first repeat comes one full interval after the trigger, 100 ms or 4800 samples,
        // whatever the curve.
        EXPECT_DOUBLE_EQ(engine.getOnsetTime(0), f);
        const int n = c.expectedRepeats;
        // With a single repeat the loop does not run, which also keeps n - 1 from dividing by
        // zero.
        for (int k = 0; k + 1 < n; ++k)
        {
            const double gap = engine.getOnsetTime(k + 1) - engine.getOnsetTime(k);
            // A positive curve shrinks the gaps and a negative one widens them. For curve -1 and 5
            // repeats the last gap, k = 3, is 4800 * 2^0.75, about 8073 samples.
            EXPECT_NEAR(gap, f * std::pow(2.0, -c.curve * k / (n - 1.0)), 1.0e-6) << k;
        }
        // A segment of 0.9 intervals fits the 150 ms capture.
        EXPECT_EQ(engine.getSegmentLength(), 4320);
    }

    // Curve 1 over 5 repeats: gaps of 1, 0.84, 0.71, 0.59 intervals.
    RatchetEngine engine;
    engine.prepare(48000.0);
    auto p = baseParams();
    p.count = 5;
    p.curve = 1.0f;
    engine.trigger(p, 120.0);
    const double f = 6000.0;
    const double expectedGaps[] {1.0, 0.8409, 0.7071, 0.5946};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((engine.getOnsetTime(k + 1) - engine.getOnsetTime(k)) / f, expectedGaps[k], 1.0e-4);
}

TEST(RatchetEffect, SegmentAndIntervalLimits)
{
    struct Case
    {
        bool sync;
        float rateMs;
        double tempo;
        double expectedInterval;
        int expectedSegment;
    };
    const Case cases[] {
        {false, 1.0f, 120.0, 240.0, 216},       // free rate below 5 ms acts as 5 ms
        {false, 900.0f, 120.0, 24000.0, 6720},  // above 500 ms acts as 500 ms; segment capped at 140 ms
        {false, 5.0f, 120.0, 240.0, 216},
        {true, 0.0f, 1000.0, 0.0, 0},           // tempo limited to 400: 1/16 is 1800 samples
    };
    for (const auto& c : cases)
    {
        RatchetEngine engine;
        engine.prepare(48000.0);
        auto p = baseParams();
        p.sync = c.sync;
        p.rate = c.rateMs;
        engine.trigger(p, c.tempo);
        // The synced row's own expected values are not read. Its tempo of 1000 acts as 400, so the
        // interval is 1800 samples and the segment 0.9 of that, 1620.
        const double interval = c.sync ? 60.0 / 400.0 * 0.25 * 48000.0 : c.expectedInterval;
        const int segment = c.sync ? static_cast<int>(0.9 * interval) : c.expectedSegment;
        EXPECT_NEAR(engine.getOnsetTime(0), interval, 1.0e-6);
        EXPECT_EQ(engine.getSegmentLength(), segment);
    }

    // Very short intervals still capture 64 samples.
    RatchetEngine tiny;
    // At 1000 Hz one sample lasts 1 ms, so a rate of 5 ms would give an interval of 5 samples and
    // a segment of 4. Both lower limits take over, 8 and 64 samples, and the segment becomes
    // longer than the interval.
    tiny.prepare(1000.0);
    auto p = baseParams();
    p.sync = false;
    p.rate = 5.0f;
    tiny.trigger(p, 120.0);
    EXPECT_EQ(tiny.getCapacity(), 158);
    EXPECT_DOUBLE_EQ(tiny.getOnsetTime(0), 8.0);
    EXPECT_EQ(tiny.getSegmentLength(), 64);
}

TEST(RatchetEffect, PitchAndPanProgressAlongTheRepeats)
{
    RatchetEngine engine;
    engine.prepare(48000.0);
    auto p = baseParams();
    p.pitch = 12.0f;
    p.pan = 1.0f;
    p.mix = 1.0f;
    // 1/16 at 120: repeats at 6000, 12000, 18000, 24000; segments of 5400 samples.
    std::vector<float> input(30000, 0.0f);
    // The level is low so that the saturator stays almost linear and does not bend the level
    // ratios measured below, yet high enough to trigger. The tone ends at 5400, before the first
    // repeat at 6000, so no dry sound mixes into the measurements.
    const auto tone = sineWave(500.0, 48000.0, 5400, 0.05f);
    std::copy(tone.begin(), tone.end(), input.begin());
    input[0] = 0.05f; // the attack lands on the first sample
    const auto out = runEngine(engine, input, p, 120.0, 512);

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(testing::Message() << "repeat " << k);
        // Pitch and pan grow in equal steps and reach their full values on the last repeat: the
        // first has a quarter of the octave, about 594.6 Hz, and the fourth all of it, 1000 Hz.
        const double progress = (k + 1) / 4.0;
        // Skips the first 20 samples of the repeat. The last repeat plays at double speed and uses
        // up its 5400 samples in 2700, so the 2000 measured ones still fit.
        const size_t start = static_cast<size_t>(6000 * (k + 1) + 20);
        const size_t end = start + 2000;
        const double speed = std::pow(2.0, progress);
        const double expectedHz = 500.0 * speed;
        // Measured on the right because the pan moves there; on the last repeat the left side has
        // no signal left to measure.
        EXPECT_NEAR(zeroCrossingFrequency(out[1], start, end, 48000.0), expectedHz, expectedHz * 0.004);

        const double a = progress;
        // Equal-power pan gains, left over right: 0.775 at a quarter of the way and 0 at full
        // right.
        const double expectedRatio = std::sqrt((1.0 - a) / 2.0) / std::sqrt((1.0 + a) / 2.0);
        EXPECT_NEAR(rms(out[0], start, end - start) / rms(out[1], start, end - start), expectedRatio, 0.01);
    }
}

TEST(RatchetEffect, TriggerSourcesAndAudioHoldOff)
{
    struct Case
    {
        int trigger;
        bool noteOn;
        bool attack;
        bool expectRepeat;
    };
    // Source 0 reacts to attacks, 1 to notes and 2 to either. Each source also meets the event it
    // must ignore or the second one it must accept.
    const Case cases[] {
        {0, false, true, true}, {0, true, false, false},  {1, false, true, false},
        {1, true, true, true},  {2, true, false, true},   {2, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " noteOn " << c.noteOn << " attack " << c.attack);
        RatchetEngine engine;
        engine.prepare(48000.0);
        auto p = baseParams();
        p.trigger = c.trigger;
        p.count = 1;
        p.sync = false;
        p.rate = 100.0f;
        // A note-on without an attack captures a quiet tone below the threshold.
        std::vector<float> input = c.attack ? clickAt(12000, {0}) : sineWave(300.0, 48000.0, 12000, 0.01f);
        const auto out = runEngine(engine, input, p, 120.0, 512, c.noteOn ? 0 : -1);
        float repeatPeak = 0.0f;
        // The one repeat is due at 4800. Subtracting the saturated input removes the dry tone,
        // which is still sounding in the rows without an attack, and leaves the repeat. That
        // tone's repeat peaks near 0.005, well over the limit of 1.0e-3.
        for (size_t i = 4800; i < 4800 + 50; ++i)
            repeatPeak = std::max(repeatPeak, std::abs(out[0][i] - std::tanh(input[i])));
        EXPECT_EQ(repeatPeak > 1.0e-3f, c.expectRepeat) << repeatPeak;
    }

    // Audio attacks 20 ms apart are held off: the one repeat replays the capture holding both
    // clicks. 50 ms apart the second restarts the burst, and its repeat follows it.
    struct HoldCase
    {
        int secondAttack;
        std::vector<int> expectedStarts;
    };
    // The first case expects the repeat at 4800 with its second click 960 later. In the second
    // case the restart at 2400 drops the repeat due at 4800 and sets a new one at 2400 + 4800 =
    // 7200.
    for (const auto& h : {HoldCase {960, {0, 960, 4800, 5760}}, HoldCase {2400, {0, 2400, 7200}}})
    {
        SCOPED_TRACE(testing::Message() << "second attack at " << h.secondAttack);
        RatchetEngine engine;
        engine.prepare(48000.0);
        auto p = baseParams();
        p.count = 1;
        p.sync = false;
        p.rate = 100.0f;
        const auto input = clickAt(12000, {0, h.secondAttack});
        const auto out = runEngine(engine, input, p, 120.0, 480);
        EXPECT_EQ(burstStarts(out[0], 8), h.expectedStarts);
    }
}

TEST(RatchetEffect, ProbabilityRollsTheFixedSeedSequence)
{
    RatchetEngine engine;
    engine.prepare(48000.0);
    auto p = baseParams();
    p.probability = 0.5f;

    // Runs a copy of the engine's generator alongside it, so seed, multiplier and increment must
    // match the engine's. A change to them there alters which bursts fire and has to be repeated
    // here.
    std::uint64_t s = 0x52544348ULL;
    int fired = 0;
    for (int i = 0; i < 40; ++i)
    {
        engine.reset(); // the generator runs on across resets
        engine.trigger(p, 120.0);
        s = (s * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
        // The upper 32 bits of the 48-bit state become a number from 0 up to, but not including,
        // 1.
        const double u = std::min(static_cast<double>(static_cast<std::uint32_t>(s >> 16)) / 4294967296.0, 0.9999999);
        // Each trigger must use up exactly one number; an extra or missing draw would shift the
        // sequences against each other for the rest of the loop.
        EXPECT_EQ(engine.isPlaying(), u <= 0.5) << i;
        fired += engine.isPlaying() ? 1 : 0;
    }
    EXPECT_GT(fired, 5);
    EXPECT_LT(fired, 35);

    p.probability = 0.0f;
    // Ends a burst that the last roll may have started, which would otherwise keep isPlaying true
    // and fail the checks below.
    engine.reset();
    for (int i = 0; i < 20; ++i)
    {
        engine.trigger(p, 120.0);
        EXPECT_FALSE(engine.isPlaying());
    }
}

TEST(RatchetEffect, IdleShortcutMatchesTheFullPath)
{
    RatchetEngine fast, full;
    fast.prepare(48000.0);
    full.prepare(48000.0);
    // This engine takes the long way through silence and serves as the reference.
    full.setIdleShortcutEnabled(false);
    auto p = baseParams();
    p.mix = 0.8f;

    // A burst, a long silence (the follower decays to zero, the burst ends), another burst.
    std::vector<float> input(120000, 0.0f);
    // The first burst is over by about sample 29400, so some 60000 silent samples follow before
    // the second click. That click shows whether the shortcut left the state the full path would
    // have.
    const auto a = clickAt(120000, {0, 90000});
    std::copy(a.begin(), a.end(), input.begin());
    const auto outFast = runEngine(fast, input, p, 120.0, 256);
    const auto outFull = runEngine(full, input, p, 120.0, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(outFast[0][i], outFull[0][i]) << i;
    // Equal hold-off means that both engines would accept the next attack at the same sample,
    // which equal output alone does not show.
    EXPECT_EQ(fast.getHoldOff(), full.getHoldOff());

    // Idle on silence: nothing is written and only the hold-off runs down.
    RatchetEngine idle;
    idle.prepare(48000.0);
    runEngine(idle, clickAt(40000, {0}), p, 120.0, 256);
    // The idle state needs both: no burst running and a follower that has decayed to exactly zero.
    ASSERT_FALSE(idle.isPlaying());
    ASSERT_EQ(idle.getFollower(), 0.0f);
    juce::AudioBuffer<float> silent(2, 300);
    silent.clear();
    idle.process(silent, p, 120.0, false);
    // Compares bits because -0.0f equals 0.0f in an ordinary comparison, so a write of negative
    // zero would go unnoticed.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(silent.getSample(c, i)), 0u);
}

TEST(RatchetEffect, EffectReadsParametersAndStaysRealTimeSafe)
{
    EffectTestRig rig(7, {});
    rig.set("mix", 1.0f);
    rig.set("count", 3.0f);
    // The value is a position in a list, not the factor itself: 1 means 2x, so 3 repeats become
    // the 6 onsets expected below.
    rig.set("countMultiplier", 1.0f); // 2x
    rig.set("timing", 1.0f);
    rig.set("division", 5.0f); // 1/8
    rig.set("probability", 1.0f);
    rig.set("trigger", 1.0f); // MIDI
    rig.tempoBpm = 150.0;

    auto& engine = rig.as<ZorvSlotDSP::RatchetEffect>().getEngine();
    juce::AudioBuffer<float> buffer(2, 256);
    // The input is silent, so the note-on alone can start the burst.
    buffer.clear();
    rig.noteOn = true;
    {
        AllocationGuard guard;
        rig.process(buffer);
        // Cleared after one block; left on, it would report a new note in each of the following
        // blocks.
        rig.noteOn = false;
        for (int i = 0; i < 10; ++i)
            rig.process(buffer);
        EXPECT_TRUE(guard.clean());
    }
    ASSERT_EQ(engine.getOnsetCount(), 6);
    // An eighth at 150 BPM lasts 0.2 s, or 9600 samples.
    EXPECT_NEAR(engine.getOnsetTime(0), 60.0 / 150.0 * 0.5 * 48000.0, 1.0e-6);

    // Unprepared: the block passes through.
    auto fresh = ZorvSlotDSP::createSlotEffect(7);
    juce::AudioBuffer<float> mono(1, 32);
    for (int i = 0; i < 32; ++i)
        mono.setSample(0, i, 0.9f);
    fresh->process(mono, rig.makeContext());
    // Exactly 0.9 also shows that the saturator was skipped, since it would have turned the value
    // into about 0.716.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(mono.getSample(0, i), 0.9f);
}
