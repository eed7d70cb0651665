/*
 * Sets up sliders that show and accept texts instead of plain numbers, supplies the list of
 * granular division texts, and implements an icon toggle tied to a parameter. The slider functions
 * install the text conversions first and then refresh the value box, since its text would
 * otherwise still come from the earlier conversion.
 */
#include "editor/rack/DeepEditorControls.h"

#include "editor/widgets/ParameterCaption.h"
#include "editor/rack/QuickControl.h"
#include "model/NoteDivisions.h"

namespace
{
// An optional sign and the leading digits, saturated far beyond any list; 0 without digits.
int leadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int value = 0;
    // Limiting after each digit keeps the next step within an int: at most 1000000 * 10 + 9.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin(value * 10 + static_cast<int>(*p - '0'), 1000000);
    return negative ? -value : value;
}
} // namespace

void configureIndexedChoiceSlider(juce::Slider& slider, const juce::StringArray& choices, bool editableText)
{
    // -1 for an empty list, which both functions below have to allow for.
    const int last = choices.size() - 1;
    // The functions outlive this call, so they hold their own copy of the choices.
    slider.textFromValueFunction = [choices, last](double value)
    {
        if (last < 0)
            return juce::String();
        // Rounded in double: a non-finite value falls to the first choice instead of overflowing.
        const double rounded = std::round(value);
        // With three choices, 2.6 rounds to 3 and is held at index 2, while -1 gives 0.
        const int index = rounded > 0.0 ? (rounded < last ? static_cast<int>(rounded) : last) : 0;
        return choices[index];
    };
    slider.valueFromTextFunction = [choices, last](const juce::String& text)
    {
        const auto typed = text.trim();
        // Names are tried before numbers. In the list 1, 2, 4 typing 4 finds the name at index 2;
        // typing 3 matches no name, is taken as an index and limited to 2.
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase(typed))
                return static_cast<double>(i);
        const int v = leadingInteger(typed);
        return static_cast<double>(v < 0 ? 0 : juce::jmin(v, juce::jmax(0, last)));
    };
    slider.setNumDecimalPlacesToDisplay(0);
    slider.setTextBoxIsEditable(editableText);
    slider.updateText();
}

void configureBeatRepeaterCaptureSlider(juce::Slider& slider)
{
    configureBeatRepeaterCaptureText(slider);
    slider.setNumDecimalPlacesToDisplay(0);
    slider.setTextBoxIsEditable(true);
    slider.updateText();
}

const juce::StringArray& granularDivisionTexts()
{
    // Split once on the first call and kept, so the returned reference stays valid.
    static const juce::StringArray texts =
        juce::StringArray::fromTokens(divisionChoices<NoteDivisions::granular>, "|", "");
    return texts;
}

IconParameterToggle::IconParameterToggle(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                         const void* svgData, int svgSize, const juce::String& labelText,
                                         const juce::String& tooltip)
    : button("Band Link", svgData, svgSize, {}, true), label(labelText)
{
    button.setIconOnly();
    button.setIconScale(0.66f);
    button.setClickingTogglesState(true);
    button.setTooltip(tooltip);
    addAndMakeVisible(button);

    // With an unknown id the button stays unbound and toggles without changing a parameter.
    // Otherwise changes go through the state's undo manager.
    if (auto* parameter = state.getParameter(parameterId))
        attachment = std::make_unique<juce::ButtonParameterAttachment>(*parameter, button, state.undoManager);
}

void IconParameterToggle::resized()
{
    // The icon is a square of at most 58 pixels centred at y 54. A width of 80 puts it at x 11, y
    // 25, ending at y 83, well above the caption at 114.
    const int side = juce::jmin(getWidth(), 58);
    button.setBounds(getWidth() / 2 - side / 2, 54 - side / 2, side, side);
}

void IconParameterToggle::paint(juce::Graphics& g)
{
    paintParameterCaption(g, label, {0, 114, getWidth(), 23}, 10.5f, juce::Justification::centred);
}
