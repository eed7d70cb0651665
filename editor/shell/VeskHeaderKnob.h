#pragma once

#include "editor/learn/MidiLearnWidgets.h"

#include <functional>

// The global Vesk knob of the header. A left drag moves it; a right click opens a menu for MIDI
// learn of its parameter and for clearing every Vesk assignment.
class VeskHeaderKnob : public MidiLearnSlider
{
public:
    enum MenuItem
    {
        learnItem = 1,
        clearVeskAssignmentsItem = 2
    };

    explicit VeskHeaderKnob(ZorvVeskAudioProcessor& owner);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // The plain tooltip: the menu says what a right click does.
    juce::String getTooltip() override;

    juce::PopupMenu createMenu() const;
    void handleMenuResult(int result);
    // The menu's result callback: it may run after the knob is gone and then does nothing.
    std::function<void(int)> createMenuResultCallback();

    std::function<void()> onClearVeskAssignments;

protected:
    // Shows createMenu() asynchronously at the knob, drawn by the knob's look-and-feel.
    virtual void showMenu();

private:
    juce::String learnItemText() const;

    bool rightButtonDown = false;
};
