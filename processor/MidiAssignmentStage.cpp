/*
 * Carries assignments to the audio thread and turns its MIDI messages into parameter changes.
 * Publishing stores the words first and raises the generation after them; handle compares that
 * generation with the last one it saw and restarts its pickups when they differ. An armed learn
 * takes a controller message before any assignment sees it. initialise must have run before
 * handle, which uses the counters unchecked, and the two must not overlap, as both write the plain
 * pickup states.
 */
#include "processor/MidiAssignmentStage.h"

#include "processor/ParameterIndex.h"

#include <cmath>

namespace
{
// A change of the parameter smaller than this is no change and no activity.
constexpr float minimumMidiChange = 0.00001f;
} // namespace

void MidiAssignmentStage::initialise()
{
    for (auto& w : words)
        w.store(emptyMidiAssignmentWord);
    pickupStates.fill({});
    pickupGenerationSeen = 0;
    wordGeneration.store(0);
    activeCount.store(0);
    learnState.reset();

    const auto numParameters = parameters.list().size();
    counters = std::make_unique<std::atomic<int>[]>(numParameters);
    for (size_t i = 0; i < numParameters; ++i)
        counters[i].store(0, std::memory_order_relaxed);
}

// Counts afresh from the stored words, so it must run after the new word is in place.
void MidiAssignmentStage::countUsed()
{
    int used = 0;
    for (const auto& w : words)
        used += isMidiWordUsed(w.load()) ? 1 : 0;
    activeCount.store(used);
}

void MidiAssignmentStage::publish(int slot, MidiAssignment word)
{
    words[static_cast<size_t>(slot)].store(word);
    countUsed();
    // After the word: the audio thread resets its pickups once it sees the new generation.
    wordGeneration.fetch_add(1);
}

void MidiAssignmentStage::publishAll(const std::array<MidiAssignment, numMidiAssignmentSlots>& newWords, int used)
{
    for (size_t slot = 0; slot < words.size(); ++slot)
        words[slot].store(newWords[slot]);
    activeCount.store(used);
    wordGeneration.fetch_add(1);
}

int MidiAssignmentStage::activityCount(int targetIndex) const
{
    if (counters == nullptr || !juce::isPositiveAndBelow(targetIndex, static_cast<int>(parameters.list().size())))
        return 0;
    return counters[static_cast<size_t>(targetIndex)].load();
}

bool MidiAssignmentStage::handlingWanted() const noexcept
{
    // An armed learn counts too: with an empty map the first controller would otherwise never be
    // captured.
    return activeCount.load(std::memory_order_relaxed) > 0 || learnState.isArmed();
}

void MidiAssignmentStage::handle(const juce::MidiMessage& message) noexcept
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

    if (const int generation = wordGeneration.load(); generation != pickupGenerationSeen)
    {
        // Cleared here because handle owns the pickups while audio runs. Slots whose word stayed
        // the same start again as well.
        pickupStates.fill({});
        pickupGenerationSeen = generation;
    }

    const auto& targets = parameters.list();
    const int numTargets = static_cast<int>(targets.size());
    // The loop doesn't stop at a match, so one controller can move several parameters.
    for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
    {
        const auto s = static_cast<size_t>(slot);
        const auto word = words[s].load();
        const int target = midiWordTargetField(word) - 1;
        if (!juce::isPositiveAndBelow(target, numTargets))
            continue;

        auto* parameter = targets[static_cast<size_t>(target)];
        float value = 0.0f;
        if (!evaluateMidiAssignment(word, pickupStates[s], event, parameter->getValue(), parameters.isBool(target),
                                    value))
            continue;

        // A repeated value neither notifies the host nor counts as activity. One step of a 14-bit
        // pitch bend, 1/16383 or about 0.00006, is still large enough to pass.
        if (std::abs(parameter->getValue() - value) >= minimumMidiChange)
        {
            parameter->setValueNotifyingHost(value);
            counters[static_cast<size_t>(target)].fetch_add(1);
        }
    }
}
