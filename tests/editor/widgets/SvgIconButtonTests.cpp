#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"

#include <cmath>

using zorv::test::near;
using zorv::test::nearRgb;
using zorv::test::paintComponent;

namespace
{
// A filled square fills exactly the square the button gives its icon, so edges can be probed.
const char squareSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
<path d="M0 0H10V10H0Z" fill="#000000"/></svg>)";
// The same text at another address.
const char squareSvgCopy[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
<path d="M0 0H10V10H0Z" fill="#000000"/></svg>)";
const char brokenSvg[] = "this is no drawing";

constexpr int squareSize = (int) sizeof(squareSvg) - 1;
const juce::Colour cyan(0xff58cbfd);
constexpr juce::uint8 restingAlpha = 224; // icon opacity 0.88 when not highlighted

class SvgIconButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTheme::resetColourTables();
        juce::LookAndFeel::setDefaultLookAndFeel(&lf);
        ZorvTest::useTestFont();
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        ZorvTheme::resetColourTables();
    }

    static std::unique_ptr<SvgIconButton> squareButton(const juce::String& text, bool background, int w, int h)
    {
        auto button = std::make_unique<SvgIconButton>("Test", squareSvg, squareSize, text, background);
        button->setSize(w, h);
        return button;
    }

    ZorvLookAndFeel lf;
};

juce::MouseEvent mouseEvent(juce::Component& c, juce::ModifierKeys mods)
{
    return ZorvTest::mouseEventAt(c, c.getLocalBounds().getCentre().toFloat(), mods);
}
} // namespace

TEST_F(SvgIconButtonTest, IconScaleIsClamped)
{
    auto button = squareButton({}, false, 30, 30);
    EXPECT_FLOAT_EQ(button->getIconScale(), 0.72f);
    for (const auto& [asked, stored] : {std::pair{0.2f, 0.35f}, {1.5f, 1.0f}, {0.62f, 0.62f}})
    {
        button->setIconScale(asked);
        EXPECT_FLOAT_EQ(button->getIconScale(), stored);
    }
}

TEST_F(SvgIconButtonTest, IconOnlyIsCentredAtItsScale)
{
    // 30 x 30 at 0.72: a 17.28-pixel square around (15, 15), from 6.36 to 23.64.
    auto button = squareButton({}, false, 30, 30);
    const auto image = paintComponent(*button);
    for (const auto& [x, y] : {std::pair{7, 15}, {22, 15}, {15, 7}, {15, 22}})
    {
        EXPECT_TRUE(near(image.getPixelAt(x, y), cyan.withAlpha(restingAlpha), 3)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{5, 15}, {24, 15}, {15, 5}, {15, 24}})
        EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F(SvgIconButtonTest, TextButtonPutsTheIconInTheLeftColumn)
{
    // 120 x 24: icon square (6.5, 5.52, 12.96, 12.96), text from x 24.
    auto button = squareButton("RANDOM", false, 120, 24);
    const auto image = paintComponent(*button);
    EXPECT_TRUE(near(image.getPixelAt(7, 6), cyan.withAlpha(restingAlpha), 3));
    EXPECT_TRUE(near(image.getPixelAt(18, 17), cyan.withAlpha(restingAlpha), 3));
    EXPECT_EQ(image.getPixelAt(5, 12).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(15, 4).getAlpha(), 0);
    for (int x = 20; x < 24; ++x)
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;

    bool textDrawn = false;
    for (int x = 24; x < 116 && !textDrawn; ++x)
        for (int y = 3; y < 21 && !textDrawn; ++y)
            textDrawn = image.getPixelAt(x, y).getAlpha() > 150 && image.getPixelAt(x, y).getSaturation() < 0.1f;
    EXPECT_TRUE(textDrawn);
}

TEST_F(SvgIconButtonTest, CentredIconSitsInTheRoomLeftOfTheCentredText)
{
    auto button = squareButton("ALL", false, 140, 30);
    ZorvProperty::set(*button, ZorvProperty::centredIcon, true);
    const auto image = paintComponent(*button);

    int iconLeft = 1000, iconRight = -1, textLeft = 1000;
    for (int x = 0; x < 140; ++x)
        for (int y = 0; y < 30; ++y)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() > 200 && nearRgb(c, cyan, 3))
                iconLeft = std::min(iconLeft, x), iconRight = std::max(iconRight, x);
            else if (c.getAlpha() > 60 && c.getSaturation() < 0.1f)
                textLeft = std::min(textLeft, x);
        }
    ASSERT_GE(iconRight, 0);
    ASSERT_LT(textLeft, 1000);
    EXPECT_LT(iconRight, textLeft);
    // Centred in the space from the left edge to the text; grown to 1.25 times 17.28.
    EXPECT_NEAR((iconLeft + iconRight + 1) / 2.0, (textLeft + 1) / 2.0, 2.0);
    EXPECT_NEAR(iconRight + 1 - iconLeft, 21.6, 1.5);
}

TEST_F(SvgIconButtonTest, ThemeChangeRecoloursTheIconOnlyThroughThemeChanged)
{
    auto button = squareButton({}, false, 30, 30);
    EXPECT_TRUE(nearRgb(paintComponent(*button).getPixelAt(15, 15), cyan, 2));

    zorv::test::shiftRoleHue(ZorvTheme::cyanRole, 120.0f);
    const auto shifted = ZorvLookAndFeel::cyan();
    ASSERT_FALSE(nearRgb(shifted, cyan, 10));
    // The copy keeps the colour it was built with until the theme walk reaches the button.
    EXPECT_TRUE(nearRgb(paintComponent(*button).getPixelAt(15, 15), cyan, 2));
    button->themeChanged();
    EXPECT_TRUE(nearRgb(paintComponent(*button).getPixelAt(15, 15), shifted, 2));

    // A button made while the shift is active starts shifted.
    auto late = squareButton({}, false, 30, 30);
    EXPECT_TRUE(nearRgb(paintComponent(*late).getPixelAt(15, 15), shifted, 2));
}

TEST_F(SvgIconButtonTest, ToggledIconInItsOwnColourFollowsTheTheme)
{
    constexpr juce::uint32 brightPurple = 0xffb18cff;
    auto button = squareButton({}, false, 30, 30);
    button->setToggledIcon(squareSvg, squareSize, brightPurple);
    const auto centre = [&] { return paintComponent(*button).getPixelAt(15, 15); };

    EXPECT_TRUE(nearRgb(centre(), cyan, 2));
    button->setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(nearRgb(centre(), juce::Colour(brightPurple), 2));

    zorv::test::shiftRoleHue(ZorvTheme::purpleRole, -90.0f);
    button->themeChanged();
    EXPECT_TRUE(nearRgb(centre(), ZorvTheme::mapColour(brightPurple), 2));
    EXPECT_FALSE(nearRgb(centre(), juce::Colour(brightPurple), 10));

    // A toggled state without a toggled icon shows the normal one.
    auto plain = squareButton({}, false, 30, 30);
    plain->setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(nearRgb(paintComponent(*plain).getPixelAt(15, 15), cyan, 2));
}

TEST_F(SvgIconButtonTest, ButtonsShareOneParsePerTextAddress)
{
    juce::SharedResourcePointer<SvgIconCache> cache;
    const int before = cache->getNumParses();
    auto first = squareButton({}, false, 30, 30);
    auto second = squareButton({}, false, 30, 30);
    EXPECT_EQ(cache->getNumParses(), before + 1);

    // Recolouring one button's copy leaves the other's alone.
    first->setToggledIcon(squareSvg, squareSize, 0xffff4fd8);
    first->setToggleState(true, juce::dontSendNotification);
    second->setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(nearRgb(paintComponent(*first).getPixelAt(15, 15), juce::Colour(0xffff4fd8), 2));
    EXPECT_TRUE(nearRgb(paintComponent(*second).getPixelAt(15, 15), cyan, 2));
    EXPECT_EQ(cache->getNumParses(), before + 1);

    // The key is the address: equal text elsewhere is parsed again.
    SvgIconButton copy("Copy", squareSvgCopy, (int) sizeof(squareSvgCopy) - 1, {}, false);
    EXPECT_EQ(cache->getNumParses(), before + 2);
}

TEST_F(SvgIconButtonTest, UnparsableTextDrawsNoIconAndIsTriedAgain)
{
    juce::SharedResourcePointer<SvgIconCache> cache;
    const int before = cache->getNumParses();
    EXPECT_EQ(loadSvgDrawable(brokenSvg, (int) sizeof(brokenSvg) - 1), nullptr);
    EXPECT_EQ(loadSvgDrawable(brokenSvg, (int) sizeof(brokenSvg) - 1), nullptr);
    EXPECT_EQ(cache->getNumParses(), before + 2);
    EXPECT_EQ(loadSvgDrawable(nullptr, 10), nullptr);
    EXPECT_EQ(loadSvgDrawable(squareSvg, 0), nullptr);

    SvgIconButton button("Broken", brokenSvg, (int) sizeof(brokenSvg) - 1, {}, true);
    button.setSize(30, 30);
    // Background only: its plain fill at the centre.
    EXPECT_TRUE(near(paintComponent(button).getPixelAt(15, 15), juce::Colour(0xdd11102a)));
}

TEST_F(SvgIconButtonTest, BackgroundModes)
{
    struct Case
    {
        int mode;
        juce::Colour fill;
    };
    const auto blue = juce::Colour(0xff174f82).withAlpha((juce::uint8) 0xE6);
    for (const auto& c : {Case{0, juce::Colour(0xdd11102a)},
                          Case{1, juce::Colour(0xff8e63ff).withAlpha((juce::uint8) 0x9E)}, Case{2, blue},
                          Case{5, blue}})
    {
        auto button = squareButton({}, true, 40, 40);
        button->setIconScale(0.35f);
        ZorvProperty::set(*button, ZorvProperty::tranceAutoMode, c.mode);
        const auto probe = paintComponent(*button).getPixelAt(20, 5);
        EXPECT_TRUE(near(probe, c.fill)) << c.mode << " " << probe.toDisplayString(true);
    }

    // The Help button keeps the plain fill while toggled.
    auto help = squareButton({}, true, 40, 40);
    help->setIconScale(0.35f);
    help->setToggleState(true, juce::dontSendNotification);
    EXPECT_FALSE(near(paintComponent(*help).getPixelAt(20, 5), juce::Colour(0xdd11102a)));
    ZorvProperty::set(*help, ZorvProperty::helpIcon, true);
    EXPECT_TRUE(near(paintComponent(*help).getPixelAt(20, 5), juce::Colour(0xdd11102a)));
}

TEST_F(SvgIconButtonTest, DisabledIconAndTextFade)
{
    juce::Component parent;
    parent.setSize(120, 24);
    auto button = squareButton("RANDOM", false, 120, 24);
    parent.addAndMakeVisible(*button);
    parent.setEnabled(false);
    const auto image = paintComponent(*button);
    EXPECT_NEAR(image.getPixelAt(12, 12).getAlpha(), 89, 3);
    for (int x = 24; x < 116; ++x)
        for (int y = 0; y < 24; ++y)
            ASSERT_LE(image.getPixelAt(x, y).getAlpha(), 92) << x << "," << y;
}

// A right press goes to onRightClick; without one it reaches the framework button (which presses
// it), but the release never clicks. Off screen the framework button drops any state it is
// given on a press, which shows whether the press reached it.
TEST_F(SvgIconButtonTest, RightPressNeverClicks)
{
    auto button = squareButton({}, true, 40, 40);
    int clicks = 0, rightClicks = 0;
    button->onClick = [&] { ++clicks; };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);

    // No right-click handler: the press goes to the framework, the release is swallowed.
    button->setState(juce::Button::buttonOver);
    button->mouseDown(mouseEvent(*button, right));
    EXPECT_EQ(button->getState(), juce::Button::buttonNormal);
    button->setState(juce::Button::buttonDown); // as a showing button would be now
    button->mouseUp(mouseEvent(*button, right));
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(button->getState(), juce::Button::buttonDown); // not left drawn pressed

    // With a handler the framework never sees the press.
    button->onRightClick = [&] { ++rightClicks; };
    button->setState(juce::Button::buttonDown);
    button->mouseDown(mouseEvent(*button, right));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(button->getState(), juce::Button::buttonDown);
    button->mouseUp(mouseEvent(*button, right));
    EXPECT_EQ(clicks, 0);

    // A left press and release still click.
    button->setState(juce::Button::buttonDown);
    button->mouseUp(mouseEvent(*button, left));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rightClicks, 1);
}

// The drawables must not outlive the GUI: the cache goes with the last button.
TEST(SvgIconCacheLifetime, CacheGoesWithTheLastButton)
{
    using Shared = juce::SharedResourcePointer<SvgIconCache>;
    ASSERT_FALSE(Shared::getSharedObjectWithoutCreating().has_value());
    {
        const auto& dice = ZorvIcons::get(ZorvIcons::Icon::dice);
        SvgIconButton a("A", dice.data, dice.size, "ORDER", true);
        SvgIconButton b("B", dice.data, dice.size, "PARAM", true);
        ASSERT_TRUE(Shared::getSharedObjectWithoutCreating().has_value());
        EXPECT_EQ((*Shared::getSharedObjectWithoutCreating())->getNumParses(), 1);
    }
    EXPECT_FALSE(Shared::getSharedObjectWithoutCreating().has_value());
}
