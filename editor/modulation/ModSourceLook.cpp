/*
 * Gives the live source displays their shared looks: a short label and an accent colour picked by
 * display index, and one common ground.
 */
#include "editor/modulation/ModSourceLook.h"

#include "editor/theme/ZorvTheme.h"

#include <array>

const juce::String& modSourceShortName(int index)
{
    // Built once, on the first call, so a returned reference stays valid for later use.
    static const auto names = []
    {
        std::array<juce::String, numDisplayedModulationSources> list;
        for (int i = 0; i < numDisplayedModulationSources; ++i)
            list[static_cast<size_t>(i)] = modulationSourceOfDisplay(i).shortName;
        return list;
    }();
    // An index of -1 reads entry 0.
    return names[static_cast<size_t>(juce::jlimit(0, numDisplayedModulationSources - 1, index))];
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
