#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Opens the undo transaction of one edit action under the action's name. The parameter tree
// copies changed values into its state on a timer, with the undo manager; the values still
// pending are flushed first, so an earlier change cannot land in the action's transaction.
class EditTransaction
{
public:
    EditTransaction(juce::AudioProcessorValueTreeState& parameterTree, juce::UndoManager& manager) noexcept
        : tree(parameterTree), undoManager(manager)
    {
    }

    // Writes pending parameter values into the tree, so they join the transaction open now.
    void flushPendingValues();
    void begin(const juce::String& name);

    // One undo step: opens it, runs the edit, and writes what the edit set into it.
    template <typename Edit>
    void perform(const juce::String& name, Edit&& edit)
    {
        begin(name);
        edit();
        flushPendingValues();
    }

    // What copyState() runs before its copy, without copying the whole tree: the tree's own
    // flush of pending parameter values, under the tree's own lock. Both are private to the
    // framework; the lock is the one copyState() holds, for a caller that reads the tree after.
    static void flushTree(juce::AudioProcessorValueTreeState& parameterTree);
    static juce::CriticalSection& treeLock(juce::AudioProcessorValueTreeState& parameterTree);

    // The manager the transactions open on; tree properties an action sets go into it too.
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

private:
    juce::AudioProcessorValueTreeState& tree;
    juce::UndoManager& undoManager;
};
