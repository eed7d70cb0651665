#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Eases the glow level of knobs that are being dragged or moved by MIDI toward 1, and back to 0.
// One instance is shared by every open editor; it lives while a look-and-feel holds it, so its
// timer never outlives the GUI. Message thread only.
class KnobGlowAnimator : public juce::Timer
{
public:
    KnobGlowAnimator();
    ~KnobGlowAnimator() override;

    // Registers a knob whose glow is not at its target and starts the ticks.
    void track(juce::Slider& slider);

    // One animation step.
    void timerCallback() override;

    // Milliseconds of the high-resolution counter; tests replace it.
    std::function<double()> nowMs;

    int getNumTracked() const noexcept { return static_cast<int>(tracked.size()); }

    static constexpr int tickMs = 16;
    static constexpr double riseSeconds = 0.022;
    static constexpr double fallSeconds = 0.085;
    static constexpr double maxStepSeconds = 0.1;
    static constexpr double settleDistance = 0.004;
    static constexpr double targetTolerance = 0.001;

private:
    std::vector<juce::Component::SafePointer<juce::Component>> tracked;
    double lastTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE(KnobGlowAnimator)
};

// The glow level a knob is drawn with (0 when none was written).
float getKnobGlow(const juce::Slider& slider);
// Whether a knob should glow at the given time: dragged with the left button, or a MIDI flash
// still running; never while it or a parent is disabled.
bool wantsKnobGlow(const juce::Slider& slider, double nowMs);
