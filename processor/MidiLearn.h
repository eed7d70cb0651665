#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "processor/MidiAssignmentRegistry.h"
#include "processor/MidiAssignmentStage.h"
#include "processor/MidiMapFiles.h"

class EditTransaction;
class ParameterIndex;

// MIDI assignments (32 controller or pitch-bend bindings), learn, activity, map files and the MIDI
// settings. The owner of three parts: the stage processBlock drives, the registry of mappings and
// listeners on the message thread, and the map files; an edit of the map also writes the global map.
class MidiLearn
{
public:
    MidiLearn(juce::AudioProcessorValueTreeState& tree, EditTransaction& editTransaction,
              const ParameterIndex& parameterIndex) noexcept
        : stage(parameterIndex), registry(tree, editTransaction, parameterIndex, stage),
          files(tree, editTransaction, registry)
    {
    }

    // What the audio thread touches: no allocation, no lock, no string.
    MidiAssignmentStage& audioStage() noexcept { return stage; }

    // ---- MIDI assignments: 32 controller or pitch-bend bindings, learn and activity ----
    // The "MidiCcMappings" child of the state is the master; the words follow it.
    void setMidiAssignment(int slot, MidiAssignmentFields& fields) { registry.setMidiAssignment(slot, fields); }
    void refreshMidiAssignmentsFromState() { registry.refreshMidiAssignmentsFromState(); }
    // -1 unknown parameter or map full, -2 cancelled, else the armed slot.
    int toggleMidiLearn(const juce::String& parameterId) { return registry.toggleMidiLearn(parameterId); }
    // 1 retargeted, 2 learn armed for the slot, 0 refused.
    int assignParameterToMidiSlot(int slot, const juce::String& parameterId);
    bool commitMidiLearn(juce::String& parameterId, int& number, int& channel);
    void cancelMidiLearn() { registry.cancelMidiLearn(); }
    int unlearnMidi(const juce::String& parameterId);
    void setMidiAssignmentEnabled(int slot, bool enabled);
    void deleteMidiAssignment(int slot);
    void clearMidiAssignments();
    int getLearnParameterIndex() const { return registry.getLearnParameterIndex(); }
    juce::String getLearnParameterName() const { return registry.getLearnParameterName(); }
    int getArmedLearnSlot() const { return registry.getArmedLearnSlot(); }
    int findMidiAssignmentForParameter(int targetIndex, bool* enabled = nullptr) const
    {
        return registry.findMidiAssignmentForParameter(targetIndex, enabled);
    }
    int countActiveMidiAssignments() const { return registry.countActiveMidiAssignments(); }
    juce::String getMidiAssignmentTargetName(int slot) const { return registry.getMidiAssignmentTargetName(slot); }
    juce::String getMidiAssignmentTargetId(int slot) const { return registry.getMidiAssignmentTargetId(slot); }
    MidiAssignmentFields getMidiAssignment(int slot) const { return registry.getMidiAssignment(slot); }
    void addMidiActivityListener(MidiLearnListener* client) { registry.addMidiActivityListener(client); }
    void removeMidiActivityListener(MidiLearnListener* client) { registry.removeMidiActivityListener(client); }
    void notifyMidiLearnStateChanged(int parameterIndex) { registry.notifyMidiLearnStateChanged(parameterIndex); }
    void pollMidiActivity() { registry.pollMidiActivity(); }
    int getMidiActivityCount(int targetIndex) const { return stage.activityCount(targetIndex); }
    // One counter per parameter-list entry, bumped by the audio thread on MIDI activity.
    std::atomic<int>* getMidiActivityCounters() const { return stage.activityCounters(); }
    // Grows whenever the runtime assignment words are rebuilt or changed.
    int getMidiAssignmentRevision() const noexcept { return stage.generation(); }
    // The learn fields shared with the audio thread; exposed so their hand-over can be driven step by step.
    MidiLearnState& getMidiLearnState() noexcept { return stage.learn(); }

    // ---- MIDI map files, the global map and the MIDI settings ----
    juce::ValueTree createMidiMapTree() const { return files.createMidiMapTree(); }
    bool readMidiAssignmentsFromTree(const juce::ValueTree& tree, juce::UndoManager* undo)
    {
        return files.readMidiAssignmentsFromTree(tree, undo);
    }
    bool loadMidiMapFile(const juce::File& file) { return files.loadMidiMapFile(file); }
    bool saveMidiMapFile(const juce::File& file) const { return files.saveMidiMapFile(file); }
    void saveGlobalMidiMap() const { files.saveGlobalMidiMap(); }
    void setGlobalMidiMapEnabled(bool enabled) { files.setGlobalMidiMapEnabled(enabled); }
    void setSaveWithPresets(bool enabled) { files.setSaveWithPresets(enabled); }
    bool isGlobalMidiMapEnabled() const noexcept { return files.isGlobalMidiMapEnabled(); }
    bool getSaveWithPresets() const noexcept { return files.getSaveWithPresets(); }
    void saveMidiSettings() const { files.saveMidiSettings(); }
    void reloadMidiSettings() { files.reloadMidiSettings(); }
    static juce::File getGlobalMidiMapFile() { return MidiMapFiles::getGlobalMidiMapFile(); }

    // ---- Called by the processor ----
    // Empty words and one zeroed activity counter per parameter; runs once the parameter index is built.
    void initMidiAssignmentTable() { stage.initialise(); }

private:
    MidiAssignmentStage stage;
    MidiAssignmentRegistry registry;
    MidiMapFiles files;

    JUCE_DECLARE_NON_COPYABLE(MidiLearn)
};
