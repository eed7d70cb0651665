#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "processor/MidiAssignments.h"

#include <array>
#include <atomic>
#include <memory>

class EditTransaction;
class MidiLearnListener;
class ParameterIndex;

// Per-user MIDI settings file and the folder the MIDI map dialog lists (not created here).
juce::File getMidiSettingsFile();
juce::File getMidiMapsFolder();

// MIDI assignments (32 controller or pitch-bend bindings), learn, activity, map files and the MIDI settings.
class MidiLearn
{
public:
    MidiLearn(juce::AudioProcessorValueTreeState& tree, EditTransaction& editTransaction,
              const ParameterIndex& parameterIndex) noexcept
        : parameterTree(tree), edits(editTransaction), parameters(parameterIndex)
    {
    }

    // ---- MIDI assignments: 32 controller or pitch-bend bindings, learn and activity ----
    // The "MidiCcMappings" child of the state is the master; the words follow it.
    void setMidiAssignment(int slot, MidiAssignmentFields& fields);
    void refreshMidiAssignmentsFromState();
    // -1 unknown parameter or map full, -2 cancelled, else the armed slot.
    int toggleMidiLearn(const juce::String& parameterId);
    // 1 retargeted, 2 learn armed for the slot, 0 refused.
    int assignParameterToMidiSlot(int slot, const juce::String& parameterId);
    bool commitMidiLearn(juce::String& parameterId, int& number, int& channel);
    void cancelMidiLearn();
    int unlearnMidi(const juce::String& parameterId);
    void setMidiAssignmentEnabled(int slot, bool enabled);
    void deleteMidiAssignment(int slot);
    void clearMidiAssignments();
    int getLearnParameterIndex() const;
    juce::String getLearnParameterName() const;
    int getArmedLearnSlot() const;
    int findMidiAssignmentForParameter(int targetIndex, bool* enabled = nullptr) const;
    int countActiveMidiAssignments() const;
    juce::String getMidiAssignmentTargetName(int slot) const;
    juce::String getMidiAssignmentTargetId(int slot) const;
    MidiAssignmentFields getMidiAssignment(int slot) const;
    void addMidiActivityListener(MidiLearnListener* client);
    void removeMidiActivityListener(MidiLearnListener* client);
    void notifyMidiLearnStateChanged(int parameterIndex);
    void pollMidiActivity();
    int getMidiActivityCount(int targetIndex) const;
    // One counter per parameter-list entry, bumped by the audio thread on MIDI activity.
    std::atomic<int>* getMidiActivityCounters() const { return midiActivityCounters.get(); }
    // Grows whenever the runtime assignment words are rebuilt or changed.
    int getMidiAssignmentRevision() const noexcept { return midiAssignmentGeneration.load(); }
    // The learn fields shared with the audio thread; exposed so their hand-over can be driven step by step.
    MidiLearnState& getMidiLearnState() noexcept { return learnState; }

    // ---- MIDI map files, the global map and the MIDI settings ----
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

    // ---- Called by the processor ----
    // Empty words and one zeroed activity counter per parameter; runs once the parameter index is built.
    void initMidiAssignmentTable();
    // Audio thread: no allocation, no lock, no string.
    bool midiAssignmentHandlingWanted() const noexcept;
    void handleMidiForAssignments(const juce::MidiMessage& message) noexcept;

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    EditTransaction& edits;
    const ParameterIndex& parameters;

    std::array<std::atomic<MidiAssignment>, numMidiAssignmentSlots> midiAssignments;
    std::array<MidiPickupState, numMidiAssignmentSlots> midiPickupStates{};
    std::atomic<int> midiAssignmentGeneration{0};
    int pickupGenerationSeen = 0;
    std::atomic<int> activeMidiAssignmentCount{0};
    MidiLearnState learnState;
    juce::ListenerList<MidiLearnListener> midiActivityListeners;
    bool saveWithPresets = false;
    bool globalMidiMapEnabled = false;

    void publishMidiAssignment(int slot, MidiAssignment word);
    void countUsedMidiAssignments();
    juce::String parameterIdAt(int index) const;
    juce::ValueTree midiMappingsChild() const;

    // Kept last: released first on destruction.
    std::unique_ptr<std::atomic<int>[]> midiActivityCounters;

    JUCE_DECLARE_NON_COPYABLE(MidiLearn)
};
