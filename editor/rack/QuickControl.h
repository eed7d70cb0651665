#pragma once

#include "editor/learn/MidiLearnWidgets.h"

#include <functional>

// A card knob (the quick control or MIX): a learnable slider that tells its card whenever the
// user touches it, before the value moves.
class QuickControlSlider : public MidiLearnSlider
{
public:
    explicit QuickControlSlider(ZorvVeskAudioProcessor& owner);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    std::function<void()> onInteraction;
};

// The short catalogue identifier of the parameter a card's quick control shows for an effect
// type; "mix" for a type outside 0..23.
const char* primaryParameterForType(int type);

// The Beat Repeater's capture length (-3..16) as "1/16", "1/8", "1/4", "1/2" or whole beats,
// shown and typed.
juce::String beatRepeaterCaptureText(double value);
double beatRepeaterCaptureValue(const juce::String& text);
void configureBeatRepeaterCaptureText(juce::Slider& slider);

// Typed frequency in Hz: a note name with octave (A4 = 440 Hz, C4 = note 60, sharps "#", flats
// "b") or a number. Gives `fallback` for text that means nothing usable.
double parseFrequencyText(const juce::String& text, double fallback);
