#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// The saved state: writing it, parsing a stored blob, migrating old layouts and applying the result.
class StateCodec
{
public:
    explicit StateCodec(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

private:
    [[maybe_unused]] ZorvVeskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(StateCodec)
};
