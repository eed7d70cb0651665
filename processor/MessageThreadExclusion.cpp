#include "processor/MessageThreadExclusion.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct MessageThreadExclusion::Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false; // the message thread is inside the gate's message
    bool open = false;    // the owner is done
};

namespace
{
// Instances built or deleted on several threads at once take turns, as they would for the message
// manager's lock: each then finds the message thread free to come to its own gate. No one holds
// it for longer than a build or a delete, and neither waits for ever.
juce::CriticalSection& turnLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Runs on the message thread and holds it there while the gate is closed. It owns a share of the
// gate, so a gate that opened long before the message thread came to it costs nothing then.
class GateMessage final : public juce::MessageManager::MessageBase
{
public:
    explicit GateMessage(std::shared_ptr<MessageThreadExclusion::Gate> gateToHold) : gate(std::move(gateToHold)) {}

    void messageCallback() override
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        if (gate->open)
            return;
        gate->arrived = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [this] { return gate->open; });
        gate->arrived = false;
    }

private:
    std::shared_ptr<MessageThreadExclusion::Gate> gate;
};
} // namespace

void MessageThreadExclusion::acquire()
{
    if (gate != nullptr)
        return;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // True on the message thread itself as well.
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return;

    turnLock().enter();
    auto newGate = std::make_shared<Gate>();
    if (!(new GateMessage(newGate))->post())
    {
        turnLock().exit();
        return; // the message loop has ended: nothing of it can run any more
    }

    gate = newGate;
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait_for(lock, std::chrono::milliseconds(arrivalWaitMs), [this] { return gate->arrived; });
}

void MessageThreadExclusion::release()
{
    if (gate == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    gate.reset();
    turnLock().exit();
}

bool MessageThreadExclusion::holdsMessageThread() const
{
    if (gate == nullptr)
        return false;
    const std::lock_guard<std::mutex> lock(gate->mutex);
    return gate->arrived;
}
