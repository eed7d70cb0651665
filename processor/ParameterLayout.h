#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every host-visible parameter of the processor, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Continuous range whose skew puts the centre value at the middle of the normalised travel.
juce::NormalisableRange<float> rangeWithCentre(float start, float end, float centre);

// "LFO 1" .. "LFO 6", "Displace", "Affect", "Alter" for modulator indices 0..8 (clamped).
const juce::String& modSourceName(int index);

void addFloatParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, juce::NormalisableRange<float> range, float defaultValue);
void addBoolParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                      const juce::String& name, bool defaultValue);
void addChoiceParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                        const juce::String& name, const juce::StringArray& choices, int defaultIndex);
void addIntParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                     const juce::String& name, int minimum, int maximum, int defaultValue);
