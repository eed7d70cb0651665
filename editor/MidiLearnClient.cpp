/*
 * Registers a widget for MIDI activity for its whole lifetime and tracks which parameter it shows.
 */
#include "editor/MidiLearnClient.h"

#include "processor/PluginProcessor.h"

MidiLearnClient::MidiLearnClient(ZorvVeskAudioProcessor& p, const juce::String& id)
    : processor(p), parameterId(id), parameterIndex(p.getParameterIndex(id))
{
    processor.addMidiActivityListener(this);
}

MidiLearnClient::~MidiLearnClient()
{
    cancelLearnAimedHere();
    processor.removeMidiActivityListener(this);
}

void MidiLearnClient::bindMidiLearnParameter(const juce::String& id)
{
    // Must run before the index changes, since it compares the pending learn with the old one.
    // Learns aimed at other parameters are left alone.
    cancelLearnAimedHere();
    parameterId = id;
    parameterIndex = processor.getParameterIndex(id);
    midiActivitySeen = false;
}

void MidiLearnClient::cancelLearnAimedHere()
{
    if (parameterIndex >= 0 && processor.getLearnParameterIndex() == parameterIndex)
        processor.cancelMidiLearn();
}
