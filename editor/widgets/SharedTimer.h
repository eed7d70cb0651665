#pragma once

#include <cstddef>

// A periodic timer for the editor's polling duties. Every framework timer costs a wake-up of the
// timer thread, a lock hand-over and a message of its own on each tick, which at rest costs far
// more than the duties themselves. So all shared timers of one period are ticked, in the order
// they started, by one clock; and while the display's frames reach the message thread (the
// window's vertical blank, which wakes it anyway), the clocks tick on those frames and run no
// framework timer at all, falling back to one each once the frames stop. Message thread only,
// like the framework's timers. A tick may come up to a frame early or late; over many ticks the
// period holds.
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

    // Clocks behind all shared timers now (one per period in use), and whether they tick on the
    // display's frames; tests read them.
    static std::size_t clockCount() noexcept;
    static bool tickingOnFrames() noexcept;

private:
    int periodMs = 0;
};

// A frame of the display reached the message thread at `nowMs` (the millisecond counter).
void frameArrived(double nowMs);
} // namespace ZorvTick
