#include "editor/modulation/ModSourceLook.h"

#include "editor/theme/ZorvTheme.h"

#include <array>

const juce::String& modSourceShortName(int index)
{
    static const std::array<juce::String, 9> names = {"LFO1", "LFO2", "LFO3", "LFO4", "LFO5",
                                                      "LFO6", "DISP", "AFF",  "ALT"};
    return names[static_cast<size_t>(juce::jlimit(0, 8, index))];
}

juce::Colour modSourceAccentColour(int index)
{
    if (isLfoSourceIndex(index))
        return ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::cyanRole].design, ZorvTheme::cyanRole);
    return ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::magentaRole].design, ZorvTheme::magentaRole);
}

juce::Colour modSourceDisplayGround()
{
    return ZorvTheme::mapColour(0xff080a14);
}
