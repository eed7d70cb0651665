#pragma once

#include "editor/PlaceholderPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ModSourceHistory;
class ZorvVeskAudioProcessor;

// Placeholder for the modulation matrix page.
class MatrixPage : public PlaceholderPanel
{
public:
    MatrixPage(juce::AudioProcessorValueTreeState&, ZorvVeskAudioProcessor&, ModSourceHistory&)
        : PlaceholderPanel("Matrix page - not built yet")
    {
    }
};
