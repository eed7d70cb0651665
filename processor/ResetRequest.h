#pragma once

#include <atomic>

// Asks the audio thread to reset every slot and the limiter at the start of its next block
// (PANIC, Init).
class ResetRequest
{
public:
    void request() noexcept { requested.store(true); }
    bool isPending() const noexcept { return requested.load(); }
    // Takes the pending request, as the audio thread does at each block start: true if there was one.
    bool take() noexcept { return requested.exchange(false); }

private:
    std::atomic<bool> requested{false};
};
