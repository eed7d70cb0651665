/*
 * Looks up the two per-user roots afresh on each call: a process-wide override wins while one is
 * set, otherwise the system is asked.
 */
#include "services/UserFolders.h"

#include <optional>

namespace ZorvFolders
{
namespace
{
// Read by whichever thread builds an instance or saves a file: the copy is taken under the lock.
juce::CriticalSection& overrideLock()
{
    // Built on first use, so a call during another file's static initialisation still finds a
    // constructed lock.
    static juce::CriticalSection lock;
    return lock;
}

std::optional<Roots>& overriddenRoots()
{
    static std::optional<Roots> roots;
    return roots;
}

juce::File systemFolder(juce::File::SpecialLocationType type)
{
    const auto folder = juce::File::getSpecialLocation(type);
    return folder.getFullPathName().isEmpty() ? juce::File() : folder;
}
} // namespace

juce::File applicationDataRoot()
{
    {
        const juce::ScopedLock sl(overrideLock());
        if (const auto& roots = overriddenRoots())
            return roots->applicationData;
    }
    // The lock is already released here, so the system query holds up no other thread.
    return systemFolder(juce::File::userApplicationDataDirectory);
}

juce::File documentsRoot()
{
    {
        const juce::ScopedLock sl(overrideLock());
        if (const auto& roots = overriddenRoots())
            return roots->documents;
    }
    return systemFolder(juce::File::userDocumentsDirectory);
}

void overrideRoots(const Roots& roots)
{
    const juce::ScopedLock sl(overrideLock());
    // An empty file in either member still counts as an override and is returned as it stands,
    // without falling back to the system.
    overriddenRoots() = roots;
}

void resetRoots()
{
    const juce::ScopedLock sl(overrideLock());
    overriddenRoots().reset();
}
} // namespace ZorvFolders
