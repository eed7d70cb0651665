/*
 * Sends a right press to onRightClick if one is set, and other presses to juce::Slider.
 */
#include "editor/widgets/RightClickControls.h"

void RightClickSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }
    juce::Slider::mouseDown(e);
}
