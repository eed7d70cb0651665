#pragma once

#include <juce_core/juce_core.h>

// The per-user "ZorvVesk" folder inside the application-data folder, shared by the settings
// files of every instance; an empty file when the platform reports no application-data folder.
juce::File userSettingsFolder();
// The same folder, created when missing.
juce::File createdUserSettingsFolder();
// "Zorvanthic Audio" / "ZorvVesk" in the user's documents folder, where the user's own files
// (MIDI maps, colour profiles) live; not created here. Empty without a documents folder.
juce::File userDocumentsFolder();
