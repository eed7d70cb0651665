/*
 * Calls the look-and-feel's drawing methods directly, paints into off-screen images and probes
 * single pixels whose expected colour is known; fonts, label bounds and popup options are checked
 * by value. Components are never shown: a test sizes one, marks it through ZorvProperty to choose
 * a drawing style, and hands it to lf. The theme's colour tables outlive a single test, so the
 * fixture resets them before and after, and loads them into lf before the test body runs.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"

#include <cmath>

using zorv::test::near;
using zorv::test::nearRgb;
using zorv::test::paintInto;

namespace
{
constexpr juce::uint32 panelFill = 0xdd11102a;

// JUCE gives hue as a fraction of a turn, so this scales it to degrees for hueDistance.
float hueDegrees(juce::Colour c)
{
    return c.getHue() * 360.0f;
}

// Takes the shorter way round the colour circle, for hues within 0 to 360: 350 and 10 differ by
// 340 directly, so the result is 20. A plain difference would fail for hues on either side of red.
float hueDistance(float a, float b)
{
    const float d = std::abs(a - b);
    return std::min(d, 360.0f - d);
}

class ZorvLookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset must come before applyThemeColours, which copies the tables into lf's colour
        // ids; the other way round, lf could keep colours left by an earlier theme change.
        ZorvTheme::resetColourTables();
        lf.applyThemeColours();
        juce::LookAndFeel::setDefaultLookAndFeel(&lf);
        ZorvTest::useTestFont();
    }

    void TearDown() override
    {
        // Passing null puts JUCE's own default back, so the global setting no longer refers to lf
        // when the fixture destroys it.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        ZorvTheme::resetColourTables();
    }

    ZorvLookAndFeel lf;
};
} // namespace

TEST_F(ZorvLookAndFeelTest, ButtonBackgroundShowsToggleHoverAndPress)
{
    const juce::Colour panel(panelFill);
    const auto purpleOn = juce::Colour(0xff8e63ff).withAlpha((juce::uint8) 0x8C);
    struct Case
    {
        bool toggled, help, highlighted, down;
        juce::Colour fill;
    };
    // The last row fixes the order of the adjustments, because brightening and darkening do not
    // cancel or commute. Purple's red channel of 142 goes to 159 when brightened and then to 132
    // when darkened; the reverse order would end at 138.
    const Case cases[] = {
        {false, false, false, false, panel},
        {true, false, false, false, purpleOn},
        // The Help button keeps the plain fill: its icon shows the state.
        {true, true, false, false, panel},
        {false, false, true, false, panel.brighter(0.18f)},
        {false, false, false, true, panel.darker(0.2f)},
        {true, false, true, true, purpleOn.brighter(0.18f).darker(0.2f)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.toggled << c.help << c.highlighted << c.down);
        juce::TextButton button;
        button.setSize(100, 30);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        ZorvProperty::set(button, ZorvProperty::helpIcon, c.help);

        const auto image = paintInto(100, 30, [&](juce::Graphics& g)
                                     { lf.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down); });
        // Only the background is painted, without any label, so the centre pixel shows the bare
        // fill while the middle of the top row falls on the outline.
        EXPECT_TRUE(near(image.getPixelAt(50, 15), c.fill)) << image.getPixelAt(50, 15).toDisplayString(true);
        // The outline is cyan whatever the state (the colour argument is never used).
        EXPECT_TRUE(nearRgb(image.getPixelAt(50, 0), juce::Colour(0xff58cbfd), 4))
            << image.getPixelAt(50, 0).toDisplayString(true);
    }
}

TEST_F(ZorvLookAndFeelTest, TextButtonFontFollowsHeightWithinLimits)
{
    juce::TextButton button;
    // The expected sizes fit 0.42 of the height held between 11 and 14: 30 gives 12.6, while 20
    // would give 8.4 and 40 would give 16.8, so both limits are exercised.
    for (const auto& [height, expected] : {std::pair{20, 11.0f}, {40, 14.0f}, {30, 12.6f}})
    {
        const auto font = lf.getTextButtonFont(button, height);
        EXPECT_NEAR(font.getHeight(), expected, 0.001f) << height;
        EXPECT_TRUE(font.isBold());
    }
    // With this property the same height of 40 gives 12.5 instead of 14, and the font stays bold.
    ZorvProperty::set(button, ZorvProperty::miniVesk, true);
    EXPECT_NEAR(lf.getTextButtonFont(button, 40).getHeight(), 12.5f, 0.001f);
    EXPECT_TRUE(lf.getTextButtonFont(button, 40).isBold());
}

TEST_F(ZorvLookAndFeelTest, IoButtonLightFollowsBypassOrModulatedActivation)
{
    // The bypassed field becomes the button's toggle state, so a button that is toggled on stands
    // for a light that is off, unless modulation decides.
    struct Case
    {
        bool modulated;
        double activation;
        bool bypassed;
        bool on;
        float strength;
    };
    // The modulated rows fit a threshold of 0.5 and a strength of 0.48 + 0.52 x the distance from
    // the opposite end, with activation held to 0 to 1. So 0.5 is on at 0.74, 0.49 is off at 0.48
    // + 0.52 x 0.51 = 0.7452, and 3.0 and -1.0 both reach full strength.
    const Case cases[] = {
        {false, 1.0, false, true, 0.95f}, {false, 1.0, true, false, 0.55f},
        // Modulated: the activation decides, whatever the toggle holds.
        {true, 0.5, true, true, 0.74f},   {true, 0.49, false, false, 0.7452f},
        {true, 3.0, true, true, 1.0f},    {true, -1.0, false, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        juce::ToggleButton button;
        button.setToggleState(c.bypassed, juce::dontSendNotification);
        ZorvProperty::set(button, ZorvProperty::ioModulated, c.modulated);
        ZorvProperty::set(button, ZorvProperty::ioActivation, c.activation);
        const auto look = ZorvLookAndFeel::ioButtonLook(button);
        EXPECT_EQ(look.on, c.on) << c.activation;
        EXPECT_NEAR(look.strength, c.strength, 1.0e-5f) << c.activation;
    }

    // Lit reads cyan, dark reads purple.
    for (const bool bypassed : {false, true})
    {
        juce::ToggleButton button;
        button.setSize(40, 20);
        button.setToggleState(bypassed, juce::dontSendNotification);
        ZorvProperty::set(button, ZorvProperty::tinyBypass, true);
        const auto image = paintInto(40, 20, [&](juce::Graphics& g) { lf.drawToggleButton(g, button, false, false); });
        const float hue = hueDegrees(image.getPixelAt(20, 0));
        // Compares hue because the two states also differ in strength, which would upset an exact
        // colour match. The targets are the hues of the theme colours 0xff8e63ff (256.5) and
        // 0xff58cbfd (198.2).
        EXPECT_LT(hueDistance(hue, bypassed ? 256.5f : 198.2f), 12.0f) << hue;
    }
}

TEST_F(ZorvLookAndFeelTest, CheckboxShowsTickOnlyWhenOn)
{
    for (const bool on : {false, true})
    {
        juce::ToggleButton box;
        box.setSize(24, 24);
        box.setToggleState(on, juce::dontSendNotification);
        ZorvProperty::set(box, ZorvProperty::matrixCheckbox, true);
        const auto image = paintInto(24, 24, [&](juce::Graphics& g) { lf.drawToggleButton(g, box, false, false); });
        // On the tick's short leg, between (6.96, 12) and (10.74, 16.68).
        const auto probe = image.getPixelAt(8, 13);
        // The probe's centre is (8.5, 13.5), and the leg passes x 8.5 at about y 13.9, so the
        // stroke covers much of the pixel but perhaps not all of it. That is why the tick gets a
        // wide tolerance of 60, while the box body has to match closely.
        if (on)
            EXPECT_TRUE(nearRgb(probe, juce::Colour(0xff58cbfd), 60)) << probe.toDisplayString(true);
        else
            EXPECT_TRUE(near(probe, juce::Colour(0xff0b0d1e))) << probe.toDisplayString(true);
        // Square and centred: a 3-pixel margin on each side.
        EXPECT_EQ(image.getPixelAt(1, 12).getAlpha(), 0);
        EXPECT_GT(image.getPixelAt(4, 12).getAlpha(), 200);
    }
}

TEST_F(ZorvLookAndFeelTest, PlainToggleIsATextButtonWithPurpleWhenOn)
{
    // No style property is set, so this takes the fallback branch of drawToggleButton, which must
    // give the same two fills as the plain and toggled cases of drawButtonBackground.
    juce::ToggleButton toggle;
    toggle.setSize(90, 30);
    for (const bool on : {false, true})
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        const auto image = paintInto(90, 30, [&](juce::Graphics& g) { lf.drawToggleButton(g, toggle, false, false); });
        EXPECT_TRUE(near(image.getPixelAt(45, 15),
                         on ? juce::Colour(0xff8e63ff).withAlpha((juce::uint8) 0x8C) : juce::Colour(panelFill)));
    }
}

TEST_F(ZorvLookAndFeelTest, ComboBoxBodyAndCyanArrowInBothStyles)
{
    for (const bool buttonStyle : {false, true})
    {
        SCOPED_TRACE(buttonStyle);
        juce::ComboBox box;
        box.setLookAndFeel(&lf);
        box.setSize(120, 28);
        ZorvProperty::set(box, ZorvProperty::buttonStyle, buttonStyle);
        // The four button-area arguments are zero, yet the arrow is expected near x 104, so its
        // position has to come from the box's size.
        const auto image =
            paintInto(120, 28, [&](juce::Graphics& g) { lf.drawComboBox(g, 120, 28, false, 0, 0, 0, 0, box); });

        const juce::Colour fill(buttonStyle ? panelFill : 0xdd0b0b21);
        EXPECT_TRUE(near(image.getPixelAt(40, 14), fill)) << image.getPixelAt(40, 14).toDisplayString(true);
        // On the arrow's left arm from (100, 12) to (104, 17); the notch above its tip stays body.
        EXPECT_TRUE(nearRgb(image.getPixelAt(101, 13), juce::Colour(0xff58cbfd), 50))
            << image.getPixelAt(101, 13).toDisplayString(true);
        EXPECT_TRUE(near(image.getPixelAt(104, 11), fill, 6)) << image.getPixelAt(104, 11).toDisplayString(true);
        // Detaches lf again so the box holds no reference to it, as JUCE expects before a
        // look-and-feel goes away.
        box.setLookAndFeel(nullptr);
    }
}

TEST_F(ZorvLookAndFeelTest, ComboBoxTextPlacementFontAndPopupOptions)
{
    juce::ComboBox box;
    juce::Label label;
    box.setSize(100, 40);
    lf.positionComboBoxText(box, label);
    // The label is 30 narrower and 2 shorter than the box: 100 x 40 leaves 70 x 38. Button style
    // moves x from 1 to 6 but keeps the width.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(1, 1, 70, 38));
    EXPECT_NEAR(lf.getComboBoxFont(box).getHeight(), 12.5f, 0.001f);
    EXPECT_FALSE(lf.getComboBoxFont(box).isBold());

    ZorvProperty::set(box, ZorvProperty::buttonStyle, true);
    lf.positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(6, 1, 70, 38));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    EXPECT_NEAR(label.getFont().getHeight(), 14.0f, 0.001f);
    EXPECT_TRUE(label.getFont().isBold());

    // Subtracting the same margins here would give -20 and -1, so both sizes must stop at zero.
    box.setSize(10, 1);
    lf.positionComboBoxText(box, label);
    EXPECT_EQ(label.getWidth(), 0);
    EXPECT_EQ(label.getHeight(), 0);

    // The popup is at least as wide as the box but never under 150, so a box of 100 gets 150 and
    // one of 300 keeps 300.
    for (const auto& [width, minimum] : {std::pair{100, 150}, {300, 300}})
    {
        box.setSize(width, 24);
        const auto options = lf.getOptionsForComboBoxPopupMenu(box, label);
        EXPECT_EQ(options.getMinimumWidth(), minimum);
        EXPECT_EQ(options.getStandardItemHeight(), 18);
        EXPECT_EQ(options.getMaximumNumColumns(), 3);
        EXPECT_EQ(options.getTargetComponent(), &box);
    }
}

TEST_F(ZorvLookAndFeelTest, MarkedSectionHeaderGetsTheAccentAndRestoresTheHeaderColour)
{
    // Read before drawing and compared afterwards, so a draw call that alters this colour id for
    // the accented title has to put it back.
    const auto header = lf.findColour(juce::PopupMenu::headerTextColourId);
    const juce::String marker = juce::String::charToString(ZorvLookAndFeel::accentedSectionMarker);
    const juce::Rectangle<int> area(0, 0, 200, 24);

    const auto marked = paintInto(200, 24, [&](juce::Graphics& g)
                                  { lf.drawPopupMenuSectionHeaderWithOptions(g, area, marker + "SOURCES", {}); });
    // The accent is a faint tint of alpha 0x24, and it starts inside the left edge: x 5 is tinted
    // while x 1 stays clear.
    EXPECT_TRUE(nearRgb(marked.getPixelAt(5, 3), juce::Colour(0xff58cbfd), 8));
    EXPECT_NEAR(marked.getPixelAt(5, 3).getAlpha(), 0x24, 2);
    EXPECT_EQ(marked.getPixelAt(1, 3).getAlpha(), 0);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::headerTextColourId), header);

    // Only the marker: the accent and an empty title.
    const auto empty = paintInto(200, 24, [&](juce::Graphics& g) { lf.drawPopupMenuSectionHeader(g, area, marker); });
    // The highest alpha over the whole image must be that of the tint. Any glyph drawn for the
    // marker character itself would push it higher.
    int strongest = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            strongest = std::max(strongest, (int) empty.getPixelAt(x, y).getAlpha());
    EXPECT_NEAR(strongest, 0x24, 2);

    const auto plain = paintInto(200, 24, [&](juce::Graphics& g) { lf.drawPopupMenuSectionHeader(g, area, "SOURCES"); });
    EXPECT_EQ(plain.getPixelAt(5, 3).getAlpha(), 0);
}

TEST_F(ZorvLookAndFeelTest, FrontSourceTabCarriesItsAccentFrame)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&lf);
    bar.addTab("LFO 1", juce::Colour(0xff101020), -1);
    bar.addTab("LFO 2", juce::Colour(0xff101020), -1);
    bar.setBounds(0, 0, 240, 30);
    bar.setCurrentTabIndex(0, false);
    // Both tabs carry the same colour, so the later difference between them can only come from
    // which one is in front.
    ZorvProperty::set(*bar.getTabButton(0), ZorvProperty::tabColour, juce::uint32(0xffff4fd8));
    ZorvProperty::set(*bar.getTabButton(1), ZorvProperty::tabColour, juce::uint32(0xffff4fd8));

    const auto frameHue = [&](int index)
    {
        auto& tab = *bar.getTabButton(index);
        const auto image = paintInto(tab.getWidth(), tab.getHeight(),
                                     [&](juce::Graphics& g) { lf.drawTabButton(tab, g, false, false); });
        // Two pixels in from the left edge at mid height, where the frame's side is expected and
        // the tab's text is not.
        return hueDegrees(image.getPixelAt(2, tab.getHeight() / 2));
    };

    // The target 313.3 is the hue of 0xffff4fd8. The first check runs before the bar is marked,
    // proving that the tab's own colour property is not enough to show the frame.
    EXPECT_GT(hueDistance(frameHue(0), 313.3f), 20.0f); // not a source tab bar yet
    ZorvProperty::set(bar, ZorvProperty::sourceTabs, true);
    EXPECT_LT(hueDistance(frameHue(0), 313.3f), 8.0f);
    EXPECT_GT(hueDistance(frameHue(1), 313.3f), 20.0f); // back tab
    bar.setLookAndFeel(nullptr);
}

TEST_F(ZorvLookAndFeelTest, ThemeChangeReachesDrawingAtOnceAndColourIdsOnApply)
{
    juce::TextButton button;
    button.setSize(100, 30);
    // Repaints on every call, so it shows the theme as it is at that moment.
    const auto outlineAt = [&]
    {
        return paintInto(100, 30, [&](juce::Graphics& g) { lf.drawButtonBackground(g, button, {}, false, false); })
            .getPixelAt(50, 0);
    };
    const auto before = lf.findColour(juce::ComboBox::outlineColourId);
    EXPECT_LT(hueDistance(hueDegrees(outlineAt()), 198.2f), 3.0f);

    // Changes the shared colour table, not lf. Drawing must follow at once, from 198.2 to 198.2 +
    // 120 = 318.2, while the stored colour id keeps its old value until applyThemeColours copies
    // the table again.
    zorv::test::shiftRoleHue(ZorvTheme::cyanRole, 120.0f);
    EXPECT_LT(hueDistance(hueDegrees(outlineAt()), 318.2f), 3.0f);
    EXPECT_EQ(lf.findColour(juce::ComboBox::outlineColourId), before);

    lf.applyThemeColours();
    const auto after = lf.findColour(juce::ComboBox::outlineColourId);
    EXPECT_LT(hueDistance(hueDegrees(after), 318.2f), 1.0f);
    // The hue shift must leave the outline's own transparency as it was.
    EXPECT_EQ(after.getAlpha(), 0x8C);
}

TEST_F(ZorvLookAndFeelTest, ButtonStyleComboCentresItsPlaceholderInWhite)
{
    juce::ComboBox box;
    box.setTextWhenNothingSelected("SHAPE");
    juce::Label label;
    ZorvProperty::set(box, ZorvProperty::buttonStyle, true);
    box.setSize(160, 30);
    // The label's bounds have to be set first, since the placeholder is centred in them: 6 + 130 /
    // 2 = 71.
    lf.positionComboBoxText(box, label); // (6, 1, 130, 28): centre x 71

    const auto image =
        paintInto(160, 30, [&](juce::Graphics& g) { lf.drawComboBoxTextWhenNothingSelected(g, box, label); });
    // These starting values lie outside the 160-pixel image, so the first painted pixel replaces
    // both edges, and a right edge still at -1 means nothing was drawn.
    int left = 1000, right = -1, strongest = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() > 0)
                left = std::min(left, x), right = std::max(right, x);
            if (c.getAlpha() > strongest)
                strongest = c.getAlpha();
            // Checks colour only at full opacity, as blended edge pixels may round away from
            // white. The later check that strongest is 0xff ensures at least one pixel was tested
            // here.
            if (c.getAlpha() == 0xff)
            {
                EXPECT_EQ(c, juce::Colours::white);
            }
        }
    ASSERT_GE(right, 0);
    EXPECT_EQ(strongest, 0xff);
    // Adding one counts the last pixel's full width: pixels 40 to 101 span 40 to 102, with the
    // centre at 71. The slack of 1.5 allows for uneven space beside the outer letters.
    EXPECT_NEAR((left + right + 1) / 2.0, 71.0, 1.5);
}
