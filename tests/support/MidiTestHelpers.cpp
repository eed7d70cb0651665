/*
 * Delivers MIDI to the processor through its audio callback.
 */
#include "tests/support/MidiTestHelpers.h"

#include "processor/PluginProcessor.h"

namespace ZorvTest
{
void sendMidi(ZorvVeskAudioProcessor& processor, std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    // The list position becomes the sample offset, so three messages land at samples 0, 1 and 2.
    int time = 0;
    for (const auto& m : messages)
        midi.addEvent(m, time++);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    processor.processBlock(buffer, midi);
}
} // namespace ZorvTest
