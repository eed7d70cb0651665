#pragma once

#include "editor/widgets/SvgIconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class Randomiser;

// One weight of the randomisation profile: a label and a slider bound by reference to the float,
// which it writes in place on every user change. Message thread only.
class ProfileSliderRow : public juce::Component
{
public:
    enum class Mode
    {
        Amount = 0,   // 0..1, shown as a whole percentage
        OrderBias = 1 // -1..1, toward the start (negative) or the end of the chain
    };

    ProfileSliderRow(const juce::String& labelText, float& boundValue, Mode mode, std::function<void()> callback);
    ~ProfileSliderRow() override;

    void resized() override;

    // The text box's text for a slider value: "37%", or "NEUTRAL", "START 35%", "END 100%".
    static juce::String valueToText(Mode mode, double value);
    // A typed text as a value of the mode's range. A number too large to be finite leaves
    // `current` as it is.
    static double textToValue(Mode mode, const juce::String& text, double current);

    // The slider to the bound float, without writing back or calling anyone.
    void refreshValue();

    float& getBoundValue() noexcept { return value; }
    Mode getMode() const noexcept { return mode; }
    juce::Label& getLabel() noexcept { return label; }
    juce::Slider& getSlider() noexcept { return slider; }

    std::function<void()> onChange;

private:
    float& value;
    Mode mode;
    juce::Label label;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProfileSliderRow)
};

// A titled group of rows with a help line and a dice that draws new values for all of them.
class ProfileSection : public juce::Component
{
public:
    ProfileSection(const juce::String& title, const juce::String& help, ProfileSliderRow::Mode mode,
                   std::function<void()> callback);
    ~ProfileSection() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    ProfileSliderRow& addRow(const juce::String& labelText, float& boundValue);
    // Every row's float gets a fresh draw of the section's generator, then onChange runs once.
    void rollDice();
    void refreshValues();

    static int heightForRows(int numRows) noexcept { return 34 * numRows + 94; }

    int getNumRows() const noexcept { return static_cast<int>(rows.size()); }
    ProfileSliderRow& getRow(int index) { return *rows.at(static_cast<size_t>(index)); }
    ProfileSliderRow::Mode getMode() const noexcept { return mode; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getHelpLabel() noexcept { return helpLabel; }
    SvgIconButton& getDiceButton() noexcept { return diceButton; }
    // The dice's own generator, seeded randomly; tests seed it.
    juce::Random& getRandom() noexcept { return random; }

    std::function<void()> onChange;

private:
    ProfileSliderRow::Mode mode;
    juce::Label titleLabel;
    juce::Label helpLabel;
    SvgIconButton diceButton;
    std::vector<std::unique_ptr<ProfileSliderRow>> rows;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProfileSection)
};

// A vertically scrolling stack of profile sections.
class ScrollableProfilePage : public juce::Component
{
public:
    ScrollableProfilePage();
    ~ScrollableProfilePage() override;

    void resized() override;

    // The page keeps the section; the next layout places it.
    ProfileSection& addSection(const juce::String& title, const juce::String& help, ProfileSliderRow::Mode mode,
                               std::function<void()> callback);
    // Every row shows its float again (after a preset, DEFAULTS or a profile file changed them).
    void refreshValues();

    int getNumSections() const noexcept { return static_cast<int>(sections.size()); }
    ProfileSection& getSection(int index) { return *sections.at(static_cast<size_t>(index)); }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

private:
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<ProfileSection>> sections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScrollableProfilePage)
};

// The four pages of the RANDOMISATION section, in tab order.
enum class ProfilePageId
{
    main = 0,
    effects = 1,
    lfos = 2,
    matrix = 3
};

// Adds the page's sections and rows, every row bound to its float of the processor's profile.
// Any row edit or section dice asks the processor to save the profile, then runs onChange.
void fillProfilePage(ScrollableProfilePage& page, ProfilePageId id, Randomiser& randomiser,
                     std::function<void()> onChange);
