/*
 * Checks how the button and slider widgets treat a right press with and without an onRightClick
 * callback. Both button types run through one shared sequence: a right click with no callback, one
 * with a callback, then a left click to prove that ordinary clicking still works. The slider
 * follows the same order, but there a right press with no callback still moves the value.
 */
#include <gtest/gtest.h>

#include "editor/widgets/RightClickControls.h"
#include "tests/support/EditorTestHelpers.h"

namespace
{
// The callbacks set here capture local counters by reference and stay on the button, so callers
// must not click it after this returns. The final left click leaves a toggling button switched.
template <class Button>
void checkRightClicksNeverClick(Button& button)
{
    int clicks = 0, rightClicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.setBounds(0, 0, 80, 24);
    button.setVisible(true);
    const bool toggleBefore = button.getToggleState();

    ZorvTest::pressAndRelease(button, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 0) << "no callback: still no click";
    EXPECT_FALSE(button.isDown()) << "and the button is let up";

    button.onRightClick = [&rightClicks] { ++rightClicks; };
    ZorvTest::pressAndRelease(button, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button.getToggleState(), toggleBefore);

    ZorvTest::pressAndRelease(button, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rightClicks, 1);
}
} // namespace

TEST(RightClickButtons, RightClicksGoToTheCallbackAndNeverClick)
{
    {
        SCOPED_TRACE("text button");
        RightClickTextButton button("PANIC");
        EXPECT_EQ(button.getButtonText(), "PANIC");
        checkRightClicksNeverClick(button);
    }
    {
        SCOPED_TRACE("toggle button");
        RightClickToggleButton button;
        // Without this, the unchanged toggle state checked after the right clicks would prove
        // nothing.
        button.setClickingTogglesState(true);
        checkRightClicksNeverClick(button);
        EXPECT_TRUE(button.getToggleState()) << "the left click toggled it";
    }
}

TEST(RightClickSliders, ARightPressGoesToTheCallbackInsteadOfTheSlider)
{
    RightClickSlider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::dontSendNotification);
    slider.setBounds(0, 0, 200, 30);

    ZorvTest::pressAndRelease(slider, {190.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_GT(slider.getValue(), 0.9) << "without a callback the right press is the slider's";

    int rightClicks = 0;
    slider.onRightClick = [&rightClicks] { ++rightClicks; };
    slider.setValue(0.5, juce::dontSendNotification);
    // Only the press is sent, so the callback has to fire on the press and not wait for a release.
    slider.mouseDown(ZorvTest::mouseEventAt(slider, {190.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.5);

    ZorvTest::pressAndRelease(slider, {10.0f, 15.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_LT(slider.getValue(), 0.1);
    EXPECT_EQ(rightClicks, 1);
}
