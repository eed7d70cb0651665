#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

class ZorvVeskAudioProcessor;

namespace ZorvTest
{
// Runs one silent block of the processor carrying the messages, one sample apart.
void sendMidi(ZorvVeskAudioProcessor& processor, std::initializer_list<juce::MidiMessage> messages);
} // namespace ZorvTest
