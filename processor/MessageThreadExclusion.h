#pragma once

#include <memory>

// A host may build and delete its instance on a thread of its own while the message thread runs
// the timers of the instance's members. The parameter tree starts its flush timer before it has
// filled its tables, and a delete runs into members being torn down. Declared before the members
// it guards, this keeps the message thread out from its own construction until the owner's
// constructor releases it, and again from the start of the owner's destructor until those members
// are gone. On the message thread, on a thread that holds the message manager's lock (the
// framework's VST3 glue deletes under it), or with no message manager, it takes nothing.
//
// It never waits for the message thread without a bound: that thread may itself be waiting for
// the building thread (a host that joins the worker it builds on), and a lock would then hang both
// for ever. It posts a gate that stops the message thread, once it comes to it, until the gate
// opens; it waits a short while for the message thread to arrive, then goes on either way. A
// message thread that did not arrive is not dispatching, and when it resumes it stops at the gate.
class MessageThreadExclusion
{
public:
    static constexpr int arrivalWaitMs = 500;

    MessageThreadExclusion() { acquire(); }
    ~MessageThreadExclusion() { release(); }

    // On one thread: the thread that acquires is the thread that releases.
    void acquire();
    void release();

    // Whether the message thread is stopped at the gate now.
    bool holdsMessageThread() const;

    MessageThreadExclusion(const MessageThreadExclusion&) = delete;
    MessageThreadExclusion& operator=(const MessageThreadExclusion&) = delete;

    // Shared by the owner and the message that stops the message thread.
    struct Gate;

private:
    std::shared_ptr<Gate> gate;
};
