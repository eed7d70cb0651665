#pragma once

#include "editor/theme/ThemeManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Family of a delay division by choice index: 1 regular, 2 triplet, 4 dotted. Indices past the
// list take its last entry; negative ones count as regular.
int divisionCategory(int index);

// The DIVISION list of a tempo-synced delay with REGULAR, TRIPLET and DOTTED tick boxes that show
// or hide each family and an ORDER button that lists them by length or grouped under headings.
// Filter and order are view settings shared by every selector of the process (they live in the
// theme manager); they never touch the parameter. The current choice is always listed.
class DelayTimingSelector : public juce::Component, private ZorvTheme::Manager::Listener
{
public:
    DelayTimingSelector(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                        const juce::String& label);
    ~DelayTimingSelector() override;

    void rebuildItems();
    void toggleCategory(juce::ToggleButton& box, int bit);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return comboBox; }
    juce::ToggleButton& getRegularToggle() noexcept { return regularToggle; }
    juce::ToggleButton& getTripletToggle() noexcept { return tripletToggle; }
    juce::ToggleButton& getDottedToggle() noexcept { return dottedToggle; }
    juce::TextButton& getOrderButton() noexcept { return orderButton; }
    int getCurrentIndex() const noexcept { return currentIndex; }

private:
    void themeSettingsChanged(bool coloursChanged) override;
    void parameterChanged(float value);
    void comboChanged();

    const std::shared_ptr<ZorvTheme::Manager> themeManager;
    const juce::String label;
    juce::StringArray choices;
    juce::ComboBox comboBox;
    juce::ToggleButton regularToggle{"REGULAR"}, tripletToggle{"TRIPLET"}, dottedToggle{"DOTTED"};
    juce::TextButton orderButton;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int currentIndex = 5;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DelayTimingSelector)
};
