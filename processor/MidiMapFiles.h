#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class EditTransaction;
class MidiAssignmentRegistry;

// Per-user MIDI settings file and the folder the MIDI map dialog lists (not created here).
juce::File getMidiSettingsFile();
juce::File getMidiMapsFolder();

// A switch of midi-settings.xml: on when its first non-blank character is 1, t, T, y or Y.
bool readMidiSettingsFlag(const juce::String& text);

// False for a file with no path (the shell could not name the folder): nothing is written there.
bool writeMidiTextFile(const juce::File& file, const juce::String& text);

// MIDI map files, the global map and the MIDI settings (its two switches).
class MidiMapFiles
{
public:
    MidiMapFiles(juce::AudioProcessorValueTreeState& tree, EditTransaction& editTransaction,
                 MidiAssignmentRegistry& assignmentRegistry) noexcept
        : parameterTree(tree), edits(editTransaction), registry(assignmentRegistry)
    {
    }

    juce::ValueTree createMidiMapTree() const;
    bool readMidiAssignmentsFromTree(const juce::ValueTree& tree, juce::UndoManager* undo);
    bool loadMidiMapFile(const juce::File& file);
    bool saveMidiMapFile(const juce::File& file) const;
    void saveGlobalMidiMap() const;
    void setGlobalMidiMapEnabled(bool enabled);
    void setSaveWithPresets(bool enabled);
    bool isGlobalMidiMapEnabled() const noexcept { return globalMidiMapEnabled; }
    bool getSaveWithPresets() const noexcept { return saveWithPresets; }
    void saveMidiSettings() const;
    void reloadMidiSettings();
    static juce::File getGlobalMidiMapFile();

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    EditTransaction& edits;
    MidiAssignmentRegistry& registry;
    bool saveWithPresets = false;
    bool globalMidiMapEnabled = false;

    JUCE_DECLARE_NON_COPYABLE(MidiMapFiles)
};
