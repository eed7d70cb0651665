/*
 * Checks a reverb core on its own, then the engine and effect built around it. The core tests
 * compare it with juce::Reverb and with itself run on silence. The engine tests mostly start from
 * one shared parameter set, change a few fields, prepare a fresh engine and feed it blocks, since
 * tail, gate and ramp state carry over from one process call to the next. Expected values are
 * worked out from formulas or sample counts at 48 kHz and 120 bpm, so changing a constant in the
 * engine means changing it here too. The last test goes through the slot effect wrapper.
 */
#include <gtest/gtest.h>

#include "dsp/FreeverbCore.h"
#include "dsp/NullspaceReverbEngine.h"
#include "dsp/effects/NullspaceReverbEffect.h"
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <bit>
#include <cmath>

using namespace zorv::test;
using ZorvSlotDSP::FreeverbCore;
using ZorvSlotDSP::NullspaceReverbEngine;
using ZorvSlotDSP::ReverbParams;

namespace
{
// Fully wet, so the output is the reverb alone unless a test lowers the mix. gateEnabled, freeze
// and the motion depth are not set here and keep the struct's defaults; a test that needs the gate
// has to turn it on itself.
ReverbParams hallParams()
{
    ReverbParams p;
    p.mix = 1.0f;
    p.algorithm = 3; // HALL: no size, damping or width change
    p.preDelay = 0.0f;
    p.size = 0.5f;
    p.decay = 4.5f;
    p.damping = 0.0f;
    p.width = 1.0f;
    p.lowCut = 20.0f;
    p.highCut = 20000.0f;
    p.motionRate = 0.25f;
    p.gateSync = false;
    p.gateLength = 100.0f;
    p.gateRelease = 1.0f;
    p.gateThreshold = 0.0f;
    return p;
}

// Advances the engine by exactly the given number of samples, shortening the last block: 3000
// samples run as five blocks of 512 and one of 440. The gate tests depend on this, because they
// read the gate level at an exact sample. The trigger goes to the first block only, otherwise each
// block would retrigger the gate.
void processSilence(NullspaceReverbEngine& engine, const ReverbParams& p, int samples, bool trigger = false)
{
    juce::AudioBuffer<float> buffer(2, 512);
    for (int done = 0; done < samples; done += 512)
    {
        const int n = std::min(512, samples - done);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        engine.process(buffer, p, 120.0, trigger && done == 0);
    }
}
} // namespace

// Exact equality, not a tolerance: both reverbs get the same noise for 3000 samples, then silence,
// so the later samples compare the decaying tail alone. Any change in the order of the core's
// float operations can break this.
TEST(FreeverbCore, MatchesTheFrameworkReverbSampleForSample)
{
    juce::Reverb reference;
    FreeverbCore core;
    juce::Reverb::Parameters params;
    params.roomSize = 0.83f;
    params.damping = 0.3f;
    params.wetLevel = 1.0f;
    params.dryLevel = 0.0f;
    params.width = 0.7f;
    reference.setSampleRate(48000.0);
    core.setSampleRate(48000.0);
    reference.setParameters(params);
    core.setParameters(params);

    juce::Random random(7);
    for (int i = 0; i < 20000; ++i)
    {
        float l = i < 3000 ? random.nextFloat() - 0.5f : 0.0f;
        float r = i < 3000 ? random.nextFloat() - 0.5f : 0.0f;
        float refL = l, refR = r;
        reference.processStereo(&refL, &refR, 1);
        core.processStereoSample(l, r);
        ASSERT_EQ(l, refL) << i;
        ASSERT_EQ(r, refR) << i;
        // Switching to freeze in mid-run, with the tail still in the buffers, also compares how
        // both handle a parameter change while running, for the remaining 9999 samples.
        if (i == 10000)
        {
            params.freezeMode = 1.0f; // freeze keeps the tail circulating
            reference.setParameters(params);
            core.setParameters(params);
        }
    }
}

// Skipping n samples has to leave the core where n silent samples would. Of the lengths, 1 and 300
// stop inside the 480-step feedback ramp, while 1759 and 5000 run past its end; 5000 also takes
// the comb positions round their buffers.
TEST(FreeverbCore, SkipMovesPositionsAndRampsLikeProcessingSilence)
{
    for (int n : {1, 300, 1759, 5000})
    {
        SCOPED_TRACE(n);
        FreeverbCore skipped, processed;
        skipped.setSampleRate(48000.0);
        processed.setSampleRate(48000.0);
        FreeverbCore::Parameters params;
        params.roomSize = 0.1f; // a ramp of 480 steps towards the new feedback
        skipped.setParameters(params);
        processed.setParameters(params);

        ZorvSlotDSP::skipReverb(skipped, n);
        for (int i = 0; i < n; ++i)
        {
            float l = 0.0f, r = 0.0f;
            processed.processStereoSample(l, r);
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < FreeverbCore::numCombs; ++k)
            {
                // Positions start at 0 and move by one per sample, so the remainder is the
                // expected place. The next check ties the same number to real processing, in case
                // both skip and formula are wrong in the same way.
                EXPECT_EQ(skipped.getCombPosition(c, k), n % skipped.getCombLength(c, k));
                EXPECT_EQ(skipped.getCombPosition(c, k), processed.getCombPosition(c, k));
            }
        EXPECT_EQ(skipped.getAllPassPosition(1, 3), processed.getAllPassPosition(1, 3));
        EXPECT_EQ(skipped.getCurrentFeedback(), processed.getCurrentFeedback());
        EXPECT_TRUE(skipped.buffersSilent());
        EXPECT_TRUE(skipped.dampingStatesSilent());
    }
}

TEST(NullspaceReverbEffect, RoomSizeFollowsSizeDecayAndAlgorithm)
{
    struct Case
    {
        int algorithm;
        float size, decay, damping, width;
        float expectedRoom, expectedDamping, expectedWidth;
    };
    // Share of the room size that comes from decay. Dividing by log(31) makes a decay of 30 give
    // the full 0.45; with the 0.55 that a size of 1 adds, both at maximum reach 1.0 before the
    // algorithm's own offset.
    const auto decayShare = [](double d) { return static_cast<float>(std::log(1.0 + d) / std::log(31.0) * 0.45); };
    const Case cases[] {
        {7, 1.0f, 30.0f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f},                                    // VOID clamps
        {3, 0.0f, 0.1f, 0.5f, 1.0f, decayShare(0.1) + 0.08f, 0.5f, 1.0f},                  // about 0.0125 from decay
        {0, 0.2f, 2.0f, 0.5f, 1.0f, 0.11f + decayShare(2.0) - 0.28f, 0.62f, 0.55f},        // ROOM
        {2, 0.0f, 0.1f, 0.05f, 0.5f, 0.0f, 0.0f, 0.46f},                                   // PLATE clamps at 0
        {-3, 0.5f, 4.5f, 0.45f, 1.0f, 0.275f + decayShare(4.5) - 0.28f, 0.57f, 0.55f},     // below range: ROOM
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.algorithm);
        auto p = hallParams();
        p.algorithm = c.algorithm;
        p.size = c.size;
        p.decay = c.decay;
        p.damping = c.damping;
        p.width = c.width;
        const auto core = NullspaceReverbEngine::coreParameters(p);
        // The table holds unclamped sums, so the limit is applied here. The first ROOM row gives
        // 0.11 + 0.144 - 0.28 = -0.026 and expects 0; the last row gives 0.275 + 0.223 - 0.28 =
        // 0.218, which is the one that really pins the -0.28 offset.
        EXPECT_NEAR(core.roomSize, std::clamp(c.expectedRoom, 0.0f, 1.0f), 1.0e-5f);
        EXPECT_NEAR(core.damping, c.expectedDamping, 1.0e-5f);
        EXPECT_NEAR(core.width, c.expectedWidth, 1.0e-5f);
        EXPECT_EQ(core.wetLevel, 1.0f);
        EXPECT_EQ(core.dryLevel, 0.0f);
    }
    // Guards the helper itself: the rows above reuse it, so a slip in its formula would otherwise
    // show up only as a mismatch with the engine.
    EXPECT_NEAR(decayShare(0.1), 0.0125f, 0.0003f);
}

TEST(NullspaceReverbEffect, DecaySettingLengthensTheTail)
{
    // Undamped, the slowest comb (1759 samples on the left at 48 kHz) sets the late decay:
    // each pass multiplies by the feedback 0.7 + 0.28 x room size.
    double previousSlope = -1.0e9;
    for (float decay : {0.5f, 3.0f, 20.0f})
    {
        SCOPED_TRACE(decay);
        auto p = hallParams();
        p.decay = decay;
        // Same room size formula as in the previous test, with size 0.5 and the 0.08 that HALL
        // adds.
        const double room = 0.5 * 0.55 + std::log(1.0 + decay) / std::log(31.0) * 0.45 + 0.08;
        const double feedback = 0.7 + 0.28 * room;
        // Loss per pass times passes per second. For a decay of 3 the room size is 0.537 and the
        // feedback 0.850, so each pass loses 1.41 dB; at 27.3 passes per second that is about -38
        // dB per second.
        const double expectedSlope = 20.0 * std::log10(feedback) * 48000.0 / 1759.0; // dB per second

        NullspaceReverbEngine engine;
        engine.prepare(48000.0, 512);
        const int total = 48000 * 2;
        std::vector<float> out(static_cast<size_t>(total));
        juce::AudioBuffer<float> buffer(2, 480);
        // An impulse on both channels in the first block, then silence, so everything recorded
        // later is tail. The total must stay a multiple of 480, or the last copy would run past
        // the end of the output.
        for (int start = 0; start < total; start += 480)
        {
            buffer.clear();
            if (start == 0)
                buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
            engine.process(buffer, p, 120.0, false);
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + 480, out.begin() + start);
        }

        // Least-squares slope of the 20 ms level in dB between 0.4 s and 1.2 s.
        std::vector<double> t, level;
        // 40 windows of 960 samples from sample 19200 end at 57600. Starting at 0.4 s leaves out
        // the early part, where the faster-decaying combs still bend the curve away from a
        // straight line in dB.
        for (int w = 0; w < 40; ++w)
        {
            const size_t start = static_cast<size_t>(19200 + w * 960);
            t.push_back(static_cast<double>(start) / 48000.0);
            level.push_back(20.0 * std::log10(rms(out, start, 960)));
        }
        double mt = 0, ml = 0;
        for (size_t i = 0; i < t.size(); ++i)
            mt += t[i], ml += level[i];
        mt /= static_cast<double>(t.size());
        ml /= static_cast<double>(t.size());
        double num = 0, den = 0;
        for (size_t i = 0; i < t.size(); ++i)
            num += (t[i] - mt) * (level[i] - ml), den += (t[i] - mt) * (t[i] - mt);
        // Covariance of time and level over the variance of time. The 15 % margin allows for
        // ripple between windows; the second check needs each longer decay to give a strictly
        // flatter slope, and the very low starting value lets the first one pass.
        const double slope = num / den;
        EXPECT_NEAR(slope, expectedSlope, std::abs(expectedSlope) * 0.15);
        EXPECT_GT(slope, previousSlope);
        previousSlope = slope;
    }
}

TEST(NullspaceReverbEffect, GateClosesAfterTheLengthItsDivisionNames)
{
    // Either sync with a division, or a free length in milliseconds plus hold. Synced lengths
    // double with each division: 3000 samples x 2^3 = 24000, one beat, for division 3.
    struct Case
    {
        bool sync;
        int division;
        float lengthMs, holdMs;
        double expectedSamples;
    };
    // 120 bpm: a beat is 24000 samples; "1/32" is an eighth of a beat, "4 BARS" sixteen beats.
    const Case cases[] {
        {true, 0, 0.0f, 0.0f, 3000.0},    {true, 1, 0.0f, 0.0f, 6000.0},    {true, 2, 0.0f, 0.0f, 12000.0},
        {true, 3, 0.0f, 0.0f, 24000.0},   {true, 4, 0.0f, 0.0f, 48000.0},   {true, 5, 0.0f, 0.0f, 96000.0},
        {true, 6, 0.0f, 0.0f, 192000.0},  {true, 7, 0.0f, 0.0f, 384000.0},  {false, 0, 100.0f, 50.0f, 7200.0},
        {false, 0, 1.0f, 0.0f, 240.0},    // below 5 ms acts as 5 ms
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << " division " << c.division << " length " << c.lengthMs);
        auto p = hallParams();
        p.gateEnabled = true;
        p.gateSync = c.sync;
        p.gateDivision = c.division;
        p.gateLength = c.lengthMs;
        p.gateHold = c.holdMs;
        p.gateRelease = 1.0f; // 48 samples
        // gateLengthSeconds leaves the hold out, so it is added here at 48 samples per
        // millisecond: 100 ms + 50 ms is 4800 + 2400 = 7200 samples.
        EXPECT_NEAR(NullspaceReverbEngine::gateLengthSeconds(p, 120.0) * 48000.0 + c.holdMs * 48.0, c.expectedSamples, 1.0e-6);

        NullspaceReverbEngine engine;
        engine.prepare(48000.0, 512);
        EXPECT_FALSE(engine.isGateOpen());
        const int length = static_cast<int>(c.expectedSamples);
        // Stops on the last sample before the release, where the level must still be exactly 1.
        // Then 24 of the 48 release samples bring it to about one half, and 30 more, 54 in all,
        // take it past the end to exactly 0.
        processSilence(engine, p, length, true);
        EXPECT_TRUE(engine.isGateOpen());
        EXPECT_EQ(engine.getGateLevel(), 1.0f);
        processSilence(engine, p, 24);
        EXPECT_NEAR(engine.getGateLevel(), 0.5f, 0.03f);
        processSilence(engine, p, 30);
        EXPECT_FALSE(engine.isGateOpen());
        EXPECT_EQ(engine.getGateLevel(), 0.0f);
    }
}

TEST(NullspaceReverbEffect, RetriggerModesAndTheClosedGateMutesTheWet)
{
    // Mode 0 restarts with the new length: 2400 + 2400 = 4800. Mode 1 keeps whichever end is
    // later: 9600 against 4800, or 21600 against 9600. Mode 2 ignores a trigger while the gate is
    // open. The out-of-range -1 has to extend to 21600, a result that modes 0 and 1 share.
    struct Case
    {
        int retrigger;
        float secondLengthMs;
        int expectedReleaseStart;
    };
    // First trigger at 0 for 200 ms (9600 samples), second at 2400 samples.
    const Case cases[] {{0, 50.0f, 4800}, {1, 50.0f, 9600}, {1, 400.0f, 21600}, {2, 400.0f, 9600}, {-1, 400.0f, 21600}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "retrigger " << c.retrigger << " second " << c.secondLengthMs);
        auto p = hallParams();
        p.gateEnabled = true;
        p.gateRetrigger = c.retrigger;
        p.gateLength = 200.0f;
        p.gateRelease = 100.0f;
        NullspaceReverbEngine engine;
        engine.prepare(48000.0, 512);
        processSilence(engine, p, 2400, true);
        p.gateLength = c.secondLengthMs;
        // One block that starts with the second trigger and ends exactly where the release should
        // begin. Full level at that point rules out an earlier release, and a level below 1 ten
        // samples later rules out a late one; ten of 4800 release samples lose only about 0.002.
        juce::AudioBuffer<float> buffer(2, c.expectedReleaseStart - 2400);
        buffer.clear();
        engine.process(buffer, p, 120.0, true);
        EXPECT_EQ(engine.getGateLevel(), 1.0f);
        processSilence(engine, p, 10);
        EXPECT_LT(engine.getGateLevel(), 1.0f);
        EXPECT_GT(engine.getGateLevel(), 0.99f);
    }

    // Never triggered: only the dry share is heard; a level crossing opens the gate.
    auto p = hallParams();
    p.mix = 0.25f;
    p.gateEnabled = true;
    // -20 dB is an amplitude of 0.1, so the 0.05 sine stays below it and the 0.5 sine crosses it.
    p.gateThreshold = -20.0f;
    p.gateCurve = 1.0f;
    NullspaceReverbEngine engine;
    engine.prepare(48000.0, 512);
    const auto quiet = sineWave(330.0, 48000.0, 4800, 0.05f); // -26 dB peak
    juce::AudioBuffer<float> buffer(2, 4800);
    buffer.copyFrom(0, 0, quiet.data(), 4800);
    buffer.copyFrom(1, 0, quiet.data(), 4800);
    engine.process(buffer, p, 120.0, false);
    // Exact comparison: with the gate closed the wet share must add nothing at all, which leaves 1
    // - 0.25 = 0.75 of the input.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ(buffer.getSample(0, i), 0.75f * quiet[static_cast<size_t>(i)]);
    EXPECT_FALSE(engine.isGateOpen());

    const auto loud = sineWave(330.0, 48000.0, 4800, 0.5f);
    buffer.copyFrom(0, 0, loud.data(), 4800);
    buffer.copyFrom(1, 0, loud.data(), 4800);
    // No trigger is passed, so only the input level can have opened the gate. Taking the dry share
    // off again leaves the wet signal, which must now be there.
    engine.process(buffer, p, 120.0, false);
    EXPECT_TRUE(engine.isGateOpen());
    double wetEnergy = 0.0;
    for (int i = 0; i < 4800; ++i)
        wetEnergy += std::abs(buffer.getSample(0, i) - 0.75f * loud[static_cast<size_t>(i)]);
    EXPECT_GT(wetEnergy, 1.0);
}

// Runs two engines on the same input, one with the shortcut and one without, and requires
// identical bits in each block. It also counts the blocks reported as silent, because a shortcut
// that stayed off would pass the comparison without being tested.
TEST(NullspaceReverbEffect, SilenceShortcutEngagesAfterEachTailAndMatchesTheFullPath)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio callback
    struct Case
    {
        const char* name;
        ReverbParams params;
        int firstBurst;  // blocks of silence before the first burst
        int secondBurst; // block of the second burst; the run ends long enough after it
        bool tailSettles; // else only the leading silence is known to be skipped
    };
    auto gated = hallParams();
    gated.algorithm = 0;
    gated.size = 0.0f;
    gated.decay = 0.1f;
    gated.damping = 0.5f;
    gated.gravityFeedback = 0.5f; // no pitch, so no loop
    // The copy is taken before motion, pre-delay and gate are set below, so the looped case has
    // none of them. Moving this line changes what that case tests.
    auto looped = gated; // a shifted loop holds a tail near -80 dB that never reaches the floor
    looped.gravity = 5.0f;
    gated.motionDepth = 0.5f;
    gated.motionRate = 3.0f;
    gated.preDelay = 20.0f;
    gated.gateEnabled = true;
    gated.gateLength = 300.0f;
    gated.gateRelease = 50.0f;
    gated.gateCurve = -0.5f;
    auto hall = hallParams(); // the type's default sound
    hall.size = 0.55f;
    hall.damping = 0.45f;
    hall.preDelay = 12.0f;
    // Room size 1 gives a feedback of 0.98, a loss of only about 0.18 dB per pass. That is why
    // this case waits 3600 blocks, 38.4 s, before its second burst.
    auto longest = hallParams(); // VOID at full size and decay: the highest comb feedback
    longest.algorithm = 7;
    longest.size = 1.0f;
    longest.decay = 30.0f;
    const Case cases[] {{"gated", gated, 0, 600, true},
                        {"gated, gravity loop", looped, 300, 900, false},
                        {"hall", hall, 0, 900, true},
                        {"void", longest, 0, 3600, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NullspaceReverbEngine fast, full;
        fast.prepare(48000.0, 512);
        full.prepare(48000.0, 512);
        full.setSilenceShortcutEnabled(false);

        juce::AudioBuffer<float> a(2, 512), b(2, 512);
        int silentBlocks[3] {0, 0, 0}; // before, between and after the bursts
        juce::Random random(3);
        const int blocks = 2 * c.secondBurst;
        for (int block = 0; block < blocks; ++block)
        {
            // Noise, then silence until the tail has settled at the core's rounding floor, twice:
            // the second stretch also checks that the shortcut wakes up and settles again.
            a.clear();
            const bool burst = (block >= c.firstBurst && block < c.firstBurst + 10)
                               || (block >= c.secondBurst && block < c.secondBurst + 10);
            const bool trigger = block == c.firstBurst || block == c.secondBurst;
            if (burst)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        a.setSample(ch, i, random.nextFloat() - 0.5f);
            b.makeCopyOf(a, true);
            fast.process(a, c.params, 120.0, trigger);
            full.process(b, c.params, 120.0, trigger);
            // Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different,
            // so the shortcut must also reproduce the sign of zero.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(a.getSample(ch, i)), std::bit_cast<std::uint32_t>(b.getSample(ch, i)))
                        << "block " << block << " sample " << i;
            ASSERT_EQ(fast.isGateOpen(), full.isGateOpen()) << block;
            ASSERT_EQ(fast.getGateLevel(), full.getGateLevel()) << block;
            // A block reported as silent may not contain input, and its output must be positive
            // zero in every sample.
            if (fast.isKnownSilent())
            {
                ASSERT_FALSE(burst) << block;
                ++silentBlocks[block < c.firstBurst ? 0 : block < c.secondBurst ? 1 : 2];
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.getSample(ch, i)), 0u);
            }
        }
        // With a first burst at block 0 there is no leading silence and slot 0 stays empty, so
        // only the looped case is checked here: more than 150 of its 300 leading blocks.
        if (c.firstBurst > 0)
        {
            EXPECT_GT(silentBlocks[0], c.firstBurst / 2);
        }
        if (c.tailSettles)
        {
            EXPECT_GT(silentBlocks[1], 100);
            EXPECT_GT(silentBlocks[2], 100);
            EXPECT_TRUE(fast.isKnownSilent());
        }
        // Skipped blocks still have to advance motion phase, comb positions and feedback ramp; if
        // they stood still, the next sound after a pause would differ from the full path.
        EXPECT_EQ(fast.getMotionPhase(), full.getMotionPhase());
        EXPECT_EQ(fast.getCore().getCombPosition(1, 7), full.getCore().getCombPosition(1, 7));
        EXPECT_EQ(fast.getCore().getCurrentFeedback(), full.getCore().getCurrentFeedback());
    }
}

// A frozen tail keeps circulating without input, so low level and silent input must not be enough
// to declare silence. The noise goes in before freeze is set, at an amplitude of at most 0.00005,
// and the tail is then watched for 2000 blocks, about 21 s.
TEST(NullspaceReverbEffect, FrozenTailIsNeverDroppedAsSilence)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = hallParams();
    NullspaceReverbEngine engine;
    engine.prepare(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::Random random(5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(ch, i, 1.0e-4f * (random.nextFloat() - 0.5f)); // a quiet tail
    engine.process(buffer, p, 120.0, false);
    p.freeze = true;
    double lastEnergy = 0.0;
    for (int block = 0; block < 2000; ++block)
    {
        buffer.clear();
        engine.process(buffer, p, 120.0, false);
        // Reset for each block, so the check after the loop looks at the last block alone and
        // proves that the tail is still sounding then.
        lastEnergy = 0.0;
        for (int i = 0; i < 512; ++i)
            lastEnergy += std::abs(buffer.getSample(0, i));
        ASSERT_FALSE(engine.isKnownSilent()) << block;
    }
    EXPECT_GT(lastEnergy, 0.0);
}

TEST(NullspaceReverbEffect, MonoLongBlocksAndTheEffectWrapper)
{
    // A mono buffer outputs the left reverb channel of the same signal fed to both sides.
    auto p = hallParams();
    p.mix = 0.6f;
    // Below full width, part of the right reverb channel is mixed into the left output, so the
    // mono path matches only if it works out both channels.
    p.width = 0.4f;
    NullspaceReverbEngine mono, stereo;
    mono.prepare(48000.0, 512);
    stereo.prepare(48000.0, 512);
    const auto input = sineWave(220.0, 48000.0, 20000, 0.5f);
    juce::AudioBuffer<float> m(1, 20000), s(2, 20000); // longer than the 8192-sample chunks
    m.copyFrom(0, 0, input.data(), 20000);
    s.copyFrom(0, 0, input.data(), 20000);
    s.copyFrom(1, 0, input.data(), 20000);
    mono.process(m, p, 120.0, false);
    stereo.process(s, p, 120.0, false);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(m.getSample(0, i), s.getSample(0, i)) << i;

    EffectTestRig rig(9, {});
    rig.set("mix", 0.5f);
    rig.set("gateEnabled", 0.0f);
    rig.set("decay", 2.0f);
    juce::AudioBuffer<float> buffer(2, 512);
    {
        // The rig and buffer are set up before the guard, so it covers only the copying and the 20
        // process calls, which must not allocate.
        AllocationGuard guard;
        for (int block = 0; block < 20; ++block)
        {
            buffer.copyFrom(0, 0, input.data() + block * 512, 512);
            buffer.copyFrom(1, 0, input.data() + block * 512, 512);
            rig.process(buffer);
        }
        EXPECT_TRUE(guard.clean());
    }
    // Half dry, half wet.
    double wet = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
        // The buffer still holds the last of the 20 blocks, whose input starts at sample 19 x 512
        // = 9728. What remains after taking off half of that input is the wet half.
        wet += std::abs(buffer.getSample(0, i) - 0.5f * input[static_cast<size_t>(19 * 512 + i)]);
    }
    EXPECT_GT(wet, 1.0);

    // An effect that was created but not prepared has to pass its input through unchanged.
    auto fresh = ZorvSlotDSP::createSlotEffect(9);
    juce::AudioBuffer<float> unprepared(1, 32);
    for (int i = 0; i < 32; ++i)
        unprepared.setSample(0, i, 0.3f);
    fresh->process(unprepared, rig.makeContext());
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(unprepared.getSample(0, i), 0.3f);
}
