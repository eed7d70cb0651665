/*
 * Recolours the interface by turning each design colour's hue and scaling its brightness with
 * shared tables that hold one entry per role. Publishing shifts or a global offset rewrites the
 * tables and then refreshes the active flag, which lets the mapping return design colours
 * untouched while nothing is changed. Components keep the design colour next to the mapped one, so
 * a later theme can be worked out afresh. New tables do not reach colours already set on
 * components until the tree is walked again with reapplyThemedColours.
 */
#include "editor/theme/ZorvTheme.h"

#include <cmath>
#include <utility>
#include <vector>

namespace ZorvTheme
{
ColourValues hueShift{0.0f, 0.0f, 0.0f, 0.0f};
ColourValues brightnessScale{1.0f, 1.0f, 1.0f, 1.0f};
float globalHueOffset = 0.0f;
bool themingActive = false;

namespace
{
constexpr float activeThreshold = 0.000001f;
const juce::String rawColourPrefix{"zvraw_"};

bool isRole(int role) noexcept
{
    return role >= 0 && role < numColourRoles;
}

float fraction(float x) noexcept
{
    // floor rounds down, so negative turns wrap upwards as well: -0.25 becomes 0.75.
    return x - std::floor(x);
}
} // namespace

void resetColourTables()
{
    hueShift.fill(0.0f);
    brightnessScale.fill(1.0f);
    globalHueOffset = 0.0f;
    themingActive = false;
}

// Brightness is judged before saturation and hue, so a dark cyan is background. The hue bands
// exclude their upper end: 228 degrees is purple, not cyan. Reds, yellows and most greens fall
// outside every band and stay as designed.
int classifyColour(float hue, float saturation, float brightness)
{
    if (brightness < 0.36f)
        return backgroundRole; // every dark colour is background, greys included
    if (saturation < 0.25f)
        return -1;
    const float degrees = hue * 360.0f;
    if (degrees >= 165.0f && degrees < 228.0f)
        return 0;
    if (degrees >= 228.0f && degrees < 292.0f)
        return 1;
    if (degrees >= 292.0f && degrees < 345.0f)
        return 2;
    return -1;
}

juce::Colour mapColour(juce::Colour design, int role)
{
    if (!themingActive)
        return design;

    float h = 0.0f, s = 0.0f, v = 0.0f;
    design.getHSB(h, s, v);
    // Only -1 asks for classification. Another number outside the roles, such as 7, returns the
    // design colour.
    if (role == -1)
        role = classifyColour(h, s, v);
    if (!isRole(role))
        return design;

    const auto r = static_cast<size_t>(role);
    const float shift = hueShift[r] + globalHueOffset;
    const float scale = brightnessScale[r];
    if (juce::exactlyEqual(shift, 0.0f) && juce::exactlyEqual(scale, 1.0f))
        return design;
    // Role shift and global offset can add up to more than a full turn, hence the wrap: 0.6 + 0.7
    // + 0.9 = 2.2 gives hue 0.2. The colour is built opaque and gets its design alpha back
    // afterwards.
    return juce::Colour::fromHSV(fraction(h + shift), s, juce::jlimit(0.0f, 1.0f, v * scale), 1.0f)
        .withAlpha(design.getAlpha());
}

juce::Colour mapColour(juce::uint32 design, int role)
{
    return mapColour(juce::Colour(design), role);
}

float hueOfColour(juce::Colour colour)
{
    return colour.getHue() * 360.0f;
}

float designHue(int role)
{
    return isRole(role) ? hueOfColour(juce::Colour(colourRoles[static_cast<size_t>(role)].design)) : 0.0f;
}

// The hue is the absolute one chosen by the user, not a shift; only saturation and brightness come
// from the design colour.
juce::Colour swatchColour(int role, float hueDegrees, float brightness)
{
    // The dark background design colour would show as black: its swatch uses a visible shade.
    float s = 0.7f, v = 0.62f;
    if (isRole(role) && role != backgroundRole)
    {
        float h = 0.0f;
        juce::Colour(colourRoles[static_cast<size_t>(role)].design).getHSB(h, s, v);
    }
    return juce::Colour::fromHSV(fraction(hueDegrees / 360.0f), s, juce::jlimit(0.0f, 1.0f, v * brightness), 1.0f);
}

juce::String colourRoleName(int role)
{
    return isRole(role) ? juce::String(colourRoles[static_cast<size_t>(role)].name) : juce::String();
}

float minBrightness(int role)
{
    // The three accent roles and unknown roles share the limits of role 0.
    return role == backgroundRole ? colourRoles[backgroundRole].minBrightness : colourRoles[0].minBrightness;
}

float maxBrightness(int role)
{
    return role == backgroundRole ? colourRoles[backgroundRole].maxBrightness : colourRoles[0].maxBrightness;
}

float wrapHue(float degrees)
{
    // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become 330.
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

void publishColourShifts(const ColourValues& hues, const ColourValues& brightness)
{
    for (size_t r = 0; r < hueShift.size(); ++r)
    {
        // A value that is no number leaves its role at the design look rather than poisoning paint.
        const float hue = std::isfinite(hues[r]) ? hues[r] : designHue(static_cast<int>(r));
        // Stores the turn from the design hue to the chosen one, so colours of a role keep their
        // distances. From 198 to 20 degrees is -178/360, which wraps to about 0.506.
        hueShift[r] = fraction((hue - designHue(static_cast<int>(r))) / 360.0f);
        brightnessScale[r] = std::isfinite(brightness[r]) ? brightness[r] : 1.0f;
    }
    // Has to follow the table writes: while the flag is false, mapColour ignores the tables.
    updateThemingActive();
}

void updateThemingActive()
{
    for (size_t r = 0; r < hueShift.size(); ++r)
    {
        if (std::abs(hueShift[r]) > activeThreshold || std::abs(brightnessScale[r] - 1.0f) > activeThreshold)
        {
            themingActive = true;
            return;
        }
    }
    themingActive = std::abs(globalHueOffset) > activeThreshold;
}

void setGlobalHueOffset(float degrees)
{
    globalHueOffset = std::isfinite(degrees) ? fraction(degrees / 360.0f) : 0.0f;
    updateThemingActive();
}

void setThemedColour(juce::Component& component, int colourId, juce::Colour design)
{
    // Remembers the unmapped colour, keyed by the hex colour id. The cast to int keeps all 32
    // bits, and reapplyThemedColours casts them back.
    component.getProperties().set(rawColourPrefix + juce::String::toHexString(colourId),
                                  static_cast<int>(design.getARGB()));
    component.setColour(colourId, mapColour(design, -1));
}

void setThemedColour(juce::Component& component, int colourId, juce::uint32 design)
{
    setThemedColour(component, colourId, juce::Colour(design));
}

void reapplyThemedColours(juce::Component& root)
{
    // setColour writes into the same property set, so the remembered colours are collected first.
    std::vector<std::pair<int, juce::uint32>> remembered;
    for (const auto& property : root.getProperties())
    {
        const auto name = property.name.toString();
        if (name.startsWith(rawColourPrefix))
            remembered.emplace_back(name.substring(rawColourPrefix.length()).getHexValue32(),
                                    static_cast<juce::uint32>(static_cast<int>(property.value)));
    }
    for (const auto& [colourId, design] : remembered)
        root.setColour(colourId, mapColour(design, -1));

    // Called after the component's own colours are set, so themeChanged can already read the new
    // ones.
    if (auto* themeable = dynamic_cast<Themeable*>(&root))
        themeable->themeChanged();

    for (int i = 0; i < root.getNumChildComponents(); ++i)
        if (auto* child = root.getChildComponent(i))
            reapplyThemedColours(*child);

    // A tab that is not shown is no child; it must be right the moment it is shown.
    if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(&root))
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            if (auto* content = tabs->getTabContentComponent(i); content != nullptr && content->getParentComponent() != tabs)
                reapplyThemedColours(*content);
}
} // namespace ZorvTheme
