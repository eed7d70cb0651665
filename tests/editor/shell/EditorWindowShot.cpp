// Desktop checks of the editor window under an X server: the window on the desktop in every
// scaling mode and with every overlay, saved as PNG pictures in the build folder, and opened and
// closed many times with the processor alive. A program of its own: the window-manager atoms
// must exist before the framework first talks to the X server.
#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/EditorShowing.h"
#include "editor/widgets/SharedTimer.h"
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/MatrixRow.h"
#include "editor/settings/MidiSettingsPage.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "processor/PluginProcessor.h"

#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/MidiTestHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/X11Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Runs the editor in real windows under an X server and checks it through pictures, repaint counts
// and the real message loop. `main` sets this flag before JUCE starts, and the fixture skips its
// tests when it is false. A test usually sets the scaling mode, makes a processor and then a
// window, and lets messages run, because timers, painting and triggered clicks arrive through the
// loop. A wait whose condition just returns false is a plain pause for the time given. Repaint
// counters stay attached to a component until its cached image is cleared.
bool haveDisplay = false;

// The editor as a window of its own on the desktop, as a host or the standalone program shows it.
struct DesktopEditor
{
    // `createEditorIfNeeded` hands over an editor that the caller has to delete, hence the unique
    // pointer. If the cast fails the pointer is null and the body returns before using it.
    explicit DesktopEditor(ZorvVeskAudioProcessor& processor)
        : editor(dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor.createEditorIfNeeded()))
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(juce::ComponentPeer::windowIsResizable);
        editor->setVisible(true);
        // Waits up to five seconds for the window to be mapped and keeps the outcome, since a
        // constructor cannot use a fatal assertion.
        showing = zorv::test::dispatchMessagesUntil([this] { return editor->isShowing(); }, 5000);
        // Let the deferred size calls and the first paint come round.
        zorv::test::dispatchMessagesUntil([] { return false; }, 350);
    }

    ~DesktopEditor()
    {
        // The editor goes first and the loop runs afterwards, so messages it left in the queue are
        // delivered while the processor still exists.
        editor.reset();
        zorv::test::dispatchPendingMessages();
    }

    std::unique_ptr<ZorvVeskAudioProcessorEditor> editor;
    bool showing = false;
};

// Turns a point of the layout root into a pixel of the editor, by the root's transform alone. With
// a pure scale of 0.6, (280, 146) becomes (168, 87.6) and is rounded to (168, 88).
juce::Point<int> onScreen(ZorvVeskAudioProcessorEditor& editor, float x, float y)
{
    return juce::Point<float>(x, y).transformedBy(editor.getLayoutRoot().getTransform()).roundToInt();
}

// Compares channel by channel and leaves alpha out. With a tolerance of 4, red 0x0a still matches
// 0x0e but not 0x0f.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Holds the shared theme manager for the length of a test, so it outlives the processors and
// editors made in the test body.
class EditorWindowDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so `theme` stays null and the body does not run. TearDown
        // still does, and resetting an empty pointer has no effect.
        if (!haveDisplay)
            GTEST_SKIP() << "no X display";
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        theme = ZorvTheme::Manager::getShared();
    }

    void TearDown() override { theme.reset(); }

    std::shared_ptr<ZorvTheme::Manager> theme;
};

// One picture to take. `name` is more than a file name: the test looks for "settings" and
// "presets" in it to choose its checks, so renaming a shot can change what is tested. `setUp` runs
// once the window is open.
struct Shot
{
    const char* name;
    int mode;
    int width, height;
    std::function<void(ZorvVeskAudioProcessorEditor&)> setUp;
};

// Takes each shot with a fresh processor and window, so an overlay or a reordered rack does not
// carry over into the next. Besides writing the picture it probes a few pixels: the header ground,
// the logo and the far corner.
TEST_F(EditorWindowDesktop, PicturesOfEveryScalingModeAndOverlay)
{
    const auto none = [](ZorvVeskAudioProcessorEditor&) {};
    const std::vector<Shot> shots{
        {"editor-relaxed-1560x940.png", ZorvScaling::relaxedMode, 1560, 940, none},
        {"editor-compact-minimum-915x570.png", ZorvScaling::compactMode, 915, 570, none},
        {"editor-compact-1560x972.png", ZorvScaling::compactMode, 1560, 972, none},
        {"editor-relaxed-minimum-936x564.png", ZorvScaling::relaxedMode, 936, 564, none},
        {"editor-classic-1560x940.png", ZorvScaling::classicMode, 1560, 940, none},
        {"editor-classic-1694x1000-one-line.png", ZorvScaling::classicMode, 1694, 1000, none},
        {"editor-overlay-transmission.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) {
             auto& overlay = e.getTransmissionOverlay();
             const auto start = juce::Time::getMillisecondCounterHiRes();
             // The overlay's clock is frozen at the start and then moved by hand, so the typing
             // stands at the same place however slowly the window paints.
             overlay.nowMs = [start] { return start; };
             overlay.startTransmission();
             // Half typed, with the cursor behind the text.
             const auto halfway = start + 1000.0 * overlay.getText().length() / 60.0;
             overlay.nowMs = [halfway] { return halfway; };
             overlay.repaint();
         }},
        {"editor-overlay-transmission-held.png", ZorvScaling::compactMode, 1220, 760,
         [](ZorvVeskAudioProcessorEditor& e) {
             auto& overlay = e.getTransmissionOverlay();
             const auto start = juce::Time::getMillisecondCounterHiRes();
             overlay.nowMs = [start] { return start; };
             // Seeded before the start, so whatever the overlay draws from this generator comes
             // out alike on each run.
             overlay.getRandom().setSeed(3);
             overlay.startTransmission();
             // Typing ends after length / 30 seconds, and half a second more lands in the hold.
             // For 120 characters that is 4000 + 500 = 4500 ms.
             const auto held = start + 1000.0 * (overlay.getText().length() / 30.0 + 0.5);
             overlay.nowMs = [held] { return held; };
             overlay.repaint();
         }},
        {"editor-overlay-settings.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) { e.getSettingsLayer().show(); }},
        {"editor-overlay-presets.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) { e.getPresetLayer().showLoad(userPresetFolder()); }},
        {"editor-overlay-update-notice.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) { e.getUpdateNotice().setVisible(true); }},
        {"editor-rack-after-reorder.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) {
             // The card of slot 2 dropped on the place of the seventh, as a drag would drop it.
             auto& rack = e.getEffectRack();
             rack.itemDropped({juce::var("zorvvesk-slot:2"), rack.getCard(2), rack.getCardBounds(6).getCentre()});
             auto& processor = dynamic_cast<ZorvVeskAudioProcessor&>(*e.getAudioProcessor());
             const auto order = processor.getSlotChain().getEffectOrder();
             // Taking 2 out of 0 to 9 leaves 0,1,3,4,5,6,7,8,9; putting it back at position 6
             // places it between 6 and 7.
             EXPECT_EQ(formatEffectOrder(order), "0,1,3,4,5,6,2,7,8,9");
             // Cards are looked up by slot number and places by position. At position 6 the order
             // holds 2, so card 2 must have the bounds of the seventh place.
             for (int position = 0; position < 10; ++position)
                 EXPECT_EQ(rack.getCard(order[(size_t) position])->getBounds(), rack.getCardBounds(position));
             // The selection follows the slot, not the place: it reads 2 although the card now
             // stands at position 6.
             EXPECT_EQ(rack.getSelectedSlot(), 2);
             EXPECT_EQ(e.getDeepEditor().getSlot(), 2);
         }},
        {"editor-page-lfos.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) { e.showPage(ZorvVeskAudioProcessorEditor::lfosPage); }},
        {"editor-page-matrix-help-on.png", ZorvScaling::relaxedMode, 1560, 940,
         [](ZorvVeskAudioProcessorEditor& e) {
             e.showPage(ZorvVeskAudioProcessorEditor::matrixPage);
             e.getHelpButton().triggerClick();
         }},
    };

    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.name);
        // The mode is set before the editor is made, so the window opens in it and no change of
        // mode has to settle.
        theme->setScalingMode(shot.mode);
        ZorvVeskAudioProcessor processor;
        processor.setEditorSize(shot.width, shot.height);
        DesktopEditor window(processor);
        ASSERT_NE(window.editor, nullptr);
        auto& editor = *window.editor;
        ASSERT_TRUE(window.showing);
        ASSERT_NE(editor.getPeer(), nullptr);
        // The size was given to the processor, not to the editor, so this shows that a new editor
        // opens at the stored size.
        EXPECT_EQ(editor.getWidth(), shot.width);
        EXPECT_EQ(editor.getHeight(), shot.height);

        shot.setUp(editor);
        // `setUp` may have posted a click or a deferred layout; this pause lets it arrive before
        // the picture is taken.
        zorv::test::dispatchMessagesUntil([] { return false; }, 120);
        // At scale 1 one picture pixel is one editor pixel, so the points from `onScreen` can be
        // used on it directly.
        const auto picture = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        ASSERT_NE(zorv::test::writeSnapshot(picture, shot.name), juce::File());

        const auto covered = juce::String(shot.name).contains("settings") || juce::String(shot.name).contains("presets");
        if (covered)
        {
            // A full-window layer dims everything beneath it (the settings panel covers the
            // header there, so its dim is probed beside the panel).
            const auto header = onScreen(editor, juce::String(shot.name).contains("settings") ? 60.0f : 280.0f, 146.0f);
            // The bare header is 0x0a0e22, whose brightest channel gives 34 / 255 = 0.13. The
            // limit of 0.1 therefore fails unless the layer really darkens it.
            EXPECT_LT(picture.getPixelAt(header.x, header.y).getBrightness(), 0.1f);
            // The checks below expect the undimmed header and logo, which these two overlays
            // cover.
            continue;
        }

        // The header band where nothing covers it.
        const auto header = onScreen(editor, 280.0f, 146.0f);
        EXPECT_TRUE(near(picture.getPixelAt(header.x, header.y), juce::Colour(0xff0a0e22), 4))
            << picture.getPixelAt(header.x, header.y).toDisplayString(true);
        // The logo's wordmark sits in the top left of the header.
        int lit = 0;
        // Walks 190 x 80 = 15200 points in layout units and reads the pixel each one maps to. In a
        // small window several points share a pixel, so the same threshold works at different
        // scales.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 190; ++x)
            {
                const auto p = onScreen(editor, static_cast<float>(x), static_cast<float>(y));
                lit += picture.getPixelAt(p.x, p.y).getBrightness() > 0.6f ? 1 : 0;
            }
        EXPECT_GT(lit, 500);
        // Scaled modes leave no bars: the content fills the window.
        if (shot.mode != ZorvScaling::classicMode)
        {
            // The last point of the root must land within two pixels of the window's edge, which
            // leaves room for rounding: a root 1560 wide at 0.6 ends at 1559 x 0.6 = 935.4, so
            // 935, against a limit of 934. Classic mode is left out, as it may keep bars.
            const auto corner = onScreen(editor, static_cast<float>(editor.getLayoutRoot().getWidth()) - 1.0f,
                                         static_cast<float>(editor.getLayoutRoot().getHeight()) - 1.0f);
            EXPECT_GE(corner.x, shot.width - 2);
            EXPECT_GE(corner.y, shot.height - 2);
        }
    }
}

// Looks for anything an editor leaves behind when it closes: desktop windows, readers of the
// modulation history, a shifted global hue. The processor stays the same for all fifty rounds, so
// leftovers would add up.
TEST_F(EditorWindowDesktop, OpenedAndClosedFiftyTimesOnTheDesktopWithTheProcessorAlive)
{
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    // Counted before the first editor opens, as the number to come back to.
    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE(i);
        std::unique_ptr<ZorvVeskAudioProcessorEditor> editor(
            dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Every third round waits for the window and starts the animations, so the editor is
        // destroyed while they run. The other rounds close almost at once.
        if (i % 3 == 0)
        {
            ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&editor] { return editor->isShowing(); }, 5000));
            editor->getTransmissionOverlay().startTransmission();
            editor->getHyperspaceSweep().start();
            editor->getHelpButton().triggerClick();
            zorv::test::dispatchMessagesUntil([] { return false; }, 60);
        }
        // Every other one closes before its deferred size calls came round.
        editor.reset();
        // The processor must have forgotten the editor as soon as it is deleted, or the next
        // `createEditorIfNeeded` would hand out a dead one.
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        // Odd rounds leave their messages in the queue, so these arrive during the life of a later
        // editor.
        if (i % 2 == 0)
            zorv::test::dispatchPendingMessages();
    }
    // Gives late messages and closing windows time to finish before the final counts.
    zorv::test::dispatchMessagesUntil([] { return false; }, 400);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_FALSE(processor.getModulationHistoryRing().hasReaders());
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
}
void setRaw(ZorvVeskAudioProcessor& processor, const juce::String& id, float raw)
{
    // The raw value is in the parameter's own units. An unknown identifier fails the test but
    // returns only from this helper, so the caller goes on.
    auto* p = processor.getParameterTree().getParameter(id);
    ASSERT_NE(p, nullptr) << id;
    p->setValueNotifyingHost(p->convertTo0to1(raw));
}

void assignController(ZorvVeskAudioProcessor& processor, int slot, int controller, const juce::String& id)
{
    MidiAssignmentFields fields{controller, 0, processor.getParameterIndex(id), false, false, true};
    processor.getMidiLearn().setMidiAssignment(slot, fields);
}

// The glow is stored as the time at which it ends, on the scale of the high-resolution millisecond
// counter. 0.0 means that the control has not glowed.
double glowOf(juce::Component& c)
{
    return ZorvProperty::get(c, ZorvProperty::midiGlowUntil);
}

// Runs the loop until the editor's own timer has ticked `ticks` more times (two minutes at most),
// calling `between` before each short slice of it: a count of real ticks, however late a loaded
// or instrumented build delivers them.
void runForEditorTicks(ZorvVeskAudioProcessorEditor& editor, int ticks, const std::function<void()>& between = {})
{
    // The target is a tick number, not a duration. When the time limit comes first the function
    // returns without a failure, so a test that depends on the ticks has to compare the count
    // itself.
    const auto target = editor.getTickCount() + static_cast<decltype(editor.getTickCount())>(ticks);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 120000.0;
    while (editor.getTickCount() < target && juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (between)
            between();
        // A slice ends at the target or after 20 ms. With the editor's 50 ms timer, `between` is
        // thus called two or three times for each tick, on the message thread.
        zorv::test::dispatchMessagesUntil([&] { return editor.getTickCount() >= target; }, 20);
    }
}

// Starts counting the repaints of `component` once it has gone quiet: a repaint still on its way
// from the last change (a section shown, a window's late focus event on a busy machine) passes
// during a settling stretch, which ends after ten editor ticks without one (eighty at most).
// A steady poll that repaints keeps every stretch busy and is still counted afterwards.
void countRepaintsOnceSettled(ZorvVeskAudioProcessorEditor& editor, juce::Component& component, int& repaints,
                              bool keepPainting = false)
{
    // Either way the counter stays on the component and refers to the caller's variable. The
    // caller has to clear the cached image before that variable goes out of scope.
    if (keepPainting)
        zorv::test::countRepaintsWhilePainting(component, repaints);
    else
        zorv::test::countRepaints(component, repaints);
    for (int stretch = 0; stretch < 8; ++stretch)
    {
        // Starts from zero in each stretch, so one quiet stretch of ten ticks is enough, whatever
        // the earlier ones counted.
        repaints = 0;
        runForEditorTicks(editor, 10);
        if (repaints == 0)
            break;
    }
    // After eight busy stretches the last count is still in the variable. Clearing it makes the
    // caller's measurement begin here in both cases.
    repaints = 0;
}

// Draws the whole editor and cuts the part out, so neighbours and overlays appear as they do in
// the window. The margin is limited to the editor's bounds, as a part near an edge would otherwise
// ask for pixels outside the picture.
juce::Image pictureOf(ZorvVeskAudioProcessorEditor& editor, juce::Component& part, int margin)
{
    const auto picture = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    const auto area = editor.getLocalArea(&part, part.getLocalBounds()).expanded(margin).getIntersection(
        editor.getLocalBounds());
    return picture.getClippedImage(area);
}


// A glow needs two things: an activity count that moved since the last look, and an editor that is
// showing. The test takes each of them away in turn and uses a third, unassigned control to show
// that flashes do not spread.
TEST_F(EditorWindowDesktop, MidiActivityFlashesOnMovesButNotOnTheFirstPassNorWhileHidden)
{
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    assignController(processor, 0, 20, "inputDb");
    assignController(processor, 1, 21, "cutoff");
    // Activity from before the editor opened is no news.
    ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(1, 20, 10),
                                   juce::MidiMessage::controllerEvent(1, 21, 10)});

    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    // Declared after the window, so it is destroyed before the editor that parents it. It stands
    // for a learnable control other than the header's own.
    MidiLearnSlider client(processor);
    client.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    client.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    client.setBounds(700, 400, 90, 90);
    client.setParameterId("cutoff");
    editor.getLayoutRoot().addAndMakeVisible(client);
    auto& input = editor.getLevelControl(0);
    auto& limit = editor.getLevelControl(2);

    // The first look at the new control takes the old activity as its starting point, so nothing
    // glows.
    editor.timerCallback();
    EXPECT_EQ(glowOf(input), 0.0);
    EXPECT_EQ(glowOf(client), 0.0);

    ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(1, 20, 100),
                                   juce::MidiMessage::controllerEvent(1, 21, 100)});
    // Taken before the tick, so a glow that has just been set must end later than this.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    editor.timerCallback();
    EXPECT_GT(glowOf(input), now);
    EXPECT_GT(glowOf(client), now);
    EXPECT_EQ(glowOf(limit), 0.0);
    zorv::test::dispatchMessagesUntil([] { return false; }, 60);
    ASSERT_NE(zorv::test::writeSnapshot(pictureOf(editor, input, 10), "editor-midi-activity-flash.png"), juce::File());

    // Hidden: no glows, but the Vesk ring keeps following the matrix.
    editor.setVisible(false);
    ASSERT_FALSE(editor.isShowing());
    // The earlier glow times remain in the properties while hidden, so the check is that they do
    // not change, not that they are zero.
    const auto inputGlow = glowOf(input);
    const auto clientGlow = glowOf(client);
    ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(1, 20, 40),
                                   juce::MidiMessage::controllerEvent(1, 21, 40)});
    setRaw(processor, "mod01Source", 16.0f);
    setRaw(processor, "mod01Destination", static_cast<float>(veskDestination));
    setRaw(processor, "mod01Amount", 0.5f);
    setRaw(processor, "mod01Enabled", 1.0f);
    processor.getModulationMatrix().invalidateMatrixCache();
    editor.timerCallback();
    EXPECT_EQ(glowOf(input), inputGlow);
    EXPECT_EQ(glowOf(client), clientGlow);
    EXPECT_TRUE(ZorvProperty::get(editor.getLevelControl(1), ZorvProperty::modActive));

    editor.getLayoutRoot().removeChildComponent(&client);
}

// The same rule as in the timer tests, now in a real window with the real timer running: a routed
// ring and an assigned controller at rest cause no repaint.
TEST_F(EditorWindowDesktop, AShowingEditorAtRestRepaintsNothing)
{
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    assignController(processor, 0, 20, "inputDb");
    setRaw(processor, "mod01Source", 16.0f);
    setRaw(processor, "mod01Destination", static_cast<float>(veskDestination));
    setRaw(processor, "mod01Amount", 0.4f);
    setRaw(processor, "mod01Enabled", 1.0f);
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    zorv::test::dispatchMessagesUntil([] { return false; }, 200);

    int repaints = 0;
    countRepaintsOnceSettled(editor, editor.getLayoutRoot(), repaints);
    // Real timer ticks and direct ones.
    zorv::test::dispatchMessagesUntil([] { return false; }, 600);
    // The 600 ms above hold about twelve real ticks; these 200 direct calls make a rare repaint
    // more likely to show up.
    for (int i = 0; i < 200; ++i)
        editor.timerCallback();
    EXPECT_EQ(repaints, 0);
    // The counter sees what does change.
    flashMidiGlow(editor.getLevelControl(0));
    EXPECT_GT(repaints, 0);
    editor.getLayoutRoot().setCachedComponentImage(nullptr);
}

// The window's frames wake the message thread anyway; the polling timers ride on them and keep
// their period, rather than each waking the timer thread as well.
TEST_F(EditorWindowDesktop, AnEditorInAWindowTicksItsPollingOnTheDisplaysFrames)
{
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    {
        // The inner block closes the window, so the last check can see the shared timer without
        // the frames of this editor.
        DesktopEditor window(processor);
        ASSERT_TRUE(window.showing);
        auto& editor = *window.editor;
        // Frames start only after the window has been up for a moment. Counting before that would
        // measure the ordinary timer.
        ASSERT_TRUE(zorv::test::dispatchMessagesUntil([] { return ZorvTick::SharedTimer::tickingOnFrames(); }, 3000));
        const auto ticks = editor.getTickCount();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        zorv::test::dispatchMessagesUntil([] { return false; }, 1000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        // Its 50 ms timer: no tick is lost to the frames, and none comes twice.
        const auto expected = elapsed / 50.0;
        // About 1000 / 50 = 20 ticks are due. The lower bound accepts 12, which allows for a
        // loaded machine; the upper one accepts 22, so ticks delivered both by frame and by timer
        // would be caught.
        EXPECT_GE(static_cast<double>(editor.getTickCount() - ticks), expected * 0.6);
        EXPECT_LE(static_cast<double>(editor.getTickCount() - ticks), expected + 2.0);
    }
    // The frames went with the window; whatever still polls runs its own timers again.
    zorv::test::dispatchMessagesUntil([] { return !ZorvTick::SharedTimer::tickingOnFrames(); }, 1000);
    EXPECT_FALSE(ZorvTick::SharedTimer::tickingOnFrames());
}

// Searches depth first and tests the component itself before its children, so the outermost tab
// group on the first matching branch wins. The result is null when there is none.
juce::TabbedComponent* findTabs(juce::Component& root)
{
    if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(&root))
        return tabs;
    for (auto* child : root.getChildren())
        if (auto* tabs = findTabs(*child))
            return tabs;
    return nullptr;
}

void showLfoTab(ZorvVeskAudioProcessorEditor& editor, int tab)
{
    // The page comes first, then the tab, so the tab is chosen on the page in view. If no tabs are
    // found, the assertion ends this helper but not the test that called it.
    editor.showPage(ZorvVeskAudioProcessorEditor::lfosPage);
    auto* tabs = findTabs(editor.getLfoPage());
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentTabIndex(tab);
}

// Goes through the pages and overlays in one window and requires two things of each at rest: no
// repaint, and no more than one window query per editor tick.
TEST_F(EditorWindowDesktop, AtRestEveryPageAndEveryOverlayOverTheLfosPageRepaintNothingAndAskTheWindowOncePerTick)
{
    using Content = ZorvVeskRandomisationSettingsContent;
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    processor.setEditorSize(1560, 940);
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    // The slideshow holds its picture: its cross-fade is a change, not rest.
    editor.getSettingsLayer().getContent().getAboutPage().getSlideshow().setClock([] { return 1000.0; });

    // The states share one editor and run in the order of the list. Each `enter` has to undo what
    // the state before it left behind, so moving an entry can break those after it.
    struct State
    {
        juce::String name;
        std::function<void()> enter;
    };
    std::vector<State> states{{"MAIN", [&] { editor.showPage(ZorvVeskAudioProcessorEditor::mainPage); }},
                              {"MATRIX", [&] { editor.showPage(ZorvVeskAudioProcessorEditor::matrixPage); }}};
    // `tab` is captured by value because the lambda runs after this loop has ended; a reference
    // would point to a variable that is gone. `section` below is treated the same way.
    for (int tab = 0; tab < LfoPage::numTabs; ++tab)
        states.push_back({"LFOs tab " + juce::String(tab), [&, tab] { showLfoTab(editor, tab); }});
    // Leaves the static displays switched on. The settings states that follow switch them off
    // again.
    states.push_back({"LFOs with static LFO displays", [&] {
                          theme->setStaticLfoDisplays(true);
                          showLfoTab(editor, 0);
                      }});
    for (int section = 0; section < Content::numSections; ++section)
        states.push_back({"settings section " + juce::String(section) + " over the LFOs page", [&, section] {
                              theme->setStaticLfoDisplays(false);
                              showLfoTab(editor, 6);
                              editor.getSettingsLayer().show();
                              editor.getSettingsLayer().getContent().showSection(section);
                          }});
    states.push_back({"preset browser over the LFOs page", [&] {
                          editor.getSettingsLayer().setVisible(false);
                          showLfoTab(editor, 6);
                          editor.getPresetLayer().showLoad(userPresetFolder());
                      }});

    for (const auto& state : states)
    {
        SCOPED_TRACE(state.name);
        state.enter();
        int repaints = 0;
        // Painting goes on while counting, because a component that stops being painted might also
        // stop asking for repaints and look at rest.
        countRepaintsOnceSettled(editor, editor.getLayoutRoot(), repaints, true);
        const auto queries = ZorvShowing::windowQueryCount();
        const auto ticks = editor.getTickCount();
        // A second of ticks.
        runForEditorTicks(editor, 20);
        EXPECT_EQ(repaints, 0);
        // `runForEditorTicks` can give up silently, and without ticks both other checks would pass
        // on nothing.
        EXPECT_GT(editor.getTickCount(), ticks);
        // Twenty ticks allow twenty queries, so the answer has to be shared within a tick and not
        // fetched again by each display.
        EXPECT_LE(ZorvShowing::windowQueryCount() - queries, editor.getTickCount() - ticks);
        editor.getLayoutRoot().setCachedComponentImage(nullptr);
    }
    editor.getPresetLayer().setVisible(false);
}

// The counterpart to the tests at rest: while audio moves the source, its scope and mini display
// must repaint when they can be seen and stay quiet when covered, on another page or in a hidden
// editor.
TEST_F(EditorWindowDesktop, AMovingSourceRepaintsItsDisplaysOnlyWhereTheyCanBeSeen)
{
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    // `prepareToPlay` alone does not store the rate and block size in a JUCE processor. A host
    // sets them first, so the test does too.
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    // Displace's panel: its scope and live-output strip, and its mini display on the page.
    showLfoTab(editor, 6);
    auto& panel = editor.getLfoPage().getMotionPanel(0);
    auto& scope = panel.getScope();
    auto& mini = editor.getLfoPage().getMiniDisplay(6);
    ASSERT_TRUE(scope.isVisible());

    // Audio runs for a second of editor ticks while the messages come round; the source moves.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto runAudio = [&] {
        runForEditorTicks(editor, 20, [&] {
            // Two blocks of 512 at 48000 Hz are 1024 / 48000 = 21.3 ms of sound for a slice of
            // about 20 ms, so the source moves at nearly its real speed.
            for (int b = 0; b < 2; ++b)
            {
                // The processor writes its output into the same buffer, which would otherwise be
                // fed back in as the next input.
                buffer.clear();
                processor.processBlock(buffer, midi);
            }
        });
    };
    // `hide` and `show` belong together: `show` has to restore the starting state, since the next
    // case begins from it.
    struct Case
    {
        const char* what;
        std::function<void()> hide, show;
        bool scopeSeen, miniSeen;
    };
    const Case cases[] = {
        {"shown", [] {}, [] {}, true, true},
        {"under the settings overlay", [&] { editor.getSettingsLayer().show(); },
         [&] { editor.getSettingsLayer().setVisible(false); }, false, false},
        {"under the preset browser", [&] { editor.getPresetLayer().showLoad(userPresetFolder()); },
         [&] { editor.getPresetLayer().setVisible(false); }, false, false},
        {"on the MATRIX page", [&] { editor.showPage(ZorvVeskAudioProcessorEditor::matrixPage); },
         [&] { showLfoTab(editor, 6); }, false, false},
        {"on another tab (the page's mini display still shows)", [&] { showLfoTab(editor, 0); },
         [&] { showLfoTab(editor, 6); }, false, true},
        {"in a hidden editor", [&] { editor.setVisible(false); }, [&] { editor.setVisible(true); }, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.hide();
        // The change of view itself causes repaints. They pass here, before the counters go on.
        zorv::test::dispatchMessagesUntil([] { return false; }, 150);
        int scopeRepaints = 0, miniRepaints = 0;
        zorv::test::countRepaintsWhilePainting(scope, scopeRepaints);
        zorv::test::countRepaintsWhilePainting(mini, miniRepaints);
        runAudio();
        // About thirty feed ticks in twenty editor ticks while the source moves.
        if (c.scopeSeen)
            EXPECT_GT(scopeRepaints, 10);
        else
            EXPECT_EQ(scopeRepaints, 0);
        if (c.miniSeen)
            EXPECT_GT(miniRepaints, 10);
        else
            EXPECT_EQ(miniRepaints, 0);
        // The counters refer to variables of this pass of the loop, so both come off before it
        // ends and before `show` repaints the displays.
        scope.setCachedComponentImage(nullptr);
        mini.setCachedComponentImage(nullptr);
        c.show();
        zorv::test::dispatchMessagesUntil([] { return false; }, 150);
    }
}

// Takes the learn notice and the ring through their states for the pictures. Between them stand
// checks on the text and on the knob's properties, so a wrong state fails even if nobody looks at
// the images.
TEST_F(EditorWindowDesktop, PicturesOfTheLearnNoticeAndTheVeskRing)
{
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    auto* vesk = dynamic_cast<VeskHeaderKnob*>(&editor.getLevelControl(1));
    ASSERT_NE(vesk, nullptr);

    // The direct tick comes first, so a captured controller or a changed route is already taken up
    // when the picture is made.
    const auto snap = [&editor](const char* name) {
        editor.timerCallback();
        zorv::test::dispatchMessagesUntil([] { return false; }, 80);
        const auto picture = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        EXPECT_NE(zorv::test::writeSnapshot(picture, name), juce::File()) << name;
        return picture;
    };

    // Hands over the menu's answer directly, which starts the learn without a popup on the
    // desktop.
    vesk->handleMenuResult(VeskHeaderKnob::learnItem);
    ASSERT_TRUE(editor.getLearnNotice().isVisible());
    EXPECT_TRUE(editor.getLearnNotice().getText().startsWith("MIDI LEARN: move a controller for "));
    const auto learning = snap("editor-learn-notice.png");
    // The notice's outline is drawn in the window, under the knob.
    const auto bounds = editor.getLocalArea(&editor.getLayoutRoot(), editor.getLearnNotice().getBounds());
    const auto inside = learning.getPixelAt(bounds.getCentreX(), bounds.getY() + 2);
    EXPECT_LT(inside.getBrightness(), 0.3f) << inside.toDisplayString(true);

    // This only captures controller 11 on channel 2. The tick inside `snap` commits it, and then
    // the notice changes to the learned text.
    ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(2, 11, 64)});
    snap("editor-learn-notice-learned.png");
    EXPECT_TRUE(editor.getLearnNotice().getText().startsWith("MIDI LEARNED: CC 11 (ch 2)  >  "));

    const auto ring = [&](const char* name) {
        editor.timerCallback();
        zorv::test::dispatchMessagesUntil([] { return false; }, 80);
        EXPECT_NE(zorv::test::writeSnapshot(pictureOf(editor, *vesk, 6), name), juce::File()) << name;
    };
    ring("vesk-ring-unrouted.png");
    setRaw(processor, "mod01Source", 16.0f);
    setRaw(processor, "mod01Destination", static_cast<float>(veskDestination));
    setRaw(processor, "mod01Amount", 0.6f);
    setRaw(processor, "mod01Enabled", 1.0f);
    processor.getModulationMatrix().invalidateMatrixCache();
    ring("vesk-ring-routed-depth-0.6.png");
    EXPECT_TRUE(ZorvProperty::get(*vesk, ZorvProperty::modActive));
    setRaw(processor, "mod01Amount", -0.8f);
    processor.getModulationMatrix().invalidateMatrixCache();
    ring("vesk-ring-routed-depth-minus-0.8.png");
    // The depth keeps its sign, so the ring can show modulation below the knob's value as well as
    // above it.
    EXPECT_NEAR(ZorvProperty::get(*vesk, ZorvProperty::modDepth), -0.8, 1e-6);
    // An LFO moving the knob: the ring shows where the modulation has it now.
    setRaw(processor, "mod01Source", 1.0f);
    setRaw(processor, "mod01Amount", 0.7f);
    processor.getModulationMatrix().invalidateMatrixCache();
    // An empty event list still runs the audio callback, and 200 such runs carry the LFO away from
    // where it started.
    for (int i = 0; i < 200; ++i)
        ZorvTest::sendMidi(processor, {});
    ring("vesk-ring-lfo-offset.png");
}


// The MIDI settings page in a window of its own: its timer follows the processor only while it
// shows, and its SET menus open as real popups next to the row's button.
TEST_F(EditorWindowDesktop, MidiSettingsPageFollowsTheProcessorAndOpensItsSetMenus)
{
    // The settings panel behind the page paints the ground.
    struct Panel : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(ZorvTheme::mapColour(0xff090d1eu)); }
    };
    // The order of declaration matters: the look and feel outlives the window and page that use
    // it, and the page is destroyed before the window that holds it.
    ZorvVeskAudioProcessor processor;
    ZorvLookAndFeel lookAndFeel;
    Panel window;
    MidiSettingsPage page(processor);
    window.setLookAndFeel(&lookAndFeel);
    window.addAndMakeVisible(page);
    window.setBounds(40, 40, 980, 700);
    page.setBounds(window.getLocalBounds());
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&] { return page.isShowing(); }, 5000));
    // A popup closes as soon as it finds the program without the keyboard focus.
    page.getRow(0).getSetButton().grabKeyboardFocus();
    ASSERT_TRUE(zorv::test::dispatchMessagesUntil([] { return juce::Process::isForegroundProcess(); }, 5000));

    // Slots 0 and 2 are taken and slot 1 is left free, which lets the learn below show up on row
    // 1.
    assignController(processor, 0, 74, "vesk");
    assignController(processor, 2, 21, "outputDb");
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil(
        [&] { return page.getCountText() == "2 OF 32 SLOTS ASSIGNED"; }, 3000));
    processor.getMidiLearn().toggleMidiLearn("inputDb");
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return page.getRow(1).isLearning(); }, 3000));
    EXPECT_TRUE(zorv::test::writeSnapshot(window.createComponentSnapshot(window.getLocalBounds()),
                                          "midi-settings-page-window.png")
                    .existsAsFile());
    processor.getMidiLearn().cancelMidiLearn();

    auto& desktop = juce::Desktop::getInstance();
    // A popup is recognised as a desktop component beyond this number. The last index is the
    // frontmost one, so it is taken to be the menu.
    const int windowsBefore = desktop.getNumComponents();
    auto popup = [&]() -> juce::Component* {
        return desktop.getNumComponents() > windowsBefore ? desktop.getComponent(desktop.getNumComponents() - 1)
                                                         : nullptr;
    };
    const auto picture = [&](const juce::String& name) {
        ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&] { return popup() != nullptr && popup()->isShowing(); },
                                                      5000));
        // A menu that loses the focus closes by itself a little later. The pause gives it time to
        // do so, and the pointer is fetched again afterwards because the old one might be dead.
        zorv::test::dispatchMessagesUntil([] { return false; }, 300);
        auto* menu = popup();
        ASSERT_NE(menu, nullptr) << "the menu stays open";
        EXPECT_GT(menu->getHeight(), 100);
        EXPECT_TRUE(zorv::test::writeSnapshot(menu->createComponentSnapshot(menu->getLocalBounds()), name)
                        .existsAsFile());
        // Dismissal is completed through the message loop. Waiting for the popup to vanish keeps
        // the next call from taking a picture of the old menu.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return popup() == nullptr; }, 5000));
    };

    page.showSetMenu(0, &page.getRow(0).getSetButton());
    picture("midi-set-menu.png");
    page.showParameterMenu(0, MidiSettingsPage::globalTarget, &page.getRow(0).getSetButton());
    picture("midi-parameter-menu-global.png");
    // Gives slot 4 an effect before its parameter menu is asked for. This menu is also opened
    // without a button to attach to.
    processor.getSlotActions().setSlotEffectType(4, 16, false);
    page.showParameterMenu(2, 4, nullptr);
    picture("midi-parameter-menu-slot.png");
    EXPECT_TRUE(page.getStatusText().isEmpty()) << "a dismissed menu reports nothing";

    window.removeChildComponent(&page);
    // JUCE requires a look and feel to be released by its components before it is destroyed.
    window.setLookAndFeel(nullptr);
}


// A press on a route's destination opens the real popup; closing it without a choice leaves the
// route, its name and the undo history as they were, also for a destination the refilled list no
// longer offers.
TEST_F(EditorWindowDesktop, ADismissedDestinationMenuChangesNothing)
{
    ZorvVeskAudioProcessor processor;
    ZorvLookAndFeel lookAndFeel;
    auto& tree = processor.getParameterTree();
    const auto& route = ZorvModIds::routes[0];
    // A Vowel in slot 0 and a stored route to its Cutoff, which a Vowel does not have.
    processor.getSlotActions().setSlotEffectType(0, 2, false);
    const float stored = static_cast<float>(slotDestinationId(0, 2));
    setRaw(processor, route.destination, stored);
    setRaw(processor, route.source, 1.0f);
    setRaw(processor, route.enabled, 1.0f);
    // Moves the values into the state tree, where the undo manager sees them. Clearing the history
    // afterwards keeps this preparation out of the undo steps.
    processor.flushParameterValuesToState();
    auto& undo = processor.getUndoManager();
    undo.clearUndoHistory();
    // Leaves exactly one known step, the change of the amount, and then opens an empty
    // transaction. An edit made by the menu would land in that one and raise its action count
    // above 0.
    undo.beginNewTransaction("Earlier edit");
    setRaw(processor, route.amount, 0.4f);
    processor.flushParameterValuesToState();
    undo.beginNewTransaction();

    juce::Component window;
    MatrixRow row(tree, processor, 0);
    window.setLookAndFeel(&lookAndFeel);
    window.addAndMakeVisible(row);
    window.setBounds(40, 40, 900, 40);
    row.setBounds(0, 0, 900, 28);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&] { return row.isShowing(); }, 5000));
    row.getDestinationCombo().grabKeyboardFocus();
    ASSERT_TRUE(zorv::test::dispatchMessagesUntil([] { return juce::Process::isForegroundProcess(); }, 5000));
    // Kept from before the menu opens. The name must come from the stored destination, as the list
    // no longer has an entry for it.
    const auto name = row.getDestinationCombo().displayName;
    EXPECT_EQ(name, processor.getModulationMatrix().getDestinationShortName(static_cast<int>(stored)));

    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    auto& combo = row.getDestinationCombo();
    // Both ways of closing without a choice run on the same row, so the second pass also shows
    // that the first left it able to open again.
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "closed with Escape" : "closed from outside");
        ZorvTest::pressAndRelease(combo, {20.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
        ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&] { return desktop.getNumComponents() > windowsBefore; },
                                                      5000));
        zorv::test::dispatchMessagesUntil([] { return false; }, 200);
        if (escape)
            desktop.getComponent(desktop.getNumComponents() - 1)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return desktop.getNumComponents() == windowsBefore; },
                                                      5000));
        // The popup is gone, but its result may still be on the way to the row. The pause lets a
        // wrong reaction happen before the checks.
        zorv::test::dispatchMessagesUntil([] { return false; }, 200);
        EXPECT_EQ(combo.displayName, name) << "the row still names what the route does";
        EXPECT_EQ(tree.getRawParameterValue(route.destination)->load(), stored);
        EXPECT_EQ(tree.getRawParameterValue(route.enabled)->load(), 1.0f);
        // A write to a parameter reaches the undo manager only with this flush, so without it the
        // count of 0 would prove nothing.
        processor.flushParameterValuesToState();
        EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), 0);
        EXPECT_EQ(undo.getUndoDescription(), "Earlier edit");
    }
    window.removeChildComponent(&row);
    window.setLookAndFeel(nullptr);
}
// The tooltip windows follow the pointer as the window reports it: they come when it moves over
// the editor and go when it leaves.
TEST_F(EditorWindowDesktop, TooltipWindowsComeWithThePointerAndGoWithIt)
{
    theme->setScalingMode(ZorvScaling::compactMode);
    ZorvVeskAudioProcessor processor;
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    // Help is switched on through a posted click, which the loop delivers during the ticks below.
    // Both kinds of tooltip window are then checked together.
    editor.getHelpButton().triggerClick();
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    // Feeds the pointer position to the window's peer, as the system would, so the test does not
    // depend on where the real pointer is. No button is held.
    const auto pointerAt = [peer](juce::Point<float> position) {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    };

    // Outside the window to the upper left, which gives a known start. Two ticks leave the editor
    // time to react to each move.
    pointerAt({-40.0f, -40.0f});
    runForEditorTicks(editor, 2);
    EXPECT_EQ(editor.getPersistentTooltipWindow(), nullptr);
    EXPECT_EQ(editor.getHelpTooltipWindow(), nullptr);

    pointerAt({300.0f, 200.0f});
    runForEditorTicks(editor, 2);
    EXPECT_NE(editor.getPersistentTooltipWindow(), nullptr);
    EXPECT_NE(editor.getHelpTooltipWindow(), nullptr);

    pointerAt({static_cast<float>(editor.getWidth()) + 40.0f, 200.0f});
    runForEditorTicks(editor, 2);
    EXPECT_EQ(editor.getPersistentTooltipWindow(), nullptr);
    EXPECT_EQ(editor.getHelpTooltipWindow(), nullptr);
    // Help itself is still on, so the windows went because of the pointer and not because the mode
    // ended.
    EXPECT_TRUE(editor.areHelpTooltipsEnabled());
}

} // namespace

// Sets things up in an order that must hold: window-manager atoms, then a separate home, then
// JUCE, then the tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Without a DISPLAY the second call is not made at all. The result must be known before the
    // tests run, because SetUp reads it to decide on a skip.
    haveDisplay = std::getenv("DISPLAY") != nullptr && zorv::test::x11::holdWindowManagerAtoms();
    // Per-user files of this run go to a home of its own.
    const auto home = zorv::test::x11::useHomeOfItsOwn("zorv-desktop-home-");
    int result = 0;
    {
        // The block ends JUCE before the home is deleted, so files written during shutdown still
        // find their folder and go with it.
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}

// Stands below `main` but runs with the others, since TEST_F registers a test before `main`
// starts. It pictures each settings section and then follows the slideshow, which should run only
// while ABOUT is in view.
TEST_F(EditorWindowDesktop, SettingsOverlaySectionsInAWindowAndTheSlideshowRunsOnlyWhileShown)
{
    using Content = ZorvVeskRandomisationSettingsContent;
    theme->setScalingMode(ZorvScaling::relaxedMode);
    ZorvVeskAudioProcessor processor;
    processor.setEditorSize(1560, 940);
    DesktopEditor window(processor);
    ASSERT_TRUE(window.showing);
    auto& editor = *window.editor;
    auto& layer = editor.getSettingsLayer();
    auto& content = layer.getContent();
    auto& slideshow = content.getAboutPage().getSlideshow();

    layer.show();
    // Indexed by section number, so the order has to match the sections of the content. The last
    // one shown in the loop is ABOUT, which the checks after it build on.
    const char* names[] = {"randomisation", "midi", "ui", "updates", "about"};
    for (int section = 0; section < Content::numSections; ++section)
    {
        content.getSectionButton(section).triggerClick();
        zorv::test::dispatchMessagesUntil([] { return false; }, 150);
        EXPECT_TRUE(zorv::test::writeSnapshot(editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f),
                                              juce::String("editor-settings-") + names[section] + ".png")
                        .existsAsFile());
    }

    // On ABOUT the slideshow runs; closing the overlay or choosing another section stops it.
    ASSERT_TRUE(slideshow.isShowing());
    EXPECT_TRUE(slideshow.isRunning());
    content.getCloseButton().triggerClick();
    // The close button's click is a posted message, so the layer is still open until the loop has
    // run.
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(layer.isVisible());
    EXPECT_FALSE(slideshow.isRunning());
    // The layer comes back on the section it was closed on, so the slideshow has to start again at
    // once, with no messages run in between.
    layer.show();
    EXPECT_TRUE(slideshow.isRunning());

    // Open and at rest: the half-second poll of the updates page and the slideshow's hold draw nothing.
    for (const auto section : {Content::aboutSection, Content::updatesSection})
    {
        SCOPED_TRACE(names[section]);
        content.showSection(section);
        zorv::test::dispatchMessagesUntil([] { return false; }, 200);
        EXPECT_EQ(slideshow.isRunning(), section == Content::aboutSection);
        int repaints = 0;
        countRepaintsOnceSettled(editor, editor.getLayoutRoot(), repaints);
        // 1100 ms cover two of the half-second polls, so a poll that draws would be counted at
        // least once.
        zorv::test::dispatchMessagesUntil([] { return false; }, 1100);
        EXPECT_EQ(repaints, 0);
        editor.getLayoutRoot().setCachedComponentImage(nullptr);
    }
}
