#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The random locks the randomiser obeys and the matrix respects when it takes a free route: lock
// parameters of the tree, and the limiter's lock, which lives beside the parameters.
class RandomLocks
{
public:
    explicit RandomLocks(juce::AudioProcessorValueTreeState& parameterTree) noexcept : tree(parameterTree) {}

    // A lock parameter at 0.5 or above locks; a missing one does not. Indices are clamped.
    bool isSlotRandomLocked(int slot) const;
    bool isMatrixPageLocked(int page) const;
    // By modulator index 0..10 (LFO 1..6, Displace, Affect, Alter, Step Sequencer 1 and 2).
    bool isModulationSourceLocked(int index) const;
    // A route's own lock, or the lock of its page (routes 0..15 and 16..31).
    bool isMatrixRouteLocked(int route) const;

    bool isLimiterRandomLocked() const noexcept { return limiterLocked.load(); }
    void setLimiterRandomLocked(bool locked) noexcept { limiterLocked.store(locked); }
    // Not undoable; mirrored in the state property "limiterRandomLocked".
    void toggleLimiterRandomLock();
    static const juce::Identifier limiterLockProperty;

private:
    // Reads a toggle of the tree (0 when missing) as a lock.
    bool isLockParameterOn(const juce::String& parameterId) const;

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<bool> limiterLocked{false};

    JUCE_DECLARE_NON_COPYABLE(RandomLocks)
};
