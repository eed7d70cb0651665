#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// A host may build and delete its instance on a thread of its own while the message thread runs
// the timers of the instance's members. The parameter tree starts its flush timer before it has
// filled its tables, and a delete runs into members being torn down. Declared before the members
// it guards, this holds the message manager's lock from its own construction until the owner's
// constructor releases it, and again from the start of the owner's destructor until those members
// are gone, so no message-thread callback runs meanwhile. On the message thread, on a thread that
// already holds the lock (the framework's VST3 glue deletes under it), or with no message manager,
// it takes nothing.
class MessageThreadExclusion
{
public:
    MessageThreadExclusion() { acquire(); }

    void acquire()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && !mm->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

    void release() { lock.reset(); }

private:
    std::optional<juce::MessageManagerLock> lock;
};
