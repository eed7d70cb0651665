#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// The safety limiter amount of a new state and of a whole randomisation with the limiter unlocked.
constexpr float limiterAmountDefault = 0.215f;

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

// The old fixed effect layout (before the slots): effect i lives on in slot i as effect type i.
constexpr size_t numLegacyEffects = 10;

// One old parameter and the slot parameter that took over its value.
struct LegacyParameterMapping
{
    int slot;
    int type;
    const char* oldId;
    const char* newId; // within the effect type, as in slotParameterId()
};

// Every old effect parameter with its slot parameter, grouped by effect; built once.
const std::vector<LegacyParameterMapping>& getLegacyParameterTable();
// "apertureBypass" .. "reverbBypass" and "apertureLock" .. "reverbLock" by legacy index.
const std::array<juce::String, numLegacyEffects>& legacyBypassIds();
const std::array<juce::String, numLegacyEffects>& legacyLockIds();
