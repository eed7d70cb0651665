#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Whether the pointer rests over a component or anything inside it, from what the framework last
// heard of the pointer: no question to the window system.
namespace ZorvPointer
{
bool isOver(const juce::Component& component);

// For tests: while one is alive, isOver gives its answer.
class ScopedProbe
{
public:
    using Probe = std::function<bool(const juce::Component&)>;

    explicit ScopedProbe(Probe probe);
    ~ScopedProbe();

private:
    Probe previous;

    JUCE_DECLARE_NON_COPYABLE(ScopedProbe)
};
} // namespace ZorvPointer
