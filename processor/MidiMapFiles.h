#pragma once

#include <juce_core/juce_core.h>

// A switch of midi-settings.xml: on when its first non-blank character is 1, t, T, y or Y.
bool readMidiSettingsFlag(const juce::String& text);

// False for a file with no path (the shell could not name the folder): nothing is written there.
bool writeMidiTextFile(const juce::File& file, const juce::String& text);
