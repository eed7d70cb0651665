#pragma once

#include "processor/MidiAssignments.h"

#include <array>
#include <atomic>
#include <memory>

class ParameterIndex;

// The MIDI assignments as the audio thread reads them: 32 packed words, the learn hand-over and
// one activity counter per parameter. The message thread publishes; processBlock handles MIDI.
class MidiAssignmentStage
{
public:
    explicit MidiAssignmentStage(const ParameterIndex& parameterIndex) noexcept : parameters(parameterIndex) {}

    // ---- Message thread ----
    // Empty words and one zeroed activity counter per parameter; runs once the parameter index is built.
    void initialise();
    // One slot's new word; the audio thread resets its pickups once it sees the new generation.
    void publish(int slot, MidiAssignment word);
    // Every word at once, with the number of slots in use.
    void publishAll(const std::array<MidiAssignment, numMidiAssignmentSlots>& words, int used);
    MidiAssignment word(int slot) const noexcept { return words[static_cast<size_t>(slot)].load(); }
    int usedCount() const noexcept { return activeCount.load(std::memory_order_relaxed); }
    // Grows whenever the words are rebuilt or changed.
    int generation() const noexcept { return wordGeneration.load(); }
    int activityCount(int targetIndex) const;
    std::atomic<int>* activityCounters() const noexcept { return counters.get(); }
    MidiLearnState& learn() noexcept { return learnState; }
    const MidiLearnState& learn() const noexcept { return learnState; }

    // ---- Audio thread: no allocation, no lock, no string ----
    bool handlingWanted() const noexcept;
    void handle(const juce::MidiMessage& message) noexcept;

private:
    const ParameterIndex& parameters;

    std::array<std::atomic<MidiAssignment>, numMidiAssignmentSlots> words;
    static_assert(std::atomic<MidiAssignment>::is_always_lock_free);
    std::array<MidiPickupState, numMidiAssignmentSlots> pickupStates{};
    std::atomic<int> wordGeneration{0};
    int pickupGenerationSeen = 0;
    std::atomic<int> activeCount{0};
    MidiLearnState learnState;

    void countUsed();

    // Kept last: released first on destruction.
    std::unique_ptr<std::atomic<int>[]> counters;

    JUCE_DECLARE_NON_COPYABLE(MidiAssignmentStage)
};
