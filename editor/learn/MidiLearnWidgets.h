#pragma once

#include "editor/learn/MidiLearnClient.h"

#include <utility>

// A framework widget with MIDI learn: a right click that a learn host takes never reaches the
// widget, and a set tooltip gains the learn hint once the widget is bound.
template <class Widget>
class MidiLearnWidget : public Widget, public MidiLearnClient
{
public:
    explicit MidiLearnWidget(ZorvVeskAudioProcessor& owner) : MidiLearnClient(owner) {}

    void mouseDown(const juce::MouseEvent& e) override
    {
        rightClickHandled = takeRightPressForLearn(e, *this);
        if (!rightClickHandled)
            Widget::mouseDown(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (std::exchange(rightClickHandled, false))
            return;
        Widget::mouseUp(e);
    }

    juce::String getTooltip() override { return withLearnHint(Widget::getTooltip()); }

protected:
    // The current press went to a learn host: drag and release stay away from the widget.
    bool rightClickHandled = false;
};

// A slider that takes a right click as a learn request and glows when MIDI moves its parameter.
// The owner binds it with setParameterId.
class MidiLearnSlider : public MidiLearnWidget<juce::Slider>
{
public:
    explicit MidiLearnSlider(ZorvVeskAudioProcessor& owner);

    void mouseDrag(const juce::MouseEvent& e) override;
    void paintOverChildren(juce::Graphics& g) override;

    void learnStateChanged() override;
    void midiActivity() override;
};

// A toggle button that takes a right click as a learn request. Toggles do not glow.
class MidiLearnToggleButton : public MidiLearnWidget<juce::ToggleButton>
{
public:
    explicit MidiLearnToggleButton(ZorvVeskAudioProcessor& owner);

    void paintOverChildren(juce::Graphics& g) override;

    void learnStateChanged() override;

    // Set by an owner that draws the indicator over its own row instead.
    bool indicatorDrawnByParent = false;
};
