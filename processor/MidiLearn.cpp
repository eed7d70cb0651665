#include "processor/MidiLearn.h"

#include "processor/MidiLearnListener.h"
#include "processor/EditTransaction.h"
#include "processor/ParameterIndex.h"

#include <cmath>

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

// A change of the parameter smaller than this is no change and no activity.
constexpr float minimumMidiChange = 0.00001f;
} // namespace

void MidiLearn::initMidiAssignmentTable()
{
    for (auto& word : midiAssignments)
        word.store(emptyMidiAssignmentWord);
    midiPickupStates.fill({});
    pickupGenerationSeen = 0;
    midiAssignmentGeneration.store(0);
    activeMidiAssignmentCount.store(0);
    learnState.reset();

    const auto numParameters = parameters.list().size();
    midiActivityCounters = std::make_unique<std::atomic<int>[]>(numParameters);
    for (size_t i = 0; i < numParameters; ++i)
        midiActivityCounters[i].store(0, std::memory_order_relaxed);
}

juce::String MidiLearn::parameterIdAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(parameters.list().size())))
        return {};
    return parameters.list()[static_cast<size_t>(index)]->getParameterID();
}

juce::ValueTree MidiLearn::midiMappingsChild() const
{
    return parameterTree.state.getChildWithName(midiCcMappingsType());
}

void MidiLearn::countUsedMidiAssignments()
{
    int used = 0;
    for (const auto& word : midiAssignments)
        used += isMidiWordUsed(word.load()) ? 1 : 0;
    activeMidiAssignmentCount.store(used);
}

void MidiLearn::publishMidiAssignment(int slot, MidiAssignment word)
{
    midiAssignments[static_cast<size_t>(slot)].store(word);
    countUsedMidiAssignments();
    // After the word: the audio thread resets its pickups once it sees the new generation.
    midiAssignmentGeneration.fetch_add(1);
}

void MidiLearn::setMidiAssignment(int slot, MidiAssignmentFields& fields)
{
    if (!isValidMidiSlot(slot))
        return;

    fields.number = juce::jlimit(-1, midiPitchBendNumber, fields.number);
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
            entry.setProperty(MidiSlotProperty::index, slot, nullptr);
            mappings.appendChild(entry, undo);
        }
        entry.setProperty(MidiSlotProperty::cc, fields.number, undo);
        entry.setProperty(MidiSlotProperty::channel, fields.channel, undo);
        entry.setProperty(MidiSlotProperty::invert, fields.invert, undo);
        entry.setProperty(MidiSlotProperty::pickup, fields.pickup, undo);
        entry.setProperty(MidiSlotProperty::enabled, fields.enabled, undo);
        entry.setProperty(MidiSlotProperty::targetId, parameterIdAt(fields.targetIndex), undo);
    }

    publishMidiAssignment(slot, packMidiAssignment(fields));
}

void MidiLearn::refreshMidiAssignmentsFromState()
{
    const auto mappings = midiMappingsChild();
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
        midiAssignments[static_cast<size_t>(slot)].store(packMidiAssignment(fields));
    }
    activeMidiAssignmentCount.store(used);
    midiAssignmentGeneration.fetch_add(1);
    learnState.reset();
}

int MidiLearn::toggleMidiLearn(const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0)
        return -1;

    int slot = -1;
    for (int s = 0; s < numMidiAssignmentSlots && slot < 0; ++s)
        if (midiWordTargetField(midiAssignments[static_cast<size_t>(s)].load()) == index + 1)
            slot = s;
    for (int s = 0; s < numMidiAssignmentSlots && slot < 0; ++s)
        if (isMidiWordFree(midiAssignments[static_cast<size_t>(s)].load()))
            slot = s;
    if (slot < 0)
        return -1;

    if (slot == learnState.armedSlot() && index == learnState.parameterIndex())
    {
        learnState.reset();
        return -2;
    }
    learnState.arm(index, slot);
    return slot;
}

int MidiLearn::assignParameterToMidiSlot(int slot, const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0 || !isValidMidiSlot(slot))
        return 0;

    if (!isMidiWordUsed(midiAssignments[static_cast<size_t>(slot)].load()))
    {
        learnState.arm(index, slot);
        return 2;
    }

    learnState.reset();
    edits.begin("MIDI assignment " + juce::String(slot + 1) + ": " + parameterId);
    auto fields = getMidiAssignment(slot);
    fields.targetIndex = index;
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        if (s != slot && midiWordTargetField(midiAssignments[static_cast<size_t>(s)].load()) == index + 1)
        {
            MidiAssignmentFields empty;
            setMidiAssignment(s, empty);
        }
    }
    setMidiAssignment(slot, fields);
    saveGlobalMidiMap();
    return 1;
}

bool MidiLearn::commitMidiLearn(juce::String& parameterId, int& number, int& channel)
{
    MidiLearnState::Capture capture;
    if (!learnState.takeCapture(capture))
        return false;

    const int index = learnState.parameterIndex();
    auto fields = getMidiAssignment(capture.slot);
    fields.targetIndex = index;
    fields.number = capture.number;
    fields.channel = capture.channel;
    fields.enabled = true;

    parameterId = parameterIdAt(index);
    number = capture.number;
    channel = capture.channel;
    learnState.finishCommit();

    edits.begin("MIDI Learn: " + parameterId);
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        if (s != capture.slot && midiWordTargetField(midiAssignments[static_cast<size_t>(s)].load()) == index + 1)
        {
            MidiAssignmentFields empty;
            setMidiAssignment(s, empty);
        }
    }
    setMidiAssignment(capture.slot, fields);
    saveGlobalMidiMap();
    return true;
}

void MidiLearn::cancelMidiLearn()
{
    learnState.reset();
}

int MidiLearn::unlearnMidi(const juce::String& parameterId)
{
    const int index = parameters.indexOf(parameterId);
    if (index < 0)
        return 0;

    juce::Array<int> slots;
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        const auto word = midiAssignments[static_cast<size_t>(s)].load();
        if (isMidiWordUsed(word) && midiWordTargetField(word) == index + 1)
            slots.add(s);
    }
    if (slots.isEmpty())
        return 0;

    learnState.reset();
    edits.begin("Unlearn MIDI: " + parameterId);
    for (const int s : slots)
    {
        MidiAssignmentFields empty;
        setMidiAssignment(s, empty);
    }
    saveGlobalMidiMap();
    return slots.size();
}

void MidiLearn::setMidiAssignmentEnabled(int slot, bool enabled)
{
    if (!isValidMidiSlot(slot))
        return;
    auto fields = getMidiAssignment(slot);
    if (fields.targetIndex < 0 || fields.enabled == enabled)
        return;

    edits.begin(juce::String(enabled ? "Enable" : "Disable")
                + " MIDI assignment: " + parameterIdAt(fields.targetIndex));
    fields.enabled = enabled;
    setMidiAssignment(slot, fields);
    saveGlobalMidiMap();
}

void MidiLearn::deleteMidiAssignment(int slot)
{
    if (!isValidMidiSlot(slot))
        return;
    const auto fields = getMidiAssignment(slot);
    if (fields.targetIndex < 0)
        return;

    learnState.reset();
    edits.begin("Delete MIDI assignment: " + parameterIdAt(fields.targetIndex));
    MidiAssignmentFields empty;
    setMidiAssignment(slot, empty);
    saveGlobalMidiMap();
}

void MidiLearn::clearMidiAssignments()
{
    learnState.reset();
    if (auto mappings = midiMappingsChild(); mappings.isValid())
    {
        edits.begin("Clear MIDI assignments");
        parameterTree.state.removeChild(mappings, &edits.getUndoManager());
    }
    refreshMidiAssignmentsFromState();
    saveGlobalMidiMap();
}

int MidiLearn::getLearnParameterIndex() const
{
    return learnState.isLearning() ? learnState.parameterIndex() : -1;
}

juce::String MidiLearn::getLearnParameterName() const
{
    return learnState.isLearning() ? parameterIdAt(learnState.parameterIndex()) : juce::String();
}

int MidiLearn::getArmedLearnSlot() const
{
    return learnState.isLearning() ? learnState.slot() : -1;
}

int MidiLearn::findMidiAssignmentForParameter(int targetIndex, bool* enabled) const
{
    if (targetIndex < 0)
        return -1;
    for (const auto& atomicWord : midiAssignments)
    {
        const auto word = atomicWord.load();
        if (isMidiWordUsed(word) && midiWordTargetField(word) == targetIndex + 1)
        {
            if (enabled != nullptr)
                *enabled = midiWordEnabled(word);
            return midiWordNumberByte(word) - 1;
        }
    }
    return -1;
}

int MidiLearn::countActiveMidiAssignments() const
{
    return activeMidiAssignmentCount.load(std::memory_order_relaxed);
}

juce::String MidiLearn::getMidiAssignmentTargetName(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    const int index = midiWordTargetField(midiAssignments[static_cast<size_t>(slot)].load()) - 1;
    if (!juce::isPositiveAndBelow(index, static_cast<int>(parameters.list().size())))
        return {};
    return parameters.list()[static_cast<size_t>(index)]->getName(128);
}

juce::String MidiLearn::getMidiAssignmentTargetId(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    return parameterIdAt(midiWordTargetField(midiAssignments[static_cast<size_t>(slot)].load()) - 1);
}

MidiAssignmentFields MidiLearn::getMidiAssignment(int slot) const
{
    if (!isValidMidiSlot(slot))
        return {};
    return unpackMidiAssignment(midiAssignments[static_cast<size_t>(slot)].load());
}

void MidiLearn::addMidiActivityListener(MidiLearnListener* client)
{
    if (client != nullptr)
        midiActivityListeners.add(client);
}

void MidiLearn::removeMidiActivityListener(MidiLearnListener* client)
{
    midiActivityListeners.remove(client);
}

void MidiLearn::notifyMidiLearnStateChanged(int parameterIndex)
{
    midiActivityListeners.call([parameterIndex](MidiLearnListener& client)
    {
        if (parameterIndex < 0 || client.getMidiLearnParameterIndex() == parameterIndex)
            client.learnStateChanged();
    });
}

void MidiLearn::pollMidiActivity()
{
    midiActivityListeners.call([this](MidiLearnListener& client)
    {
        client.takeMidiActivityCount(static_cast<juce::uint32>(getMidiActivityCount(client.getMidiLearnParameterIndex())));
    });
}

int MidiLearn::getMidiActivityCount(int targetIndex) const
{
    if (midiActivityCounters == nullptr
        || !juce::isPositiveAndBelow(targetIndex, static_cast<int>(parameters.list().size())))
        return 0;
    return midiActivityCounters[static_cast<size_t>(targetIndex)].load();
}

bool MidiLearn::midiAssignmentHandlingWanted() const noexcept
{
    return activeMidiAssignmentCount.load(std::memory_order_relaxed) > 0 || learnState.isArmed();
}

void MidiLearn::handleMidiForAssignments(const juce::MidiMessage& message) noexcept
{
    MidiControllerEvent event;
    if (!decodeMidiControllerEvent(message, event))
        return;

    // A learn takes the first controller that moves; it moves nothing itself.
    if (const int armed = learnState.takeArmedLearn(); armed >= 0)
    {
        learnState.storeCapture(armed, event.channel, event.number);
        return;
    }

    if (const int generation = midiAssignmentGeneration.load(); generation != pickupGenerationSeen)
    {
        midiPickupStates.fill({});
        pickupGenerationSeen = generation;
    }

    const auto& targets = parameters.list();
    const int numTargets = static_cast<int>(targets.size());
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        const auto s = static_cast<size_t>(slot);
        const auto word = midiAssignments[s].load();
        const int target = midiWordTargetField(word) - 1;
        if (!juce::isPositiveAndBelow(target, numTargets))
            continue;

        auto* parameter = targets[static_cast<size_t>(target)];
        float value = 0.0f;
        if (!evaluateMidiAssignment(word, midiPickupStates[s], event, parameter->getValue(), parameters.isBool(target),
                                    value))
            continue;

        if (std::abs(parameter->getValue() - value) >= minimumMidiChange)
        {
            parameter->setValueNotifyingHost(value);
            midiActivityCounters[static_cast<size_t>(target)].fetch_add(1);
        }
    }
}
