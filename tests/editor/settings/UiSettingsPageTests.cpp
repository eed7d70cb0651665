/*
 * Drives the UI settings page through simulated mouse events and checks the results in three
 * places: the shared theme manager, the page's own labels and sliders, and painted pixels. The
 * fixture supplies the page and the manager, and a click writes straight to the manager. Colour
 * changes come back to the page as a broadcast, so tests call settle() between changing a colour
 * and reading a label or slider that follows it. Display toggles and the scaling mode are checked
 * with no such wait. Several tests create a second page, an editor or a processor to show which
 * state is shared through the manager and which belongs to one page or processor.
 */
#include "tests/editor/settings/UiSettingsTestSupport.h"

#include "editor/shell/PluginEditor.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <cmath>
#include <vector>

namespace
{
using zorv::test::UiSettingsPageTest;
using HueSlider = UiSettingsPage::HueSlider;

// The sign is given as UTF-8 bytes through CharPointer_UTF8 because a juce::String built from a
// plain char pointer expects ASCII.
const juce::String degree = juce::String(juce::CharPointer_UTF8("\xc2\xb0"));

void clickButton(juce::Button& button)
{
    ZorvTest::pressAndRelease(button, button.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier);
}

// Sends a mouse-down and no mouse-up, so the slider counts as held until the test sends mouseUp
// itself. The held-slider test depends on this. The press lands at half height, and x is in the
// component's own coordinates.
void pressAt(juce::Component& c, float x, juce::ModifierKeys::Flags button, int clicks = 1)
{
    const auto e = ZorvTest::mouseEventAt(c, {x, (float) c.getHeight() / 2.0f}, juce::ModifierKeys(button));
    // The event is rebuilt field by field because a MouseEvent's click count is fixed at
    // construction. Passing 2 imitates the second press of a double-click, and the final false
    // says the mouse has not been dragged.
    c.mouseDown(juce::MouseEvent(e.source, e.position, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                 e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition,
                                 e.mouseDownTime, clicks, false));
}

TEST_F(UiSettingsPageTest, DisplayTogglesWriteTheManagerAndFollowIt)
{
    EXPECT_TRUE(page->getHideLfoLiveOutputButton().getToggleState());
    EXPECT_FALSE(page->getHideWanderLiveOutputButton().getToggleState());
    EXPECT_FALSE(page->getStaticLfoDisplaysButton().getToggleState());
    EXPECT_FALSE(page->getPresetRecallButton().getToggleState());

    // Each click inverts the state checked above, so the LFO option, which starts on, goes off
    // while the other three go on. The expectations below are mixed for that reason.
    clickButton(page->getHideLfoLiveOutputButton());
    clickButton(page->getHideWanderLiveOutputButton());
    clickButton(page->getStaticLfoDisplaysButton());
    clickButton(page->getPresetRecallButton());
    EXPECT_FALSE(manager->hideLfoLiveOutput);
    EXPECT_TRUE(manager->hideWanderLiveOutput);
    EXPECT_TRUE(manager->staticLfoDisplays);
    EXPECT_TRUE(manager->colourPresetRecall);

    // Another instance's page changes the shared settings: this one follows at once.
    UiSettingsPage other;
    // The second page has to start from the manager's current values for these clicks to work: LFO
    // hiding goes from off back to on, and preset recall from on back to off. No settle() comes
    // between the clicks and the checks.
    clickButton(other.getHideLfoLiveOutputButton());
    clickButton(other.getPresetRecallButton());
    EXPECT_TRUE(page->getHideLfoLiveOutputButton().getToggleState());
    EXPECT_FALSE(page->getPresetRecallButton().getToggleState());
    EXPECT_TRUE(manager->hideLfoLiveOutput);
}

TEST_F(UiSettingsPageTest, TheScalingButtonCyclesAnOpenEditorsMode)
{
    ZorvVeskAudioProcessor processor;
    ZorvVeskAudioProcessorEditor editor(processor);
    // An assertion and not an expectation, since the cycle table below only holds when the editor
    // starts in compact mode.
    ASSERT_EQ(editor.getScalingMode(), ZorvScaling::compactMode);
    auto& scaling = page->getScalingButton();
    EXPECT_EQ(scaling.getButtonText(), "COMPACT WINDOW SCALING");
    // The button steps through three modes, so it must not carry an on/off state of its own that a
    // click would flip.
    EXPECT_FALSE(scaling.getClickingTogglesState());

    const std::vector<std::pair<int, const char*>> cycle{{ZorvScaling::relaxedMode, "RELAXED WINDOW SCALING"},
                                                        {ZorvScaling::classicMode, "CLASSIC WINDOW SCALING"},
                                                        {ZorvScaling::compactMode, "COMPACT WINDOW SCALING"}};
    // Three clicks make a full round, and the last one must land on the starting mode again, which
    // also covers the wrap from the end of the cycle to its beginning.
    for (const auto& [mode, caption] : cycle)
    {
        clickButton(scaling);
        EXPECT_EQ(manager->scalingMode, mode);
        EXPECT_EQ(editor.getScalingMode(), mode);
        EXPECT_EQ(scaling.getButtonText(), caption);
        // Changing mode must also leave the open editor with a width the new mode allows, so the
        // limits are looked up again for each step.
        const auto& limits = ZorvScaling::mode(mode);
        EXPECT_GE(editor.getWidth(), limits.minimum.width);
        EXPECT_LE(editor.getWidth(), limits.maximum.width);
    }
}

TEST_F(UiSettingsPageTest, SliderGeometryFollowsTheWidth)
{
    struct Case
    {
        float width, height;
        float trackWidth, trackY, swatchX, swatchWidth;
    };
    // The expected values follow one pattern. Of the width less 4, the swatches take 22 percent
    // but at most 120, and the track gets the rest less 26. At 400 wide that is 396 * 0.22 = 87.12
    // for the swatches and 308.88 - 26 = 282.88 for the track. At 1058 the 22 percent would be
    // about 232, so the cap of 120 applies.
    const std::vector<Case> cases{
        {1058.0f, 32.0f, 1058.0f - 4.0f - 120.0f - 26.0f, 10.0f, 2.0f + 1054.0f - 120.0f, 120.0f},
        {400.0f, 32.0f, 396.0f * 0.78f - 26.0f, 10.0f, 2.0f + 396.0f * 0.78f, 396.0f * 0.22f},
        {39.0f, 20.0f, 35.0f * 0.78f - 26.0f, 4.0f, 2.0f + 35.0f * 0.78f, 35.0f * 0.22f},
        {38.0f, 20.0f, 34.0f * 0.78f - 26.0f, 4.0f, 2.0f + 34.0f * 0.78f, 34.0f * 0.22f},
        // The gap shrinks to what is left, the track goes negative, nothing is taken from the mouse.
        {10.0f, 0.0f, 6.0f * 0.78f - 4.68f - 16.0f, -4.0f, 2.0f + 6.0f * 0.78f, 6.0f * 0.22f},
    };
    for (const auto& c : cases)
    {
        const auto g = HueSlider::geometryFor(c.width, c.height);
        EXPECT_FLOAT_EQ(g.trackX, 10.0f) << c.width;
        EXPECT_NEAR(g.trackWidth, c.trackWidth, 1e-3f) << c.width;
        EXPECT_NEAR(g.trackY, c.trackY, 1e-4f) << c.width;
        EXPECT_NEAR(g.swatchX, c.swatchX, 1e-3f) << c.width;
        EXPECT_NEAR(g.swatchWidth, c.swatchWidth, 1e-3f) << c.width;
    }

    // In the page the sliders span the colour panel's inner width, 32 high.
    const auto& slider = page->getHueSlider(0);
    // The 32 is 16 pixels of padding on each side of the panel, the same 16 the layout test
    // subtracts from the panel's right edge.
    EXPECT_EQ(slider.getWidth(), page->getColourBox().getWidth() - 32);
    EXPECT_EQ(slider.getHeight(), 32);
}

TEST_F(UiSettingsPageTest, SlidersPaintThumbAndSwatchesWhereTheGeometryPutsThem)
{
    manager->setHue(0, 120.0f);
    manager->setBrightness(3, 1.5f);
    settle();
    // The right press puts slider 3 into brightness mode, so one loop covers both kinds of thumb:
    // role 0 as a hue and role 3 as a brightness.
    pressAt(page->getHueSlider(3), 20.0f, juce::ModifierKeys::rightButtonModifier);

    for (int role : {0, 3})
    {
        auto& slider = page->getHueSlider(role);
        slider.setSize(400, 32);
        const auto g = HueSlider::geometryFor(400.0f, 32.0f);
        const auto image = zorv::test::paintComponent(slider);

        // The thumb's position as a fraction of the track: hue 120 out of 360 is one third, and
        // brightness 1.5 in a range of 0 to 2 is 0.75. With a track of 282.88 starting at 10, role
        // 0's thumb is sampled near x = 104.
        const float q = role == 0 ? 120.0f / 360.0f : 0.75f;
        const auto thumb = image.getPixelAt(juce::roundToInt(g.trackX + g.trackWidth * q), juce::roundToInt(g.trackY + 6.0f));
        const auto expected = role == 0 ? juce::Colour::fromHSV(1.0f / 3.0f, 0.62f, 0.92f, 1.0f)
                                        : ZorvTheme::swatchColour(3, manager->hues[3], 1.5f);
        EXPECT_TRUE(zorv::test::nearRgb(thumb, expected, 6)) << role << " " << thumb.toDisplayString(true);

        // The first swatch, in the middle of its cell, shows the role's design colour as themed now.
        const int cells = role == 0 ? 2 : 3;
        // Half a cell past the swatches' left edge is the middle of the first cell. For role 0 at
        // this size a cell is 87.12 / 2 = 43.56 wide, so the sample falls near 310.88 + 21.78,
        // about x = 333.
        const auto swatch = image.getPixelAt(juce::roundToInt(g.swatchX + g.swatchWidth / (float) cells / 2.0f), 16);
        const auto design = role == 0 ? 0xff58cbfdu : 0xff090d1eu;
        EXPECT_TRUE(zorv::test::nearRgb(swatch, ZorvTheme::mapColour(design, role), 3)) << role;
        // Nothing is drawn in the gap between the track and the swatches.
        EXPECT_EQ(image.getPixelAt(juce::roundToInt(g.trackX + g.trackWidth + 12.0f), 16).getAlpha(), 0) << role;
    }
}

TEST_F(UiSettingsPageTest, TheValueJumpsToThePointerAlongTheTrack)
{
    auto& slider = page->getHueSlider(1);
    slider.setSize(400, 32);
    const auto g = HueSlider::geometryFor(400.0f, 32.0f);

    // A quarter of the way along the track is a quarter of 360 degrees, so the press alone must
    // set about 90. The offset of 10 is the track's left edge from geometryFor.
    pressAt(slider, 10.0f + g.trackWidth * 0.25f, juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR(manager->hues[1], 90.0f, 0.5f);
    slider.mouseDrag(ZorvTest::mouseEventAt(slider, {10.0f + g.trackWidth, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    // The right end stays 360 and does not wrap to 0, although both are the same hue. A pointer
    // beyond the left end is clamped to 0.
    EXPECT_FLOAT_EQ(manager->hues[1], 360.0f);
    slider.mouseDrag(ZorvTest::mouseEventAt(slider, {-30.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(manager->hues[1], 0.0f);
    slider.mouseUp(ZorvTest::mouseEventAt(slider, {-30.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    settle();
    EXPECT_EQ(page->getRoleLabel(1).getText(), "PURPLE ELEMENTS   0" + degree);

    // At 38 wide the track is under a pixel and presses are ignored; at 39 they count.
    for (const auto& [width, takes] : std::vector<std::pair<int, bool>>{{38, false}, {39, true}})
    {
        slider.setSize(width, 20);
        manager->setHue(1, 100.0f);
        settle();
        ZorvTest::pressDragAndRelease(slider, {12.0f, 10.0f}, {30.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
        settle();
        EXPECT_EQ(std::abs(manager->hues[1] - 100.0f) > 0.01f, takes) << width;
    }
}

TEST_F(UiSettingsPageTest, DoubleClickRestoresTheDesignHueAndRightClickSwitchesToBrightness)
{
    auto& cyan = page->getHueSlider(0);
    manager->setHue(0, 20.0f);
    settle();
    // The press lands far from where hue 20 sits on the track, so a value taken from it would be
    // noticed. The reset must come from mouseDoubleClick alone, as the unchanged 20 shows before
    // that call is made.
    pressAt(cyan, 200.0f, juce::ModifierKeys::leftButtonModifier, 2);
    EXPECT_FLOAT_EQ(manager->hues[0], 20.0f) << "the second click of a double-click sets no value";
    cyan.mouseDoubleClick(ZorvTest::mouseEventAt(cyan, {200.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    cyan.mouseUp(ZorvTest::mouseEventAt(cyan, {200.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    settle();
    EXPECT_FLOAT_EQ(manager->hues[0], 198.0f);
    EXPECT_EQ(page->getRoleLabel(0).getText(), "CYAN ELEMENTS   198" + degree);
    EXPECT_TRUE(cyan.getTooltip().startsWith("Hue of the cyan elements:"));

    auto& background = page->getHueSlider(3);
    const auto hueBefore = manager->hues[3];
    // The drag goes a long way along the track while the right button is held. It must only switch
    // the mode: the slider then shows the stored brightness of 1.0, and both hue and brightness
    // keep their values.
    ZorvTest::pressDragAndRelease(background, {20.0f, 16.0f}, {600.0f, 16.0f}, juce::ModifierKeys::rightButtonModifier);
    settle();
    EXPECT_TRUE(background.brightnessMode);
    EXPECT_DOUBLE_EQ(background.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(background.getMaximum(), 2.0);
    EXPECT_DOUBLE_EQ(background.getValue(), 1.0);
    EXPECT_FLOAT_EQ(manager->hues[3], hueBefore);
    EXPECT_FLOAT_EQ(manager->brightness[3], 1.0f) << "neither the right press nor its drag sets a value";
    EXPECT_EQ(page->getRoleLabel(3).getText(), "BACKGROUND   BRIGHTNESS 100%");
    EXPECT_TRUE(background.getTooltip().startsWith("Brightness of the background (100% = the designed look)."));

    // In brightness mode the slider edits brightness, and a double-click restores 100 %.
    pressAt(background, 10.0f + HueSlider::geometryFor((float) background.getWidth(), 32.0f).trackWidth * 0.75f,
            juce::ModifierKeys::leftButtonModifier);
    background.mouseUp(ZorvTest::mouseEventAt(background, {0.0f, 0.0f}, juce::ModifierKeys::leftButtonModifier));
    settle();
    EXPECT_NEAR(manager->brightness[3], 1.5f, 0.005f);
    EXPECT_EQ(page->getRoleLabel(3).getText(), "BACKGROUND   BRIGHTNESS 150%");
    background.mouseDoubleClick(ZorvTest::mouseEventAt(background, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    settle();
    EXPECT_FLOAT_EQ(manager->brightness[3], 1.0f);

    // Another right press goes back to hue mode and shows the hue.
    pressAt(background, 20.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(background.brightnessMode);
    EXPECT_DOUBLE_EQ(background.getMaximum(), 360.0);
    EXPECT_NEAR(background.getValue(), hueBefore, 0.5);

    // Roles 0 to 2 brighten between half and one and a half.
    pressAt(page->getHueSlider(2), 20.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_DOUBLE_EQ(page->getHueSlider(2).getMinimum(), 0.5);
    EXPECT_DOUBLE_EQ(page->getHueSlider(2).getMaximum(), 1.5);
}

TEST_F(UiSettingsPageTest, ModesAreMirroredToTheProcessorsFlagsAndRestoredFromThem)
{
    ZorvVeskAudioProcessor processor;
    EXPECT_EQ(processor.uiBrightnessModes, (std::array<bool, 4>{false, false, false, false}));

    // No flags yet: the mode flips but is stored nowhere.
    pressAt(page->getHueSlider(0), 20.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(page->getHueSlider(0).brightnessMode);
    page->refresh();
    EXPECT_TRUE(page->getHueSlider(0).brightnessMode);

    // The page gets a raw pointer into the processor's array, so the processor must outlive the
    // page's use of it. Here the page is reset before the processor goes out of scope. The
    // refresh() that follows is what makes the sliders take up the flags.
    page->brightnessModeFlags = processor.uiBrightnessModes.data();
    page->refresh();
    EXPECT_FALSE(page->getHueSlider(0).brightnessMode) << "the flags win once they are handed over";
    pressAt(page->getHueSlider(1), 20.0f, juce::ModifierKeys::rightButtonModifier);
    pressAt(page->getHueSlider(3), 20.0f, juce::ModifierKeys::rightButtonModifier);
    // Right presses now write through the pointer. Slider 0 stays false because its earlier flip
    // happened before there was anywhere to store it.
    EXPECT_EQ(processor.uiBrightnessModes, (std::array<bool, 4>{false, true, false, true}));
    // This text is set so that the check on the reopened page's empty status line would fail if
    // the text were kept outside the page.
    page->getStatusLabel().setText("PALETTE 3 APPLIED", juce::dontSendNotification);

    // A reopened editor's page takes the modes back; its status line starts empty.
    manager->setBrightness(1, 0.8f);
    settle();
    page.reset();
    UiSettingsPage reopened;
    reopened.brightnessModeFlags = processor.uiBrightnessModes.data();
    reopened.refresh();
    for (int role = 0; role < 4; ++role)
        EXPECT_EQ(reopened.getHueSlider(role).brightnessMode, processor.uiBrightnessModes[(size_t) role]) << role;
    EXPECT_DOUBLE_EQ(reopened.getHueSlider(1).getValue(), 0.8);
    EXPECT_EQ(reopened.getRoleLabel(1).getText(), "PURPLE ELEMENTS   BRIGHTNESS 80%");
    EXPECT_TRUE(reopened.getStatusLabel().getText().isEmpty());

    // The flags are saved nowhere: a new processor starts in hue mode.
    ZorvVeskAudioProcessor second;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // The saved state comes from a processor whose flags for roles 1 and 3 are on, so the
    // all-false result shows that neither saving nor loading carries them.
    second.setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_EQ(second.uiBrightnessModes, (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(UiSettingsPageTest, AHeldSliderIsNotMovedByABroadcastButItsLabelFollows)
{
    auto& cyan = page->getHueSlider(0);
    // Half the track gives about 180, and with no mouse-up the slider remains held through the
    // broadcasts below.
    pressAt(cyan, 10.0f + HueSlider::geometryFor((float) cyan.getWidth(), 32.0f).trackWidth * 0.5f,
            juce::ModifierKeys::leftButtonModifier);
    settle();
    const auto held = cyan.getValue();
    EXPECT_NEAR(held, 180.0, 0.5);

    manager->setColours({30.0f, 60.0f, 90.0f, 120.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    settle();
    // Moving a held slider would pull the thumb from under the user's pointer, so it keeps its
    // value while its label shows the new 30. Slider 2 is not held and moves to 90 from the same
    // broadcast.
    EXPECT_DOUBLE_EQ(cyan.getValue(), held);
    EXPECT_EQ(page->getRoleLabel(0).getText(), "CYAN ELEMENTS   30" + degree);
    EXPECT_DOUBLE_EQ(page->getHueSlider(2).getValue(), 90.0);
    EXPECT_EQ(page->getRoleLabel(2).getText(), "MAGENTA ELEMENTS   90" + degree);

    cyan.mouseUp(ZorvTest::mouseEventAt(cyan, {0.0f, 0.0f}, juce::ModifierKeys::leftButtonModifier));
    // Once the mouse is up, a refresh may move the slider again, and it catches up with the 30 it
    // had skipped.
    page->refresh();
    EXPECT_DOUBLE_EQ(cyan.getValue(), 30.0);
}

TEST_F(UiSettingsPageTest, RoleLabelsRoundHalvesToEven)
{
    // 40.5 and 41.5 are exact in a float, so they are real ties: rounding halves upwards would
    // show 41 for the first. 359.6 shows as 360 and is not wrapped to 0.
    for (const auto& [hue, shown] : std::vector<std::pair<float, const char*>>{
             {40.5f, "40"}, {41.5f, "42"}, {359.6f, "360"}, {0.4f, "0"}})
    {
        manager->setHue(2, hue);
        settle();
        EXPECT_EQ(page->getRoleLabel(2).getText(), "MAGENTA ELEMENTS   " + juce::String(shown) + degree) << hue;
    }
}

TEST_F(UiSettingsPageTest, RandomColoursKeepTheHueOfABrightnessSlider)
{
    manager->setBrightness(1, 1.0f);
    const auto purpleHue = manager->hues[1];
    pressAt(page->getHueSlider(1), 20.0f, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(page->getHueSlider(1).brightnessMode);

    auto& dice = page->getRandomiseButton();
    bool brightnessMoved = false;
    // A random brightness may land within 0.001 of the starting 1.0, so up to four rolls are
    // allowed before the test decides that brightness is not being randomised. The hue must hold
    // after each roll.
    for (int i = 0; i < 4 && !brightnessMoved; ++i)
    {
        clickButton(dice);
        settle();
        EXPECT_EQ(page->getStatusLabel().getText(), "RANDOM COLOURS (ALL FOUR)");
        EXPECT_FLOAT_EQ(manager->hues[1], purpleHue);
        brightnessMoved = std::abs(manager->brightness[1] - 1.0f) > 0.001f;
    }
    EXPECT_TRUE(brightnessMoved);
    EXPECT_NEAR(page->getHueSlider(1).getValue(), manager->brightness[1], 0.0051);

    const auto background = manager->hues[3];
    const auto backgroundBrightness = manager->brightness[3];
    // A right click on the dice leaves role 3 out of the roll. Slider 1 is still in brightness
    // mode, so its hue has to survive this roll as well.
    dice.mouseDown(ZorvTest::mouseEventAt(dice, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    dice.mouseUp(ZorvTest::mouseEventAt(dice, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    settle();
    EXPECT_EQ(page->getStatusLabel().getText(), "RANDOM COLOURS (BACKGROUND KEPT)");
    EXPECT_FLOAT_EQ(manager->hues[3], background);
    EXPECT_FLOAT_EQ(manager->brightness[3], backgroundBrightness);
    EXPECT_FLOAT_EQ(manager->hues[1], purpleHue);
}

TEST_F(UiSettingsPageTest, LayoutAtTheOverlaysSizes)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1134, 594}, {724, 504}, {2000, 1300}})
    {
        page->setSize(w, h);
        const auto box = page->getColourBox();
        const int side = page->getPaletteButton(0).getWidth();
        // Seventeen buttons share the width left after margins, padding and 112 pixels of gaps,
        // clamped to 28 to 52. At 1134 that is 946 / 17 = 55, cut to 52; at 724 it is 536 / 17 =
        // 31 in whole pixels; at 2000 the cap applies again.
        EXPECT_EQ(side, juce::jlimit(28, 52, (w - 44 - 32 - 112) / 17)) << w;
        const auto first = page->getPaletteButton(0).getBounds();
        const auto last = page->getPaletteButton(16).getBounds();
        EXPECT_EQ(last.getRight() - first.getX(), 17 * side + 112) << w;
        // The row is centred on the page. At 1134 it is 17 * 52 + 112 = 996 wide and starts at 567
        // - 498 = 69. The divisions are integer ones, so the layout has to halve in the same order
        // to match to the pixel.
        EXPECT_EQ(first.getX(), w / 2 - (17 * side + 112) / 2) << w;
        // The panel ends 14 below the palette row, unless that would bring it closer than 12 to
        // the page's bottom edge.
        EXPECT_EQ(box.getBottom(), std::min(h - 12, first.getBottom() + 14)) << w;
        EXPECT_LE(page->getHueSlider(3).getBottom(), page->getPalettesHeader().getY()) << w;
        EXPECT_EQ(page->getStatusLabel().getRight(), box.getRight() - 16) << w;

        // The toggle row: four buttons with 8 gaps, the last one ending 24 short of the right edge.
        const auto& scaling = page->getScalingButton();
        EXPECT_EQ(page->getHideLfoLiveOutputButton().getX(), 22);
        EXPECT_EQ(scaling.getRight(), w - 22) << w;
        EXPECT_EQ(scaling.getY(), 12 + 30 + 40 + 6 + 2) << w;
        // The header row from the right: dice, LOAD, SAVE, PRESET RECALL.
        EXPECT_EQ(page->getRandomiseButton().getRight(), box.getRight() - 16 - 2) << w;
        EXPECT_EQ(page->getLoadButton().getRight() + 2 + 6 + 2, page->getRandomiseButton().getX()) << w;
        EXPECT_EQ(page->getPresetRecallButton().getWidth(), 128) << w;
    }

    // Too small for everything: the colour panel collapses, nothing has a negative size.
    page->setSize(100, 60);
    EXPECT_GE(page->getColourBox().getHeight(), 0);
    EXPECT_GE(page->getHueSlider(0).getWidth(), 0);
}

TEST_F(UiSettingsPageTest, ColourProfilesSaveAndLoadThroughThePagesDialog)
{
    auto& dialog = page->getColourProfileDialog();
    // The page hands out the dialog but does not make it its own child, so that a host can place
    // it. While it has no parent, the page keeps it at the page's own size.
    EXPECT_EQ(dialog.getParentComponent(), nullptr);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getBounds(), page->getLocalBounds());

    const ZorvTheme::ColourValues hues{12.0f, 140.0f, 280.0f, 60.0f};
    const ZorvTheme::ColourValues brightness{0.7f, 1.3f, 1.0f, 1.6f};
    manager->setColours(hues, brightness);
    settle();

    clickButton(page->getSaveButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isSaveMode());
    ZorvTest::present(dialog.getNameEditor()).setText("Dusk", false);
    dialog.getSaveButton().triggerClick();
    // triggerClick() only posts the click as a message, so nothing has happened in the dialog
    // until the queue is dispatched.
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(ZorvTheme::coloursFolder().getChildFile("Dusk.zvcolours").existsAsFile());
    EXPECT_EQ(page->getStatusLabel().getText(), "SAVED COLOUR PROFILE:  Dusk");

    // The colours are moved away from the saved ones, so a load that did nothing could not pass
    // the comparison at the end.
    manager->setColours({200.0f, 200.0f, 200.0f, 200.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    settle();
    // The bad file is written before LOAD is clicked, so the dialog lists it next to Dusk. The
    // size check also relies on the folder holding no other profiles.
    ASSERT_TRUE(ZorvTheme::coloursFolder().getChildFile("Junk.zvcolours").replaceWithText("<NotColours/>"));
    clickButton(page->getLoadButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isSaveMode());
    ASSERT_EQ(dialog.getFiles().size(), 2u);
    // Looks rows up by name so that the test does not depend on the order of the files. A row
    // number in the list is taken to be the index in getFiles().
    const auto rowOf = [&dialog](const juce::String& name) {
        for (size_t i = 0; i < dialog.getFiles().size(); ++i)
            if (dialog.getFiles()[i].getFileNameWithoutExtension() == name)
                return (int) i;
        return -1;
    };

    // A refused file is reported inside the dialog only; the colours and the page stay.
    dialog.getFileList().selectRow(rowOf("Junk"));
    dialog.getSaveButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.getStatusText().startsWith("That file is not a valid ZorvVesk colour profile: "));
    EXPECT_EQ(page->getStatusLabel().getText(), "SAVED COLOUR PROFILE:  Dusk");
    EXPECT_FLOAT_EQ(manager->hues[0], 200.0f);

    dialog.getFileList().selectRow(rowOf("Dusk"));
    dialog.getSaveButton().triggerClick();
    // A successful load changes the colours too, so this waits with settle() for the page's labels
    // to follow, where dispatching the click was enough for the refused file.
    settle();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(page->getStatusLabel().getText(), "LOADED COLOUR PROFILE:  Dusk");
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_NEAR(manager->hues[r], hues[r], 1e-3f) << r;
        EXPECT_NEAR(manager->brightness[r], brightness[r], 1e-3f) << r;
    }
    EXPECT_EQ(page->getRoleLabel(0).getText(), "CYAN ELEMENTS   12" + degree);

    // Hosted by an overlay, the dialog keeps the bounds its host gives it.
    juce::Component host;
    host.addChildComponent(dialog);
    dialog.setBounds(0, 0, 300, 200);
    page->setSize(900, 500);
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    // The dialog belongs to the page and the host is a local, so the link between them is undone
    // before the host is destroyed.
    host.removeChildComponent(&dialog);
}

// Pages come and go with their editors while colour broadcasts are still on their way.
TEST_F(UiSettingsPageTest, PagesClosedWithABroadcastPendingAreNotCalled)
{
    for (int i = 0; i < 20; ++i)
    {
        auto transient = std::make_unique<UiSettingsPage>();
        transient->setSize(pageWidth, pageHeight);
        ZorvTest::pressAndRelease(transient->getHueSlider(i % 4), {200.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier);
        manager->setHue(i % 4, (float) (i * 17));
        // The page is destroyed while the broadcast from setHue() is still undelivered. Delivery
        // waits for the settle() after the loop, when all twenty pages are gone and only the
        // fixture's page is left to receive it.
        transient.reset();
    }
    settle();
    // The last pass has i = 19, which is role 19 % 4 = 3 and hue 19 * 17 = 323. setHue() runs
    // after the press, so it overrides the value the press chose.
    EXPECT_FLOAT_EQ(manager->hues[3], 19.0f * 17.0f);
    EXPECT_EQ(page->getRoleLabel(3).getText(), "BACKGROUND   323" + degree);
}

TEST_F(UiSettingsPageTest, ASteadyPageRepaintsNothing)
{
    int repaints = 0;
    // JUCE ignores repaint requests from a component that is not visible, so a hidden page would
    // make the count of zero below meaningless.
    page->setVisible(true);
    zorv::test::countRepaints(*page, repaints);
    manager->setHue(0, 77.0f);
    settle();
    // Proves that the counter sees repaints before the quiet period relies on it. The wait must
    // then run out, hence the false result, without a single repaint.
    EXPECT_GT(repaints, 0);
    repaints = 0;
    EXPECT_FALSE(zorv::test::dispatchMessagesUntil([&] { return repaints > 0; }, 300));
    EXPECT_EQ(repaints, 0);
}

TEST_F(UiSettingsPageTest, PicturesInTheDesignColoursAndWithAPaletteApplied)
{
    ZorvLookAndFeel lookAndFeel;
    page->setLookAndFeel(&lookAndFeel);
    // The look-and-feel takes the current theme colours first and the page's components are
    // recoloured after it, so both must run again before each picture. The page is painted over a
    // filled background in the themed colour.
    const auto picture = [this, &lookAndFeel](const juce::String& name) {
        lookAndFeel.applyThemeColours();
        ZorvTheme::reapplyThemedColours(*page);
        const auto image = zorv::test::paintInto(page->getWidth(), page->getHeight(), [this](juce::Graphics& g) {
            g.fillAll(ZorvTheme::mapColour(0xff090d20u));
            page->paintEntireComponent(g, true);
        });
        EXPECT_TRUE(zorv::test::writeSnapshot(image, name).existsAsFile());
        return image;
    };

    page->getStatusLabel().setText("FACTORY PALETTE APPLIED", juce::dontSendNotification);
    const auto design = picture("ui-settings-page.png");
    const auto boxCentre = page->getColourBox().getCentre();
    // Four pixels inside the panel's left edge lies within its 16 pixel padding, so the sample
    // shows the panel's fill and no control. The same point is read again after the palette is
    // applied, when it must differ.
    EXPECT_TRUE(zorv::test::nearRgb(design.getPixelAt(page->getColourBox().getX() + 4, boxCentre.y),
                                    juce::Colour(0xff0d132bu), 3));

    ZorvTest::pressAndRelease(page->getPaletteButton(3), {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    // Two sliders in brightness mode, to show their gradients.
    pressAt(page->getHueSlider(1), 20.0f, juce::ModifierKeys::rightButtonModifier);
    pressAt(page->getHueSlider(3), 20.0f, juce::ModifierKeys::rightButtonModifier);
    settle();
    ASSERT_EQ(page->getStatusLabel().getText(), "PALETTE 3 APPLIED");
    const auto themed = picture("ui-settings-page-palette.png");
    EXPECT_FALSE(zorv::test::nearRgb(themed.getPixelAt(page->getColourBox().getX() + 4, boxCentre.y),
                                     juce::Colour(0xff0d132bu), 3));
    // The look-and-feel is a local and the page belongs to the fixture, so the page must let go of
    // it before it is destroyed.
    page->setLookAndFeel(nullptr);
}
} // namespace
