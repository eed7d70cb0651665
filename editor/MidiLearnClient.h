#pragma once

#include <juce_core/juce_core.h>

#include "processor/MidiLearnListener.h"

class ZorvVeskAudioProcessor;

// The side of MIDI learn that every learnable widget mixes in: it names the parameter the widget
// shows and hears about learn changes and MIDI activity of that parameter.
class MidiLearnClient : public MidiLearnListener
{
public:
    MidiLearnClient(ZorvVeskAudioProcessor& processor, const juce::String& parameterId);
    ~MidiLearnClient() override;

    // Cancels a learn aimed at the old parameter first, so it cannot commit to a widget that moved on.
    void bindMidiLearnParameter(const juce::String& parameterId);

    const juce::String& getMidiLearnParameterId() const noexcept { return parameterId; }
    int getMidiLearnParameterIndex() const noexcept override { return parameterIndex; }

private:
    void cancelLearnAimedHere();

    ZorvVeskAudioProcessor& processor;
    juce::String parameterId;
    int parameterIndex = -1;

    JUCE_DECLARE_NON_COPYABLE(MidiLearnClient)
};
