/*
 * Turns numbers into display text and typed text back into numbers; catalogueValueText formats
 * through formatValueText, and readTypedNumber parses only what startsWithNumber accepts.
 */
#include "model/ValueText.h"

#include "model/EffectParameterCatalogue.h"

#include <cmath>

juce::String formatValueText(double value, int decimals, const juce::String& suffix)
{
    const int d = juce::jmax(0, decimals);
    auto t = d > 0 ? juce::String(value, d) : juce::String(value);
    // With three decimals, "1.500" shrinks to "1.5" and "2.000" to "2.0".
    if (d > 0 && t.containsChar('.'))
        while (t.endsWithChar('0') && !t.endsWith(".0"))
            t = t.dropLastCharacters(1);
    return t + suffix;
}

juce::String catalogueValueText(const EffectParameterSpec& spec, double value)
{
    return formatValueText(value, spec.decimals, spec.suffix != nullptr ? spec.suffix : "");
}

bool startsWithNumber(const juce::String& text)
{
    // The trimmed copy must outlive the pointer into it.
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit(*p);
}

double readTypedNumber(const juce::String& text, double fallback)
{
    if (!startsWithNumber(text))
        return fallback;
    // An entry too large for a double can come out infinite, hence the check before it is
    // returned.
    const double v = text.trim().getDoubleValue();
    return std::isfinite(v) ? v : fallback;
}
