#include "editor/theme/HyperspaceSweep.h"

#include "editor/theme/ThemeManager.h"

#include <cmath>

HyperspaceSweep::HyperspaceSweep() : nowMs([] { return juce::Time::getMillisecondCounterHiRes(); }) {}

HyperspaceSweep::~HyperspaceSweep()
{
    if (isTimerRunning())
    {
        stopTimer();
        ZorvTheme::setGlobalHueOffset(0.0f);
        // The other editors still show shifted colours: they are told now, unless the theme went
        // with the last editor. The editor that owns the sweep has left the listeners already,
        // and nothing is posted that could still be queued when a host deletes the instance.
        if (auto held = theme.lock())
            held->notifyListeners();
    }
    onFrame = nullptr;
}

void HyperspaceSweep::start()
{
    if (isTimerRunning())
        return;
    theme = ZorvTheme::Manager::getShared();
    startMs = nowMs();
    startTimer(16);
}

void HyperspaceSweep::timerCallback()
{
    const auto t = (nowMs() - startMs) / durationMs;
    double offset = 0.0;
    if (t >= 1.0)
        stopTimer();
    else
        offset = 1.0 - std::pow(1.0 - juce::jmax(0.0, t), 3.0);
    ZorvTheme::setGlobalHueOffset(static_cast<float>((offset - std::floor(offset)) * 360.0));
    if (onFrame != nullptr)
        onFrame();
}
