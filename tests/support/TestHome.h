#pragma once

#include <juce_core/juce_core.h>

namespace zorv::test
{
// The empty folder each test starts with: the test program points HOME there on every platform
// and the product's two user roots inside it. On some systems the user's home comes from the
// shell and not from HOME, so tests take their scratch folders from here, not from the system.
inline juce::File testHome()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {}));
}
} // namespace zorv::test
