#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ThemeManager.h"

#include <memory>

class ZorvVeskAudioProcessor;

// The editor window. Until its pages exist it shows the product name on the background.
class ZorvVeskAudioProcessorEditor : public juce::AudioProcessorEditor, private ZorvTheme::Manager::Listener
{
public:
    explicit ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner);
    ~ZorvVeskAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    void themeSettingsChanged(bool coloursChanged) override;

    ZorvVeskAudioProcessor& processorRef;
    // Every open editor holds the process-wide theme.
    std::shared_ptr<ZorvTheme::Manager> theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskAudioProcessorEditor)
};
