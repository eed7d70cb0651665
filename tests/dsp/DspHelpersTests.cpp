/*
 * Checks a stereo delay line and the numeric helpers beside it: one-pole smoothing, tempo-synced
 * rates, tables of note lengths in beats, and silence tests that go by bits. The delay line is
 * sized by prepare, fed one left/right pair at a time by push, and read at a fractional delay in
 * samples, where 1.0 is the newest sample. After restart, earlier samples must not be heard again,
 * so reads depend on how much has been pushed since.
 */
#include <gtest/gtest.h>

#include "dsp/DspHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace ZorvSlotDSP;

TEST(StereoDelayLine, CapacityCoversTheMaximumDelayPlusGuard)
{
    StereoDelayLine line;
    // 48000 * 0.110 s gives 5280 samples; 8 guard samples on top make 5288.
    line.prepare(48000.0, 110.0f); // 5280 samples
    EXPECT_EQ(line.getCapacity(), 5288);
    EXPECT_EQ(line.getFilledCount(), 0);

    line.prepare(44100.0, 10.0f); // 441 samples
    EXPECT_EQ(line.getCapacity(), 449);

    line.prepare(0.0, 1000.0f); // rate floored at 1 Hz: one sample
    EXPECT_EQ(line.getCapacity(), 9);
}

TEST(StereoDelayLine, ReadsExactAndInterpolatedDelaysAndNothingBeforeTheFill)
{
    StereoDelayLine line;
    line.prepare(1000.0, 100.0f); // capacity 108
    // A stale sample: if a later read reached behind the restart, this 9 would show up in the
    // result.
    line.push(9.0f, 9.0f);
    line.restart();

    EXPECT_FLOAT_EQ(line.read(0, 3.0), 0.0f);
    line.push(1.0f, -1.0f);
    line.push(2.0f, -2.0f);
    EXPECT_FLOAT_EQ(line.read(0, 3.0), 0.0f) << "only two samples pushed since the restart";
    line.push(3.0f, -3.0f);

    EXPECT_FLOAT_EQ(line.read(0, 1.0), 3.0f);
    // Halfway between delay 1 (value 3) and delay 2 (value 2).
    EXPECT_FLOAT_EQ(line.read(0, 1.5), 2.5f);
    EXPECT_FLOAT_EQ(line.read(0, 3.0), 1.0f);
    EXPECT_FLOAT_EQ(line.read(1, 2.0), -2.0f);
    EXPECT_FLOAT_EQ(line.read(0, 0.5), 0.0f) << "below one sample while the line is not full";
    // Delay 3.5 needs delays 3 and 4. The fourth sample back is the stale 9, so blending would
    // give (1 + 9) / 2 = 5; the whole read is refused instead.
    EXPECT_FLOAT_EQ(line.read(0, 3.5), 0.0f) << "would reach the sample from before the restart";
    EXPECT_FLOAT_EQ(line.read(0, -4.0), 0.0f);

    // Channel indices clamp to the two channels.
    EXPECT_FLOAT_EQ(line.read(5, 1.0), -3.0f);
    EXPECT_FLOAT_EQ(line.read(-2, 1.0), 3.0f);
}

TEST(StereoDelayLine, WrapsOnceFullAndStaysSafeUnprepared)
{
    StereoDelayLine line;
    // Without prepare there is no storage, so push has to drop its pair and read has to answer 0.
    EXPECT_EQ(line.getCapacity(), 0);
    line.push(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(line.read(0, 1.0), 0.0f);

    line.prepare(1000.0, 2.0f); // capacity 2 + 8 = 10
    ASSERT_EQ(line.getCapacity(), 10);
    // 25 pushes into 10 places leave 16 to 25, so a delay d from 1 to 10 reads 26 - d: delay 10
    // gives 16 and delay 9.5 gives 16.5.
    for (int i = 1; i <= 25; ++i)
        line.push(static_cast<float>(i), 0.0f);
    EXPECT_EQ(line.getFilledCount(), 10);

    EXPECT_FLOAT_EQ(line.read(0, 1.0), 25.0f);
    EXPECT_FLOAT_EQ(line.read(0, 10.0), 16.0f);
    EXPECT_FLOAT_EQ(line.read(0, 9.5), 16.5f);
    // Between the oldest and the newest sample the interpolation wraps around the end.
    EXPECT_FLOAT_EQ(line.read(0, 0.5), 20.5f);
    // Turning an infinite or NaN delay into an integer index is undefined in C++. Only a finite
    // result is required here, not a particular sample.
    EXPECT_TRUE(std::isfinite(line.read(0, std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isfinite(line.read(0, std::numeric_limits<double>::quiet_NaN())));

    // Placed after prepare, which may allocate; the calls from here on must leave the heap alone.
    zorv::test::AllocationGuard guard;
    line.restart();
    line.push(1.0f, 2.0f);
    juce::ignoreUnused(line.read(1, 1.0));
    EXPECT_TRUE(guard.clean());
}

TEST(StereoDelayLine, PushingSilenceInOneGoMatchesPushingZerosOneByOne)
{
    // Start positions and counts around the wrap, including counts beyond the capacity (10).
    struct Case
    {
        int before, count;
    };
    // {3, 7} adds up to exactly the capacity, {4, 7} goes one past it, {12, 25} and {5, 31} write
    // more zeros than the line holds, and {0, 0} pushes nothing.
    const Case cases[] {{0, 1}, {3, 7}, {4, 7}, {9, 10}, {12, 25}, {5, 31}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.count);
        StereoDelayLine bulk, single;
        bulk.prepare(1000.0, 2.0f);
        single.prepare(1000.0, 2.0f);
        for (int i = 1; i <= c.before; ++i)
        {
            // Non-zero values that differ by place and channel, so a place the bulk call fails to
            // clear is seen by the reads below.
            bulk.push(static_cast<float>(i), -static_cast<float>(i));
            single.push(static_cast<float>(i), -static_cast<float>(i));
        }
        bulk.pushSilence(c.count);
        for (int i = 0; i < c.count; ++i)
            single.push(0.0f, 0.0f);
        // Equal sound is not enough: position, fill and silence state decide what later pushes and
        // reads do, so they must agree too.
        EXPECT_EQ(bulk.getWritePosition(), single.getWritePosition());
        EXPECT_EQ(bulk.getFilledCount(), single.getFilledCount());
        EXPECT_EQ(bulk.readsSilence(), single.readsSilence());
        // The line reads as silent once the zeros cover everything held. {3, 7} holds 10 with 7
        // zeros, so it is not; {12, 25} is; {0, 0} compares 0 >= 0, so an empty line counts as
        // silent.
        EXPECT_EQ(bulk.readsSilence(), c.count >= std::min(c.before + c.count, 10));
        for (int ch = 0; ch < 2; ++ch)
            for (double d = 1.0; d <= 10.0; d += 0.5)
                EXPECT_EQ(bulk.read(ch, d), single.read(ch, d)) << ch << " " << d;
    }

    // A negative zero is sound to the silence count.
    StereoDelayLine line;
    line.prepare(1000.0, 2.0f);
    line.pushSilence(20);
    EXPECT_TRUE(line.readsSilence());
    // -0.0f == 0.0f holds in C++, so only a comparison of bits tells them apart. One such sample
    // in one channel ends the silent run.
    line.push(0.0f, -0.0f);
    EXPECT_FALSE(line.readsSilence());
}

TEST(SmoothTowards, IsAOnePoleStepIndependentOfBlockSize)
{
    // 480 samples at 48 kHz last 10 ms, exactly one time constant, so the step covers 1 - 1/e,
    // about 0.632 of the way.
    EXPECT_NEAR(smoothTowards(0.0f, 1.0f, 48000.0, 480, 0.01), 1.0 - std::exp(-1.0), 1.0e-6);
    // A block of zero samples is treated as one sample, so the value still moves.
    EXPECT_FLOAT_EQ(smoothTowards(0.0f, 1.0f, 48000.0, 0, 0.01), smoothTowards(0.0f, 1.0f, 48000.0, 1, 0.01));

    // Two blocks of 240 land where one block of 480 does.
    const auto twice = smoothTowards(smoothTowards(0.0f, 1.0f, 48000.0, 240, 0.01), 1.0f, 48000.0, 240, 0.01);
    EXPECT_NEAR(twice, smoothTowards(0.0f, 1.0f, 48000.0, 480, 0.01), 1.0e-6);

    // The time constant is floored at 0.1 ms and the rate at 1 Hz.
    EXPECT_FLOAT_EQ(smoothTowards(2.0f, 0.0f, 10000.0, 1, 0.0), static_cast<float>(2.0 * std::exp(-1.0)));
    // One sample at the floored 1 Hz lasts 1 s, one time constant, which leaves 2/e of the
    // distance.
    EXPECT_FLOAT_EQ(smoothTowards(2.0f, 0.0f, 0.0, 1, 1.0), static_cast<float>(2.0 * std::exp(-1.0)));
}

TEST(SyncedCycleRate, IsOneCyclePerGivenBeats)
{
    // Beats per second divided by beats per cycle: 120 bpm is 2 per second; 90 bpm is 1.5, over 4
    // beats 0.375.
    EXPECT_FLOAT_EQ(syncedCycleRateHz(1.0, 120.0), 2.0f);
    EXPECT_FLOAT_EQ(syncedCycleRateHz(4.0, 90.0), 0.375f);
    EXPECT_FLOAT_EQ(syncedCycleRateHz(1.0, 0.0), 1.0f / 60.0f) << "tempo floored at 1 bpm";
    // The floor keeps a zero length from dividing by zero: 1 beat per second over 1e-6 beats.
    EXPECT_FLOAT_EQ(syncedCycleRateHz(0.0, 60.0), 1.0e6f) << "beats floored at 1e-6";
}

TEST(DivisionTables, MatchTheirChoiceListsAndClampTheirIndex)
{
    struct Case
    {
        double (*table)(int);
        int index;
        double beats;
    };
    // Triplets are 2/3 and dotted notes 3/2 of the straight length, and each table orders them its
    // own way. Indices past either end take the nearest entry, so note index 30 equals 23.
    // Division codes are signed: 0 is half a beat, -1 and -2 halve it in turn down to 1/16 at -3,
    // and large codes stop at 16 beats.
    const Case cases[] = {
        {noteDivisionBeats, 0, 1.0 / 16.0},       {noteDivisionBeats, 4, 1.0},
        {noteDivisionBeats, 7, 8.0},              {noteDivisionBeats, 9, 0.125 * 2.0 / 3.0},
        {noteDivisionBeats, 15, 8.0 * 2.0 / 3.0}, {noteDivisionBeats, 16, 0.0625 * 1.5},
        {noteDivisionBeats, 23, 12.0},            {noteDivisionBeats, 30, 12.0},
        {noteDivisionBeats, -1, 0.0625},

        {barberpoleDivisionBeats, 0, 0.125},      {barberpoleDivisionBeats, 1, 0.125 * 2.0 / 3.0},
        {barberpoleDivisionBeats, 2, 0.1875},     {barberpoleDivisionBeats, 9, 1.0},
        {barberpoleDivisionBeats, 13, 4.0 / 3.0}, {barberpoleDivisionBeats, 17, 6.0},
        {barberpoleDivisionBeats, 18, 6.0},       {barberpoleDivisionBeats, -5, 0.125},

        {tranceGateDivisionBeats, 2, 0.25},       {tranceGateDivisionBeats, 5, 1.0 / 32.0},
        {tranceGateDivisionBeats, 6, 1.0 / 24.0}, {tranceGateDivisionBeats, 10, 1.0 * 2.0 / 3.0},
        {tranceGateDivisionBeats, 11, 0.0625 * 1.5}, {tranceGateDivisionBeats, 15, 1.5},
        {tranceGateDivisionBeats, 99, 1.5},       {tranceGateDivisionBeats, -1, 0.0625},

        {sweepDivisionBeats, 0, 0.125},           {sweepDivisionBeats, 3, 1.0},
        {sweepDivisionBeats, 7, 16.0},            {sweepDivisionBeats, 8, 16.0},
        {sweepDivisionBeats, -1, 0.125},

        {divisionCodeBeats, -9, 0.0625},          {divisionCodeBeats, -3, 0.0625},
        {divisionCodeBeats, -2, 0.125},           {divisionCodeBeats, -1, 0.25},
        {divisionCodeBeats, 0, 0.5},              {divisionCodeBeats, 1, 1.0},
        {divisionCodeBeats, 7, 7.0},              {divisionCodeBeats, 40, 16.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.table(c.index), c.beats) << "index " << c.index;
}

TEST(SilenceTests, CountOnlyBitwiseZeroAsSilent)
{
    // 37 is four groups of eight plus a tail of five, so both paths of the scan are exercised.
    std::vector<float> samples(37, 0.0f);
    EXPECT_TRUE(isSilent(samples.data(), 37));
    // With no samples to examine, or a negative count, the answer is silent.
    EXPECT_TRUE(isSilent(samples.data(), 0));
    EXPECT_TRUE(isSilent(samples.data(), -3));

    // Every position, including those of the eight-word fast path and the tail.
    for (const float odd : {-0.0f, std::numeric_limits<float>::denorm_min(), 1.0f})
        for (size_t i = 0; i < samples.size(); ++i)
        {
            samples[i] = odd;
            EXPECT_FALSE(isSilent(samples.data(), 37)) << "value " << odd << " at " << i;
            // Put back so that each pass has exactly one odd sample and an earlier position cannot
            // cause the result.
            samples[i] = 0.0f;
        }

    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    EXPECT_TRUE(isBufferSilent(buffer, 2));
    // The very last sample of the last channel, which a scan that stops short would miss.
    buffer.setSample(1, 15, -0.0f);
    EXPECT_FALSE(isBufferSilent(buffer, 2));
    EXPECT_TRUE(isBufferSilent(buffer, 1)) << "only the first channel is examined";
    EXPECT_TRUE(isBufferSilent(buffer, 0));
    EXPECT_TRUE(isBufferSilent(buffer, -1));
}
