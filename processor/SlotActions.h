#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// Slot types and effect order kept in step between tree and chain, solo, init, bypass toggles and modulation-source drag actions.
class SlotActions
{
public:
    explicit SlotActions(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

private:
    [[maybe_unused]] ZorvVeskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(SlotActions)
};
