#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorv::test
{
// Writes the picture as a PNG next to the test program (the build folder), for a person to look
// at; returns the file, or a null file when it could not be written.
juce::File writeSnapshot(const juce::Image& picture, const juce::String& fileName);
} // namespace zorv::test
