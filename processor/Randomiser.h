#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// The randomisation profile and its deferred save, the generator, every randomise action and the random locks.
class Randomiser
{
public:
    explicit Randomiser(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

private:
    [[maybe_unused]] ZorvVeskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(Randomiser)
};
