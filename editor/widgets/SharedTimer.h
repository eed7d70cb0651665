#pragma once

#include <cstddef>

// A periodic timer for the editor's polling duties. Every framework timer costs a wake-up of the
// timer thread, a lock hand-over and a message on each tick, which at rest costs far more than the
// duties themselves; so all shared timers of one period are ticked, in the order they started, by
// one framework timer. Message thread only, like the framework's timers. A timer started between
// two ticks of its clock gets its first call at the clock's next tick, sooner than one period.
namespace ZorvTick
{
class SharedTimer
{
public:
    SharedTimer() = default;
    virtual ~SharedTimer();
    SharedTimer(const SharedTimer&) = delete;
    SharedTimer& operator=(const SharedTimer&) = delete;

    virtual void timerCallback() = 0;

    // Starts ticking every `intervalMs` (at least 1); a running timer moves to the new period, and
    // one already at it keeps its place.
    void startTimer(int intervalMs);
    void stopTimer() noexcept;
    bool isTimerRunning() const noexcept { return periodMs > 0; }
    int getTimerInterval() const noexcept { return periodMs; }

    // Framework timers behind all shared timers now (one per period in use); tests read it.
    static std::size_t clockCount() noexcept;

private:
    int periodMs = 0;
};
} // namespace ZorvTick
