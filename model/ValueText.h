#pragma once

#include <juce_core/juce_core.h>

struct EffectParameterSpec;

// The one text of a numeric value, shared by the host's parameter text, the effect cards, the deep
// editor and the modulation pages: `decimals` digits after the point (trailing zeros dropped down
// to one), the general form for 0 decimals, then the unit suffix with its leading blank.
juce::String formatValueText(double value, int decimals, const juce::String& suffix);

// The text of a catalogue parameter's value: its unit and its decimals.
juce::String catalogueValueText(const EffectParameterSpec& spec, double value);

// Whether typed text starts with a number (blanks, an optional sign, then a digit, or a point and
// a digit): "250 ms" and "-.5" do, "abc", "inf" and "" do not.
bool startsWithNumber(const juce::String& text);

// The number that typed text starts with ("250 ms" reads 250); `fallback` (the current value) when
// the text starts with no number or its number is not finite, so a typing slip changes nothing.
double readTypedNumber(const juce::String& text, double fallback);
