#include <gtest/gtest.h>

#include "editor/modulation/ModSourceHistory.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationGuard.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Values = std::array<float, ModSourceHistory::numSources>;

Values allValues(float v)
{
    Values values{};
    values.fill(v);
    return values;
}

struct CountingListener : ModSourceHistory::Listener
{
    void modSourceHistoryUpdated() override
    {
        ++calls;
        if (onUpdate)
            onUpdate();
    }
    int calls = 0;
    std::function<void()> onUpdate;
};

class HistoryFeedTest : public ::testing::Test
{
protected:
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    double clock = 10000.0;

    std::unique_ptr<ModSourceHistory> makeFeed()
    {
        auto feed = std::make_unique<ModSourceHistory>(*processor, [this] { return clock; });
        feed->stopTimer(); // ticks come from the test
        return feed;
    }

    // As a host does it: the framework's rate first, then the processor's preparation.
    void prepare(double sampleRate)
    {
        processor->setRateAndBufferSizeDetails(sampleRate, 512);
        processor->prepareToPlay(sampleRate, 512);
    }

    void push(const Values& values, int samples)
    {
        processor->getModulationHistoryRing().push(values, samples);
    }

    void runBlocks(int count, int samples)
    {
        juce::AudioBuffer<float> buffer(2, samples);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
        }
    }
};
} // namespace

TEST_F(HistoryFeedTest, PointsFollowTheBlocksAtOneHundredTwentyPerSecond)
{
    // Each case: sample rate (0 = never prepared), block length, blocks per tick, ticks, points.
    struct Case
    {
        double sampleRate;
        int blockSamples;
        int blocksPerTick;
        int ticks;
        int expectedPoints;
    };
    const Case cases[] = {
        {48000.0, 4096, 1, 1, 10}, // 400 samples a point: points at 400 .. 4000
        {48000.0, 4096, 2, 1, 20}, // the remainder carries from block to block ...
        {48000.0, 4096, 1, 2, 20}, // ... and from tick to tick
        {48000.0, 32, 125, 1, 10}, // one point every 12.5 blocks
        {96000.0, 4096, 1, 1, 5},
        {0.0, 4096, 1, 1, 10}, // unprepared: counted as 48 kHz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.sampleRate) + " Hz, " + juce::String(c.blockSamples) + " x "
                     + juce::String(c.blocksPerTick) + " x " + juce::String(c.ticks));
        processor = std::make_unique<ZorvVeskAudioProcessor>();
        if (c.sampleRate > 0.0)
            prepare(c.sampleRate);
        auto feed = makeFeed();
        const float start = feed->getPoint(0, 0);

        // A ramp of one unit per block from the start value, on source 0; the others step by 0.1.
        const double samplesPerPoint = (c.sampleRate > 0.0 ? c.sampleRate : 48000.0) / 120.0;
        int block = 0;
        for (int t = 0; t < c.ticks; ++t)
        {
            for (int b = 0; b < c.blocksPerTick; ++b, ++block)
            {
                auto values = allValues(0.1f * static_cast<float>(block + 1));
                values[0] = start + static_cast<float>(block + 1) * (1.0f / 1024.0f);
                push(values, c.blockSamples);
            }
            feed->timerCallback();
        }

        for (int p = 0; p < c.expectedPoints; ++p)
        {
            const int age = c.expectedPoints - 1 - p;
            const double position = samplesPerPoint * (p + 1); // samples from the first block's start
            const double expected = start + position / c.blockSamples / 1024.0;
            EXPECT_NEAR(feed->getPoint(0, age), expected, 1.0e-6) << "point " << p;
        }
        EXPECT_EQ(feed->getPoint(0, c.expectedPoints), start) << "older points keep the start-up fill";
    }
}

TEST_F(HistoryFeedTest, StartsFlatAtTheEngineValuesAndReadsOnlyNewEntries)
{
    prepare(48000.0);
    {
        auto earlier = makeFeed();
        runBlocks(40, 512); // entries the next feed must never see
    }
    EXPECT_FALSE(processor->getModulationHistoryRing().hasReaders());
    const auto counter = processor->getModulationHistoryRing().getWriteCounter();
    runBlocks(5, 512);
    EXPECT_EQ(processor->getModulationHistoryRing().getWriteCounter(), counter) << "nobody listens: nothing written";

    auto feed = makeFeed();
    EXPECT_TRUE(processor->getModulationHistoryRing().hasReaders());
    const auto& engine = processor->getModulationEngine();
    for (int s = 0; s < 9; ++s)
        for (int age : {0, 511, 1023})
            EXPECT_EQ(feed->getPoint(s, age), juce::jlimit(-1.0f, 1.0f, engine.getSourceValue(s + 1)));

    CountingListener listener;
    feed->addListener(&listener);
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 0) << "nothing pending and not stale yet";

    // Two feeds read the same blocks, each from its own position.
    auto second = makeFeed();
    runBlocks(4, 400);
    feed->timerCallback();
    second->timerCallback();
    EXPECT_EQ(listener.calls, 1);
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(feed->getPoint(s, 0), second->getPoint(s, 0));
    EXPECT_EQ(feed->getPoint(0, 0), juce::jlimit(-1.0f, 1.0f, engine.getSourceValue(1)))
        << "the newest point lies at the end of the last block";
    feed->removeListener(&listener);
}

TEST_F(HistoryFeedTest, AStalledFeedSkipsToTheNewest1984Entries)
{
    auto feed = makeFeed();
    const float start = feed->getPoint(0, 0);
    // 3000 entries of 40 samples: a point every tenth entry, exactly at that entry's value.
    auto valueOf = [](int k) { return static_cast<float>(k) / 4096.0f; };
    for (int k = 0; k < 3000; ++k)
        push(allValues(valueOf(k)), 40);
    feed->timerCallback();

    // The first entry read is 3000 - 1984 = 1016; points land on entries 1025, 1035 .. 2995.
    EXPECT_FLOAT_EQ(feed->getPoint(0, 0), valueOf(2995));
    EXPECT_FLOAT_EQ(feed->getPoint(0, 197), valueOf(1025));
    EXPECT_EQ(feed->getPoint(0, 198), start);

    // Afterwards the feed carries on with the next entries.
    for (int k = 3000; k < 3010; ++k)
        push(allValues(valueOf(k)), 40);
    feed->timerCallback();
    EXPECT_FLOAT_EQ(feed->getPoint(0, 0), valueOf(3005));
}

TEST_F(HistoryFeedTest, EmptyBlocksAreSkippedAndValuesAreClamped)
{
    auto feed = makeFeed();
    const float start = feed->getPoint(3, 0);
    push(allValues(0.9f), 0);
    push(allValues(-0.7f), -5);
    push(allValues(start + 0.5f), 800); // points at the middle and the end of this block
    feed->timerCallback();
    EXPECT_FLOAT_EQ(feed->getPoint(3, 1), start + 0.25f) << "the skipped entries did not become the previous values";
    EXPECT_FLOAT_EQ(feed->getPoint(3, 0), start + 0.5f);
    EXPECT_EQ(feed->getPoint(3, 2), start);

    push(allValues(3.0f), 400);
    push(allValues(-std::numeric_limits<float>::infinity()), 400);
    feed->timerCallback();
    EXPECT_EQ(feed->getPoint(5, 1), 1.0f);
    EXPECT_EQ(feed->getPoint(5, 0), -1.0f);
}

TEST_F(HistoryFeedTest, StoppedAudioGoesOnAtTheEngineValuesAfter150Ms)
{
    prepare(48000.0);
    auto feed = makeFeed();
    CountingListener listener;
    feed->addListener(&listener);

    runBlocks(30, 512);
    feed->timerCallback();
    ASSERT_EQ(listener.calls, 1);
    const auto& engine = processor->getModulationEngine();
    std::array<float, 9> newest{};
    for (int s = 0; s < 9; ++s)
        newest[static_cast<size_t>(s)] = feed->getPoint(s, 0);

    for (double dt : {33.0, 99.0, 150.0})
    {
        clock = 10000.0 + dt;
        feed->timerCallback();
    }
    EXPECT_EQ(listener.calls, 1) << "up to 150 ms without audio nothing moves";
    EXPECT_EQ(feed->getPoint(0, 0), newest[0]);

    clock = 10000.0 + 151.0;
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 2);
    for (int s = 0; s < 9; ++s)
    {
        const float value = juce::jlimit(-1.0f, 1.0f, engine.getSourceValue(s + 1));
        for (int age = 0; age < 4; ++age)
            EXPECT_EQ(feed->getPoint(s, age), value);
        EXPECT_EQ(feed->getPoint(s, 4), newest[static_cast<size_t>(s)]) << "four points a stale tick";
    }

    // A clock that jumps far ahead still adds four points a tick.
    clock += 1.0e6;
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 3);
    EXPECT_EQ(feed->getPoint(0, 7), feed->getPoint(0, 0));
    EXPECT_EQ(feed->getPoint(0, 8), newest[0]);

    // New blocks end the fallback; staleness is then counted from their tick.
    runBlocks(10, 512);
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 4);
    clock += 100.0;
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 4);
    feed->removeListener(&listener);
}

TEST_F(HistoryFeedTest, StaleFeedOfAnUnpreparedProcessorStartsFromConstruction)
{
    auto feed = makeFeed();
    CountingListener listener;
    feed->addListener(&listener);
    clock += 150.0;
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 0);
    clock += 33.0;
    feed->timerCallback();
    EXPECT_EQ(listener.calls, 1);
    feed->removeListener(&listener);
}

TEST_F(HistoryFeedTest, ListenersAreCalledOnceInOrderAndMayLeaveDuringTheCall)
{
    auto feed = makeFeed();
    std::vector<int> order;
    CountingListener a, b, c;
    a.onUpdate = [&] {
        order.push_back(1);
        feed->removeListener(&b);
    };
    b.onUpdate = [&] { order.push_back(2); };
    c.onUpdate = [&] { order.push_back(3); };
    feed->addListener(&a);
    feed->addListener(&b);
    feed->addListener(&a); // already there
    feed->addListener(&c);

    push(allValues(0.2f), 400);
    feed->timerCallback();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));

    feed->removeListener(&a);
    feed->removeListener(&c);
    push(allValues(0.2f), 400);
    feed->timerCallback();
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(HistoryFeedTest, TicksAllocateNothing)
{
    if (!zorv::test::allocationHooksActive())
        GTEST_SKIP() << "allocation hooks not compiled in";
    prepare(48000.0);
    auto feed = makeFeed();
    CountingListener listener;
    feed->addListener(&listener);
    // The first tick warms nothing up on purpose: it must be clean too.
    for (int round = 0; round < 3; ++round)
    {
        runBlocks(8, 512);
        {
            zorv::test::AllocationGuard guard;
            feed->timerCallback(); // entries pending
            EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations";
        }
        clock += 200.0;
        {
            zorv::test::AllocationGuard guard;
            feed->timerCallback(); // stale fallback
            feed->timerCallback();
            EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations";
        }
    }
    EXPECT_EQ(listener.calls, 9);
    feed->removeListener(&listener);
}

TEST_F(HistoryFeedTest, ReadsWhileTheAudioThreadWrites)
{
    // The writer runs at most one batch ahead of what the reader has consumed, well inside the
    // ring's margin, so every point must come out in the order the writer produced its values.
    auto feed = makeFeed();
    constexpr int batches = 400;
    constexpr int batchEntries = 32;
    std::atomic<int> ticks{0};
    std::atomic<bool> done{false};

    std::thread writer([&] {
        int k = 0;
        for (int b = 0; b < batches; ++b)
        {
            for (int e = 0; e < batchEntries; ++e, ++k)
                processor->getModulationHistoryRing().push(allValues(static_cast<float>(k) / 16384.0f), 100);
            // Two more finished ticks: the second began after this batch, so it read all of it.
            const int seen = ticks.load();
            while (ticks.load() < seen + 2)
                std::this_thread::yield();
        }
        done = true;
    });

    bool ordered = true;
    while (!done.load())
    {
        feed->timerCallback();
        for (int age = 0; age < 255 && ordered; ++age)
            ordered = feed->getPoint(0, age) >= feed->getPoint(0, age + 1);
        ticks.fetch_add(1);
    }
    writer.join();
    feed->timerCallback();
    EXPECT_TRUE(ordered);
    // 400 x 32 entries of 100 samples: the last point lies on the last entry.
    EXPECT_FLOAT_EQ(feed->getPoint(0, 0), static_cast<float>(batches * batchEntries - 1) / 16384.0f);
}

TEST_F(HistoryFeedTest, ValuesInterpolateBetweenPointsAndClampTheirAge)
{
    auto feed = makeFeed();
    for (int i = 0; i < 1024; ++i)
        feed->appendPoint(allValues(static_cast<float>(i) / 1024.0f)); // age a holds (1023 - a) / 1024
    EXPECT_FLOAT_EQ(feed->getValue(2, 0.0f), 1023.0f / 1024.0f);
    EXPECT_FLOAT_EQ(feed->getValue(2, 10.25f), (1023.0f - 10.25f) / 1024.0f);
    EXPECT_FLOAT_EQ(feed->getValue(2, -3.0f), 1023.0f / 1024.0f);
    EXPECT_FLOAT_EQ(feed->getValue(2, 5000.0f), 0.0f);
    EXPECT_FLOAT_EQ(feed->getValue(2, 1022.5f), 0.5f / 1024.0f);
    EXPECT_EQ(feed->getValue(2, std::numeric_limits<float>::quiet_NaN()), feed->getValue(2, 0.0f));
    for (int source : {-1, 9})
    {
        EXPECT_EQ(feed->getValue(source, 3.5f), 0.0f);
        EXPECT_EQ(feed->getPoint(source, 3), 0.0f);
    }
    EXPECT_EQ(feed->getPoint(2, -1), 0.0f);
    EXPECT_EQ(feed->getPoint(2, 1024), 0.0f);
}

TEST_F(HistoryFeedTest, HistoryPathRunsFromTheOldestPointOnTheLeftToTheNewestOnTheRight)
{
    auto feed = makeFeed();
    for (int i = 0; i < 1024; ++i)
        feed->appendPoint(allValues(static_cast<float>(i) / 1024.0f));
    auto pointsOf = [](const juce::Path& path) {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it(path); it.next();)
            points.emplace_back(it.x1, it.y1);
        return points;
    };
    auto valueAt = [&](float age) { return feed->getValue(1, age); };

    // Width 100, step 1.5: 67 segments; 2 seconds span 240 points.
    const auto path = pointsOf(buildModSourceHistoryPath(*feed, 1, {20.0f, 0.0f, 100.0f, 50.0f}, 30.0f, 10.0f, 2.0f, 1.5f));
    ASSERT_EQ(path.size(), 68u);
    EXPECT_FLOAT_EQ(path.front().x, 20.0f);
    EXPECT_FLOAT_EQ(path.back().x, 120.0f);
    EXPECT_FLOAT_EQ(path.front().y, 30.0f - valueAt(240.0f) * 10.0f);
    EXPECT_FLOAT_EQ(path.back().y, 30.0f - valueAt(0.0f) * 10.0f);
    EXPECT_FLOAT_EQ(path[34].y, 30.0f - valueAt(240.0f * (1.0f - 34.0f / 67.0f)) * 10.0f);

    // Narrower than half a step: still one segment. Spans clamp to 2 and 1022 points.
    const auto narrow = pointsOf(buildModSourceHistoryPath(*feed, 1, {0.0f, 0.0f, 0.5f, 10.0f}, 5.0f, 1.0f, 0.001f, 1.5f));
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_FLOAT_EQ(narrow.front().y, 5.0f - valueAt(2.0f));
    const auto wide = pointsOf(buildModSourceHistoryPath(*feed, 1, {0.0f, 0.0f, 3.0f, 10.0f}, 5.0f, 1.0f, 60.0f, 1.0f));
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_FLOAT_EQ(wide.front().y, 5.0f - valueAt(1022.0f));
    // Halves round to even: 2.5 segments are 2.
    EXPECT_EQ(pointsOf(buildModSourceHistoryPath(*feed, 1, {0.0f, 0.0f, 2.5f, 10.0f}, 5.0f, 1.0f, 1.0f, 1.0f)).size(), 3u);
}

TEST_F(HistoryFeedTest, SteadyPointsCountTheNewestPointsThatHoldTheNewestValue)
{
    auto feed = makeFeed();
    // Filled flat at construction: the whole ring is steady.
    EXPECT_EQ(feed->getSteadyPoints(0), ModSourceHistory::pointsPerRing);
    EXPECT_EQ(feed->getSteadyPoints(-1), 0);
    EXPECT_EQ(feed->getSteadyPoints(ModSourceHistory::numSources), 0);

    struct Step
    {
        float value;
        int expected;
    };
    // Values are compared as stored, after clamping to -1..1.
    const Step steps[] = {{0.5f, 1}, {0.5f, 2}, {0.5f, 3}, {-0.25f, 1}, {3.0f, 1}, {1.0f, 2}, {0.0f, 1}};
    for (const auto& step : steps)
    {
        feed->appendPoint(allValues(step.value));
        EXPECT_EQ(feed->getSteadyPoints(4), step.expected) << step.value;
    }
    // One source moving leaves the others steady.
    auto values = allValues(0.0f);
    values[2] = 0.75f;
    feed->appendPoint(values);
    EXPECT_EQ(feed->getSteadyPoints(2), 1);
    EXPECT_EQ(feed->getSteadyPoints(4), 2);
    // The count stops at the ring's size.
    for (int i = 0; i < 2 * ModSourceHistory::pointsPerRing; ++i)
        feed->appendPoint(allValues(0.0f));
    EXPECT_EQ(feed->getSteadyPoints(2), ModSourceHistory::pointsPerRing);

    // What a drawing reads: the span and the neighbour beyond it, within the ring.
    EXPECT_GE(historyPointsRead(2.4f), 288 + 2);
    EXPECT_LE(historyPointsRead(2.4f), 288 + 3);
    EXPECT_EQ(historyPointsRead(0.0f), 4);
    EXPECT_EQ(historyPointsRead(100.0f), ModSourceHistory::pointsPerRing);
}

TEST(ModSourceHistoryLifetime, TheReaderCountFollowsTheFeeds)
{
    auto processor = std::make_unique<ZorvVeskAudioProcessor>();
    auto& ring = processor->getModulationHistoryRing();
    EXPECT_FALSE(ring.hasReaders());
    {
        ModSourceHistory a(*processor);
        ModSourceHistory b(*processor);
        EXPECT_TRUE(a.isTimerRunning());
        EXPECT_EQ(a.getTimerInterval(), 33);
        EXPECT_TRUE(ring.hasReaders());
    }
    EXPECT_FALSE(ring.hasReaders());
}
