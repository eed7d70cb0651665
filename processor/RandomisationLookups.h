#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Slot-parameter and destination lookups shared by the randomiser and the matrix code.

// Lowest normalised value a randomised slot parameter may take: the Ratchet's repeat count
// never drops below 2, everything else may reach 0.
float randomFloorForSlotParameter(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                  const juce::String& parameterId);
// A Time Slicer whose granular engine is on.
bool isTimeSlicerGranular(juce::AudioProcessorValueTreeState& tree, int slot, int type);
// The slot's randomisable parameters in catalogue order; with `timeSlicerGlitchOnly` a Time Slicer
// lists only its glitch controls. Empty for the Multiband Panner and a granular Time Slicer.
juce::StringArray randomisableSlotParameterIds(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                               bool timeSlicerGlitchOnly);
// The freeze parameter of any slot.
bool isFreezeDestination(int destination) noexcept;
// Destinations random routes must not target: every freeze, and anything of a Time Slicer or
// Multiband Panner slot.
bool isMatrixRandomExcluded(const std::array<int, 10>& slotTypes, int destination) noexcept;
