#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Turns every themed colour once around the colour circle over 2.6 s, easing out, and ends on
// the unshifted colours. The hue offset it moves is shared by every editor of the process.
namespace ZorvTheme
{
class Manager;
}

class HyperspaceSweep : private juce::Timer
{
public:
    static constexpr double durationMs = 2600.0;

    HyperspaceSweep();
    ~HyperspaceSweep() override;

    // Ignored while a sweep runs.
    void start();
    bool isRunning() const noexcept { return isTimerRunning(); }

    void timerCallback() override;

    // Called after every step, so listeners repaint in the new colours.
    std::function<void()> onFrame;
    // High-resolution milliseconds; tests replace it.
    std::function<double()> nowMs;

private:
    double startMs = 0.0;
    // Told to repaint every editor when a running sweep is cut short; never kept alive by it.
    std::weak_ptr<ZorvTheme::Manager> theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HyperspaceSweep)
};
