#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

constexpr int numModulationDestinations = 795;
constexpr int numModulationSources = 19;

// LFOs, motion sources, step sequencers, MIDI and random sources and the 32-route matrix,
// evaluated once per block on the audio thread.
class ModulationEngine
{
public:
    ModulationEngine();

    // Offset of destinations 0..794 (each within -1..1); 0 for any other id.
    float getDestinationOffset(int destination) const noexcept
    {
        return static_cast<unsigned>(destination) < static_cast<unsigned>(numModulationDestinations)
                   ? offsets[static_cast<size_t>(destination)]
                   : 0.0f;
    }

    float getSourceValue(int source) const noexcept { return sourceValues[static_cast<size_t>(source)]; }

    // Working activation of slots 0..9 for the slot chain; 1 for any other slot.
    float getSlotActivation(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u ? slotActivation[static_cast<size_t>(slot)] : 1.0f;
    }

    bool isSlotActivationModulated(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u && slotActivationModulated[static_cast<size_t>(slot)];
    }

    void reset() noexcept;

protected:
    std::array<float, numModulationDestinations> offsets{};
    std::array<float, numModulationSources> sourceValues{};
    std::array<float, 10> slotActivation{};
    std::array<bool, 10> slotActivationModulated{};
};
