#pragma once

#include "editor/widgets/RightClickControls.h"
#include "editor/widgets/SvgIconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Turns a knob over an index (0..n-1) into a choice knob: it shows choices[index] and reads a
// typed choice name (case and surrounding blanks ignored) or a number, limited to the list.
// The value box is editable only when `editableText` is set; the deep editor leaves it off.
void configureIndexedChoiceSlider(juce::Slider& slider, const juce::StringArray& choices, bool editableText);

// The Beat Repeater's capture knob: "1/16" .. "1/2" and whole beats, shown and typed.
void configureBeatRepeaterCaptureSlider(juce::Slider& slider);

// The 24 texts of the Granular Delay's synced delay, indexed by its "division" value: straight,
// then triplet, then dotted lengths, each from 1/64 to two bars.
const juce::StringArray& granularDivisionTexts();

// A text button with a separate right-click action that runs on the press (the Trance Gate fill
// buttons); a right release never clicks it.
class DualClickTextButton : public RightClickTextButton
{
public:
    using RightClickTextButton::RightClickTextButton;
};

// An icon toggle bound to a bool parameter, with its caption under the icon like a knob's.
class IconParameterToggle : public juce::Component
{
public:
    IconParameterToggle(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                        const void* svgData, int svgSize, const juce::String& label, const juce::String& tooltip);

    void resized() override;
    void paint(juce::Graphics& g) override;

    SvgIconButton button;
    const juce::String label;

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconParameterToggle)
};
