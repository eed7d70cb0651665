#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Slot-parameter and destination lookups shared by the randomiser and the matrix code.

// Lowest normalised value a randomised slot parameter may take: the floor of the type's dice
// (the Ratchet's repeat count never drops below 2), else 0.
float randomFloorForSlotParameter(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                  const juce::String& parameterId);
// A slot whose type has a granular switch (the Time Slicer's engine) that is on.
bool isTimeSlicerGranular(juce::AudioProcessorValueTreeState& tree, int slot, int type);
// The slot's randomisable parameters in catalogue order; `forMove` keeps only the ids the dice
// move (a Time Slicer's glitch controls). Empty for a type whose dice leave its parameters (the
// Multiband Panner) and a slot whose granular switch is on.
juce::StringArray randomisableSlotParameterIds(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                               bool forMove);
// The freeze parameter of any slot.
bool isFreezeDestination(int destination) noexcept;
// Destinations random routes must not target: every freeze, and anything of a Time Slicer or
// Multiband Panner slot.
bool isMatrixRandomExcluded(const std::array<int, 10>& slotTypes, int destination) noexcept;
