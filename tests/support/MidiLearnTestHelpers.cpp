/*
 * Plays the editor's part in MIDI learn, keeping each request on record so that a test can check
 * what a widget asked for.
 */
#include "tests/support/MidiLearnTestHelpers.h"

#include "processor/PluginProcessor.h"

namespace ZorvTest
{
LearnHost::LearnHost(ZorvVeskAudioProcessor& p) : processor(p)
{
    setBounds(0, 0, 400, 200);
}

void LearnHost::handleMidiLearnRequest(const juce::String& parameterId, juce::Component* source)
{
    requests.add(parameterId);
    lastSource = source;
    // A negative result means the parameter has no assignment yet.
    if (processor.getMidiLearn().findMidiAssignmentForParameter(processor.getParameterIndex(parameterId)) >= 0)
        processor.getMidiLearn().unlearnMidi(parameterId);
    else
        processor.getMidiLearn().toggleMidiLearn(parameterId);
    processor.getMidiLearn().notifyMidiLearnStateChanged(-1);
}

bool LearnHost::commit()
{
    // The captured id, number and channel are dropped here; the widgets are notified even when
    // nothing was committed.
    juce::String id;
    int number = 0, channel = 0;
    const bool committed = processor.getMidiLearn().commitMidiLearn(id, number, channel);
    processor.getMidiLearn().notifyMidiLearnStateChanged(-1);
    return committed;
}
} // namespace ZorvTest
