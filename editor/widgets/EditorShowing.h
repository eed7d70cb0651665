#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// Whether a part of the editor can be seen. Asking the window system (a component's isShowing()
// at the top of its window asks whether the window is minimised) is a blocking round trip to the
// X server on Linux, so the editor asks once per tick of its timer and its widgets read that
// answer, together with their own visibility and the overlays over them.
namespace ZorvShowing
{
// What a widget finds above itself: the editor, or a test's stand-in.
class Source
{
public:
    virtual ~Source() = default;
    // The window's answer from the last tick: the editor is visible and its window on screen.
    virtual bool isWindowShowing() const noexcept = 0;
    // True when `ancestor` (a component between the widget and the source) is hidden behind an
    // overlay of the source.
    virtual bool isCoveredByOverlay(const juce::Component& ancestor) const noexcept = 0;
};

// The component and every parent are visible, no overlay covers it, and the window showed at the
// last tick of the source above it. A component with no source above it asks the window system
// (and counts the query).
bool isOnScreen(const juce::Component& component);

// The window system's own answer for a component, counted; the one place that asks.
bool askWindowSystem(const juce::Component& component);

// Queries made through askWindowSystem so far in this process (tests and the idle tool read it).
std::uint64_t windowQueryCount() noexcept;
} // namespace ZorvShowing
