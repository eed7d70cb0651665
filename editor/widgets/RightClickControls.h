#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A slider that hands a right press to its owner instead of moving.
class RightClickSlider : public juce::Slider
{
public:
    void mouseDown(const juce::MouseEvent& e) override;

    std::function<void()> onRightClick;
};

// A button that hands a right press to its owner and never clicks on the right button,
// with or without a callback.
template <class ButtonBase>
class RightClickButton : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;

    void mouseDown(const juce::MouseEvent& e) override
    {
        rightClickHandled = e.mods.isRightButtonDown() && onRightClick != nullptr;
        if (rightClickHandled)
            onRightClick();
        else
            ButtonBase::mouseDown(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (std::exchange(rightClickHandled, false) || e.mods.isRightButtonDown())
        {
            // A right press without a callback went down like a left one; let it up without a click.
            this->setState(this->isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
            return;
        }
        ButtonBase::mouseUp(e);
    }

    std::function<void()> onRightClick;

private:
    bool rightClickHandled = false;
};

class RightClickTextButton : public RightClickButton<juce::TextButton>
{
public:
    explicit RightClickTextButton(const juce::String& buttonText) : RightClickButton(buttonText) {}
};

class RightClickToggleButton : public RightClickButton<juce::ToggleButton>
{
public:
    using RightClickButton::RightClickButton;
};
