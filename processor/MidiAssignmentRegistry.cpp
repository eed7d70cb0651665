/*
 * Binds MIDI controllers to parameters and looks the bindings up. An edit writes the slot's entry
 * in the parameter tree through the undo manager and then publishes the packed word to the stage,
 * so both change together. Queries about a slot read the stage's words, not the tree, so
 * refreshMidiAssignmentsFromState has to run after the tree has changed by another way, such as an
 * undo. The tree names a target by parameter ID, the words by its index in the parameter list.
 * Edits here call edits.begin before their first setMidiAssignment, which opens no step itself.
 */
#include "processor/MidiAssignmentRegistry.h"

#include "processor/EditTransaction.h"
#include "processor/MidiAssignmentStage.h"
#include "processor/MidiLearnListener.h"
#include "processor/ParameterIndex.h"

namespace
{
bool isValidMidiSlot(int slot) noexcept
{
    return juce::isPositiveAndBelow(slot, numMidiAssignmentSlots);
}

// The first entry of the mappings whose "index" names the slot; of several only the first counts.
juce::ValueTree findSlotEntry(const juce::ValueTree& mappings, int slot)
{
    for (auto child : mappings)
        if (midiSlotEntryIndex(child) == slot)
            return child;
    return {};
}
} // namespace

// The slot goes to the stage unchecked, so it must lie between 0 and numMidiAssignmentSlots - 1.
MidiAssignment MidiAssignmentRegistry::word(int slot) const noexcept
{
    return stage.word(slot);
}

juce::String MidiAssignmentRegistry::parameterIdAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(parameters.list().size())))
        return {};
    return parameters.list()[static_cast<size_t>(index)]->getParameterID();
}

int MidiAssignmentRegistry::parameterIndexOf(const juce::String& parameterId) const
{
    return parameters.indexOf(parameterId);
}

juce::ValueTree MidiAssignmentRegistry::midiMappingsChild() const
{
    return parameterTree.state.getChildWithName(midiCcMappingsType());
}

// Corrects the fields in place, so the caller sees what was really stored. A slot needs both a
// target and a number: if either is missing the entry is removed and the fields go back to their
// defaults. A slot out of range changes nothing, the fields included.
void MidiAssignmentRegistry::setMidiAssignment(int slot, MidiAssignmentFields& fields)
{
    if (!isValidMidiSlot(slot))
        return;

    fields.number = juce::jlimit(-1, midiPitchBendNumber, fields.number);
    // Channel 0 stands for every channel, 1 to 16 for that one alone.
    fields.channel = juce::jlimit(0, 16, fields.channel);
    if (!juce::isPositiveAndBelow(fields.targetIndex, static_cast<int>(parameters.list().size())))
        fields.targetIndex = -1;

    auto* undo = &edits.getUndoManager();
    auto mappings = midiMappingsChild();
    if (!mappings.isValid())
    {
        mappings = juce::ValueTree(midiCcMappingsType());
        parameterTree.state.appendChild(mappings, undo);
    }

    auto entry = findSlotEntry(mappings, slot);
    if (fields.targetIndex < 0 || fields.number < 0)
    {
        if (entry.isValid())
            mappings.removeChild(entry, undo);
        fields = MidiAssignmentFields{};
    }
    else
    {
        if (!entry.isValid())
        {
            entry = juce::ValueTree(midiCcSlotType());
            // Set without undo and before the entry joins the tree: undoing the append takes the
            // whole entry away, and a tree listener finds the index already there.
            entry.setProperty(MidiSlotProperty::index, slot, nullptr);
            mappings.appendChild(entry, undo);
        }
        entry.setProperty(MidiSlotProperty::cc, fields.number, undo);
        entry.setProperty(MidiSlotProperty::channel, fields.channel, undo);
        entry.setProperty(MidiSlotProperty::invert, fields.invert, undo);
        entry.setProperty(MidiSlotProperty::pickup, fields.pickup, undo);
        entry.setProperty(MidiSlotProperty::enabled, fields.enabled, undo);
        // The ID is stored and not the index, so a saved map still finds its target if the
        // parameter list changes order.
        entry.setProperty(MidiSlotProperty::targetId, parameterIdAt(fields.targetIndex), undo);
    }

    stage.publish(slot, packMidiAssignment(fields));
}

// Rebuilds every word from the tree without touching the undo history. A slot with no entry, or
// one whose target ID is unknown, gets an empty word, so a missing child empties the whole map.
void MidiAssignmentRegistry::refreshMidiAssignmentsFromState()
{
    const auto mappings = midiMappingsChild();
    std::array<MidiAssignment, numMidiAssignmentSlots> words{};
    int used = 0;
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        MidiAssignmentFields fields;
        if (mappings.isValid())
        {
            if (const auto entry = findSlotEntry(mappings, slot); entry.isValid())
            {
                const auto targetId = entry.getProperty(MidiSlotProperty::targetId).toString();
                fields = readMidiSlotEntry(entry, parameters.indexOf(targetId));
            }
        }
        used += fields.targetIndex >= 0 ? 1 : 0;
        words[static_cast<size_t>(slot)] = packMidiAssignment(fields);
    }
    stage.publishAll(words, used);
    // An armed learn chose its slot from the old words, so it can't outlive them.
    stage.learn().reset();
}

// Arms a learn for the parameter, or cancels it if the same parameter and slot are armed already.
// Nothing is written to the tree until commitMidiLearn.
int MidiAssignmentRegistry::toggleMidiLearn(const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0)
        return -1;

    // A slot the parameter already holds comes first, so learning again replaces its controller
    // and takes no second slot. The target field is the index plus one, as 0 means no target:
    // parameter 4 is looked for as 5.
    int slot = -1;
    for (int s = 0; s < numMidiAssignmentSlots && slot < 0; ++s)
        if (midiWordTargetField(stage.word(s)) == index + 1)
            slot = s;
    for (int s = 0; s < numMidiAssignmentSlots && slot < 0; ++s)
        if (isMidiWordFree(stage.word(s)))
            slot = s;
    if (slot < 0)
        return -1;

    auto& learnState = stage.learn();
    if (slot == learnState.armedSlot() && index == learnState.parameterIndex())
    {
        learnState.reset();
        return -2;
    }
    learnState.arm(index, slot);
    return slot;
}

// A parameter follows one controller: binding it to a slot empties every other slot it held.
void MidiAssignmentRegistry::clearOtherSlotsOf(int index, int keptSlot)
{
    // The slots emptied here fall into the undo step the caller has begun, so one undo brings them
    // back along with the new binding.
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        if (s != keptSlot && midiWordTargetField(stage.word(s)) == index + 1)
        {
            // A fresh one for each slot, because setMidiAssignment writes into the fields it is
            // given.
            MidiAssignmentFields empty;
            setMidiAssignment(s, empty);
        }
    }
}

// A slot in use keeps its controller, channel and switches and gets only a new target. An unused
// slot has no controller to keep, so it waits for a learn, and no undo step is begun.
int MidiAssignmentRegistry::assignParameterToMidiSlot(int slot, const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0 || !isValidMidiSlot(slot))
        return 0;

    if (!isMidiWordUsed(stage.word(slot)))
    {
        stage.learn().arm(index, slot);
        return 2;
    }

    // A capture still waiting would otherwise be committed later over this edit.
    stage.learn().reset();
    edits.begin("MIDI assignment " + juce::String(slot + 1) + ": " + parameterId);
    auto fields = getMidiAssignment(slot);
    fields.targetIndex = index;
    clearOtherSlotsOf(index, slot);
    setMidiAssignment(slot, fields);
    return 1;
}

// Turns a controller captured by the audio thread into an assignment. It returns false, with the
// three outputs untouched, when no capture of the current arming is waiting, so it can be called
// repeatedly.
bool MidiAssignmentRegistry::commitMidiLearn(juce::String& parameterId, int& number, int& channel)
{
    auto& learnState = stage.learn();
    MidiLearnState::Capture capture;
    if (!learnState.takeCapture(capture))
        return false;

    const int index = learnState.parameterIndex();
    // Starts from the slot's present fields, so invert and pickup survive a new learn, while a
    // disabled slot is switched on again.
    auto fields = getMidiAssignment(capture.slot);
    fields.targetIndex = index;
    fields.number = capture.number;
    fields.channel = capture.channel;
    fields.enabled = true;

    parameterId = parameterIdAt(index);
    number = capture.number;
    channel = capture.channel;
    // Must follow the reads of the learn's parameter index, which this sets to -1.
    learnState.finishCommit();

    edits.begin("MIDI Learn: " + parameterId);
    clearOtherSlotsOf(index, capture.slot);
    setMidiAssignment(capture.slot, fields);
    return true;
}

void MidiAssignmentRegistry::cancelMidiLearn()
{
    stage.learn().reset();
}

int MidiAssignmentRegistry::unlearnMidi(const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0)
        return 0;

    // The slots are gathered before anything is edited, so a parameter without an assignment
    // returns 0 and leaves no empty undo step.
    juce::Array<int> slots;
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        const auto w = stage.word(s);
        if (isMidiWordUsed(w) && midiWordTargetField(w) == index + 1)
            slots.add(s);
    }
    if (slots.isEmpty())
        return 0;

    stage.learn().reset();
    edits.begin("Unlearn MIDI: " + parameterId);
    for (const int s : slots)
    {
        MidiAssignmentFields empty;
        setMidiAssignment(s, empty);
    }
    return slots.size();
}

bool MidiAssignmentRegistry::setMidiAssignmentEnabled(int slot, bool enabled)
{
    if (!isValidMidiSlot(slot))
        return false;
    auto fields = getMidiAssignment(slot);
    // An empty slot or an unchanged switch ends here, before an undo step is begun.
    if (fields.targetIndex < 0 || fields.enabled == enabled)
        return false;

    edits.begin(juce::String(enabled ? "Enable" : "Disable")
                + " MIDI assignment: " + parameterIdAt(fields.targetIndex));
    fields.enabled = enabled;
    setMidiAssignment(slot, fields);
    return true;
}

bool MidiAssignmentRegistry::deleteMidiAssignment(int slot)
{
    if (!isValidMidiSlot(slot))
        return false;
    // Read before the slot is emptied, as the name of the undo step needs the old target.
    const auto fields = getMidiAssignment(slot);
    if (fields.targetIndex < 0)
        return false;

    stage.learn().reset();
    edits.begin("Delete MIDI assignment: " + parameterIdAt(fields.targetIndex));
    MidiAssignmentFields empty;
    setMidiAssignment(slot, empty);
    return true;
}

void MidiAssignmentRegistry::clearMidiAssignments()
{
    stage.learn().reset();
    if (auto mappings = midiMappingsChild(); mappings.isValid())
    {
        // Removing the child is one undoable action for the whole map; the words are then rebuilt
        // from the tree that no longer has it.
        edits.begin("Clear MIDI assignments");
        parameterTree.state.removeChild(mappings, &edits.getUndoManager());
    }
    refreshMidiAssignmentsFromState();
}

// Gives -1 unless a learn is armed or its capture still waits to be committed.
int MidiAssignmentRegistry::getLearnParameterIndex() const
{
    const auto& learnState = stage.learn();
    return learnState.isLearning() ? learnState.parameterIndex() : -1;
}

juce::String MidiAssignmentRegistry::getLearnParameterName() const
{
    const auto& learnState = stage.learn();
    return learnState.isLearning() ? parameterIdAt(learnState.parameterIndex()) : juce::String();
}

int MidiAssignmentRegistry::getArmedLearnSlot() const
{
    const auto& learnState = stage.learn();
    return learnState.isLearning() ? learnState.slot() : -1;
}

// Returns the controller number of the first slot bound to the parameter, or -1 if there is none.
// The enabled flag is written only when a slot is found, so the caller should set it beforehand.
int MidiAssignmentRegistry::findMidiAssignmentForParameter(int targetIndex, bool* enabled) const
{
    if (targetIndex < 0)
        return -1;
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        const auto w = stage.word(slot);
        if (isMidiWordUsed(w) && midiWordTargetField(w) == targetIndex + 1)
        {
            if (enabled != nullptr)
                *enabled = midiWordEnabled(w);
            // The byte holds the number plus one: controller 7 is stored as 8.
            return midiWordNumberByte(w) - 1;
        }
    }
    return -1;
}

int MidiAssignmentRegistry::countActiveMidiAssignments() const
{
    return stage.usedCount();
}

juce::String MidiAssignmentRegistry::getMidiAssignmentTargetName(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    // An empty slot has target field 0, which gives -1 here and so an empty name.
    const int index = midiWordTargetField(stage.word(slot)) - 1;
    if (!juce::isPositiveAndBelow(index, static_cast<int>(parameters.list().size())))
        return {};
    return parameters.list()[static_cast<size_t>(index)]->getName(128);
}

juce::String MidiAssignmentRegistry::getMidiAssignmentTargetId(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    return parameterIdAt(midiWordTargetField(stage.word(slot)) - 1);
}

MidiAssignmentFields MidiAssignmentRegistry::getMidiAssignment(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    return unpackMidiAssignment(stage.word(slot));
}

// The list ignores a client it already holds, so adding it twice does not notify it twice.
void MidiAssignmentRegistry::addMidiActivityListener(MidiLearnListener* client)
{
    if (client != nullptr)
        midiActivityListeners.add(client);
}

void MidiAssignmentRegistry::removeMidiActivityListener(MidiLearnListener* client)
{
    midiActivityListeners.remove(client);
}

// A negative index reaches every client, any other only those showing that parameter.
void MidiAssignmentRegistry::notifyMidiLearnStateChanged(int parameterIndex)
{
    midiActivityListeners.call([parameterIndex](MidiLearnListener& client)
    {
        if (parameterIndex < 0 || client.getMidiLearnParameterIndex() == parameterIndex)
            client.learnStateChanged();
    });
}

// Hands each client the running total and not the change since the last poll, so a client has to
// compare it with an earlier one to see movement. A client without a valid parameter gets 0.
void MidiAssignmentRegistry::pollMidiActivity()
{
    midiActivityListeners.call([this](MidiLearnListener& client)
    {
        client.takeMidiActivityCount(static_cast<juce::uint32>(stage.activityCount(client.getMidiLearnParameterIndex())));
    });
}
