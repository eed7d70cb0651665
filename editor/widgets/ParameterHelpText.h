#pragma once

#include <juce_core/juce_core.h>

// The one-sentence explanation at the start of a parameter control's tooltip, looked up by the
// control's on-screen label (trimmed, any letter case). Labels without a row get a generated
// sentence, so every control explains itself.
juce::String parameterHelpText(const juce::String& label);
