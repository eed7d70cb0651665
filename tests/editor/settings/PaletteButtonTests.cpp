/*
 * Checks the palette buttons of the UI settings page from three sides: what a click does to the
 * theme manager, what the button then paints, and how the icon's SVG text is split into parts.
 * Clicks are simulated as mouse presses and releases, and the label text that follows tells which
 * action was taken. Painted results are read as single pixels, so the tests depend on where
 * outline, circle and badge lie within the button. After changing colours on the manager, tests
 * let the page settle before they look at a button.
 */
#include "tests/editor/settings/UiSettingsTestSupport.h"

#include "editor/theme/ZorvIcons.h"
#include "tests/support/PaintProbeHelpers.h"

#include <vector>

namespace
{
using zorv::test::UiSettingsPageTest;
using PaletteButton = UiSettingsPage::PaletteButton;

// Adds helpers for one button at a time; the page and the theme manager come from the base
// fixture.
class PaletteButtonTest : public UiSettingsPageTest
{
protected:
    PaletteButton& button(int slot) { return page->getPaletteButton(slot); }

    juce::String click(int slot, juce::ModifierKeys::Flags mouseButton)
    {
        auto& b = button(slot);
        // Left and right clicks do different things here, so a real press and release is sent at
        // the centre with the given mouse button.
        ZorvTest::pressAndRelease(b, b.getLocalBounds().getCentre().toFloat(), mouseButton);
        settle();
        return page->getStatusLabel().getText();
    }

    // The left edge of the outline, halfway down: a 2-wide stroke covers it fully, a 1-wide one
    // only half.
    juce::Colour outlinePixel(int slot)
    {
        auto& b = button(slot);
        const auto image = zorv::test::paintComponent(b);
        return image.getPixelAt(0, b.getHeight() / 2);
    }

    static ZorvTheme::ColourValues designHues()
    {
        return {ZorvTheme::designHue(0), ZorvTheme::designHue(1), ZorvTheme::designHue(2), ZorvTheme::designHue(3)};
    }
};

TEST_F(PaletteButtonTest, EmptySlotStoresThenAppliesThenClears)
{
    ASSERT_FALSE(manager->isPaletteStored(5));
    EXPECT_TRUE(button(5).getTooltip().contains("empty"));
    manager->setHue(0, 40.0f);
    manager->setBrightness(3, 1.7f);
    settle();
    // Two alpha limits tell the outlines apart: below 0x60 means the palette differs from the
    // current colours, above 0xf0 means it matches them.
    EXPECT_LT(outlinePixel(5).getAlpha(), 0x60);

    EXPECT_EQ(click(5, juce::ModifierKeys::leftButtonModifier), "CURRENT COLOURS STORED ON PALETTE 5");
    EXPECT_TRUE(manager->isPaletteStored(5));
    EXPECT_FLOAT_EQ(manager->getPaletteHues(5)[0], 40.0f);
    EXPECT_FLOAT_EQ(manager->getPaletteBrightness(5)[3], 1.7f);
    EXPECT_TRUE(button(5).getTooltip().startsWith("PALETTE 5: left-click applies"));
    // Now it equals the current colours: a 2-wide opaque outline in the themed cyan.
    const auto matched = outlinePixel(5);
    EXPECT_GT(matched.getAlpha(), 0xf0);
    EXPECT_TRUE(zorv::test::nearRgb(matched, ZorvTheme::mapColour(0xff58cbfdu, 0), 8));

    // Moves the current hue away from the stored 40, so that the next click visibly applies the
    // palette.
    manager->setHue(0, 90.0f);
    settle();
    EXPECT_EQ(click(5, juce::ModifierKeys::leftButtonModifier), "PALETTE 5 APPLIED");
    EXPECT_FLOAT_EQ(manager->hues[0], 40.0f);
    EXPECT_FLOAT_EQ(manager->brightness[3], 1.7f);

    EXPECT_EQ(click(5, juce::ModifierKeys::rightButtonModifier), "PALETTE 5 CLEARED");
    EXPECT_FALSE(manager->isPaletteStored(5));
    // A cleared slot reads as hue 0 and brightness 1 for all four roles, not as the values it held
    // last.
    EXPECT_EQ(manager->getPaletteHues(5), (ZorvTheme::ColourValues{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(manager->getPaletteBrightness(5), (ZorvTheme::ColourValues{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(button(5).getTooltip().contains("empty"));
    // Clearing leaves the colours that were applied.
    EXPECT_FLOAT_EQ(manager->hues[0], 40.0f);

    EXPECT_EQ(click(5, juce::ModifierKeys::rightButtonModifier), "PALETTE 5 IS ALREADY EMPTY");
    EXPECT_FALSE(manager->isPaletteStored(5));
}

TEST_F(PaletteButtonTest, TheFactoryPaletteOnlyRestoresTheDesignColours)
{
    // None of these colours is a design colour, so a restore cannot go unnoticed.
    manager->setColours({10.0f, 20.0f, 30.0f, 40.0f}, {0.6f, 0.7f, 0.8f, 1.9f});
    settle();
    const auto tooltip = button(0).getTooltip();
    EXPECT_TRUE(tooltip.startsWith("FACTORY PALETTE: "));
    const auto before = zorv::test::paintComponent(button(0));

    // A refused clear must leave no trace: tooltip, current colours and outline are each compared
    // with their state before the click.
    EXPECT_EQ(click(0, juce::ModifierKeys::rightButtonModifier), "THE FACTORY PALETTE CANNOT BE CLEARED");
    EXPECT_EQ(button(0).getTooltip(), tooltip);
    EXPECT_FLOAT_EQ(manager->hues[0], 10.0f);
    const auto after = zorv::test::paintComponent(button(0));
    EXPECT_EQ(after.getPixelAt(0, button(0).getHeight() / 2), before.getPixelAt(0, button(0).getHeight() / 2));

    EXPECT_EQ(click(0, juce::ModifierKeys::leftButtonModifier), "FACTORY PALETTE APPLIED");
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_NEAR(manager->hues[(size_t) role], designHues()[(size_t) role], 1e-4f);
        EXPECT_FLOAT_EQ(manager->brightness[(size_t) role], 1.0f);
    }
    EXPECT_GT(outlinePixel(0).getAlpha(), 0xf0);
}

TEST_F(PaletteButtonTest, AStoredPaletteAppliesItsOwnColoursAndOnlyAReleaseInsideCounts)
{
    ASSERT_TRUE(manager->isPaletteStored(2));
    const auto hues = manager->getPaletteHues(2);
    const auto brightness = manager->getPaletteBrightness(2);

    auto& b = button(2);
    const auto press = ZorvTest::mouseEventAt(b, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier);
    // One point lies left of the button; the others lie exactly at its height and at its width.
    // Valid positions run from 0 up to but not including the size, so these two are already
    // outside.
    for (const auto outside : {juce::Point<float>(-1.0f, 5.0f), juce::Point<float>(5.0f, (float) b.getHeight()),
                               juce::Point<float>((float) b.getWidth(), 5.0f)})
    {
        b.mouseDown(press);
        b.mouseUp(press.withNewPosition(outside));
    }
    settle();
    EXPECT_TRUE(page->getStatusLabel().getText().isEmpty());
    // Shows that the three releases applied nothing, and that the colours still differ before the
    // real click below.
    EXPECT_NE(manager->hues[0], hues[0]);

    EXPECT_EQ(click(2, juce::ModifierKeys::leftButtonModifier), "PALETTE 2 APPLIED");
    EXPECT_EQ(manager->hues, hues);
    EXPECT_EQ(manager->brightness, brightness);
    EXPECT_TRUE(manager->paletteMatchesCurrent(2));
    EXPECT_FALSE(manager->paletteMatchesCurrent(0));
    EXPECT_GT(outlinePixel(2).getAlpha(), 0xf0);
    EXPECT_LT(outlinePixel(0).getAlpha(), 0x60);
}

TEST_F(PaletteButtonTest, AfterRandomColoursNoOutlineIsLit)
{
    // A fixed seed gives the same colours on every run.
    juce::Random random(7);
    const bool modes[4]{};
    manager->randomiseColours(modes, false, random);
    settle();
    for (int slot = 0; slot < UiSettingsPage::numPaletteButtons; ++slot)
    {
        // A palette that happens to equal the random colours may be lit, so only the others are
        // checked.
        if (!manager->paletteMatchesCurrent(slot))
        {
            EXPECT_LT(outlinePixel(slot).getAlpha(), 0x60) << slot;
        }
    }
}

// The icon's parts in role order: the circle (cyan), then the strokes from the top down.
TEST(PaletteIcon, TheShippedArtworkSplitsIntoTheCircleAndThreeStrokes)
{
    const auto& icon = UiSettingsPage::paletteIconCache();
    ASSERT_TRUE(icon.ready);
    EXPECT_FLOAT_EQ(icon.strokeWidth, 2.0f);
    EXPECT_NEAR(icon.subpaths[0].getBounds().getWidth(), 18.0f, 0.3f);
    // The strokes are horizontal lines, so they are wide and almost without height; the circle is
    // the only tall part.
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_LT(icon.subpaths[i].getBounds().getHeight(), 1.5f) << i;
        EXPECT_GT(icon.subpaths[i].getBounds().getWidth(), 7.5f) << i;
    }
    EXPECT_NEAR(icon.subpaths[1].getBounds().getCentreY(), 8.5f, 0.1f);
    EXPECT_NEAR(icon.subpaths[2].getBounds().getCentreY(), 12.0f, 0.1f);
    EXPECT_NEAR(icon.subpaths[3].getBounds().getCentreY(), 15.5f, 0.1f);
}

TEST(PaletteIcon, OtherTextsAreSortedOrRefused)
{
    const auto svg = [](const juce::String& data, const juce::String& strokeWidth) {
        return "<svg viewBox=\"0 0 24 24\"><path d=\"" + data + "\" stroke-width=\"" + strokeWidth + "\"/></svg>";
    };
    // Strokes listed bottom first and the circle last still come out circle, top, middle, bottom.
    const auto shuffled = UiSettingsPage::parseSvgIconPath(
        svg("junk M8 20H16 M16 4 h-8 M7 12H17 M21 12A9 9 0 1 1 3 12A9 9 0 1 1 21 12Z", "3.5"));
    // Text before the first move command is skipped, and a relative stroke drawn from right to
    // left counts like any other. The strokes come out by height: 4, 12, then 20.
    ASSERT_TRUE(shuffled.ready);
    EXPECT_FLOAT_EQ(shuffled.strokeWidth, 3.5f);
    EXPECT_NEAR(shuffled.subpaths[0].getBounds().getWidth(), 18.0f, 0.3f);
    EXPECT_NEAR(shuffled.subpaths[1].getBounds().getY(), 4.0f, 0.01f);
    EXPECT_NEAR(shuffled.subpaths[2].getBounds().getY(), 12.0f, 0.01f);
    EXPECT_NEAR(shuffled.subpaths[3].getBounds().getY(), 20.0f, 0.01f);

    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Exactly four subpaths are accepted, so both three and five are refused, as is text without
    // path data.
    const std::vector<Case> refused{
        {"three subpaths", svg("M7 12H17 M8 8H16 M8 16H16", "2")},
        {"five subpaths", svg("M7 12H17 M8 8H16 M8 16H16 M1 1H2 M3 3H4", "2")},
        {"no path data", "<svg><path stroke-width=\"2\"/></svg>"},
        {"empty text", {}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(UiSettingsPage::parseSvgIconPath(c.text).ready) << c.what;

    // A width that is not positive keeps the default.
    EXPECT_FLOAT_EQ(UiSettingsPage::parseSvgIconPath(svg("M1 1H2 M3 3H4 M5 5H6 M7 7H9", "0")).strokeWidth, 2.0f);
    // An unterminated path runs to the end of the text.
    EXPECT_TRUE(UiSettingsPage::parseSvgIconPath(" d=\"M1 1H2 M3 3H4 M5 5H6 M7 7H9").ready);
}

// An empty slot draws a faint white icon; stored slots draw their swatch colours, so the
// background part is far lighter than the background itself.
TEST_F(PaletteButtonTest, IconsShowTheirPaletteColoursOrFaintWhite)
{
    ASSERT_FALSE(manager->isPaletteStored(9));
    ASSERT_TRUE(manager->isPaletteStored(4));
    auto& empty = button(9);
    auto& stored = button(4);
    const int side = empty.getWidth();
    ASSERT_GE(side, 28);

    // The circle's right edge on the horizontal centre line: 9 of 12 units out in the icon square.
    const float s = (float) (side - 2) * 0.8f;
    const int x = juce::roundToInt((float) side / 2.0f + s * 9.0f / 24.0f);
    const int y = side / 2;

    const auto emptyPixel = zorv::test::paintComponent(empty).getPixelAt(x, y);
    // Two icon units above the centre is between the upper and the middle stroke, so this pixel
    // shows plain background to compare with.
    const auto plainPixel = zorv::test::paintComponent(empty).getPixelAt(side / 2, side / 2 - juce::roundToInt(s * 2.0f / 24.0f));
    EXPECT_GT(emptyPixel.getBrightness(), plainPixel.getBrightness());
    EXPECT_LT(emptyPixel.getSaturation(), 0.35f);

    const auto storedPixel = zorv::test::paintComponent(stored).getPixelAt(x, y);
    // Role 0 colours the circle. The tolerance is wide because the thin curved stroke blends with
    // the background at its edges.
    const auto expected = ZorvTheme::swatchColour(0, manager->getPaletteHues(4)[0], manager->getPaletteBrightness(4)[0]);
    EXPECT_TRUE(zorv::test::nearRgb(storedPixel, expected, 40)) << storedPixel.toDisplayString(true);

    // The factory badge: an F on a dark plate in the top left corner, only on slot 0.
    const auto factory = zorv::test::paintComponent(button(0));
    const auto plate = ZorvTheme::mapColour(0xee0b0b10u);
    EXPECT_TRUE(zorv::test::nearRgb(factory.getPixelAt(4, 13), plate, 12));
    // The same spot on slot 1 must not look like the plate, which shows that the badge is not
    // drawn on every button.
    EXPECT_FALSE(zorv::test::nearRgb(zorv::test::paintComponent(button(1)).getPixelAt(4, 13), plate, 12));
}
} // namespace
