#include "tests/support/MessageLoopHelpers.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce::detail
{
// The framework's own message pump (the tests have no modal loops to run one).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace zorv::test
{
namespace
{
constexpr int markerTimeoutMs = 10000;
constexpr int maxFollowUpMessages = 1000;
} // namespace

void dispatchPendingMessages()
{
    // How much one call of the pump delivers differs by platform (one message here, a whole
    // batch behind one window message on Windows, and a queue the system may not report as
    // pending yet), so "until the pump says it is empty" is no measure. Posted messages arrive in
    // order everywhere: once a marker posted now has arrived, so has everything posted before it.
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    if (juce::MessageManager::callAsync([arrived] { arrived->store(true); }))
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(markerTimeoutMs);
        while (!arrived->load() && juce::Time::getMillisecondCounter() < deadline)
            if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::yield();
    }

    // What those messages posted in turn, as far as the pump reports it.
    for (int i = 0; i < maxFollowUpMessages && juce::detail::dispatchNextMessageOnSystemQueue(true); ++i)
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
