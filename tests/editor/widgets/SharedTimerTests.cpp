#include <gtest/gtest.h>

#include "editor/widgets/SharedTimer.h"
#include "tests/support/MessageLoopHelpers.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// A shared timer that writes its name into a log on every tick and then runs what the test asks.
struct Probe final : ZorvTick::SharedTimer
{
    Probe(int nameToLog, std::vector<int>& logToWrite) : name(nameToLog), log(logToWrite) {}
    void timerCallback() override
    {
        log.push_back(name);
        if (onTick)
            onTick();
    }
    int name;
    std::vector<int>& log;
    std::function<void()> onTick;
};

// Runs the message loop until the log has grown by `ticks` entries (or gives up after a while).
bool runUntilLogged(const std::vector<int>& log, std::size_t ticks)
{
    const auto target = log.size() + ticks;
    return zorv::test::dispatchMessagesUntil([&] { return log.size() >= target; }, 5000);
}
} // namespace

TEST(SharedTimer, TimersOfOnePeriodShareOneFrameworkTimerThatGoesWithTheLast)
{
    const auto before = ZorvTick::SharedTimer::clockCount();
    std::vector<int> log;
    {
        Probe a(1, log), b(2, log), c(3, log);
        a.startTimer(7);
        b.startTimer(7);
        EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before + 1);
        c.startTimer(11);
        EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before + 2);
        EXPECT_EQ(c.getTimerInterval(), 11);

        // Moving to another period leaves the old clock to the others; the same period keeps its place.
        c.startTimer(7);
        EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before + 1);
        a.startTimer(7);
        ASSERT_TRUE(runUntilLogged(log, 3));
        EXPECT_EQ(std::vector<int>(log.end() - 3, log.end()), (std::vector<int>{1, 2, 3}));

        a.stopTimer();
        EXPECT_FALSE(a.isTimerRunning());
        EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before + 1);
    }
    // b and c went with their scope: their clock with them, and nothing ticks a deleted timer.
    EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before);
    const auto logged = log.size();
    zorv::test::dispatchMessagesUntil([] { return false; }, 60);
    EXPECT_EQ(log.size(), logged);
}

TEST(SharedTimer, ATickThatStopsDeletesOrStartsTimersTicksOnlyThoseStillRunningFromBeforeIt)
{
    std::vector<int> log;
    auto first = std::make_unique<Probe>(1, log);
    auto second = std::make_unique<Probe>(2, log);
    auto third = std::make_unique<Probe>(3, log);
    auto fourth = std::make_unique<Probe>(4, log);
    Probe late(5, log);
    for (auto* p : {first.get(), second.get(), third.get(), fourth.get()})
        p->startTimer(5);

    bool done = false;
    first->onTick = [&] {
        if (done)
            return;
        done = true;
        second.reset();       // deleted before its turn in this pass
        third->stopTimer();   // stopped before its turn
        late.startTimer(5);   // started during the pass: its first tick is the next pass
        first->stopTimer();   // stops itself
    };
    ASSERT_TRUE(runUntilLogged(log, 2));
    EXPECT_EQ((std::vector<int>(log.begin(), log.begin() + 2)), (std::vector<int>{1, 4}));

    ASSERT_TRUE(runUntilLogged(log, 2));
    EXPECT_EQ((std::vector<int>(log.begin() + 2, log.begin() + 4)), (std::vector<int>{4, 5}));
    EXPECT_FALSE(third->isTimerRunning());
}

TEST(SharedTimer, ATickThatStopsEveryTimerOfItsPeriodEndsTheClockSafely)
{
    const auto before = ZorvTick::SharedTimer::clockCount();
    std::vector<int> log;
    auto a = std::make_unique<Probe>(1, log);
    auto b = std::make_unique<Probe>(2, log);
    a->startTimer(6);
    b->startTimer(6);
    a->onTick = [&] {
        a->stopTimer();
        b.reset();
    };
    ASSERT_TRUE(runUntilLogged(log, 1));
    EXPECT_EQ(ZorvTick::SharedTimer::clockCount(), before);

    // A new timer of that period gets a clock of its own again.
    a->onTick = nullptr;
    a->startTimer(6);
    ASSERT_TRUE(runUntilLogged(log, 2));
    EXPECT_EQ(log, (std::vector<int>{1, 1, 1}));
}

namespace
{
struct FrameCase
{
    int periodMs;
    double frameGapMs;
};
} // namespace

// Frames come as the display makes them, a few milliseconds off a tick: over many ticks each period
// holds, rather than stretching to the next frame after each tick.
TEST(SharedTimer, OnSteadyFramesEachPeriodHoldsAndNoFrameworkTimerIsNeeded)
{
    for (const auto& c : {FrameCase{50, 16.7}, FrameCase{33, 10.0}, FrameCase{66, 16.7}, FrameCase{83, 6.9},
                         FrameCase{50, 30.0}, FrameCase{33, 20.0}})
    {
        SCOPED_TRACE(c.periodMs);
        std::vector<int> log;
        Probe probe(1, log);
        probe.startTimer(c.periodMs);
        // No message is dispatched below: every tick comes from a frame. The frames end now.
        constexpr double spanMs = 600.0;
        auto t = juce::Time::getMillisecondCounterHiRes() - spanMs;
        ZorvTick::frameArrived(t);
        const auto start = t;
        while (t < start + spanMs)
        {
            t += c.frameGapMs;
            ZorvTick::frameArrived(t);
        }
        EXPECT_TRUE(ZorvTick::SharedTimer::tickingOnFrames());
        const auto expected = spanMs / c.periodMs;
        EXPECT_NEAR(static_cast<double>(log.size()), expected, 1.5);

        // Once the frames stop, the clock runs a framework timer again.
        ASSERT_TRUE(zorv::test::dispatchMessagesUntil([] { return !ZorvTick::SharedTimer::tickingOnFrames(); },
                                                      3000));
        ASSERT_TRUE(runUntilLogged(log, 2));
    }
}

TEST(SharedTimer, FramesTooFarApartLeaveTheClocksOnTheirOwnTimers)
{
    std::vector<int> log;
    Probe probe(1, log);
    probe.startTimer(20);
    auto t = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 10; ++i, t += 80.0)
        ZorvTick::frameArrived(t);
    EXPECT_FALSE(ZorvTick::SharedTimer::tickingOnFrames());
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(runUntilLogged(log, 3));
}
