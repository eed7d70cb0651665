/*
 * Renders components into images without a window, so tests can probe single pixels, and counts
 * repaints through a cached image hung on the component. The two counters differ only in whether
 * the component still draws while it is being counted.
 */
#include "PaintProbeHelpers.h"

#include "editor/theme/ZorvTheme.h"

#include <cmath>
#include <cstdlib>

namespace zorv::test
{
juce::Image paintInto(int width, int height, const std::function<void(juce::Graphics&)>& draw)
{
    // A component without a size still gets a valid image of one pixel; the last argument clears
    // it to transparent.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

juce::Image paintComponent(juce::Component& component)
{
    // The true leaves out the component's own alpha; that of its children still applies.
    return paintInto(component.getWidth(), component.getHeight(),
                     [&](juce::Graphics& g) { component.paintEntireComponent(g, true); });
}

bool nearRgb(juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The channels widen to int before the subtraction, so 10 against 13 gives -3 and not a
    // wrapped 253.
    return std::abs(actual.getRed() - expected.getRed()) <= tolerance
           && std::abs(actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
}

bool near(juce::Colour actual, juce::Colour expected, int tolerance)
{
    return nearRgb(actual, expected, tolerance) && std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

juce::Point<int> onArc(float cx, float cy, float radius, float angle)
{
    // Floor picks the pixel that contains the point: centre (50, 50), radius 20 and angle 0 give
    // (50, 30).
    return {(int) std::floor(cx + radius * std::sin(angle)), (int) std::floor(cy - radius * std::cos(angle))};
}

void shiftRoleHue(int role, float degrees)
{
    // The whole table is rebuilt from the design hues, so a second call for another role drops the
    // first shift.
    ZorvTheme::ColourValues hues{}, brightness{};
    for (int r = 0; r < ZorvTheme::numColourRoles; ++r)
    {
        hues[(size_t) r] = ZorvTheme::designHue(r) + (r == role ? degrees : 0.0f);
        brightness[(size_t) r] = 1.0f;
    }
    ZorvTheme::publishColourShifts(hues, brightness);
}

namespace
{
struct PassingRepaintCounter : juce::CachedComponentImage
{
    explicit PassingRepaintCounter(int& counter) : count(counter) {}
    void paint(juce::Graphics&) override {}
    // True lets the repaint travel on to the parents; false would end it here.
    bool invalidateAll() override { return ++count, true; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count, true; }
    void releaseResources() override {}
    int& count;
};

struct PaintingRepaintCounter : juce::CachedComponentImage
{
    PaintingRepaintCounter(juce::Component& owner, int& counter) : component(owner), count(counter) {}
    // Painting the component directly does not come back through its cached image, so this cannot
    // recurse.
    void paint(juce::Graphics& g) override { component.paintEntireComponent(g, false); }
    bool invalidateAll() override { return ++count, true; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count, true; }
    void releaseResources() override {}
    juce::Component& component;
    int& count;
};
} // namespace

void countRepaintsWhilePainting(juce::Component& component, int& count)
{
    // The component owns the counter, which holds only a reference: the caller's count must
    // outlive it.
    component.setCachedComponentImage(new PaintingRepaintCounter(component, count));
    count = 0;
}

void countRepaints(juce::Component& component, int& count)
{
    component.setCachedComponentImage(new PassingRepaintCounter(count));
    // Installing the image repaints once; counting starts after that.
    count = 0;
}
} // namespace zorv::test
