#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// A host may delete its instance on a thread of its own while the message thread runs the
// timers of the instance's members (the parameter tree's flush, the deferred settings save):
// a callback would then run into members being torn down. Acquired at the start of the owner's
// destructor and declared before the members it guards, it holds the message manager's lock
// until they are gone, so no message-thread callback runs meanwhile. On the message thread, or
// with no message manager, it takes nothing.
class TeardownLock
{
public:
    void acquire()
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && !mm->isThisTheMessageThread())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;
};
