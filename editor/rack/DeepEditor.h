#pragma once

#include "editor/PlaceholderPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZorvVeskAudioProcessor;

// Placeholder for the deep editor of the selected slot.
class DeepEditor : public PlaceholderPanel
{
public:
    DeepEditor(juce::AudioProcessorValueTreeState&, ZorvVeskAudioProcessor&)
        : PlaceholderPanel("Deep editor - not built yet")
    {
    }

    void setSlot(int newSlot) { slot = juce::jlimit(0, 9, newSlot); }
    int getSlot() const noexcept { return slot; }

private:
    int slot = 0;
};
