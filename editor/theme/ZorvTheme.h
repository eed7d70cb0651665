#pragma once

#include "processor/ColourRecall.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The colour arithmetic of the interface: every design colour the editor draws passes through
// mapColour, which turns it into the user's chosen colour for its role. Message thread only.
namespace ZorvTheme
{
using ColourValues = std::array<float, numColourRoles>;

// One colour role of the interface.
struct ColourRole
{
    const char* name;       // shown by the settings page
    juce::uint32 design;    // the design colour every other colour of the role turns with
    float minBrightness;
    float maxBrightness;
};

// Roles 0 cyan, 1 purple, 2 magenta, 3 background.
inline constexpr std::array<ColourRole, numColourRoles> colourRoles{{
    {"CYAN ELEMENTS", 0xff58cbfd, 0.5f, 1.5f},
    {"PURPLE ELEMENTS", 0xff8e63ff, 0.5f, 1.5f},
    {"MAGENTA ELEMENTS", 0xffff4fd8, 0.5f, 1.5f},
    {"BACKGROUND", 0xff090d1e, 0.0f, 2.0f},
}};

inline constexpr int cyanRole = 0;
inline constexpr int purpleRole = 1;
inline constexpr int magentaRole = 2;
inline constexpr int backgroundRole = 3;

// Process-wide tables (message thread, shared by every editor of the process).
extern ColourValues hueShift;        // fraction of a turn in [0, 1), per role
extern ColourValues brightnessScale; // brightness multiplier, per role
extern float globalHueOffset;        // fraction of a turn in [0, 1), added to every role
extern bool themingActive;           // false: mapping is the identity

// Puts the tables back to the design look (no shifts, scales 1, no offset, inactive).
void resetColourTables();

juce::Colour mapColour(juce::uint32 design, int role = -1);
juce::Colour mapColour(juce::Colour design, int role = -1);
// Role 0..3 for a colour (hue as a fraction of a turn), or -1 when it stays as it is.
int classifyColour(float hue, float saturation, float brightness);

float designHue(int role);
float hueOfColour(juce::Colour colour);
// What the settings page shows for a role at a hue (degrees) and brightness.
juce::Colour swatchColour(int role, float hueDegrees, float brightness);
juce::String colourRoleName(int role);
float minBrightness(int role);
float maxBrightness(int role);
float wrapHue(float degrees);

// Hues in degrees and brightness multipliers, in role order.
void publishColourShifts(const ColourValues& hues, const ColourValues& brightness);
void updateThemingActive();
void setGlobalHueOffset(float degrees);

// Sets the component's colour id to the mapped design colour and remembers the design colour, so
// later theme changes derive from it instead of compounding.
void setThemedColour(juce::Component& component, int colourId, juce::uint32 design);
void setThemedColour(juce::Component& component, int colourId, juce::Colour design);
// Re-maps every remembered colour of the tree (tabs not shown included) and tells every Themeable.
void reapplyThemedColours(juce::Component& root);

// Mixed into components that rebuild something of their own when the theme changes.
class Themeable
{
public:
    virtual ~Themeable() = default;
    virtual void themeChanged() = 0;
};
} // namespace ZorvTheme
