#pragma once

#include "model/ModulationSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the live source displays share, by display index: 0..5 the LFOs, 6..8 Displace, Affect and
// Alter (the motion group).
inline constexpr int firstMotionSourceIndex = modulationSource(ModulationSourceId::displace).display;

inline bool isLfoSourceIndex(int index) noexcept
{
    return modulationSourceOfDisplay(index).group == ModulationSourceGroup::lfo;
}

// "LFO1" .. "LFO6", "DISP", "AFF", "ALT" (index clamped).
const juce::String& modSourceShortName(int index);
// LFOs in the themed cyan, motion sources in the themed magenta.
juce::Colour modSourceAccentColour(int index);
// The ground of every source display, themed as a background colour.
juce::Colour modSourceDisplayGround();
