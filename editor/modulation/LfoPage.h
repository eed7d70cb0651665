#pragma once

#include "editor/PlaceholderPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ModSourceHistory;
class ZorvVeskAudioProcessor;

// Placeholder for the LFOs page.
class LfoPage : public PlaceholderPanel
{
public:
    LfoPage(juce::AudioProcessorValueTreeState&, ZorvVeskAudioProcessor&, ModSourceHistory&)
        : PlaceholderPanel("LFOs page - not built yet")
    {
    }
};
