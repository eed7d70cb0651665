/*
 * Builds mouse events by hand and calls the component's mouse handlers directly, so no window, hit
 * test or message loop takes part. The press and drag helpers make one press event and derive the
 * later events from it.
 */
#include "tests/support/EditorTestHelpers.h"

namespace ZorvTest
{
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1,
                            false);
}

void pressAndRelease(juce::Component& component, juce::Point<float> position, juce::ModifierKeys::Flags button)
{
    const auto down = mouseEventAt(component, position, juce::ModifierKeys(button));
    component.mouseDown(down);
    component.mouseUp(down);
}

void pressDragAndRelease(juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                         juce::ModifierKeys::Flags button)
{
    const auto down = mouseEventAt(component, from, juce::ModifierKeys(button));
    component.mouseDown(down);
    // The new event keeps the original press position, so a drag from x 10 to x 30 reads as a
    // distance of 20.
    component.mouseDrag(down.withNewPosition(to));
    component.mouseUp(down.withNewPosition(to));
}

void useTestFont()
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName("DejaVu Sans");
}
} // namespace ZorvTest
