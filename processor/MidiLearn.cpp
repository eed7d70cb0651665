/*
 * Passes each map edit to the registry first and rewrites the global map file afterwards, so the
 * file is built from the updated assignment words.
 */
#include "processor/MidiLearn.h"

// Every edit of the map is written to the global map too (when that is on).

int MidiLearn::assignParameterToMidiSlot(int slot, const juce::String& parameterId)
{
    const int result = registry.assignParameterToMidiSlot(slot, parameterId);
    // Result 2 only arms a learn, and commitMidiLearn saves once its controller is known.
    if (result == 1)
        files.saveGlobalMidiMap();
    return result;
}

bool MidiLearn::commitMidiLearn(juce::String& parameterId, int& number, int& channel)
{
    if (!registry.commitMidiLearn(parameterId, number, channel))
        return false;
    files.saveGlobalMidiMap();
    return true;
}

int MidiLearn::unlearnMidi(const juce::String& parameterId)
{
    const int removed = registry.unlearnMidi(parameterId);
    if (removed > 0)
        files.saveGlobalMidiMap();
    return removed;
}

void MidiLearn::setMidiAssignmentEnabled(int slot, bool enabled)
{
    if (registry.setMidiAssignmentEnabled(slot, enabled))
        files.saveGlobalMidiMap();
}

void MidiLearn::deleteMidiAssignment(int slot)
{
    if (registry.deleteMidiAssignment(slot))
        files.saveGlobalMidiMap();
}

void MidiLearn::clearMidiAssignments()
{
    registry.clearMidiAssignments();
    // The clear reports no result, so the write follows even when the map was already empty.
    files.saveGlobalMidiMap();
}
