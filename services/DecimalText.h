#pragma once

#include <juce_core/juce_core.h>

// Numbers read from files that other programs or people may have written.

// Sign, digits with at most one point, optional exponent: the whole text, nothing else. The
// framework's reader would take "1.2.3" or "1e" for a number.
bool isDecimalNumber(const juce::String& text);

// The trimmed text as a finite number; false (result untouched) for anything else.
bool readDecimal(const juce::String& text, double& result);

// An attribute holding a finite number; false (result untouched) when absent or anything else.
bool readDecimalAttribute(const juce::XmlElement& xml, const juce::StringRef name, double& result);
