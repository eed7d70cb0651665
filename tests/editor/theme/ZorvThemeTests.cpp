/*
 * Checks the colour theming functions against four design colours, one for each role: cyan,
 * purple, magenta and background. Most tests publish four hues in degrees and four brightness
 * factors, which fill process-wide tables, then send ARGB colours through mapColour and compare
 * hue, saturation and brightness. Role -1 lets the colour's own values pick the role, while 0 to 3
 * force one. The last tests follow mapped colours into components, where setThemedColour remembers
 * a design colour and reapplyThemedColours maps it again after each publish.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvTheme.h"

#include <cmath>
#include <limits>

namespace
{
using ZorvTheme::ColourValues;

constexpr juce::uint32 cyanDesign = 0xff58cbfd;
constexpr juce::uint32 purpleDesign = 0xff8e63ff;
constexpr juce::uint32 magentaDesign = 0xffff4fd8;
constexpr juce::uint32 backgroundDesign = 0xff090d1e;

// In role order, in degrees. Published together with unitBrightness these give no shift at all, so
// a test replaces just the entry it wants to change.
ColourValues designHues()
{
    return {ZorvTheme::designHue(0), ZorvTheme::designHue(1), ZorvTheme::designHue(2), ZorvTheme::designHue(3)};
}

// Brightness values are factors on the design brightness, so 1 leaves it as it is.
constexpr ColourValues unitBrightness{1.0f, 1.0f, 1.0f, 1.0f};

// The shorter way round the circle: 359 and 1 differ by 358, so the result is 360 - 358 = 2.
// Wrapping first lets callers pass sums such as a design hue minus 90 without bringing them into
// range.
float hueDistance(float a, float b)
{
    const float d = std::abs(ZorvTheme::wrapHue(a) - ZorvTheme::wrapHue(b));
    return std::min(d, 360.0f - d);
}

// The tables are process-wide: every test starts from, and leaves, the design look.
class ZorvThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { ZorvTheme::resetColourTables(); }
    // Runs even when an ASSERT ends the test body early, so a failing test cannot leave its shifts
    // to the next one.
    void TearDown() override { ZorvTheme::resetColourTables(); }
};

TEST_F(ZorvThemeTest, RoleTableMatchesTheDesignColours)
{
    const float expectedHues[] = {198.18f, 256.54f, 313.30f, 228.57f};
    const char* expectedNames[] = {"CYAN ELEMENTS", "PURPLE ELEMENTS", "MAGENTA ELEMENTS", "BACKGROUND"};
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_NEAR(ZorvTheme::designHue(role), expectedHues[role], 0.01f) << role;
        EXPECT_EQ(ZorvTheme::colourRoleName(role), expectedNames[role]);
        EXPECT_FLOAT_EQ(ZorvTheme::minBrightness(role), role == 3 ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(ZorvTheme::maxBrightness(role), role == 3 ? 2.0f : 1.5f);
    }
    // Roles outside the table answer with hue 0, an empty name and the brightness range of the
    // three accent roles, not the wider 0 to 2 of the background.
    for (const int other : {-1, 4, 99})
    {
        EXPECT_EQ(ZorvTheme::designHue(other), 0.0f);
        EXPECT_TRUE(ZorvTheme::colourRoleName(other).isEmpty());
        EXPECT_FLOAT_EQ(ZorvTheme::minBrightness(other), 0.5f);
        EXPECT_FLOAT_EQ(ZorvTheme::maxBrightness(other), 1.5f);
    }
}

TEST_F(ZorvThemeTest, DefaultSettingsMapEveryColourToItself)
{
    // The comparison below is bit for bit, since a trip through hue, saturation and brightness
    // could move a channel by one step. It also holds for translucent, grey and fully transparent
    // colours, whichever role is given.
    ZorvTheme::publishColourShifts(designHues(), unitBrightness);
    EXPECT_FALSE(ZorvTheme::themingActive);
    for (const juce::uint32 colour : {cyanDesign, purpleDesign, magentaDesign, backgroundDesign, 0x52ff8000u,
                                      0xff808080u, 0x00000000u, 0xffffffffu})
        for (int role = -1; role < 4; ++role)
            EXPECT_EQ(ZorvTheme::mapColour(colour, role).getARGB(), colour) << std::hex << colour << " role " << role;
}

// One row publishes hues and brightness, then maps design with role. The expected hue is in
// degrees, saturation and value run from 0 to 1, and all three are ignored when unchanged is set.
struct MapCase
{
    const char* what;
    ColourValues hues;
    ColourValues brightness;
    juce::uint32 design;
    int role;
    bool unchanged;
    float hue, saturation, value; // expected when changed
};

TEST_F(ZorvThemeTest, MapColourFollowsTheRoleSettings)
{
    const auto d = designHues();
    // Moves only the cyan role, by 0 - 198.18 degrees, which is the same turn as +161.82. The
    // other three roles keep a zero shift.
    const auto cyanAtZero = ColourValues{0.0f, d[1], d[2], d[3]};
    // Expected numbers come from the 8-bit channels. Orange has hue 30, and 30 - 198.18 + 360
    // gives about 191.8. Cyan has brightness 253 / 255 = 0.992, so a factor of 1.5 would give
    // 1.488 and is capped at 1. The dark grey has brightness 48 / 255 = 0.188, low enough to count
    // as background in spite of having no hue, so a background factor of 0 turns it black.
    const MapCase cases[] = {
        {"cyan design turns red", cyanAtZero, unitBrightness, cyanDesign, -1, false, 0.0f, 0.652f, 0.992f},
        {"another cyan turns by the same angle", cyanAtZero, unitBrightness, 0xff3fa0d0, -1, false,
         juce::Colour(0xff3fa0d0u).getHue() * 360.0f - d[0], juce::Colour(0xff3fa0d0u).getSaturation(),
         juce::Colour(0xff3fa0d0u).getBrightness()},
        {"grey stays", cyanAtZero, unitBrightness, 0xff808080, -1, true, 0, 0, 0},
        {"orange stays when classified", cyanAtZero, unitBrightness, 0xffff8000, -1, true, 0, 0, 0},
        {"orange turns with an explicit role", cyanAtZero, unitBrightness, 0xffff8000, 0, false,
         30.0f - d[0] + 360.0f, 1.0f, 1.0f},
        {"purple design at 0 degrees", {d[0], 0.0f, d[2], d[3]}, unitBrightness, purpleDesign, -1, false, 0.0f,
         0.612f, 1.0f},
        {"magenta brightness halves", d, {1.0f, 1.0f, 0.5f, 1.0f}, magentaDesign, -1, false, d[2], 0.690f, 0.5f},
        {"bright cyan is capped at 1", d, {1.5f, 1.0f, 1.0f, 1.0f}, cyanDesign, -1, false, d[0], 0.652f, 1.0f},
        {"background brightness 0 makes black", d, {1.0f, 1.0f, 1.0f, 0.0f}, backgroundDesign, -1, false, d[3],
         0.700f, 0.0f},
        {"a dark grey is background", d, {1.0f, 1.0f, 1.0f, 0.0f}, 0xff303030, -1, false, 0.0f, 0.0f, 0.0f},
        {"background brightness 2 doubles", d, {1.0f, 1.0f, 1.0f, 2.0f}, backgroundDesign, -1, false, d[3],
         0.700f, 2.0f * 0.118f},
        {"red is no role", {0.0f, 0.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 1.5f, 2.0f}, 0xffff2020, -1, true, 0, 0, 0},
        {"role outside the table", cyanAtZero, unitBrightness, cyanDesign, 7, true, 0, 0, 0},
        {"untouched role with theming on", cyanAtZero, unitBrightness, purpleDesign, -1, true, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row publishes all eight values, so no row depends on the one before it.
        ZorvTheme::publishColourShifts(c.hues, c.brightness);
        const auto mapped = ZorvTheme::mapColour(c.design, c.role);
        if (c.unchanged)
        {
            EXPECT_EQ(mapped.getARGB(), c.design);
            continue;
        }
        if (c.value > 0.0f) // black has neither hue nor saturation
        {
            // A grey has no hue to compare.
            if (c.saturation > 0.0f)
            {
                // The tolerance covers 8-bit rounding: cyan's channels span 165 steps, so one step
                // of one channel moves the hue by 60 / 165 = 0.36 degrees.
                EXPECT_LT(hueDistance(mapped.getHue() * 360.0f, c.hue), 0.6f);
            }
            EXPECT_NEAR(mapped.getSaturation(), c.saturation, 0.01f);
        }
        EXPECT_NEAR(mapped.getBrightness(), c.value, 0.01f);
        EXPECT_EQ(mapped.getAlpha(), juce::Colour(c.design).getAlpha());
    }
}

TEST_F(ZorvThemeTest, AlphaIsKeptExactly)
{
    // Every role gets a changed hue here, and the background also goes to black, so none of the
    // four design colours can pass simply by being returned untouched.
    ZorvTheme::publishColourShifts({100.0f, 10.0f, 20.0f, 30.0f}, {0.7f, 1.2f, 1.0f, 0.0f});
    for (const juce::uint32 alpha : {0x00u, 0x01u, 0x52u, 0xebu, 0xffu})
        for (const juce::uint32 rgb : {0x58cbfdu, 0x8e63ffu, 0xff4fd8u, 0x090d1eu})
            EXPECT_EQ(ZorvTheme::mapColour((alpha << 24) | rgb).getAlpha(), alpha) << std::hex << rgb;
}

TEST_F(ZorvThemeTest, ClassifyColourBandEdges)
{
    // Hue is given in degrees for reading and divided by 360 in the call, as classifyColour takes
    // a fraction of a turn.
    struct Case
    {
        float degrees, saturation, brightness;
        int role;
    };
    // Brightness is decided first: below 0.36 a colour is background whatever its hue or
    // saturation. Then a saturation below 0.25 gives no role. What remains is sorted by hue with
    // edges at 165, 228, 292 and 345 degrees, and reds, oranges and greens outside them get -1.
    // Hues are tested 0.01 to either side of an edge, because the edge itself may round either way
    // after the division.
    const Case cases[] = {
        {200.0f, 0.1f, 0.359f, 3},  {30.0f, 1.0f, 0.2f, 3},       {200.0f, 0.249f, 0.36f, -1},
        {200.0f, 0.25f, 0.36f, 0},  {164.99f, 0.5f, 0.5f, -1},    {165.01f, 0.5f, 0.5f, 0},
        {227.99f, 0.5f, 0.5f, 0},   {228.01f, 0.5f, 0.5f, 1},     {291.99f, 0.5f, 0.5f, 1},
        {292.01f, 0.5f, 0.5f, 2},   {344.99f, 0.5f, 0.5f, 2},     {345.01f, 0.5f, 0.5f, -1},
        {0.0f, 1.0f, 1.0f, -1},     {120.0f, 1.0f, 1.0f, -1},     {0.0f, 0.0f, 1.0f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZorvTheme::classifyColour(c.degrees / 360.0f, c.saturation, c.brightness), c.role)
            << c.degrees << " " << c.saturation << " " << c.brightness;
}

TEST_F(ZorvThemeTest, ShiftsGiveEachRoleItsChosenHueAndTheGlobalOffsetTurnsEverything)
{
    const ColourValues chosen{0.0f, 90.0f, 359.0f, 10.0f};
    ZorvTheme::publishColourShifts(chosen, unitBrightness);
    EXPECT_TRUE(ZorvTheme::themingActive);
    for (int role = 0; role < 4; ++role)
    {
        const auto r = static_cast<size_t>(role);
        // Shifts are stored as fractions of a turn, wrapped into 0 up to but not including 1. For
        // cyan, 0 - 198.18 becomes 161.82 degrees, or about 0.45.
        EXPECT_GE(ZorvTheme::hueShift[r], 0.0f);
        EXPECT_LT(ZorvTheme::hueShift[r], 1.0f);
        // The role is passed explicitly, so this checks the shift alone and not the
        // classification.
        const auto mapped = ZorvTheme::mapColour(ZorvTheme::colourRoles[r].design, role);
        // The dark background has few 8-bit steps of hue.
        EXPECT_LT(hueDistance(mapped.getHue() * 360.0f, chosen[r]), role == 3 ? 2.0f : 0.6f) << role;
    }

    // Clears the role shifts, so that only the global offset is at work in the following checks.
    ZorvTheme::publishColourShifts(designHues(), unitBrightness);
    EXPECT_FALSE(ZorvTheme::themingActive);
    ZorvTheme::setGlobalHueOffset(-90.0f);
    // -90 degrees wraps to 270, and 270 / 360 = 0.75.
    EXPECT_NEAR(ZorvTheme::globalHueOffset, 0.75f, 1e-6f);
    EXPECT_TRUE(ZorvTheme::themingActive);
    EXPECT_LT(hueDistance(ZorvTheme::mapColour(backgroundDesign).getHue() * 360.0f, ZorvTheme::designHue(3) - 90.0f),
              2.0f);
    EXPECT_EQ(ZorvTheme::mapColour(0xff808080).getARGB(), 0xff808080u);

    // Two full turns wrap to 0, which counts as no offset and switches theming off again.
    ZorvTheme::setGlobalHueOffset(720.0f);
    EXPECT_FALSE(ZorvTheme::themingActive);
}

TEST_F(ZorvThemeTest, ValuesThatAreNoNumberLeaveTheDesignLook)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The bad values sit among design values, so theming stays off only if each of them is
    // replaced by no change. NaN compares unequal to every number, so a bare test for a non-zero
    // shift would take it for an active one.
    ZorvTheme::publishColourShifts({nan, inf, ZorvTheme::designHue(2), ZorvTheme::designHue(3)},
                                   {1.0f, 1.0f, nan, 1.0f});
    EXPECT_FALSE(ZorvTheme::themingActive);
    ZorvTheme::setGlobalHueOffset(nan);
    EXPECT_FALSE(ZorvTheme::themingActive);
    EXPECT_EQ(ZorvTheme::mapColour(cyanDesign).getARGB(), cyanDesign);
}

TEST_F(ZorvThemeTest, WrapHueAndSwatches)
{
    // Negative input wraps upwards too: -720.5 plus three turns of 360 is 359.5. A full 360 comes
    // back as 0.
    const std::pair<float, float> wraps[] = {{370.0f, 10.0f}, {-10.0f, 350.0f}, {360.0f, 0.0f}, {0.0f, 0.0f},
                                             {-720.5f, 359.5f}, {123.25f, 123.25f}};
    for (const auto& [in, out] : wraps)
        EXPECT_NEAR(ZorvTheme::wrapHue(in), out, 1e-3f) << in;

    // A swatch takes the chosen hue, keeps the role's design saturation and scales its design
    // brightness: 0.992 * 0.5 = 0.496.
    const auto cyan = ZorvTheme::swatchColour(0, 90.0f, 0.5f);
    EXPECT_NEAR(cyan.getHue() * 360.0f, 90.0f, 0.6f);
    EXPECT_NEAR(cyan.getSaturation(), 0.652f, 0.01f);
    EXPECT_NEAR(cyan.getBrightness(), 0.496f, 0.01f);
    // The design background would be too dark to show a hue, at brightness 0.118. Role 3 and roles
    // outside the table therefore share a fixed saturation of 0.7 and a brightness of 0.62 at
    // factor 1. Hue 400 wraps to 40.
    for (const int role : {3, 9})
    {
        const auto background = ZorvTheme::swatchColour(role, 400.0f, 1.0f);
        EXPECT_NEAR(background.getHue() * 360.0f, 40.0f, 0.6f);
        EXPECT_NEAR(background.getSaturation(), 0.7f, 0.01f);
        EXPECT_NEAR(background.getBrightness(), 0.62f, 0.01f);
        EXPECT_EQ(background.getAlpha(), 0xff);
    }
    // Purple is already at full brightness, so doubling it stays capped at 1.
    EXPECT_NEAR(ZorvTheme::swatchColour(1, 0.0f, 2.0f).getBrightness(), 1.0f, 1e-3f);
}

// Being both a component and a Themeable, it can sit anywhere in a component tree and show how
// often the walk reached it.
struct CountingThemeable : juce::Component, ZorvTheme::Themeable
{
    void themeChanged() override { ++calls; }
    int calls = 0;
};

TEST_F(ZorvThemeTest, ThemedColoursAreAlwaysDerivedFromTheDesignColour)
{
    juce::Label label;
    constexpr int colourId = 0x1000100;
    ZorvTheme::setThemedColour(label, colourId, 0x52ff4fd8u);
    // The design colour is kept as an int property on the component itself, named after the colour
    // id in hex. Reapplying reads from there, so the name and the unmapped value both matter.
    EXPECT_EQ(static_cast<int>(label.getProperties()["zvraw_1000100"]), static_cast<int>(0x52ff4fd8u));

    const auto d = designHues();
    // Mapping the current colour instead of the design one would add up the shifts. Going from hue
    // 10 to 100, the shift of 146.7 degrees belongs to the design hue 313.3; applied to the colour
    // already at 10 it would give 156.7. Ending on the first hue again shows that no drift is
    // left.
    for (const float hue : {10.0f, 100.0f, 200.0f, 300.0f, 10.0f})
    {
        ZorvTheme::publishColourShifts({d[0], d[1], hue, d[3]}, unitBrightness);
        ZorvTheme::reapplyThemedColours(label);
    }
    EXPECT_EQ(label.findColour(colourId).getARGB(), ZorvTheme::mapColour(0x52ff4fd8u).getARGB());
    EXPECT_LT(hueDistance(label.findColour(colourId).getHue() * 360.0f, 10.0f), 0.6f);

    // Returning to the design settings must give back the exact bits, alpha included.
    ZorvTheme::publishColourShifts(d, unitBrightness);
    ZorvTheme::reapplyThemedColours(label);
    EXPECT_EQ(label.findColour(colourId).getARGB(), 0x52ff4fd8u);
}

TEST_F(ZorvThemeTest, ReapplyReachesHiddenTabsAndCallsEveryThemeableOnce)
{
    CountingThemeable root;
    // Not owned by its tab: it outlives the tabs, which delete its parent.
    CountingThemeable hiddenChildComponent;
    auto* hiddenChild = &hiddenChildComponent;
    juce::TabbedComponent tabs(juce::TabbedButtonBar::TabsAtTop);
    root.addAndMakeVisible(tabs);
    // Both pages are handed over to tabs by the last argument of addTab, so they are created with
    // new and not deleted here.
    auto* shown = new CountingThemeable();
    auto* hidden = new CountingThemeable();
    hidden->addAndMakeVisible(hiddenChild);
    tabs.addTab("one", juce::Colours::black, shown, true);
    tabs.addTab("two", juce::Colours::black, hidden, true);
    tabs.setCurrentTabIndex(0);
    // JUCE gives only the current page a parent. A walk over child components alone would miss
    // this page, so the contents of the tabs have to be visited as well.
    ASSERT_EQ(hidden->getParentComponent(), nullptr);

    ZorvTheme::setThemedColour(*hiddenChild, juce::Label::textColourId, cyanDesign);
    ZorvTheme::publishColourShifts({0.0f, 0.0f, 0.0f, 0.0f}, unitBrightness);
    ZorvTheme::reapplyThemedColours(root);

    // Exactly one call each: the shown page is both a tab's content and a child inside the tabs,
    // so a careless walk would count it twice.
    EXPECT_EQ(root.calls, 1);
    EXPECT_EQ(shown->calls, 1);
    EXPECT_EQ(hidden->calls, 1);
    EXPECT_EQ(hiddenChild->calls, 1);
    EXPECT_EQ(hiddenChild->findColour(juce::Label::textColourId).getARGB(), ZorvTheme::mapColour(cyanDesign).getARGB());
    // Makes sure that the mapping really changed the colour, as the comparison above would also
    // hold if nothing had been mapped.
    EXPECT_NE(ZorvTheme::mapColour(cyanDesign).getARGB(), cyanDesign);

    tabs.setCurrentTabIndex(1); // shown now, already in the new colours
    EXPECT_EQ(hiddenChild->findColour(juce::Label::textColourId).getARGB(), ZorvTheme::mapColour(cyanDesign).getARGB());
}
} // namespace
