#include "tests/support/MessageLoopHelpers.h"

#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own message pump (the tests have no modal loops to run one).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace zorv::test
{
void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

bool dispatchMessagesUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        dispatchPendingMessages();
        juce::Thread::sleep(1);
    }
    return true;
}
} // namespace zorv::test
