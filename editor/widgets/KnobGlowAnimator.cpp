/*
 * Moves each tracked knob's glow property toward 0 or 1 on one timer. track() enlists a knob and
 * starts the timer if it is idle; timerCallback() then eases the stored level, repaints on change
 * and drops knobs that have settled at 0 or been deleted. The timer stops once the list is empty.
 */
#include "editor/widgets/KnobGlowAnimator.h"

#include "editor/widgets/ComponentProperties.h"

#include <cmath>

KnobGlowAnimator::KnobGlowAnimator() : nowMs([] { return juce::Time::getMillisecondCounterHiRes(); }) {}

KnobGlowAnimator::~KnobGlowAnimator()
{
    stopTimer();
}

float getKnobGlow(const juce::Slider& slider)
{
    return static_cast<float>(ZorvProperty::get(slider, ZorvProperty::glow));
}

bool wantsKnobGlow(const juce::Slider& slider, double nowMs)
{
    if (!slider.isEnabled())
        return false;
    if (slider.isMouseButtonDown(false) && juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        return true;
    return ZorvProperty::get(slider, ZorvProperty::midiGlowUntil) > nowMs;
}

void KnobGlowAnimator::track(juce::Slider& slider)
{
    const float target = wantsKnobGlow(slider, nowMs()) ? 1.0f : 0.0f;
    if (std::abs(getKnobGlow(slider) - target) < targetTolerance)
        return;
    for (const auto& entry : tracked)
        if (entry.getComponent() == &slider)
            return;

    tracked.emplace_back(&slider);
    if (!isTimerRunning())
    {
        // Without this the first step would count the idle time before it, up to maxStepSeconds.
        lastTime = nowMs();
        startTimer(tickMs);
    }
}

void KnobGlowAnimator::timerCallback()
{
    const double now = nowMs();
    const double dt = juce::jlimit(0.0, maxStepSeconds, (now - lastTime) * 0.001);
    lastTime = now;

    for (auto it = tracked.begin(); it != tracked.end();)
    {
        auto* slider = dynamic_cast<juce::Slider*>(it->getComponent());
        if (slider == nullptr)
        {
            it = tracked.erase(it);
            continue;
        }

        const double target = wantsKnobGlow(*slider, now) ? 1.0 : 0.0;
        const double current = getKnobGlow(*slider);
        const double tau = target > current ? riseSeconds : fallSeconds;
        // An exponential approach keeps the speed independent of tick spacing: from 0 toward 1, a
        // dt of 0.016 gives 1 - exp(-0.016 / 0.022), about 0.52.
        double next = current + (target - current) * (1.0 - std::exp(-dt / tau));
        // The curve only nears its target, so the last stretch is snapped; the exact comparisons
        // with 0 below rely on it.
        if (std::abs(target - next) < settleDistance)
            next = target;

        if (!juce::exactlyEqual(next, current))
        {
            ZorvProperty::set(*slider, ZorvProperty::glow, next);
            slider->repaint();
        }

        // A knob held at full glow stays and is looked at again each tick.
        if (juce::exactlyEqual(next, 0.0) && juce::exactlyEqual(target, 0.0))
            it = tracked.erase(it);
        else
            ++it;
    }

    if (tracked.empty())
        stopTimer();
}
