#pragma once

#include <juce_core/juce_core.h>

namespace zorv::test
{
// The folder inside a VST3 bundle's Contents that holds the module for this machine, and the
// module's own file name there: a shared object on Linux, a .vst3 library on Windows.
inline juce::File vst3ModuleIn(const juce::File& bundle)
{
#if defined(_WIN32)
    const juce::String architecture = "x86_64-win", extension = ".vst3";
#else
    const juce::String architecture = "x86_64-linux", extension = ".so";
#endif
    return bundle.getChildFile("Contents")
        .getChildFile(architecture)
        .getChildFile(bundle.getFileNameWithoutExtension() + extension);
}
} // namespace zorv::test
