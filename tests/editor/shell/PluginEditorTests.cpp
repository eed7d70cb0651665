/*
 * Checks the plug-in's editor window from outside: the size it opens at, how its layout scales,
 * and which pages, overlays, tooltip windows and text fields exist at a given moment. The tests
 * build real editors on real processors and drive them by direct calls, queued messages and
 * painted snapshots. A fixture holds one processor, one shared theme and a hand-moved clock, so a
 * size saved by one editor can be seen by the next. Tests that need no stored size build their own
 * processor. Editors must be destroyed before the processor they were made from, and triggered
 * clicks take effect only once messages are dispatched.
 */
#include "editor/shell/EditorLayout.h"
#include "editor/shell/EditorSizeFile.h"
#include "editor/shell/PluginEditor.h"
#include "editor/widgets/PointerOver.h"
#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/PluginProcessor.h"
#include "services/ExternalOpen.h"

#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TextFitHelpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using ZorvScaling::WindowSize;

// GoogleTest makes a new fixture for each test, so the processor starts without a stored size each
// time. Editors are locals of the test body and refer to both the processor and the fixture's
// clock. They are gone before TearDown runs and before the members are destroyed.
class PluginEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        // The colour tables are shared by the whole program, not owned by the fixture. They are
        // reset before and after each test so that a colour changed elsewhere reaches neither this
        // test nor the next.
        ZorvTheme::resetColourTables();
    }

    void TearDown() override
    {
        // Lets go of the fixture's share of the theme before the colour tables are reset. The
        // test's editors are already gone here, so no open window is left to react.
        theme.reset();
        ZorvTheme::resetColourTables();
    }

    // The shared theme in a scaling mode, kept for the test's length.
    void useMode(int mode)
    {
        // The manager lives only as long as someone holds it. Keeping it here lets a test change
        // the mode while editors are open, and carries the mode from one editor to the next. A
        // second call in a loop sets the mode anew on the shared manager.
        theme = ZorvTheme::Manager::getShared();
        theme->setScalingMode(mode);
    }

    std::unique_ptr<ZorvVeskAudioProcessorEditor> open()
    {
        // Builds the editor directly, so the processor does not register it as its active editor;
        // the test that needs that uses createEditorIfNeeded. This also allows two editors on one
        // processor.
        auto editor = std::make_unique<ZorvVeskAudioProcessorEditor>(processor);
        // Replaces the editor's clock after construction, so anything the constructor timed used
        // the original one. The lambda captures the fixture, so the editor must not outlive it.
        editor->millisecondCounter = [this] { return nowMs; };
        return editor;
    }

    static WindowSize sizeOf(const juce::Component& c) { return {c.getWidth(), c.getHeight()}; }

    // The size the processor keeps, which is what its next editor opens from. It can lag behind
    // the window's real size, since a resize is stored only after it has rested.
    static WindowSize storedSize(ZorvVeskAudioProcessor& p)
    {
        return {p.getEditorSize().width, p.getEditorSize().height};
    }

    // A resize by the user that rests long enough to be saved.
    void resizeAndSettle(ZorvVeskAudioProcessorEditor& editor, int width, int height)
    {
        editor.setSize(width, height);
        // 450 ms is the shortest rest that counts as settled: the settling test finds nothing
        // stored after 449 ms. The resize itself must start the wait, because only one tick
        // follows it here.
        nowMs += 450;
        // Calls the tick by hand. No message loop runs at this point, so the editor's own timer
        // cannot fire and the fixture's clock alone decides the result.
        editor.timerCallback();
    }

    // Takes a value in the parameter's own units, such as -6 for decibels, and converts it to the
    // 0 to 1 range that setValueNotifyingHost expects. A failed ASSERT leaves only this helper, so
    // the calling test goes on with the parameter unchanged.
    static void setParameter(ZorvVeskAudioProcessor& p, const char* id, float raw)
    {
        auto* parameter = p.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(raw));
    }

    // Declared before the processor, so it would be destroyed after it; TearDown normally empties
    // it earlier. A test that must see the theme expire resets it itself.
    std::shared_ptr<ZorvTheme::Manager> theme;
    ZorvVeskAudioProcessor processor;
    juce::uint32 nowMs = 100000;
};

TEST_F(PluginEditorTest, OpensOnTheMainPageWithHelpOffAndEveryOverlayHidden)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    EXPECT_EQ(editor->getCurrentPage(), ZorvVeskAudioProcessorEditor::mainPage);
    EXPECT_TRUE(editor->getMainButton().getToggleState());
    EXPECT_FALSE(editor->getLfosButton().getToggleState());
    EXPECT_FALSE(editor->getMatrixButton().getToggleState());
    EXPECT_FALSE(editor->areHelpTooltipsEnabled());
    EXPECT_FALSE(editor->getHelpButton().getToggleState());
    EXPECT_TRUE(editor->getEffectRack().isVisible());
    EXPECT_TRUE(editor->getDeepEditor().isVisible());
    EXPECT_FALSE(editor->getLfoPage().isVisible());
    EXPECT_FALSE(editor->getMatrixPage().isVisible());
    // The casts give the list one element type; the overlays are of different classes, and a
    // braced list cannot deduce a common base by itself.
    for (juce::Component* overlay :
         {static_cast<juce::Component*>(&editor->getUpdateNotice()), static_cast<juce::Component*>(&editor->getTransmissionOverlay()),
          static_cast<juce::Component*>(&editor->getSettingsLayer()), static_cast<juce::Component*>(&editor->getPresetLayer()),
          static_cast<juce::Component*>(&editor->getManualViewer())})
        EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(editor->getLogoImage().isValid());
    // 292 by 150 is also the extent of the logo region that right clicks are tested against, where
    // 291 and 149 are the last points inside.
    EXPECT_EQ(editor->getLogoImage().getWidth(), 292);
    EXPECT_EQ(editor->getLogoImage().getHeight(), 150);
    // No pointer has come over it: no tooltip window polls for one.
    EXPECT_EQ(editor->getPersistentTooltipWindow(), nullptr);
    // Compares addresses: the editor and the scaled root must use the very same look-and-feel
    // object, not two of the same class.
    EXPECT_EQ(&editor->getLookAndFeel(), &editor->getLayoutRoot().getLookAndFeel());
    EXPECT_NE(dynamic_cast<ZorvLookAndFeel*>(&editor->getLookAndFeel()), nullptr);
}

TEST_F(PluginEditorTest, EverythingButTheManualViewerLivesUnderTheScaledRoot)
{
    useMode(ZorvScaling::compactMode);
    auto editor = open();
    auto& root = editor->getLayoutRoot();
    // Child index 0 is the back of the stack. The manual viewer, the editor's other direct child
    // checked here, therefore lies in front of the whole scaled layout.
    EXPECT_EQ(editor->getIndexOfChildComponent(&root), 0);
    EXPECT_EQ(editor->getManualViewer().getParentComponent(), editor.get());
    for (juce::Component* c : {static_cast<juce::Component*>(&editor->getLogoArea()),
                               static_cast<juce::Component*>(&editor->getEffectRack()),
                               static_cast<juce::Component*>(&editor->getSettingsLayer()),
                               static_cast<juce::Component*>(&editor->getTransmissionOverlay()),
                               static_cast<juce::Component*>(&editor->getLevelControl(0))})
        EXPECT_EQ(c->getParentComponent(), &root);
    for (auto* b : editor->getHeaderButtons())
        EXPECT_EQ(b->getParentComponent(), &root) << b->getName();

    // Header button names, in layout order.
    juce::StringArray names;
    for (auto* b : editor->getHeaderButtons())
        names.add(b->getName());
    // Other tests pick header buttons by position, so this order is a contract: 0 is MAIN, 6 is
    // Undo and 7 is Randomise Order. Inserting a button means updating those indices too. Joining
    // the names makes a failure print the whole row.
    EXPECT_EQ(names.joinIntoString(","), "MAIN,LFOs,MATRIX,SAVE,LOAD,INIT,Undo,Randomise Order,"
                                         "Randomise Parameters,Randomise Everything,PANIC,Help");
}

TEST_F(PluginEditorTest, FirstSizeWithoutStoredSizeOrFileInEachMode)
{
    // Compact keeps the 1220 by 760 shape: 1560 x 760 / 1220 = 971.8, rounded to 972. It runs
    // first, which also shows that opening and closing does not write the file. Had 1560 x 972
    // been saved, the classic case, which keeps any aspect, would open 972 high instead of 940.
    const std::pair<int, WindowSize> cases[] = {
        {ZorvScaling::compactMode, {1560, 972}},
        {ZorvScaling::relaxedMode, {1560, 940}},
        {ZorvScaling::classicMode, {1560, 940}},
    };
    for (const auto& [mode, expected] : cases)
    {
        ZorvVeskAudioProcessor fresh;
        useMode(mode);
        // Declared after its processor, so it is destroyed first at the end of each round. The
        // same order holds wherever a test makes its own processor.
        ZorvVeskAudioProcessorEditor editor(fresh);
        EXPECT_EQ(sizeOf(editor), expected) << mode;
        // The first size goes to the processor at once.
        EXPECT_EQ(storedSize(fresh), expected) << mode;
    }
}

TEST_F(PluginEditorTest, SizeComesFromTheFileWhenTheProcessorHasNone)
{
    struct Case
    {
        int mode;
        const char* text;
        WindowSize expected;
    };
    // The scaled modes keep the width and derive the height: relaxed gives 2000 x 940 / 1560 =
    // 1205.1, so 1205, and compact gives 1000 x 760 / 1220 = 622.95, so 623. Classic takes both
    // numbers as they are, within its limits. Text without digits ends at compact's minimum, 915
    // by 570, while a lone number falls back to the default size. The huge numbers must end at
    // classic's maximum.
    const Case cases[] = {
        {ZorvScaling::relaxedMode, "2000x1200", {2000, 1205}},
        {ZorvScaling::classicMode, "1700, 1000", {1700, 1000}},
        {ZorvScaling::classicMode, "1700x1000", {1700, 1000}},
        {ZorvScaling::classicMode, "1700", {1560, 940}},            // one number: the default
        {ZorvScaling::compactMode, "1000 x 700", {1000, 623}},
        {ZorvScaling::compactMode, "junk x junk", {915, 570}},      // no digits read as 0, then clamped
        {ZorvScaling::classicMode, "99999999999 x 99999", {2200, 1500}},
    };
    for (const auto& c : cases)
    {
        // Stops the test if the write fails; otherwise the row would be judged on the text left by
        // the row before it.
        ASSERT_TRUE(ZorvEditorSize::editorSizeFile().replaceWithText(c.text));
        // A processor that has already had an editor holds a stored size, which beats the file.
        // Each row therefore needs a new one for its text to be read at all.
        ZorvVeskAudioProcessor fresh;
        useMode(c.mode);
        ZorvVeskAudioProcessorEditor editor(fresh);
        EXPECT_EQ(sizeOf(editor), c.expected) << c.text;
    }
}

TEST_F(PluginEditorTest, AStoredProcessorSizeWinsOverTheFileInEveryMode)
{
    // Deliberately unlike any expected result. If the file were read, compact would open at 2000
    // by 1246 and classic at 2000 by 1200, so a wrong order of precedence shows in the width at
    // once.
    ASSERT_TRUE(ZorvEditorSize::writeSize(ZorvEditorSize::editorSizeFile(), {2000, 1200}));
    // RELAXED then fits the stored width to its own aspect.
    const WindowSize expected[] = {{1220, 760}, {1220, 735}, {1220, 760}};
    // The mode constants run from 0 to 2 as compact, relaxed and classic, and the expected sizes
    // are indexed by them. Only relaxed alters the stored size: 1220 x 940 / 1560 = 735.1, so 735.
    for (int mode = 0; mode < 3; ++mode)
    {
        ZorvVeskAudioProcessor fresh;
        fresh.setEditorSize(1220, 760);
        useMode(mode);
        ZorvVeskAudioProcessorEditor editor(fresh);
        EXPECT_EQ(sizeOf(editor), expected[mode]) << mode;
    }
}

TEST_F(PluginEditorTest, ASmallCompactWindowReopensAtItsOwnSize)
{
    useMode(ZorvScaling::compactMode);
    {
        auto editor = open();
        // 1000 by 623 is smaller than the 1220 by 760 layout but above compact's minimum of 915 by
        // 570. It must come back unchanged, neither raised to the layout's size nor replaced by
        // the default.
        resizeAndSettle(*editor, 1000, 623);
        EXPECT_EQ(storedSize(processor), (WindowSize{1000, 623}));
    }
    auto second = open();
    EXPECT_EQ(sizeOf(*second), (WindowSize{1000, 623}));
}

TEST_F(PluginEditorTest, ASettledResizeIsStoredInTheProcessorAndTheFileAndRestoredByTheNextEditor)
{
    useMode(ZorvScaling::classicMode);
    const auto file = ZorvEditorSize::editorSizeFile();
    {
        auto editor = open();
        editor->setSize(1700, 1100);
        nowMs += 449;
        editor->timerCallback();
        // The resize is 449 ms old, so the processor still holds the size from opening. One more
        // millisecond reaches the limit, and the same tick then writes both the processor and the
        // file.
        EXPECT_EQ(storedSize(processor), (WindowSize{1560, 940})) << "not yet settled";
        nowMs += 1;
        editor->timerCallback();
        EXPECT_EQ(storedSize(processor), (WindowSize{1700, 1100}));
        EXPECT_EQ(file.loadFileAsString(), "1700 x 1100");
    }
    auto second = open();
    EXPECT_EQ(sizeOf(*second), (WindowSize{1700, 1100}));

    // Another processor (a new plug-in instance) starts from the file.
    ZorvVeskAudioProcessor other;
    // This processor has no stored size, so a match can only come from the file written above. The
    // second editor is still open, which must make no difference.
    ZorvVeskAudioProcessorEditor third(other);
    EXPECT_EQ(sizeOf(third), (WindowSize{1700, 1100}));
}

TEST_F(PluginEditorTest, AResizeJustBeforeClosingKeepsThePreviouslySavedSize)
{
    useMode(ZorvScaling::classicMode);
    {
        auto editor = open();
        resizeAndSettle(*editor, 1500, 900);
        // Only 200 of the 450 ms pass before the editor closes, so 1900 by 1300 is dropped rather
        // than saved on closing. Both stores must keep 1500 by 900; code that saved in the
        // destructor would fail here.
        editor->setSize(1900, 1300);
        nowMs += 200;
        editor->timerCallback();
    }
    EXPECT_EQ(storedSize(processor), (WindowSize{1500, 900}));
    EXPECT_EQ(ZorvEditorSize::editorSizeFile().loadFileAsString(), "1500 x 900");
}

TEST_F(PluginEditorTest, ScalingModeChangeRefitsTheOpenWindow)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    ASSERT_EQ(sizeOf(*editor), (WindowSize{1560, 940}));

    // Works through the theme alone: the open editor listens to it, takes over the mode and refits
    // itself. The width stays at 1560 and the height goes from 940 to 972 for compact's aspect.
    // The root keeps its 1220 by 760 design size and is enlarged by its transform.
    theme->setScalingMode(ZorvScaling::compactMode);
    EXPECT_EQ(editor->getScalingMode(), ZorvScaling::compactMode);
    EXPECT_EQ(sizeOf(*editor), (WindowSize{1560, 972}));
    EXPECT_EQ(editor->getLayoutRoot().getBounds(), juce::Rectangle<int>(0, 0, 1220, 760));

    // Classic has no fixed aspect, so the window keeps 972. Here the root takes the window's own
    // size and has no transform: controls are laid out anew instead of scaled.
    theme->setScalingMode(ZorvScaling::classicMode);
    EXPECT_EQ(sizeOf(*editor), (WindowSize{1560, 972}));
    EXPECT_EQ(editor->getLayoutRoot().getBounds(), juce::Rectangle<int>(0, 0, 1560, 972));
    EXPECT_TRUE(editor->getLayoutRoot().getTransform().isIdentity());

    // The resize of the change is tracked like any other.
    nowMs += 450;
    editor->timerCallback();
    EXPECT_EQ(storedSize(processor), (WindowSize{1560, 972}));

    // Limits follow the mode.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 1220);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1500);
    // In JUCE a fixed aspect ratio of 0 means that the aspect is free.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 0.0);
    theme->setScalingMode(ZorvScaling::relaxedMode);
    // Relaxed allows 0.6 to 1.6 times its 1560 by 940 layout: 0.6 x 1560 = 936 and 1.6 x 1560 =
    // 2496. Returning to it also pulls the height from 972 back to 940.
    EXPECT_EQ(constrainer->getMinimumWidth(), 936);
    EXPECT_EQ(constrainer->getMaximumWidth(), 2496);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1560.0 / 940.0);
    EXPECT_EQ(sizeOf(*editor), (WindowSize{1560, 940}));
}

TEST_F(PluginEditorTest, ScaledModesScaleUniformlyAndCentre)
{
    useMode(ZorvScaling::compactMode);
    auto editor = open();
    editor->setSize(1830, 1140); // 1.5 x 1220, and 1.5 x 760
    // In the transform, mat00 and mat11 are the horizontal and vertical scale, while mat02 and
    // mat12 are the offsets. With the exact aspect there is nothing left over, so both offsets are
    // 0.
    const auto t = editor->getLayoutRoot().getTransform();
    EXPECT_FLOAT_EQ(t.mat00, 1.5f);
    EXPECT_FLOAT_EQ(t.mat11, 1.5f);
    EXPECT_FLOAT_EQ(t.mat02, 0.0f);
    EXPECT_FLOAT_EQ(t.mat12, 0.0f);

    // A host that ignores the aspect: the content is fitted and centred, never stretched.
    editor->setSize(1830, 1240);
    // The scale is the smaller of 1830 / 1220 = 1.5 and 1240 / 760 = 1.63. At 1.5 the layout is
    // 1140 high, which leaves 100 pixels, split into 50 above and 50 below.
    const auto u = editor->getLayoutRoot().getTransform();
    EXPECT_FLOAT_EQ(u.mat00, 1.5f);
    EXPECT_FLOAT_EQ(u.mat11, 1.5f);
    EXPECT_FLOAT_EQ(u.mat12, 50.0f);
    // The manual viewer covers the whole window, unscaled.
    EXPECT_EQ(editor->getManualViewer().getBounds(), editor->getLocalBounds());
    EXPECT_TRUE(editor->getManualViewer().getTransform().isIdentity());
    // The design layout does not move with the window.
    EXPECT_EQ(editor->getEffectRack().getBounds(), juce::Rectangle<int>(10, 158, 1200, 330));
}

// A host that ignores the size rules sets the editor's bounds directly, as a window manager sized
// the host's window. Every pixel is painted, the layout takes the largest size that fits and the
// rest is the theme's ground, and the header's right end and the rack's right column are inside.
TEST_F(PluginEditorTest, AHostWindowOfAnySizeIsFilledWithNothingCutOff)
{
    struct Case
    {
        int mode;
        int width, height;
    };
    const Case cases[] = {
        {ZorvScaling::compactMode, 1900, 1110}, // wider than the aspect (a host window with a toolbar)
        {ZorvScaling::compactMode, 1100, 1400}, // taller
        {ZorvScaling::relaxedMode, 2000, 900},
        {ZorvScaling::relaxedMode, 700, 450},    // below the minimum
        {ZorvScaling::classicMode, 1000, 640},   // below the minimum both ways
        {ZorvScaling::classicMode, 1100, 1300},  // narrower than the minimum only
        {ZorvScaling::classicMode, 2700, 1700},  // past the maximum
    };
    // Passed through the theme's colour mapping, because painted pixels carry the mapped colour
    // and not necessarily the raw one.
    const auto ground = ZorvTheme::mapColour(0xff060918);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
        useMode(c.mode);
        auto editor = open();
        // Sets the size without going through the constrainer, so sizes outside the limits and off
        // the aspect really reach the layout. The check after it proves that the editor did not
        // push itself back to an allowed size.
        editor->setBounds(0, 0, c.width, c.height);
        ASSERT_EQ(sizeOf(*editor), (WindowSize{c.width, c.height}));

        // At scale 1 one picture pixel is one window pixel, so the positions worked out below can
        // be used directly as pixel coordinates.
        const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        const char* modeNames[] = {"compact", "relaxed", "classic"};
        ASSERT_NE(zorv::test::writeSnapshot(picture, juce::String("editor-host-") + modeNames[c.mode] + "-"
                                                         + juce::String(c.width) + "x" + juce::String(c.height)
                                                         + ".png"),
                  juce::File());
        // Counts instead of expecting on each pixel: a gap then gives one failure with its extent,
        // where the largest window has 4.59 million pixels.
        int unpainted = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                unpainted += picture.getPixelAt(x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ(unpainted, 0);

        // The layout, uniformly scaled, spans the window one way and is centred the other; what it
        // leaves is the ground.
        auto& root = editor->getLayoutRoot();
        // Brings the root's own rectangle into window coordinates, its transform included. For
        // compact at 1900 by 1110 the scale is 1110 / 760 = 1.46, so the layout is about 1782 wide
        // and leaves some 59 pixels at either side.
        const auto layout = editor->getLocalArea(&root, root.getLocalBounds().toFloat());
        EXPECT_NEAR(root.getTransform().mat00, root.getTransform().mat11, 1e-6f);
        const bool spansWidth = std::abs(layout.getWidth() - static_cast<float>(c.width)) < 1.0f;
        const bool spansHeight = std::abs(layout.getHeight() - static_cast<float>(c.height)) < 1.0f;
        EXPECT_TRUE(spansWidth || spansHeight) << layout.toString();
        EXPECT_NEAR(layout.getCentreX(), c.width * 0.5f, 1.0f);
        EXPECT_NEAR(layout.getCentreY(), c.height * 0.5f, 1.0f);
        // Midway across the band the layout leaves, if any.
        std::optional<juce::Point<int>> band;
        // A band thinner than 2 pixels has no pixel clearly inside it, so it is not sampled. For
        // relaxed at 700 by 450 the layout is about 422 high and starts at y = 14.1; the sample is
        // then taken in row 7. If the layout fills the window both ways, the point stays empty and
        // the colour check is skipped.
        if (!spansHeight && layout.getY() >= 2.0f)
            band = juce::Point<int>(c.width / 2, static_cast<int>(layout.getY()) / 2);
        else if (!spansWidth && layout.getX() >= 2.0f)
            band = juce::Point<int>(static_cast<int>(layout.getX()) / 2, c.height / 2);
        if (band)
        {
            EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(band->x, band->y), ground, 2))
                << picture.getPixelAt(band->x, band->y).toDisplayString(true);
        }

        auto& rack = editor->getEffectRack();
        // Card and control bounds are given in their own component's coordinates. getLocalArea
        // converts them to the window's, scale and offset included, so they can be compared with
        // the window and looked up in the picture.
        const std::pair<const char*, juce::Rectangle<int>> parts[] = {
            {"OUTPUT knob", editor->getLocalArea(&editor->getLevelControl(3), editor->getLevelControl(3).getLocalBounds())},
            {"rack column, top", editor->getLocalArea(&rack, rack.getCardBounds(4))},
            {"rack column, bottom", editor->getLocalArea(&rack, rack.getCardBounds(9))},
            {"deep editor", editor->getLocalArea(&editor->getDeepEditor(), editor->getDeepEditor().getLocalBounds())},
        };
        for (const auto& [name, area] : parts)
        {
            SCOPED_TRACE(name);
            EXPECT_TRUE(editor->getLocalBounds().contains(area)) << area.toString();
            // Something is drawn there: the part is not left as bare ground.
            const auto clipped = area.getIntersection(editor->getLocalBounds());
            // Counts pixels whose brightness differs by more than 0.15 from the part's top left
            // pixel, and asks for more than one full row's worth: a part 200 wide needs at least
            // 201. The area is clipped first because a failed containment check does not stop the
            // test, and the loop must stay within the picture.
            int drawn = 0;
            const auto first = picture.getPixelAt(clipped.getX(), clipped.getY());
            for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
                for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                    drawn += std::abs(picture.getPixelAt(x, y).getBrightness() - first.getBrightness()) > 0.15f ? 1 : 0;
            EXPECT_GT(drawn, clipped.getWidth());
        }

        // The header buttons keep room for their whole text.
        for (auto* button : editor->getHeaderButtons())
            if (auto* text = dynamic_cast<juce::TextButton*>(button); text != nullptr && text->getButtonText().isNotEmpty())
            {
                // Uses the font the button would really be drawn with at its height. Text width
                // and button width are both in the unscaled layout's units, so the comparison
                // holds at any window scale. Buttons without text are left out by the condition
                // above.
                const auto font = text->getLookAndFeel().getTextButtonFont(*text, text->getHeight());
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText(font, text->getButtonText(), 0.0f, 0.0f);
                EXPECT_LE(glyphs.getBoundingBox(0, -1, true).getWidth(), static_cast<float>(text->getWidth()))
                    << text->getButtonText();
            }
    }
}

TEST_F(PluginEditorTest, ButtonsGoOnOneLineFromWindowWidth1694InClassic)
{
    useMode(ZorvScaling::classicMode);
    auto editor = open();
    editor->setSize(1693, 1000);
    // The list holds pointers to the editor's own buttons, so it stays valid across resizes and
    // shows their new positions. Button 0 is MAIN and button 7 is Randomise Order, the first one
    // expected to change lines.
    const auto buttons = editor->getHeaderButtons();
    EXPECT_NE(buttons[0]->getY(), buttons[7]->getY());
    editor->setSize(1694, 1000);
    EXPECT_EQ(buttons[0]->getY(), buttons[7]->getY());
    EXPECT_GT(buttons[7]->getX(), buttons[6]->getRight());
}

TEST_F(PluginEditorTest, PagesShowAndKeepTheRackBoundsWhileHidden)
{
    useMode(ZorvScaling::classicMode);
    auto editor = open();
    const auto rack = editor->getEffectRack().getBounds();
    const auto deep = editor->getDeepEditor().getBounds();

    // triggerClick only posts the click, so the page changes when messages are dispatched.
    // Checking before that would still find the main page.
    editor->getLfosButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(editor->getCurrentPage(), ZorvVeskAudioProcessorEditor::lfosPage);
    EXPECT_TRUE(editor->getLfoPage().isVisible());
    EXPECT_FALSE(editor->getEffectRack().isVisible());
    EXPECT_FALSE(editor->getDeepEditor().isVisible());
    EXPECT_TRUE(editor->getLfosButton().getToggleState());
    EXPECT_FALSE(editor->getMainButton().getToggleState());

    // Resizing while the LFO page shows lays out that page only: 2000 - 20 = 1980 wide and 1300 -
    // 158 - 8 = 1134 high. The hidden rack and deep editor keep their old bounds.
    editor->setSize(2000, 1300);
    EXPECT_EQ(editor->getEffectRack().getBounds(), rack);
    EXPECT_EQ(editor->getDeepEditor().getBounds(), deep);
    EXPECT_EQ(editor->getLfoPage().getBounds(), juce::Rectangle<int>(10, 158, 1980, 1134));

    editor->showPage(ZorvVeskAudioProcessorEditor::matrixPage);
    EXPECT_TRUE(editor->getMatrixPage().isVisible());
    EXPECT_FALSE(editor->getLfoPage().isVisible());
    editor->showPage(ZorvVeskAudioProcessorEditor::mainPage);
    // Showing the main page must lay the rack out for the current window. If it only became
    // visible, it would still have the bounds from before the resize.
    EXPECT_EQ(editor->getEffectRack().getWidth(), 1980);
    EXPECT_TRUE(editor->getMainButton().getToggleState());
}

TEST_F(PluginEditorTest, HeaderValueBoxesKeepTheValueForTextWithoutANumber)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    // Values away from 0 make the check meaningful. Text without a number commonly reads as 0,
    // which is a real level, so a typing slip could otherwise move the input from -6 dB to 0 dB
    // unnoticed.
    setParameter(processor, "inputDb", -6.0f);
    setParameter(processor, "limiterAmount", 0.3f);
    for (const int control : {ZorvLayout::veskLevel, ZorvLayout::inputLevel, ZorvLayout::limitLevel,
                              ZorvLayout::outputLevel})
    {
        auto& slider = editor->getLevelControl(control);
        const double value = slider.getValue();
        for (const char* typo : {"abc", "", " dB", "nan"})
            EXPECT_EQ(slider.getValueFromText(typo), value) << control << " '" << typo << "'";
    }
    // A number followed by its unit must still be read, since that is how the box shows its own
    // value.
    EXPECT_DOUBLE_EQ(editor->getLevelControl(ZorvLayout::inputLevel).getValueFromText("-3 dB"), -3.0);
    // Each box with its own decimals and unit.
    EXPECT_EQ(editor->getLevelControl(ZorvLayout::inputLevel).getTextFromValue(-6.0), "-6.0 dB");
    EXPECT_EQ(editor->getLevelControl(ZorvLayout::outputLevel).getTextFromValue(2.26), "2.3 dB");
    EXPECT_EQ(editor->getLevelControl(ZorvLayout::limitLevel).getTextFromValue(0.3), "0.30");
    EXPECT_EQ(editor->getLevelControl(ZorvLayout::veskLevel).getTextFromValue(0.5), "0.500");
}

TEST_F(PluginEditorTest, CaptionsFollowBypassAndTheLimiterLockWithinOneTick)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    auto& input = editor->getLevelLabel(ZorvLayout::inputLevel);
    auto& output = editor->getLevelLabel(ZorvLayout::outputLevel);
    auto& limit = editor->getLevelLabel(ZorvLayout::limitLevel);
    EXPECT_EQ(input.getText(), "INPUT");
    EXPECT_EQ(editor->getLevelLabel(ZorvLayout::veskLevel).getText(), "VESK");
    EXPECT_EQ(limit.getText(), "LIMIT");
    EXPECT_EQ(output.getText(), "OUTPUT");
    const auto plain = input.findColour(juce::Label::textColourId);
    EXPECT_EQ(plain.getARGB(), 0xffc6cae1u);

    setParameter(processor, "inputBypass", 1.0f);
    // Captions are refreshed by the tick, not by the parameter change itself, so each change below
    // needs one tick before it is checked.
    editor->timerCallback();
    EXPECT_EQ(input.getText(), "INPUT OFF");
    EXPECT_EQ(input.findColour(juce::Label::textColourId).getARGB(), 0xff58cbfdu);
    // The slider carries its bypass state as a component property next to the caption. A property
    // never set converts to false, so the later check for false accepts both a cleared and an
    // absent one.
    EXPECT_TRUE(static_cast<bool>(editor->getLevelControl(ZorvLayout::inputLevel).getProperties()["globalBypassed"]));
    EXPECT_EQ(output.getText(), "OUTPUT");

    setParameter(processor, "outputBypass", 1.0f);
    editor->timerCallback();
    EXPECT_EQ(output.getText(), "OUTPUT OFF");
    EXPECT_TRUE(static_cast<bool>(editor->getLevelControl(ZorvLayout::outputLevel).getProperties()["globalBypassed"]));

    setParameter(processor, "inputBypass", 0.0f);
    editor->timerCallback();
    EXPECT_EQ(input.getText(), "INPUT");
    EXPECT_FALSE(static_cast<bool>(editor->getLevelControl(ZorvLayout::inputLevel).getProperties()["globalBypassed"]));

    // The limiter's lock is set on the processor's random locks rather than through a parameter,
    // so this covers a second source that the tick has to read.
    processor.getRandomLocks().setLimiterRandomLocked(true);
    editor->timerCallback();
    EXPECT_EQ(limit.getText(), "LIMIT LOCK");
    EXPECT_EQ(limit.findColour(juce::Label::textColourId).getARGB(), 0xff58cbfdu);
    processor.getRandomLocks().setLimiterRandomLocked(false);
    editor->timerCallback();
    EXPECT_EQ(limit.getText(), "LIMIT");

    // A second editor opens with the state as it is.
    setParameter(processor, "outputBypass", 1.0f);
    // No tick is run for this editor: its constructor must bring the captions up to date, or a
    // bypassed output would read OUTPUT until the first tick.
    auto second = open();
    EXPECT_EQ(second->getLevelLabel(ZorvLayout::outputLevel).getText(), "OUTPUT OFF");
}

TEST_F(PluginEditorTest, RightClicksInTheLogoRegionOpenTheSettings)
{
    useMode(ZorvScaling::compactMode);
    auto editor = open();
    editor->setSize(1830, 1140); // scale 1.5: design (291, 149) is at (436.5, 223.5)
    // Turns a point of the unscaled layout into the window position that a mouse event on the
    // editor carries. It reads the transform at each call, so it follows the current window size.
    const auto at = [&editor](float x, float y) {
        return juce::Point<float>(x, y).transformedBy(editor->getLayoutRoot().getTransform());
    };
    auto& settings = editor->getSettingsLayer();

    // Three clicks that must do nothing: x = 292 is just past the region's right edge, y = 150
    // just past its bottom, and the third lies inside but uses the left button. The click at (291,
    // 149) afterwards is the last point inside.
    editor->mouseDown(ZorvTest::mouseEventAt(*editor, at(292.0f, 10.0f), juce::ModifierKeys::rightButtonModifier));
    editor->mouseDown(ZorvTest::mouseEventAt(*editor, at(10.0f, 150.0f), juce::ModifierKeys::rightButtonModifier));
    editor->mouseDown(ZorvTest::mouseEventAt(*editor, at(100.0f, 100.0f), juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(settings.isVisible());
    editor->mouseDown(ZorvTest::mouseEventAt(*editor, at(291.0f, 149.0f), juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(settings.isVisible());
}

// While the settings panel shows, a repaint inside it (the slideshow's cross-fade) draws nothing
// of what the panel hides; the dimmed margin around it still shows what lies beneath.
TEST_F(PluginEditorTest, WhatTheSettingsPanelHidesIsNotPaintedBeneathIt)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    auto& root = editor->getLayoutRoot();
    // A red sheet that counts its own paints. Placed at the back of the root, it stands for
    // everything the settings panel may hide. JUCE skips a component whose area is fully covered
    // by opaque ones in front, so a count of 0 shows that the panel really blocks painting.
    struct Probe : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            ++paints;
            g.fillAll(juce::Colours::red);
        }
        int paints = 0;
    } probe;
    root.addAndMakeVisible(probe, 0);
    probe.setBounds(root.getLocalBounds());
    auto& layer = editor->getSettingsLayer();
    layer.show();

    // Paints only the given area of the root and returns how often the probe was drawn for it. Red
    // counts as seen when it leads green and blue by more than 20, so the dimmed margin still
    // counts: red darkened to half is about (128, 0, 0). Looking at every third pixel is enough
    // for a sheet of this size.
    const auto paintsOf = [&](juce::Rectangle<int> area, bool& sawProbe) {
        probe.paints = 0;
        const auto picture = editor->createComponentSnapshot(editor->getLocalArea(&root, area), true, 1.0f);
        sawProbe = false;
        for (int y = 0; y < picture.getHeight(); y += 3)
            for (int x = 0; x < picture.getWidth(); x += 3)
            {
                const auto p = picture.getPixelAt(x, y);
                sawProbe = sawProbe || (p.getRed() > p.getGreen() + 20 && p.getRed() > p.getBlue() + 20);
            }
        return probe.paints;
    };
    for (const auto size : {WindowSize{1560, 940}, WindowSize{2000, 1205}})
    {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        editor->setSize(size.width, size.height);
        // The panel's bounds are relative to the settings layer, so the layer's position is added
        // to get root coordinates. The inset of 20 below keeps the sampled area off the panel's
        // edges.
        const auto panel = layer.getPanelBounds() + layer.getPosition();
        bool sawProbe = false;
        EXPECT_EQ(paintsOf(panel.reduced(20), sawProbe), 0);
        EXPECT_FALSE(sawProbe);
        // The margin between the panel and the layer's edge.
        EXPECT_GT(paintsOf(layer.getBounds().withRight(panel.getX() - 2), sawProbe), 0);
        EXPECT_TRUE(sawProbe);
    }

    // Closed: all of it shows again.
    layer.setVisible(false);
    bool sawProbe = false;
    EXPECT_GT(paintsOf(layer.getPanelBounds() + layer.getPosition(), sawProbe), 0);
    EXPECT_TRUE(sawProbe);
    // The root does not own the probe, which is a local of this test, so it is taken out before
    // both go away.
    root.removeChildComponent(&probe);
}

TEST_F(PluginEditorTest, TheLogoOpensTheSettingsAndItsStarStartsATransmission)
{
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    auto& logo = editor->getLogoArea();
    auto& settings = editor->getSettingsLayer();
    auto& overlay = editor->getTransmissionOverlay();
    EXPECT_EQ(logo.getTooltip(), "Click the ZorvVesk logo (left or right) to open Settings.");
    // This property marks a control whose tip is shown even with Help off. The persistent tooltip
    // window gives no tip for controls without it.
    EXPECT_TRUE(static_cast<bool>(logo.getProperties()["zorvAlwaysTooltip"]));

    // 7 units from the star: an ordinary right click.
    ZorvTest::pressAndRelease(logo, {205.5f + 7.0f, 56.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(overlay.isVisible());
    // Closed again so that the next check shows what the click on the star did, not what the last
    // click left open.
    settings.setVisible(false);

    // 6 units from the star's centre still hits it, while 7 units, tried above, misses. The limit
    // therefore lies between the two, and only a right click within it starts a transmission.
    ZorvTest::pressAndRelease(logo, {205.5f, 56.0f + 6.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_FALSE(overlay.getText().isEmpty());
    // In front of the header, between the logo and the level controls.
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(312, 15, 848, 120));
    // Only always-on-top layers (the settings overlay, hidden here) may stand above it.
    const auto* parent = overlay.getParentComponent();
    // Children are stored from back to front, so those after the overlay's index are the ones
    // drawn over it.
    for (int i = parent->getIndexOfChildComponent(&overlay) + 1; i < parent->getNumChildComponents(); ++i)
        EXPECT_TRUE(parent->getChildComponent(i)->isAlwaysOnTop());

    // A left click on the star opens the settings.
    ZorvTest::pressAndRelease(logo, {205.5f, 56.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(settings.isVisible());
}

// The framework's tooltip windows poll the pointer for as long as they exist, so they exist only
// while the pointer is over the editor; Help's only while Help is on, and then the persistent one
// stands back.
TEST_F(PluginEditorTest, TooltipWindowsFollowThePointerAndHelpAndThePersistentOneStandsBack)
{
    bool over = false;
    // Replaces the question of where the pointer is with the flag above, so the result does not
    // depend on the real mouse. It is created before the editor and therefore stays in force until
    // the editor is gone.
    const ZorvPointer::ScopedProbe probe([&over](const juce::Component&) { return over; });
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    editor->timerCallback();
    EXPECT_EQ(editor->getPersistentTooltipWindow(), nullptr);
    editor->getHelpButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_TRUE(editor->areHelpTooltipsEnabled());
    EXPECT_EQ(editor->getHelpTooltipWindow(), nullptr) << "Help is on, but the pointer is elsewhere";

    over = true;
    editor->timerCallback();
    auto* persistent = editor->getPersistentTooltipWindow();
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(persistent->getParentComponent(), editor.get());
    EXPECT_NE(editor->getHelpTooltipWindow(), nullptr);
    ASSERT_NE(persistent->shouldSuppressTips, nullptr);
    EXPECT_TRUE(persistent->shouldSuppressTips());
    // The logo is marked for permanent tips, yet its tip is empty here because Help is on.
    // Otherwise both windows could show a tip for the same control.
    EXPECT_TRUE(persistent->getTipFor(editor->getLogoArea()).isEmpty());

    editor->getHelpButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(editor->areHelpTooltipsEnabled());
    EXPECT_EQ(editor->getHelpTooltipWindow(), nullptr);
    // Compares with the pointer taken earlier: turning Help off must leave the same window in
    // place, not build another.
    ASSERT_EQ(editor->getPersistentTooltipWindow(), persistent) << "the persistent one stays while the pointer does";
    EXPECT_FALSE(persistent->shouldSuppressTips());
    // Unmarked controls never get a tip from the persistent window.
    EXPECT_TRUE(persistent->getTipFor(editor->getLevelControl(0)).isEmpty());

    editor->getHelpButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_NE(editor->getHelpTooltipWindow(), nullptr);
    over = false;
    // Destroys both tooltip windows, so the persistent pointer held above must not be used after
    // this tick.
    editor->timerCallback();
    EXPECT_EQ(editor->getPersistentTooltipWindow(), nullptr);
    EXPECT_EQ(editor->getHelpTooltipWindow(), nullptr);
    EXPECT_TRUE(editor->areHelpTooltipsEnabled()) << "leaving changes no setting";
}

int textFieldsIn(const juce::Component& root)
{
    // Counts the component itself and then all of its descendants, whether visible or not. A
    // hidden field still makes the desktop poll, so its existence is what matters.
    int count = dynamic_cast<const juce::TextEditor*>(&root) != nullptr ? 1 : 0;
    for (const auto* child : root.getChildren())
        count += textFieldsIn(*child);
    return count;
}

// Every framework text field makes the desktop poll the pointer for as long as it exists, so a
// field exists only while a dialog or page that shows it is open.
TEST_F(PluginEditorTest, TextFieldsExistOnlyWhileWhatShowsThemIsOpen)
{
    using Content = ZorvVeskRandomisationSettingsContent;
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    EXPECT_EQ(textFieldsIn(*editor), 0) << "at rest";

    auto& settings = editor->getSettingsLayer();
    settings.show();
    struct Case
    {
        int section;
        int fields;
    };
    // ABOUT comes first and last: leaving the section must destroy its field, and returning must
    // make it again.
    for (const auto c : {Case{Content::aboutSection, 1}, Case{Content::updatesSection, 0}, Case{Content::midiSection, 0},
                         Case{Content::uiSection, 0}, Case{Content::aboutSection, 1}})
    {
        settings.getContent().showSection(c.section);
        EXPECT_EQ(textFieldsIn(*editor), c.fields) << "section " << c.section;
    }
    settings.setVisible(false);
    // The layer still has ABOUT as its current section, so hiding the layer must itself remove the
    // field; changing section is not the only way out. Showing it again has to bring the field
    // back without a call to showSection.
    EXPECT_EQ(textFieldsIn(*editor), 0) << "the overlay closed on its ABOUT page";
    settings.show();
    EXPECT_EQ(textFieldsIn(*editor), 1) << "and opened on it again";
    settings.setVisible(false);

    auto& presets = editor->getPresetLayer();
    presets.showSave(userPresetFolder());
    EXPECT_EQ(textFieldsIn(*editor), 1);
    // Switches from saving to loading without closing the layer in between, so the name field must
    // go with the change of view and not only when the layer is hidden.
    presets.showLoad(userPresetFolder());
    EXPECT_EQ(textFieldsIn(*editor), 0);
    presets.showSave(userPresetFolder());
    presets.setVisible(false);
    EXPECT_EQ(textFieldsIn(*editor), 0);
}

TEST_F(PluginEditorTest, TheSettingsHelpAndARightClickOnHelpOpenTheManual)
{
    juce::StringArray opened;
    // Catches requests to open something outside the program and answers true, as if it had
    // worked. The test can count them, and no real viewer is started.
    const ZorvExternal::ScopedRecorder recorder([&opened](const juce::String& target) {
        opened.add(target);
        return true;
    });
    useMode(ZorvScaling::relaxedMode);
    auto editor = open();
    auto& manual = editor->getManualViewer();
    ASSERT_NE(editor->getSettingsLayer().onShowManual, nullptr);
    editor->getSettingsLayer().onShowManual();
    ZorvTest::pressAndRelease(editor->getHelpButton(), {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    // No manual ships beside the test program: both times the system is asked to show it.
    EXPECT_EQ(opened.size(), 2) << opened.joinIntoString(", ");
    EXPECT_FALSE(manual.isVisible());
    EXPECT_FALSE(editor->areHelpTooltipsEnabled()) << "a right click never toggles Help";
    // The tooltip names the manual that the right click looks for, and no other kind of file.
    const auto tooltip = editor->getHelpButton().getTooltip();
    EXPECT_TRUE(tooltip.contains(ManualViewer::manualFileName)) << tooltip;
    EXPECT_FALSE(tooltip.contains("PDF")) << tooltip;
}

TEST_F(PluginEditorTest, TwoEditorsShareOneThemeAndTheSecondKeepsListening)
{
    useMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor other;
    auto first = open();
    auto second = std::make_unique<ZorvVeskAudioProcessorEditor>(other);
    // The second editor and the fixture still hold the theme, so closing the first must remove
    // only its own listener. The mode change after it has to reach the second editor and refit its
    // window.
    first.reset();
    theme->setScalingMode(ZorvScaling::compactMode);
    EXPECT_EQ(second->getScalingMode(), ZorvScaling::compactMode);
    EXPECT_EQ(sizeOf(*second), (WindowSize{1560, 972}));
}

TEST_F(PluginEditorTest, OpenedAndClosedFiftyTimesWithTheProcessorAlive)
{
    useMode(ZorvScaling::relaxedMode);
    std::weak_ptr<ZorvTheme::Manager> watch = theme;
    // With the fixture's share gone, the editors are the theme's only owners. Without this line
    // the manager would outlive each editor and the expiry check in the loop would fail.
    theme.reset();
    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        // As a host does it: the processor makes its editor, the host deletes it.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(processor.getActiveEditor(), editor.get());
        auto* zorv = dynamic_cast<ZorvVeskAudioProcessorEditor*>(editor.get());
        ASSERT_NE(zorv, nullptr);
        // Each round gets a new manager, since the last one went with its editor. The mode set at
        // the start must therefore outlive the manager it was set on.
        EXPECT_EQ(zorv->getScalingMode(), ZorvScaling::relaxedMode);
        // Only a weak reference is kept: the shared pointer returned here is temporary, so the
        // editor alone decides how long the manager lives.
        watch = ZorvTheme::Manager::getShared(); // the editor's own
        EXPECT_TRUE(processor.getModulationHistoryRing().hasReaders()); // its source displays' feed
        if (i % 5 == 0)
        {
            // A transmission and a sweep still running as it closes.
            zorv->getTransmissionOverlay().startTransmission();
            zorv->getHyperspaceSweep().start();
            zorv->getHyperspaceSweep().timerCallback();
        }
        // In even rounds the messages run while the editor is open. In odd rounds they stay queued
        // and arrive in a later round or at the end, after their editor is gone. Round 0 starts
        // the animations and dispatches; round 5 starts them and closes with everything still
        // pending.
        if (i % 2 == 0)
            zorv::test::dispatchPendingMessages(); // some deferred size calls run, others find the editor gone
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        EXPECT_TRUE(watch.expired()) << "the theme goes with the last editor";
        EXPECT_FALSE(processor.getModulationHistoryRing().hasReaders());
    }
    // The late calls of the closed editors find nothing to do.
    zorv::test::dispatchMessagesUntil([] { return false; }, 400);
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
    EXPECT_TRUE(watch.expired());
    // Back to the count taken before the loop, so no round left a window on the desktop.
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_EQ(storedSize(processor), (WindowSize{1560, 940}));
}
} // namespace

// Some hosts resize the window while they open it: the editor puts its opening size back at the
// next tick, after 90 ms and after 300 ms, and leaves a later resize alone.
TEST_F(PluginEditorTest, AHostResizingTheWindowAsItOpensIsOverruledForItsFirstThreeHundredMilliseconds)
{
    useMode(ZorvScaling::classicMode);
    auto editor = open();
    // Uses the real clock, not the fixture's: the corrections after opening are real delayed calls
    // that arrive through the message loop. The fixture's clock only feeds the wait before a size
    // is saved.
    const auto start = juce::Time::getMillisecondCounter();
    const auto opened = sizeOf(*editor);
    // 1660 by 1000 lies within classic's limits and classic has no fixed aspect, so the editor has
    // no other reason to change this size.
    const WindowSize hostSize{opened.width + 100, opened.height + 60};
    const auto elapsedAtLeast = [start](juce::uint32 ms) {
        return zorv::test::dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() - start >= ms; },
                                                 5000);
    };

    editor->setSize(hostSize.width, hostSize.height);
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return sizeOf(*editor) == opened; }, 1000));
    // By 150 ms the corrections at the next tick and at 90 ms have passed, so only the one at 300
    // ms can undo the next resize. That resize has to land before 300 ms, or nothing would be left
    // to reverse it.
    ASSERT_TRUE(elapsedAtLeast(150));
    editor->setSize(hostSize.width, hostSize.height);
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return sizeOf(*editor) == opened; }, 1000));

    // 800 ms is well past the last correction. The wait until 1000 ms then gives a late one time
    // to arrive, so an unchanged size means that none came.
    ASSERT_TRUE(elapsedAtLeast(800));
    editor->setSize(hostSize.width, hostSize.height);
    ASSERT_TRUE(elapsedAtLeast(1000));
    EXPECT_EQ(sizeOf(*editor), hostSize);
}


namespace
{
// Whether the component and every parent up to `top` is visible (the editor has no window here).
bool visibleWithin(juce::Component& component, juce::Component& top)
{
    // Walks up the parents instead of asking isShowing, which is false for anything without a
    // window on screen. The check for top comes first, so top's own visibility does not count.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == &top)
            return true;
        if (!c->isVisible())
            return false;
    }
    // Reached when the chain of parents ends without meeting top: a component that is not inside
    // it never counts as visible.
    return false;
}

// The texts of every visible label under `parent` that the label cuts short.
void collectCutLabels(juce::Component& top, juce::Component& parent, juce::StringArray& cut)
{
    // Goes into hidden children too; their labels are then turned down by visibleWithin. A label
    // that is merely covered by a layer in front still counts, because its visible flag is set.
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*>(child);
            label != nullptr && label->getText().isNotEmpty() && visibleWithin(*label, top)
            && !zorv::test::showsWholeText(*label))
            cut.add(label->getText() + " (" + juce::String(label->getWidth()) + " x "
                    + juce::String(label->getHeight()) + ")");
        collectCutLabels(top, *child, cut);
    }
}

// Every label of every page, tab and settings section reads whole at each mode's usual and
// smallest size.
TEST_F(PluginEditorTest, NoLabelCutsItsTextOnAnyPageOrSettingsSection)
{
    struct Case
    {
        int mode;
        int width, height;
    };
    // 915 by 570 and 936 by 564 are the smallest sizes of compact and relaxed, where the scaled
    // text has the least room.
    const Case cases[] = {
        {ZorvScaling::classicMode, 1560, 940},
        {ZorvScaling::compactMode, 1560, 972},
        {ZorvScaling::compactMode, 915, 570},
        {ZorvScaling::relaxedMode, 936, 564},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
        useMode(c.mode);
        auto editor = open();
        editor->setBounds(0, 0, c.width, c.height);
        // Starts a new list at each call and only expects, so one cut label does not stop the
        // remaining pages from being checked, and each failure names its place.
        const auto check = [&](const juce::String& where) {
            juce::StringArray cut;
            collectCutLabels(*editor, *editor, cut);
            EXPECT_TRUE(cut.isEmpty()) << where << ": " << cut.joinIntoString(", ");
        };

        check("main page");
        editor->showPage(ZorvVeskAudioProcessorEditor::lfosPage);
        for (int tab = 0; tab < LfoPage::numTabs; ++tab)
        {
            editor->getLfoPage().getTabs().setCurrentTabIndex(tab);
            check("LFO page tab " + juce::String(tab));
        }
        editor->showPage(ZorvVeskAudioProcessorEditor::matrixPage);
        check("matrix page");

        auto& layer = editor->getSettingsLayer();
        layer.show();
        auto& content = layer.getContent();
        for (int section = 0; section < ZorvVeskRandomisationSettingsContent::numSections; ++section)
        {
            content.showSection(section);
            check("settings section " + juce::String(section));
        }
        // The loop above ends on the last section, so the randomisation section is opened again
        // before its profile tabs are clicked.
        content.showSection(ZorvVeskRandomisationSettingsContent::randomisationSection);
        for (int tab = 0; tab < ZorvVeskRandomisationSettingsContent::numProfileTabs; ++tab)
        {
            content.getTabButton(tab).triggerClick();
            zorv::test::dispatchPendingMessages();
            // Makes sure that the posted click has really changed the tab. Otherwise the same tab
            // could be checked again and again under different numbers.
            ASSERT_EQ(content.getCurrentProfileTab(), tab);
            check("profile tab " + juce::String(tab));
        }
    }
}
} // namespace
