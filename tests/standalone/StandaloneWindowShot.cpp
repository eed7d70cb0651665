// Desktop check of the standalone program's window under an X server: the window is resized
// through the X server, as a window manager resizes it, to sizes below, above and off each
// scaling mode's limits and aspect. The window must end at a size the mode allows, the editor
// must fill it, and the header's OUTPUT knob and the rack's right-hand column must be inside it,
// judged from the X server's own picture of the window. The pictures land beside the program.
// A program of its own: it needs a screen larger than the modes' largest windows (the test
// command gives it one) and the window-manager atoms before the framework first talks to X.
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "processor/PluginProcessor.h"

#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/X11Desktop.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
// The standalone program's window, after the modules it is built on.
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace zorv::test::x11;

bool haveDisplay = false;

// A colour the editor never paints: any of it inside the window is a strip nobody painted.
const juce::Colour windowGround(0xffff00ff);

ZorvVeskAudioProcessorEditor* editorOf(juce::StandaloneFilterWindow& window)
{
    auto* processor = window.getAudioProcessor();
    return processor != nullptr ? dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor->getActiveEditor()) : nullptr;
}

// Runs the loop until the window has kept one size, in the framework and on the X server, for a
// while (it may answer a resize with a size of its own).
void waitForTheWindowToSettle(juce::StandaloneFilterWindow& window)
{
    juce::Rectangle<int> last;
    auto stableSince = juce::Time::getMillisecondCounterHiRes();
    const auto end = stableSince + 8000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        zorv::test::dispatchMessagesUntil([] { return false; }, 50);
        const auto now = windowGeometry(window.getWindowHandle()).withPosition(window.getScreenPosition());
        const bool agreed = now.getWidth() == window.getWidth() && now.getHeight() == window.getHeight();
        if (now != last || !agreed)
        {
            last = now;
            stableSince = juce::Time::getMillisecondCounterHiRes();
        }
        else if (juce::Time::getMillisecondCounterHiRes() - stableSince > 600.0)
        {
            return;
        }
    }
}

int countColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt(x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return count;
}

// Rows or columns of the area in which every pixel is pure black: parts of the window that were
// never drawn. The editor's darkest ground is not pure black.
int blackLines(const juce::Image& image, juce::Rectangle<int> area, bool columns)
{
    int lines = 0;
    const int outer = columns ? area.getWidth() : area.getHeight();
    const int inner = columns ? area.getHeight() : area.getWidth();
    for (int i = 0; i < outer; ++i)
    {
        bool black = true;
        for (int j = 0; j < inner && black; ++j)
        {
            const auto p = columns ? image.getPixelAt(area.getX() + i, area.getY() + j)
                                   : image.getPixelAt(area.getX() + j, area.getY() + i);
            black = (p.getARGB() & 0x00ffffffu) == 0;
        }
        lines += black ? 1 : 0;
    }
    return lines;
}

// How many pixels of the area differ clearly from its first pixel: something is drawn there.
int drawnPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return 0;
    const auto first = image.getPixelAt(area.getX(), area.getY());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            count += std::abs(p.getBrightness() - first.getBrightness()) > 0.15f ? 1 : 0;
        }
    return count;
}

class StandaloneWindowDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay)
            GTEST_SKIP() << "no X display";
        ZorvTest::useTestFont();
        theme = ZorvTheme::Manager::getShared();
    }

    void TearDown() override
    {
        if (theme != nullptr)
            theme->setScalingMode(ZorvScaling::compactMode);
        theme.reset();
    }

    std::shared_ptr<ZorvTheme::Manager> theme;
};

TEST_F(StandaloneWindowDesktop, AWindowManagerResizeEndsAtASizeTheModeAllowsAndTheEditorFillsTheWindow)
{
    struct Case
    {
        const char* what;
        int width, height;
    };
    struct ModeCases
    {
        int mode;
        const char* name;
        std::vector<Case> cases;
    };
    const ModeCases modes[] = {
        {ZorvScaling::compactMode,
         "compact",
         {{"below", 700, 450}, {"off-aspect-tall", 1100, 1400}, {"off-aspect-wide", 1900, 1144},
          {"above", 2700, 1750}}},
        {ZorvScaling::relaxedMode,
         "relaxed",
         {{"off-aspect-tall", 2390, 1580}, {"below", 800, 500}, {"above", 2750, 1700}, {"off-aspect-wide", 2000, 900}}},
        {ZorvScaling::classicMode,
         "classic",
         {{"below", 1200, 800}, {"above", 2300, 1700}, {"narrow-and-tall", 1300, 1450}, {"wide-and-low", 2100, 800}}},
    };

    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.name);
        theme->setScalingMode(m.mode);
        // The program's own window with its processor and editor; no settings file.
        juce::StandaloneFilterWindow window("ZorvVesk Zuri", windowGround, nullptr, false);
        window.setTopLeftPosition(30, 30);
        window.setVisible(true);
        auto* editor = editorOf(window);
        ASSERT_NE(editor, nullptr);
        // A resize sent while the editor still holds its opening size would be undone by it, as
        // it undoes a host's: a window manager's own resize comes after the window has opened.
        ASSERT_TRUE(zorv::test::dispatchMessagesUntil(
            [&] { return window.isShowing() && !editor->isHoldingItsOpeningSize(); }, 10000));
        waitForTheWindowToSettle(window);
        ASSERT_EQ(editor->getScalingMode(), m.mode);

        for (const auto& c : m.cases)
        {
            SCOPED_TRACE(juce::String(c.what) + " " + juce::String(c.width) + "x" + juce::String(c.height));
            resizeWindow(window.getWindowHandle(), c.width, c.height);
            waitForTheWindowToSettle(window);

            // The largest size the mode allows inside what the window manager offered, less the
            // window's frame and the standalone's notification bar above the editor (shown while
            // the input is muted against a feedback loop).
            auto border = window.getContentComponentBorder();
            border.setTop(border.getTop() + editor->getY());
            const auto expected = ZorvScaling::fitInsideScalingMode(
                m.mode, {c.width - border.getLeftAndRight(), c.height - border.getTopAndBottom()});
            EXPECT_EQ(editor->getWidth(), expected.width);
            EXPECT_EQ(editor->getHeight(), expected.height);
            const auto onX = windowGeometry(window.getWindowHandle());
            EXPECT_EQ(onX.getWidth(), expected.width + border.getLeftAndRight());
            EXPECT_EQ(onX.getHeight(), expected.height + border.getTopAndBottom());

            // The X server's picture of the window: the editor covers the whole content area.
            const auto windowOnScreen = window.getScreenBounds();
            // A slow build (a sanitizer) can take the picture before the resized editor's first
            // paint reaches the server: look again until it is whole, or give the last one.
            juce::Image picture;
            zorv::test::dispatchMessagesUntil(
                [&]
                {
                    picture = captureScreen(windowOnScreen);
                    if (! picture.isValid())
                        return false;
                    const auto shown = border.subtractedFrom(picture.getBounds());
                    return countColour(picture, shown, windowGround) == 0 && blackLines(picture, shown, true) == 0
                           && blackLines(picture, shown, false) == 0;
                },
                10000);
            ASSERT_TRUE(picture.isValid());
            ASSERT_NE(zorv::test::writeSnapshot(picture, juce::String("standalone-resize-") + m.name + "-" + c.what
                                                             + "-" + juce::String(c.width) + "x"
                                                             + juce::String(c.height) + ".png"),
                      juce::File());
            const auto content = border.subtractedFrom(picture.getBounds());
            EXPECT_EQ(countColour(picture, content, windowGround), 0) << "unpainted strips";
            EXPECT_EQ(blackLines(picture, content, true), 0) << "columns never drawn";
            EXPECT_EQ(blackLines(picture, content, false), 0) << "rows never drawn";
            EXPECT_EQ(editor->getScreenBounds(), content.translated(windowOnScreen.getX(), windowOnScreen.getY()));

            // The header's right end and the rack's right-hand column are inside, and drawn.
            auto& output = editor->getLevelControl(3);
            auto& rack = editor->getEffectRack();
            const std::pair<const char*, juce::Rectangle<int>> parts[] = {
                {"OUTPUT knob", output.getScreenBounds()},
                {"rack column, top", rack.localAreaToGlobal(rack.getCardBounds(4))},
                {"rack column, bottom", rack.localAreaToGlobal(rack.getCardBounds(9))},
            };
            for (const auto& [name, onScreen] : parts)
            {
                SCOPED_TRACE(name);
                const auto inPicture = onScreen.translated(-windowOnScreen.getX(), -windowOnScreen.getY());
                EXPECT_TRUE(content.contains(inPicture)) << inPicture.toString() << " in " << content.toString();
                EXPECT_GT(drawnPixels(picture, inPicture.getIntersection(content)), inPicture.getWidth());
            }
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    haveDisplay = std::getenv("DISPLAY") != nullptr && zorv::test::x11::holdWindowManagerAtoms();
    // Per-user files of this run go to a home of its own.
    const auto home = zorv::test::x11::useHomeOfItsOwn("zorv-standalone-home-");
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
