#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// MIDI assignments (32 controller or pitch-bend bindings), learn, activity, map files and the MIDI settings.
class MidiLearn
{
public:
    explicit MidiLearn(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

private:
    [[maybe_unused]] ZorvVeskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(MidiLearn)
};
