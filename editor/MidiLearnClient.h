#pragma once

#include <juce_core/juce_core.h>

class ZorvVeskAudioProcessor;

// The side of MIDI learn that every learnable widget mixes in: it names the parameter the widget
// shows and hears about learn changes and MIDI activity of that parameter.
class MidiLearnClient
{
public:
    MidiLearnClient(ZorvVeskAudioProcessor& processor, const juce::String& parameterId);
    virtual ~MidiLearnClient();

    // The learn target or the mapping of this parameter changed.
    virtual void learnStateChanged() {}
    // A MIDI message moved this parameter.
    virtual void midiActivity() {}

    // Cancels a learn aimed at the old parameter first, so it cannot commit to a widget that moved on.
    void bindMidiLearnParameter(const juce::String& parameterId);

    const juce::String& getMidiLearnParameterId() const noexcept { return parameterId; }
    int getMidiLearnParameterIndex() const noexcept { return parameterIndex; }

    // Kept by the processor's activity poll.
    int lastMidiActivityCount = 0;
    bool midiActivitySeen = false;

private:
    void cancelLearnAimedHere();

    ZorvVeskAudioProcessor& processor;
    juce::String parameterId;
    int parameterIndex = -1;

    JUCE_DECLARE_NON_COPYABLE(MidiLearnClient)
};
