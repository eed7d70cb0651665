#pragma once

#include <functional>

namespace zorv::test
{
// Runs every message already posted to the message thread, and what those post in turn as far
// as the platform reports it pending (the tests run no loop of their own).
void dispatchPendingMessages();

// Runs posted messages, timers included, until the condition holds or the time is up; returns
// the condition.
bool dispatchMessagesUntil(const std::function<bool()>& condition, int timeoutMs);
} // namespace zorv::test
