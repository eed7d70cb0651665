/*
 * Turns what the user touches or types on a card's knobs into callbacks and parameter values. The
 * slider reports contact first and then passes the event on to a base class. The capture functions
 * form a pair that converts a stored number to text and back, and the frequency parser accepts
 * notes as well as numbers. Unusable text never raises an error: it gives the caller's fallback or
 * a value inside the allowed range.
 */
#include "editor/rack/QuickControl.h"

#include "model/EffectTypes.h"
#include "model/ValueText.h"

#include <array>
#include <cmath>

QuickControlSlider::QuickControlSlider(ZorvVeskAudioProcessor& owner) : MidiLearnSlider(owner) {}

void QuickControlSlider::mouseDown(const juce::MouseEvent& e)
{
    if (onInteraction)
        onInteraction();
    MidiLearnSlider::mouseDown(e);
}

void QuickControlSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onInteraction)
        onInteraction();
    // Goes straight to juce::Slider and so bypasses MidiLearnSlider, unlike mouseDown.
    juce::Slider::mouseWheelMove(e, wheel);
}

const char* primaryParameterForType(int type)
{
    if (type < 0 || type >= numEffectTypes)
        return "mix";
    return effectTypeRecord(type).quickKnob.parameter;
}

namespace
{
// Capture lengths below one beat, from -3 upwards.
const juce::StringArray& fractionalCaptureTexts()
{
    static const juce::StringArray texts{"1/16", "1/8", "1/4", "1/2"};
    return texts;
}
} // namespace

juce::String beatRepeaterCaptureText(double value)
{
    const int n = juce::roundToInt(value);
    // -3 maps to index 0, "1/16", and 0 to index 3, "1/2". Lower values stay at "1/16" and
    // anything above 16 reads "16".
    if (n <= 0)
        return fractionalCaptureTexts()[juce::jmax(0, n + 3)];
    return juce::String(juce::jmin(n, 16));
}

double beatRepeaterCaptureValue(const juce::String& text)
{
    const auto s = text.trim();
    // Half a beat is stored as 0. Without this line getIntValue would read 0 from "0.5" and the
    // clamp below would make it one beat.
    if (s == "0.5")
        return 0.0;
    if (const int fraction = fractionalCaptureTexts().indexOf(s); fraction >= 0)
        return fraction - 3;
    return juce::jlimit(1, 16, s.getIntValue());
}

void configureBeatRepeaterCaptureText(juce::Slider& slider)
{
    slider.textFromValueFunction = [](double v) { return beatRepeaterCaptureText(v); };
    slider.valueFromTextFunction = [](const juce::String& t) { return beatRepeaterCaptureValue(t); };
}

double parseFrequencyText(const juce::String& text, double fallback)
{
    const auto s = text.trim().toUpperCase();
    if (s.isEmpty())
        return fallback;

    static constexpr juce::juce_wchar letters[] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
    static constexpr int semitones[] = {0, 2, 4, 5, 7, 9, 11};
    const auto first = s[0];
    int letter = -1;
    for (int i = 0; i < 7; ++i)
        if (letters[i] == first)
            letter = i;

    // Not a note: a number, and text without one keeps the value.
    if (letter < 0)
        return readTypedNumber(s, fallback);

    int semitone = semitones[letter];
    int octaveStart = 1;
    // Upper-casing has turned a flat sign into 'B', so a B in second place means flat, even after
    // the note B itself.
    if (s.length() > 1 && (s[1] == '#' || s[1] == 'B'))
    {
        semitone += s[1] == '#' ? 1 : -1;
        octaveStart = 2;
    }

    const auto octaveText = s.substring(octaveStart);
    if (octaveText.isEmpty())
        return fallback;
    const bool negative = octaveText[0] == '-';
    const auto digits = negative ? octaveText.substring(1) : octaveText;
    if (!digits.containsOnly("0123456789"))
        return fallback;
    // Three significant digits already leave the note range; longer numbers are not read at all.
    const auto significant = digits.trimCharactersAtStart("0");
    if (significant.length() > 3)
        return fallback;

    const int octave = negative ? -significant.getIntValue() : significant.getIntValue();
    // C-1 is note 0 and G9 is note 127. "Bb3" gives 10 + 36 + 12 = 58, about 233.1 Hz, and "Cb4"
    // drops below its own octave to 59.
    const int note = semitone + 12 * octave + 12;
    if (note < 0 || note > 127)
        return fallback;
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
