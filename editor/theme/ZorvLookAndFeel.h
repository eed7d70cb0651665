#pragma once

#include "editor/widgets/KnobGlowAnimator.h"
#include "editor/theme/ZorvTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The one look-and-feel of the editor. Every colour it draws is a design colour passed through
// the theme mapping at paint time; widgets pick its styles through ZorvProperty keys.
class ZorvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZorvLookAndFeel();
    ~ZorvLookAndFeel() override;

    // Sets the framework colour ids this look-and-feel hands to its components from the theme now.
    void applyThemeColours();

    // The accent colours as the theme draws them now.
    static juce::Colour cyan();
    static juce::Colour purple();
    // A factor 0..1 as an alpha byte, clamped.
    static juce::Colour withAlphaFactor(juce::Colour colour, float factor);

    // How an "I|O" activation button reads: lit (cyan) or dark (purple), and how strongly.
    struct IoButtonLook
    {
        bool on;
        float strength;
    };
    static IoButtonLook ioButtonLook(const juce::Button& button);

    // The process's knob glow animator, shared with every other editor open.
    KnobGlowAnimator& getGlowAnimator() { return *glowAnimator; }

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics&, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName,
                                               const juce::PopupMenu::Options&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont(juce::Label&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    // Marks a pop-up menu section name for the accented header.
    static constexpr juce::juce_wchar accentedSectionMarker = 0x2063;

private:
    juce::SharedResourcePointer<KnobGlowAnimator> glowAnimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvLookAndFeel)
};
