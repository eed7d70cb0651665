#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zorv::test
{
// An image of the size of the component, transparent, painted by `draw`.
juce::Image paintInto(int width, int height, const std::function<void(juce::Graphics&)>& draw);
// The component and its children painted as the screen would show them, on transparent ground.
juce::Image paintComponent(juce::Component& component);

// Channels (not premultiplied) within `tolerance` of each other, alpha included.
bool near(juce::Colour actual, juce::Colour expected, int tolerance = 3);
// Red, green and blue within `tolerance`, whatever the alpha (for antialiased or translucent probes).
bool nearRgb(juce::Colour actual, juce::Colour expected, int tolerance = 3);
// A point at `radius` from the centre in the framework's arc angles (0 up, clockwise).
juce::Point<int> onArc(float cx, float cy, float radius, float angle);

// Counts the repaints a component asks for, with or without a window.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter(int& counter) : count(counter) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

private:
    int& count;
};

// From now on counts into `count` every repaint of the component or of anything inside it (a
// repaint reaches the cached image of each ancestor on its way up, with or without a window).
// The component then paints nothing itself until its cached image is reset.
void countRepaints(juce::Component& component, int& count);
// The same, but the component goes on painting as it would without the counter: for displays
// whose next repaint depends on what they last painted.
void countRepaintsWhilePainting(juce::Component& component, int& count);

// Turns one colour role's hue away from its design hue (brightness 1 everywhere).
void shiftRoleHue(int role, float degrees);
} // namespace zorv::test
