#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/EffectParameterCatalogue.h"

// Identifier tables are built once per process on first use; afterwards every accessor
// returns a reference to a prebuilt string and allocates nothing (safe on the audio thread).

int clampSlotIndex(int slot);

const juce::String& slotParameterId(int slot, int type, const char* parameterId);
juce::String slotParameterIdCopy(int slot, int type, const char* parameterId);
const juce::String& slotBypassParameterId(int slot);
juce::String slotBypassParameterIdCopy(int slot);
juce::String slotLockParameterId(int slot);
juce::String slotTypePropertyId(int slot);
// The same name as a state property's identifier, for lookups on every tick.
const juce::Identifier& slotTypeProperty(int slot);

const char* effectTypeId(int type);
const char* effectTypeTitle(int type);
// "Aperture Filter" .. "Multiband Panner", indexed by effect type.
const juce::StringArray& effectTypeDisplayNames();
const juce::StringArray& effectSectionNames(int type);
juce::String slotParameterDisplayName(int slot, int type, const EffectParameterSpec& spec);
bool isTuneParameter(int type, const char* parameterId);

namespace ZorvEffects
{
juce::NormalisableRange<float> extendedTuneRange();
}

void addSlotParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout);
