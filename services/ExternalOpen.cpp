/*
 * Both open functions check their target, then offer it to the installed recorder, and only
 * without one do they reach the system. The recorder sits in one shared slot that ScopedRecorder
 * swaps in and out.
 */
#include "services/ExternalOpen.h"

namespace ZorvExternal
{
namespace
{
ScopedRecorder::Recorder& recorder()
{
    static ScopedRecorder::Recorder current;
    return current;
}

#if JUCE_LINUX || JUCE_BSD
bool startLauncher(const juce::String& target)
{
    static juce::CriticalSection launchLock;
    static juce::OwnedArray<juce::ChildProcess> launched;

    // The list is shared by all calls, so one lock covers both the reaping and the adding.
    const juce::ScopedLock sl(launchLock);

    // Reap launchers that have finished so that none lingers as a zombie.
    for (int i = launched.size(); --i >= 0;)
        if (! launched.getUnchecked(i)->isRunning())
            launched.remove(i);

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start(juce::StringArray{"xdg-open", target}, 0))
        return false;

    // The list owns the process object until a later call finds it finished.
    launched.add(process.release());
    return true;
}
#endif
} // namespace

bool openAddress(const juce::String& address)
{
    if (address.isEmpty() || address.startsWithChar('-'))
        return false;

    if (recorder())
        return recorder()(address);

#if JUCE_LINUX || JUCE_BSD
    return startLauncher(address);
#else
    return juce::URL::createWithoutParsing(address).launchInDefaultBrowser();
#endif
}

bool openFile(const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto path = file.getFullPathName();

    if (recorder())
        return recorder()(path);

#if JUCE_LINUX || JUCE_BSD
    // The framework would run an executable file instead of opening it.
    return startLauncher(path);
#else
    return file.startAsProcess();
#endif
}

ScopedRecorder::ScopedRecorder(Recorder newRecorder) : previous(std::move(recorder()))
{
    recorder() = std::move(newRecorder);
}

// Recorders nest: each puts back the one it replaced, so scopes must end in reverse order.
ScopedRecorder::~ScopedRecorder()
{
    recorder() = std::move(previous);
}
} // namespace ZorvExternal
