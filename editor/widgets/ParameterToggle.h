#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZorvVeskAudioProcessor;

// A tick box bound to one boolean parameter. Given a processor it is MIDI-learnable and draws the
// learn indicator over the strip above the box as well as the box itself.
class ParameterToggle : public juce::Component
{
public:
    ParameterToggle(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                    const juce::String& label, ZorvVeskAudioProcessor* processor);
    ~ParameterToggle() override;

    void useFullWidthLayout(bool shouldUse);

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

    juce::ToggleButton& getButton() noexcept { return *button; }
    bool isLearnable() const noexcept;
    bool hasAttachment() const noexcept { return attachment != nullptr; }

private:
    std::unique_ptr<juce::ToggleButton> button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    bool fullWidthLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterToggle)
};
