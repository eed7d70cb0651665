/*
 * Draws a control's caption in one call, looking up the colour through the theme at each paint and
 * keeping no state between calls.
 */
#include "editor/widgets/ParameterCaption.h"

#include "editor/theme/ZorvTheme.h"

void paintParameterCaption(juce::Graphics& g, const juce::String& label, juce::Rectangle<int> area, float fontHeight,
                           juce::Justification justification)
{
    g.setColour(ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole).withAlpha((juce::uint8) 0xEB));
    g.setFont(juce::FontOptions(fontHeight, juce::Font::bold));
    g.drawFittedText(label.toUpperCase(), area, justification, 1);
}
