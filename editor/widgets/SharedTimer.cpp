#include "editor/widgets/SharedTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ZorvTick
{
namespace
{
// Frames further apart than this are no steady source: the clocks run their own timers.
constexpr double frameGapLimitMs = 50.0;
// How often, while the clocks tick on frames, a timer looks whether the frames still come.
constexpr int frameWatchMs = 250;

double nowMs() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}

// One clock per period and the shared timers it ticks. A timer stopped during a pass leaves a
// gap that the pass closes afterwards; one started during a pass waits for the next tick.
class Clock final : private juce::Timer
{
public:
    explicit Clock(int period) : periodMs(period) {}

    int period() const noexcept { return periodMs; }

    void add(SharedTimer& timer, bool onFrames, double now)
    {
        clients.push_back(&timer);
        if (clients.size() == 1)
            follow(onFrames, now);
    }

    // True when the clock has no client left and is not in its own pass: the caller deletes it.
    bool remove(SharedTimer& timer) noexcept
    {
        const auto found = std::find(clients.begin(), clients.end(), &timer);
        if (found == clients.end())
            return false;
        if (depth > 0)
        {
            *found = nullptr;
            return false;
        }
        clients.erase(found);
        return clients.empty();
    }

    // Ticks on frames (the next tick one period from now) or on a framework timer of its own.
    void follow(bool onFrames, double now)
    {
        dueMs = now + periodMs;
        if (onFrames)
            stopTimer();
        else if (!isTimerRunning())
            startTimer(periodMs);
    }

    // A frame at `now`: ticks when the tick is due within half a frame. The next tick is a period
    // after this one was due, so the ticks keep the period on average; after a stall they start
    // again from now instead of catching up.
    void frame(double now, double halfFrameMs)
    {
        if (now < dueMs - std::min(halfFrameMs, periodMs * 0.5))
            return;
        dueMs = now - dueMs > periodMs ? now + periodMs : dueMs + periodMs;
        pass();
    }

private:
    void timerCallback() override { pass(); }

    void pass();

    const int periodMs;
    double dueMs = 0.0;
    std::vector<SharedTimer*> clients;
    int depth = 0; // passes running (a callback may run a nested message loop)
};

class FrameWatch;

struct Registry
{
    std::vector<Clock*> clocks;
    bool onFrames = false;
    double lastFrameMs = 0.0;
    std::unique_ptr<FrameWatch> watch; // only while the clocks tick on frames
};

Registry& registry() noexcept
{
    static Registry all;
    return all;
}

bool contains(const Clock* clock) noexcept
{
    const auto& clocks = registry().clocks;
    return std::find(clocks.begin(), clocks.end(), clock) != clocks.end();
}

void forget(Clock* clock) noexcept;

// While the clocks tick on frames: goes back to the clocks' own timers once the frames stop.
class FrameWatch final : private juce::Timer
{
public:
    FrameWatch() { startTimer(frameWatchMs); }

private:
    void timerCallback() override;
};

void tickOnFrames(bool on, double now)
{
    auto& all = registry();
    if (all.onFrames == on)
        return;
    all.onFrames = on;
    for (auto* clock : all.clocks)
        clock->follow(on, now);
    // Off may come from the watch's own callback, which does nothing after it (the framework
    // allows a timer to be deleted from its callback).
    if (on)
        all.watch = std::make_unique<FrameWatch>();
    else
        all.watch.reset();
}

void forget(Clock* clock) noexcept
{
    auto& all = registry();
    all.clocks.erase(std::remove(all.clocks.begin(), all.clocks.end(), clock), all.clocks.end());
    if (all.clocks.empty())
    {
        all.onFrames = false;
        all.watch.reset();
    }
}

void FrameWatch::timerCallback()
{
    const auto now = nowMs();
    if (now - registry().lastFrameMs > frameGapLimitMs)
        tickOnFrames(false, now);
}

void Clock::pass()
{
    ++depth;
    const auto count = clients.size();
    for (std::size_t i = 0; i < count && i < clients.size(); ++i)
        if (auto* client = clients[i])
            client->timerCallback();
    if (--depth > 0)
        return;
    clients.erase(std::remove(clients.begin(), clients.end(), nullptr), clients.end());
    if (clients.empty())
    {
        // The framework allows a timer to be deleted from its own callback; nothing follows it.
        forget(this);
        delete this;
    }
}
} // namespace

SharedTimer::~SharedTimer()
{
    stopTimer();
}

void SharedTimer::startTimer(int intervalMs)
{
    intervalMs = std::max(1, intervalMs);
    if (periodMs == intervalMs)
        return;
    stopTimer();
    auto& all = registry();
    auto found = std::find_if(all.clocks.begin(), all.clocks.end(),
                              [intervalMs](const Clock* c) { return c->period() == intervalMs; });
    Clock* clock = found != all.clocks.end() ? *found : all.clocks.emplace_back(new Clock(intervalMs));
    periodMs = intervalMs;
    clock->add(*this, all.onFrames, nowMs());
}

void SharedTimer::stopTimer() noexcept
{
    if (periodMs <= 0)
        return;
    auto& clocks = registry().clocks;
    const auto found = std::find_if(clocks.begin(), clocks.end(), [this](const Clock* c) { return c->period() == periodMs; });
    periodMs = 0;
    if (found == clocks.end())
        return;
    if (auto* clock = *found; clock->remove(*this))
    {
        forget(clock);
        delete clock;
    }
}

std::size_t SharedTimer::clockCount() noexcept
{
    return registry().clocks.size();
}

bool SharedTimer::tickingOnFrames() noexcept
{
    return registry().onFrames;
}

void frameArrived(double now)
{
    auto& all = registry();
    const auto gap = now - all.lastFrameMs;
    // Two windows (two editors) may each pass on their frames: the nearer one counts as the gap.
    if (all.clocks.empty() || (gap >= 0.0 && gap < 1.0))
        return;
    all.lastFrameMs = now;
    tickOnFrames(gap > 0.0 && gap <= frameGapLimitMs, now);
    if (!all.onFrames)
        return;
    // A clock's pass may delete clocks (the last timer of a period stopping): each is looked up
    // again before its turn.
    const auto clocks = all.clocks;
    for (auto* clock : clocks)
        if (contains(clock))
            clock->frame(now, gap * 0.5);
}
} // namespace ZorvTick
