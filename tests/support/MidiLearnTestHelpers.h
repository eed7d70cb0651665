#pragma once

#include "editor/learn/MidiLearnClient.h"

class ZorvVeskAudioProcessor;

namespace ZorvTest
{
// Stands in for the editor as learn host: a request unlearns a mapped parameter and otherwise
// toggles its learn, then tells the widgets, as the editor does.
struct LearnHost : juce::Component, MidiLearnHost
{
    explicit LearnHost(ZorvVeskAudioProcessor& processor);

    void handleMidiLearnRequest(const juce::String& parameterId, juce::Component* source) override;
    // What the editor's timer does once a controller arrived; false when nothing was captured.
    bool commit();

    ZorvVeskAudioProcessor& processor;
    juce::StringArray requests;
    juce::Component* lastSource = nullptr;
};
} // namespace ZorvTest
