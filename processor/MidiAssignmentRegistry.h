#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/MidiAssignments.h"

class EditTransaction;
class MidiAssignmentStage;
class MidiLearnListener;
class ParameterIndex;

// Message thread: the "MidiCcMappings" child of the state (the master the published words
// follow), learn, the queries of the MIDI pages and the listeners of learnable widgets. The
// editing calls report whether they changed the map, so the owner can write the global map.
class MidiAssignmentRegistry
{
public:
    MidiAssignmentRegistry(juce::AudioProcessorValueTreeState& tree, EditTransaction& editTransaction,
                           const ParameterIndex& parameterIndex, MidiAssignmentStage& audioStage) noexcept
        : parameterTree(tree), edits(editTransaction), parameters(parameterIndex), stage(audioStage)
    {
    }

    void setMidiAssignment(int slot, MidiAssignmentFields& fields);
    void refreshMidiAssignmentsFromState();
    // -1 unknown parameter or map full, -2 cancelled, else the armed slot.
    int toggleMidiLearn(const juce::String& parameterId);
    // 1 retargeted, 2 learn armed for the slot, 0 refused.
    int assignParameterToMidiSlot(int slot, const juce::String& parameterId);
    bool commitMidiLearn(juce::String& parameterId, int& number, int& channel);
    void cancelMidiLearn();
    // The number of assignments removed.
    int unlearnMidi(const juce::String& parameterId);
    bool setMidiAssignmentEnabled(int slot, bool enabled);
    bool deleteMidiAssignment(int slot);
    void clearMidiAssignments();

    int getLearnParameterIndex() const;
    juce::String getLearnParameterName() const;
    int getArmedLearnSlot() const;
    int findMidiAssignmentForParameter(int targetIndex, bool* enabled = nullptr) const;
    int countActiveMidiAssignments() const;
    juce::String getMidiAssignmentTargetName(int slot) const;
    juce::String getMidiAssignmentTargetId(int slot) const;
    MidiAssignmentFields getMidiAssignment(int slot) const;
    MidiAssignment word(int slot) const noexcept;
    juce::String parameterIdAt(int index) const;
    int parameterIndexOf(const juce::String& parameterId) const;
    juce::ValueTree midiMappingsChild() const;

    void addMidiActivityListener(MidiLearnListener* client);
    void removeMidiActivityListener(MidiLearnListener* client);
    void notifyMidiLearnStateChanged(int parameterIndex);
    void pollMidiActivity();

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    EditTransaction& edits;
    const ParameterIndex& parameters;
    MidiAssignmentStage& stage;
    juce::ListenerList<MidiLearnListener> midiActivityListeners;

    void clearOtherSlotsOf(int index, int keptSlot);

    JUCE_DECLARE_NON_COPYABLE(MidiAssignmentRegistry)
};
