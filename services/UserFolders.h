#pragma once

#include <juce_core/juce_core.h>

// The two per-user roots under which the product keeps every file it writes: the roaming
// application-data folder (settings files, the update state, the manual viewer's data) and the
// documents folder (presets, MIDI maps, colour and randomisation profiles). Every path of ours is
// found from these two, nowhere else.
namespace ZorvFolders
{
// As the system reports them, unless overridden; an empty file when there is no such folder.
juce::File applicationDataRoot();
juce::File documentsRoot();

struct Roots
{
    juce::File applicationData;
    juce::File documents;
};

// Puts both roots somewhere else for the whole process until the next call or reset (the tests
// give each test folders of its own: on some systems the user's folders come from the shell and
// no environment setting moves them).
void overrideRoots(const Roots& roots);
void resetRoots();
} // namespace ZorvFolders
