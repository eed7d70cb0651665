#include "editor/widgets/SharedTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace ZorvTick
{
namespace
{
// One framework timer and the shared timers it ticks. A timer stopped during a pass leaves a gap
// that the pass closes afterwards; one started during a pass waits for the next tick.
class Clock final : private juce::Timer
{
public:
    explicit Clock(int period) : periodMs(period) {}

    int period() const noexcept { return periodMs; }

    void add(SharedTimer& timer)
    {
        clients.push_back(&timer);
        if (!isTimerRunning())
            startTimer(periodMs);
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

private:
    void timerCallback() override;

    const int periodMs;
    std::vector<SharedTimer*> clients;
    int depth = 0; // passes running (a callback may run a nested message loop)
};

std::vector<Clock*>& clocks() noexcept
{
    static std::vector<Clock*> all;
    return all;
}

void forget(Clock* clock) noexcept
{
    auto& all = clocks();
    all.erase(std::remove(all.begin(), all.end(), clock), all.end());
}

void Clock::timerCallback()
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
    auto& all = clocks();
    auto found = std::find_if(all.begin(), all.end(), [intervalMs](const Clock* c) { return c->period() == intervalMs; });
    Clock* clock = found != all.end() ? *found : all.emplace_back(new Clock(intervalMs));
    periodMs = intervalMs;
    clock->add(*this);
}

void SharedTimer::stopTimer() noexcept
{
    if (periodMs <= 0)
        return;
    auto& all = clocks();
    const auto found = std::find_if(all.begin(), all.end(), [this](const Clock* c) { return c->period() == periodMs; });
    periodMs = 0;
    if (found == all.end())
        return;
    if (auto* clock = *found; clock->remove(*this))
    {
        all.erase(found);
        delete clock;
    }
}

std::size_t SharedTimer::clockCount() noexcept
{
    return clocks().size();
}
} // namespace ZorvTick
