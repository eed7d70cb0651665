#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

class ZorvVeskAudioProcessor;

// The editor window. Until its pages exist it shows the product name on the background.
class ZorvVeskAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner);
    ~ZorvVeskAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    ZorvVeskAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskAudioProcessorEditor)
};
