#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The caption a parameter control draws above itself: its label in capitals, bold, in the
// theme's cyan, fitted on one line.
void paintParameterCaption(juce::Graphics& g, const juce::String& label, juce::Rectangle<int> area, float fontHeight,
                           juce::Justification justification);
