/*
 * Texts are checked against a fixed number form first and converted by the framework only after
 * that, so the conversion never gets a text it would read in part.
 */
#include "services/DecimalText.h"

#include <cmath>

bool isDecimalNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto digits = [&p] {
        int count = 0;
        for (; p.isDigit(); ++p)
            ++count;
        return count;
    };
    if (*p == '+' || *p == '-')
        ++p;
    int mantissa = digits();
    if (*p == '.')
    {
        ++p;
        mantissa += digits();
    }
    // Digits on both sides of the point count, so "5." and ".5" pass while "." fails.
    if (mantissa == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (digits() == 0)
            return false;
    }
    return p.isEmpty();
}

bool readDecimal(const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (!isDecimalNumber(trimmed))
        return false;
    const double value = trimmed.getDoubleValue();
    // A well-formed text can still lie beyond the range of a double.
    if (!std::isfinite(value))
        return false;
    result = value;
    return true;
}

bool readDecimalAttribute(const juce::XmlElement& xml, const juce::StringRef name, double& result)
{
    return xml.hasAttribute(name) && readDecimal(xml.getStringAttribute(name), result);
}
