#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Raw (denormalised) value of a tree parameter by identifier; the fallback when the tree has none.
float readRawParameter(const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                       float fallback = 0.0f);

// Host-visible edits: one begin-set-end gesture per changed parameter, none when the change is 1e-7
// (normalised) or less; unknown identifiers are ignored.
void setParameterNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                               float plainValue);
void setParameterNormalisedNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                         float normalisedValue);
