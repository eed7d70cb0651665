#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorv::test
{
// Whether the label, drawn the way the look and feel draws labels, shows all of its text: no
// word cut off, no ellipsis in place of the end.
bool showsWholeText(juce::Label& label);
} // namespace zorv::test
