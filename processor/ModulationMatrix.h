#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// Matrix route actions, Vesk assignments, the destination cache and the destination choices.
class ModulationMatrix
{
public:
    explicit ModulationMatrix(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

private:
    [[maybe_unused]] ZorvVeskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(ModulationMatrix)
};
