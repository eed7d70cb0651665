#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace ZorvTest
{
// A mouse event at a position of the component, as a press with the given buttons would deliver it.
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods);

// The left or right button pressed and released at a position, delivered straight to the component.
void pressAndRelease(juce::Component& component, juce::Point<float> position, juce::ModifierKeys::Flags button);
// The same with a drag to a second position before the release.
void pressDragAndRelease(juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                         juce::ModifierKeys::Flags button);

// Fixes the sans-serif font, so text measures the same on every machine.
void useTestFont();

// What a pointer names, for a test that needs it to be there: a null one fails the test at once.
template <typename T>
T& present(T* object)
{
    if (object == nullptr)
        throw std::logic_error("expected an object, found none");
    return *object;
}
} // namespace ZorvTest
