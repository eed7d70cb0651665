#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Hands an address or a file to the system's default handler. On Linux the framework would
// build a /bin/sh command line from the text; here the launcher receives it as one argument,
// so nothing in the text can change what runs.
namespace ZorvExternal
{
// An address (https, http, mailto, file) in the default browser or mail program. False when
// nothing could be started, and for an empty address or one that a launcher would read as an
// option (a leading "-").
bool openAddress(const juce::String& address);

// An existing file or folder with its default program; a file is never run as a program.
// False when it does not exist or nothing could be started.
bool openFile(const juce::File& file);

// For tests: while one is alive, every open that passes the checks above goes to the recorder
// (with the address, or the file's full path) and returns its result; nothing is launched.
class ScopedRecorder
{
public:
    using Recorder = std::function<bool(const juce::String& target)>;

    explicit ScopedRecorder(Recorder recorder);
    ~ScopedRecorder();

private:
    Recorder previous;

    JUCE_DECLARE_NON_COPYABLE(ScopedRecorder)
};
} // namespace ZorvExternal
