#pragma once

#include "editor/MidiLearnClient.h"

// A slider that takes a right click as a learn request and glows when MIDI moves its parameter.
// The owner binds it with setParameterId.
class MidiLearnSlider : public juce::Slider, public MidiLearnClient
{
public:
    explicit MidiLearnSlider(ZorvVeskAudioProcessor& processor);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paintOverChildren(juce::Graphics& g) override;
    juce::String getTooltip() override;

    void learnStateChanged() override;
    void midiActivity() override;

protected:
    // The current press went to a learn host: drag and release stay away from the slider.
    bool rightClickHandled = false;
};

// A toggle button that takes a right click as a learn request. Toggles do not glow.
class MidiLearnToggleButton : public juce::ToggleButton, public MidiLearnClient
{
public:
    explicit MidiLearnToggleButton(ZorvVeskAudioProcessor& processor);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paintOverChildren(juce::Graphics& g) override;
    juce::String getTooltip() override;

    void learnStateChanged() override;

    // Set by an owner that draws the indicator over its own row instead.
    bool indicatorDrawnByParent = false;

private:
    bool rightClickHandled = false;
};
