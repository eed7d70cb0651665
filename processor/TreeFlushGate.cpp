#include "processor/TreeFlushGate.h"

namespace
{
// The tree's timer is a private base of the tree; a C-style cast is the language's one way to
// convert to a base class that is not accessible.
juce::Timer& timerOf(juce::AudioProcessorValueTreeState& tree)
{
    return (juce::Timer&) tree;
}

// The tree's own starting rate; its callback picks the next interval itself.
constexpr int treeTimerHz = 10;
} // namespace

TreeFlushGate::TreeFlushGate(juce::AudioProcessorValueTreeState& tree) : timer(timerOf(tree))
{
    timer.stopTimer();
}

TreeFlushGate::~TreeFlushGate()
{
    const juce::ScopedLock sl(lock);
    for (auto* editor : openEditors)
        editor->removeComponentListener(this);
}

void TreeFlushGate::setPrepared(bool isPrepared)
{
    const juce::ScopedLock sl(lock);
    prepared = isPrepared;
    update();
}

void TreeFlushGate::editorOpened(juce::Component& editor)
{
    const juce::ScopedLock sl(lock);
    if (openEditors.addIfNotAlreadyThere(&editor))
        editor.addComponentListener(this);
    update();
}

bool TreeFlushGate::isTimerRunning() const
{
    return timer.isTimerRunning();
}

void TreeFlushGate::componentBeingDeleted(juce::Component& editor)
{
    const juce::ScopedLock sl(lock);
    openEditors.removeFirstMatchingValue(&editor);
    update();
}

void TreeFlushGate::update()
{
    // The gate keeps its own record: the timer's state is written by the tree's callback on the
    // message thread, and this may run on a host's thread.
    if (prepared || !openEditors.isEmpty())
    {
        if (held)
            timer.startTimerHz(treeTimerHz);
        held = false;
        return;
    }
    // Off the message thread the tree's callback may be running and would restart the timer as it
    // ends; the timer then just keeps running, as it always did.
    if (!held && (juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::existsAndIsLockedByCurrentThread()))
    {
        timer.stopTimer();
        held = true;
    }
}
