#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A captioned drop-down list bound to one choice parameter. Item identifiers are the choice index
// plus one, so a list shown in another order still sets the right choice. A caption that names a
// division shows its tempo subdivisions from shortest to longest.
class ParameterCombo : public juce::Component
{
public:
    ParameterCombo(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                   const juce::String& label, const juce::StringArray& itemTexts);
    ~ParameterCombo() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return comboBox; }
    bool isDivisionList() const noexcept { return divisionList; }
    bool isBound() const noexcept { return comboAttachment != nullptr || divisionAttachment != nullptr; }

private:
    const juce::String label;
    const bool divisionList;
    juce::ComboBox comboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachment;
    std::unique_ptr<juce::ParameterAttachment> divisionAttachment;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterCombo)
};

// The musical length of a division text in quarter-note beats: "1/4" 1, "1/8T" 1/3, "1/16D" 0.375,
// "2 BARS" 8. Texts that name no length give 1e12, so they sort last.
double divisionLengthInBeats(const juce::String& text);
