// The editor as MIDI-learn host and its timer, with a real processor: learn notices, commits
// through the audio callback, unlearning with undo, the Vesk ring, the update notice, and a
// steady state that repaints nothing.
#include "editor/widgets/ComponentProperties.h"
#include "editor/learn/MidiLearnWidgets.h"
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "services/ExternalOpen.h"

#include "tests/support/EditorFixture.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/MidiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{

// Tests the editor's timer work against a real processor by calling the timer callback by hand.
// Time is the fixture's `nowMs`, which `ticks` moves forward before each call, so a limit of 3000
// ms can be met to the millisecond. MIDI goes in through the audio callback, which captures a
// controller; the next tick turns that capture into an assignment and a notice. The editor has to
// be open before a knob is added, since the knob goes into its layout root. It is made visible but
// gets no window, so JUCE does not count it as showing.
const juce::String learnId = "cutoff";

// The learnable knob belongs to the test, not to the editor: `widget` owns it and the layout root
// is just its parent, as a JUCE component does not delete its children. The helpers that reach
// through `editor` need `open` to have run first.
class EditorTimerTest : public zorv::test::EditorFixture
{
protected:
    void TearDown() override
    {
        // The knob was built with a reference to the processor, so it goes before the base class
        // takes its own objects down. Left to the member destructor, it would die after them.
        widget.reset();
        EditorFixture::TearDown();
    }

    ZorvVeskAudioProcessorEditor& open()
    {
        // Visible here is only the component's own flag. With no peer behind it `isShowing` stays
        // false, which HiddenEditorsDoNotFlashActivity relies on.
        openEditor().setVisible(true);
        return *editor;
    }

    // A learnable knob inside the editor's layout root, bound to the parameter.
    MidiLearnSlider& addWidget(juce::Rectangle<int> bounds, const juce::String& id = learnId)
    {
        // Assigning the new knob destroys the one from an earlier call, which then leaves its
        // parent by itself. A reference returned before that call is dead afterwards.
        widget = std::make_unique<MidiLearnSlider>(processor);
        widget->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        widget->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        widget->setBounds(bounds);
        widget->setParameterId(id);
        editor->getLayoutRoot().addAndMakeVisible(*widget);
        return *widget;
    }

    void rightClick(juce::Component& c)
    {
        // The press and the release both land on the centre, so the knob sees a click without a
        // drag.
        ZorvTest::pressAndRelease(c, c.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
    }

    void ticks(int n, juce::uint32 stepMs = 50)
    {
        // The clock moves before the callback runs, so a tick already sees the new time.
        // `ticks(100)` covers 100 x 50 = 5000 ms; `ticks(1, 2999)` is one callback after a single
        // long step.
        for (int i = 0; i < n; ++i)
        {
            nowMs += stepMs;
            editor->timerCallback();
        }
    }

    int index(const juce::String& id) const { return processor.getParameterIndex(id); }

    juce::String name(const juce::String& id)
    {
        // The parameter is used without a null check, so the identifier has to exist. Names are
        // cut at 64 characters.
        return processor.getParameterTree().getParameter(id)->getName(64);
    }

    void assign(int slot, int controller, const juce::String& id, int channel = 0)
    {
        // Writes straight into the slot, past the learn procedure, and replaces what the slot
        // held. Channel 0 is the default and also answers events sent on channel 1, as the
        // activity test shows.
        MidiAssignmentFields f{controller, channel, index(id), false, false, true};
        processor.getMidiLearn().setMidiAssignment(slot, f);
    }

    void setRaw(const juce::String& id, float raw)
    {
        // Takes the value in the parameter's own units and scales it to the 0 to 1 that JUCE
        // expects. The ASSERT leaves this helper but not the calling test, which runs on with the
        // value unset.
        auto* p = processor.getParameterTree().getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(raw));
    }

    // Matrix route r (1-based) from a source to a destination.
    void route(int r, int source, int destination, float amount)
    {
        // Route numbers have two digits in the identifiers: r = 1 gives "mod01Source", r = 12
        // would give "mod12Source". The cache is invalidated after the last of the four writes, so
        // a rebuild sees the complete route.
        const auto n = juce::String(r).paddedLeft('0', 2);
        setRaw("mod" + n + "Source", static_cast<float>(source));
        setRaw("mod" + n + "Destination", static_cast<float>(destination));
        setRaw("mod" + n + "Amount", amount);
        setRaw("mod" + n + "Enabled", 1.0f);
        processor.getModulationMatrix().invalidateMatrixCache();
    }

    const juce::Label& notice() const { return editor->getLearnNotice(); }
    juce::String noticeText() const { return notice().getText(); }

    std::unique_ptr<MidiLearnSlider> widget;
};

// The same gesture has two meanings here, decided by whether a learn for this parameter is
// running. Index -1 stands for no learn. The third click shows that a cancel leaves nothing behind
// that would block a new learn.
TEST_F(EditorTimerTest, RightClickArmsThenCancelsThenArmsAgain)
{
    open();
    auto& knob = addWidget({300, 400, 80, 80});
    EXPECT_FALSE(notice().isVisible());

    rightClick(knob);
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), index(learnId));
    EXPECT_TRUE(notice().isVisible());
    EXPECT_EQ(noticeText(), "MIDI LEARN: move a controller for " + name(learnId));
    // Centred under the knob, 26 high, text width plus 28 wide.
    const auto b = notice().getBounds();
    // The knob ends at 400 + 80 = 480 and the notice starts 2 below it. Its centre should be 300 +
    // 40 = 340; the tolerance of 1 absorbs the rounding when the text gives an odd width.
    EXPECT_EQ(b.getY(), 482);
    EXPECT_EQ(b.getHeight(), 26);
    EXPECT_NEAR(b.getCentreX(), 340, 1);
    const auto textWidth = juce::GlyphArrangement::getStringWidth(notice().getFont(), noticeText());
    EXPECT_EQ(b.getWidth(), juce::roundToInt(textWidth) + 28);
    // The right press did not move the knob.
    EXPECT_EQ(knob.getValue(), knob.getMinimum());

    rightClick(knob);
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);
    EXPECT_EQ(noticeText(), "MIDI LEARN CANCELLED");

    rightClick(knob);
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), index(learnId));
    EXPECT_TRUE(noticeText().startsWith("MIDI LEARN: "));
}

// Splits a learn into its two halves, the capture in the audio callback and the commit in the
// timer, and checks that one undo takes back the whole commit and nothing else.
TEST_F(EditorTimerTest, AControllerThroughTheAudioCallbackIsCommittedByTheNextTickInOneUndoStep)
{
    open();
    auto& knob = addWidget({300, 400, 80, 80});
    // An assignment from before the learn, which the undo at the end must leave alone.
    assign(0, 1, "vesk");
    rightClick(knob);
    ASSERT_EQ(processor.getMidiLearn().getLearnParameterIndex(), index(learnId));

    ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(3, 7, 90)});
    // The audio callback has run, yet no assignment exists. `findMidiAssignmentForParameter`
    // answers with a controller number, not a slot, and with -1 for none.
    EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index(learnId)), -1);

    editor->timerCallback();
    EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index(learnId)), 7);
    int slots = 0;
    // The lookup by parameter would not reveal a second slot with the same target, so the slots
    // are counted one by one. The channel must be the 3 of the message.
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
    {
        const auto a = processor.getMidiLearn().getMidiAssignment(s);
        if (a.targetIndex == index(learnId))
        {
            ++slots;
            EXPECT_EQ(a.channel, 3);
            EXPECT_TRUE(a.enabled);
        }
    }
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);
    EXPECT_EQ(noticeText(), "MIDI LEARNED: " + describeMidiControl(7, 3) + "  >  " + name(learnId));
    EXPECT_TRUE(notice().isVisible());
    // The notice of the learn stays under the knob it was learned from.
    EXPECT_EQ(notice().getY(), 482);

    auto& undo = processor.getUndoManager();
    EXPECT_EQ(undo.getUndoDescription(), "MIDI Learn: " + learnId);
    // A single undo removes controller 7 and leaves the earlier mapping of controller 1, so the
    // learn was one transaction of its own.
    ASSERT_TRUE(processor.performUndo());
    EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index(learnId)), -1);
    EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index("vesk")), 1);
}

// On a mapped control the right click removes mappings instead of arming a learn. With two
// controllers on one parameter, the notice names the one in the lower slot, while the undo has to
// bring back both.
TEST_F(EditorTimerTest, ARightClickOnAMappedControlUnlearnsEveryControllerAndUndoRestoresThem)
{
    struct Case
    {
        int first;
        const char* was;
    };
    for (const auto& c : {Case{7, "CC 7"}, Case{midiPitchBendNumber, "Pitch Bend"}})
    {
        SCOPED_TRACE(c.was);
        open();
        auto& knob = addWidget({300, 400, 80, 80});
        // Slot 2 comes before slot 9, so its controller is the one the notice reports as the
        // former mapping.
        assign(2, c.first, learnId, 1);
        assign(9, 44, learnId);

        rightClick(knob);
        EXPECT_EQ(noticeText(), "MIDI UNLEARNED: " + name(learnId) + " (was " + c.was + ") - UNDO AVAILABLE");
        EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index(learnId)), -1);
        EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);
        EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Unlearn MIDI: " + learnId);

        // The restored assignments must be back in their old slots, 2 and 9, not just somewhere in
        // the map.
        ASSERT_TRUE(processor.performUndo());
        EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(2).number, c.first);
        EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(9).number, 44);
        // The processor lives on into the second case. Without an empty map its right click would
        // meet leftovers from the first, and the knob and editor are made anew by `open` and
        // `addWidget`.
        processor.getMidiLearn().clearMidiAssignments();
        widget.reset();
        editor.reset();
    }
}

TEST_F(EditorTimerTest, AFullMapShowsTheMapFullNoticeAndAnUnknownIdentifierShowsNothing)
{
    open();
    auto& knob = addWidget({300, 400, 80, 80});

    // Unknown: nothing to learn and nothing to say.
    editor->handleMidiLearnRequest("noSuchParameter", &knob);
    EXPECT_FALSE(notice().isVisible());
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);

    // Fills the map with other parameters: slot 0 takes "mod01Amount", slot 31 takes
    // "mod32Amount". The knob's own parameter stays unmapped, so the click asks for a learn and
    // not for an unlearn.
    for (int s = 0; s < numMidiAssignmentSlots; ++s)
        assign(s, s, "mod" + juce::String(s + 1).paddedLeft('0', 2) + "Amount");
    rightClick(knob);
    EXPECT_TRUE(notice().isVisible());
    EXPECT_EQ(noticeText(), "MIDI MAP FULL (32 ASSIGNMENTS) - delete one in Settings > MIDI");
    EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);
}

// Three rules for when a tick hides a notice: at exactly 3000 ms of age, counted from the newest
// notice, and not while a learn is running.
TEST_F(EditorTimerTest, NoticesHideAfterThreeSecondsUnlessNewerOrWhileLearning)
{
    open();
    auto& knob = addWidget({300, 400, 80, 80});

    // Arm and cancel: the cancel notice lives 3000 ms.
    rightClick(knob);
    rightClick(knob);
    const auto shownAt = nowMs;
    ticks(1, 2999);
    EXPECT_TRUE(notice().isVisible());
    // Set from `shownAt` instead of stepped, so this tick falls exactly on the limit: visible at
    // 2999, hidden at 3000.
    nowMs = shownAt + 3000;
    editor->timerCallback();
    EXPECT_FALSE(notice().isVisible());

    // A second notice 2 s after the first is not hidden by the first one's time.
    editor->showMidiLearnNotice("first", nullptr);
    ticks(1, 2000);
    editor->showMidiLearnNotice("second", &knob);
    // The first notice would now be 2000 + 1000 = 3000 ms old, the second is 1000. Another 2000 ms
    // bring the second to its own limit.
    ticks(1, 1000);
    EXPECT_TRUE(notice().isVisible());
    EXPECT_EQ(noticeText(), "second");
    ticks(1, 2000);
    EXPECT_FALSE(notice().isVisible());

    // A learn's notice stays while the learn runs and goes when the learn ends elsewhere.
    rightClick(knob);
    // 5000 ms, well past the limit for an ordinary notice. The learn is then cancelled on the
    // processor, without the editor being told, so the tick has to notice it.
    ticks(100);
    EXPECT_TRUE(notice().isVisible());
    processor.getMidiLearn().cancelMidiLearn();
    editor->timerCallback();
    EXPECT_FALSE(notice().isVisible());
}

// Knobs at the edges would push a centred notice out of the root. At the bottom one the notice
// would start at ph + 2; 26 high and with the margin of 4 it can start no lower than ph - 30.
TEST_F(EditorTimerTest, NoticesStayInsideTheLayoutRoot)
{
    open();
    const auto& root = editor->getLayoutRoot();
    const int pw = root.getWidth(), ph = root.getHeight();
    const juce::Rectangle<int> places[] = {
        {pw - 30, 300, 30, 30}, // right edge
        {0, 300, 20, 20},       // left edge
        {600, ph - 10, 40, 10}, // bottom edge
    };
    for (const auto& place : places)
    {
        auto& knob = addWidget(place);
        editor->showMidiLearnNotice("MIDI LEARN: move a controller for a control with a long name", &knob);
        const auto b = notice().getBounds();
        EXPECT_GE(b.getX(), 4) << place.toString();
        EXPECT_LE(b.getRight(), pw - 4) << place.toString();
        EXPECT_GE(b.getY(), 4) << place.toString();
        EXPECT_LE(b.getBottom(), ph - 4) << place.toString();
    }
    // Without a source: centred in the root.
    editor->showMidiLearnNotice("MIDI LEARN CANCELLED", nullptr);
    EXPECT_NEAR(notice().getBounds().getCentreX(), pw / 2, 1);
    // Without a knob the notice hangs 2 below the middle of the root, the same gap it keeps below
    // a knob.
    EXPECT_EQ(notice().getY(), ph / 2 + 2);
}

// Guards against a timer that writes or repaints what has not changed. The route and the
// assignment give the tick something to look at, so the zero is not that of an idle editor.
TEST_F(EditorTimerTest, ASteadyStateRepaintsNothingAndWritesNoProperty)
{
    open();
    route(1, 16, veskDestination, 0.5f);
    assign(0, 20, "inputDb");
    // The first ticks switch the ring on, which does repaint; the count starts after that.
    ticks(3);

    int repaints = 0;
    zorv::test::countRepaints(*editor, repaints);
    auto& knob = editor->getLevelControl(1);
    // `auto` makes a copy here. A reference would compare the properties with themselves at the
    // end.
    const auto before = knob.getProperties();
    for (int i = 0; i < 300; ++i)
    {
        // A rebuilt matrix with the same routes must not pass for a change, so the cache is
        // rebuilt before each of the 300 ticks.
        processor.getModulationMatrix().rebuildMatrixCache();
        ticks(1);
    }
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(knob.getProperties(), before);
    // The counter sits in the editor as its cached image and writes to the local `repaints`, so it
    // is taken off before that variable goes.
    editor->setCachedComponentImage(nullptr);
}

// Counts repaints of the Vesk knob against changes of depth: one for each change that can be
// drawn, none when the drawn value stays the same.
TEST_F(EditorTimerTest, TheVeskRingFollowsRoutesPastItsThresholds)
{
    open();
    auto& knob = editor->getLevelControl(1);
    int repaints = 0;
    zorv::test::countRepaints(knob, repaints);

    ticks(2);
    EXPECT_EQ(repaints, 0);
    EXPECT_FALSE(ZorvProperty::get(knob, ZorvProperty::modActive));

    route(1, 16, veskDestination, 0.5f);
    ticks(1);
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(ZorvProperty::get(knob, ZorvProperty::modActive));
    EXPECT_NEAR(ZorvProperty::get(knob, ZorvProperty::modDepth), 0.5, 1e-6);

    // 0.002 a tick is drawn every tick.
    for (int i = 1; i <= 5; ++i)
    {
        setRaw("mod01Amount", 0.5f + 0.002f * static_cast<float>(i));
        processor.getModulationMatrix().invalidateMatrixCache();
        ticks(1);
        EXPECT_EQ(repaints, 1 + i);
    }
    // Five steps of 0.002 on 0.5 give 0.51.
    EXPECT_NEAR(ZorvProperty::get(knob, ZorvProperty::modDepth), 0.51, 1e-4);

    // A second route beyond the clamped sum changes nothing that is drawn.
    route(2, 16, veskDestination, 1.0f);
    ticks(1);
    const int clamped = repaints;
    EXPECT_NEAR(ZorvProperty::get(knob, ZorvProperty::modDepth), 1.0, 1e-6);
    // The sum goes from 0.51 + 1.0 = 1.51 to 0.51 + 0.9 = 1.41. Both are clamped to 1.0, so five
    // ticks add no repaint.
    setRaw("mod02Amount", 0.9f);
    processor.getModulationMatrix().invalidateMatrixCache();
    ticks(5);
    EXPECT_EQ(repaints, clamped);

    // Unrouted: the ring goes off once.
    setRaw("mod01Enabled", 0.0f);
    setRaw("mod02Enabled", 0.0f);
    processor.getModulationMatrix().invalidateMatrixCache();
    ticks(5);
    EXPECT_EQ(repaints, clamped + 1);
    EXPECT_FALSE(ZorvProperty::get(knob, ZorvProperty::modActive));
    EXPECT_EQ(ZorvProperty::get(knob, ZorvProperty::modDepth), 0.0);
    knob.setCachedComponentImage(nullptr);
}

TEST_F(EditorTimerTest, HiddenEditorsDoNotFlashActivity)
{
    // Without a window the editor is not showing: counters move, nothing glows.
    assign(0, 20, "inputDb");
    open();
    // Ticks before the first event, so the later lack of a glow cannot be put down to the first
    // pass, which shows none anyway.
    ticks(2);
    for (int v : {10, 90, 30})
    {
        ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(1, 20, v)});
        ticks(1);
    }
    // The count proves that the events arrived, so the untouched glow comes from the editor not
    // showing.
    EXPECT_GT(processor.getMidiLearn().getMidiActivityCount(index("inputDb")), 0);
    EXPECT_EQ(ZorvProperty::get(editor->getLevelControl(0), ZorvProperty::midiGlowUntil), 0.0);
}

// The notice is polled from the service on each tick, so a result or a dismissal becomes visible
// one tick later. Results are recorded directly, with the service's current generation, and no
// network is involved.
TEST_F(EditorTimerTest, TheUpdateNoticeFollowsTheServiceAndStaysDismissed)
{
    open();
    auto& service = processor.getUpdateService();
    auto& updateNotice = editor->getUpdateNotice();

    // Plain http is never offered.
    service.recordCheckResult({true, {}, "1.2.0", "http://downloads.example.com/zorvvesk"}, true,
                              service.getGeneration());
    ticks(3);
    EXPECT_FALSE(updateNotice.isVisible());

    service.recordCheckResult({true, {}, "1.2.0", "https://downloads.example.com/zorvvesk"}, true,
                              service.getGeneration());
    ticks(1);
    EXPECT_TRUE(updateNotice.isVisible());

    juce::StringArray opened;
    {
        // While the recorder lives it receives the target, so no browser opens. `triggerClick`
        // only posts a message, which is why the loop is run before the recorder leaves its scope.
        ZorvExternal::ScopedRecorder recorder([&opened](const juce::String& target) {
            opened.add(target);
            return true;
        });
        updateNotice.triggerClick();
        zorv::test::dispatchPendingMessages();
    }
    EXPECT_EQ(opened, juce::StringArray("https://downloads.example.com/zorvvesk"));

    service.dismissNotice();
    ticks(1);
    EXPECT_FALSE(updateNotice.isVisible());
    // Another 5000 ms of polling, during which the dismissed result must not be offered again.
    ticks(100);
    EXPECT_FALSE(updateNotice.isVisible());
}

// Forty rounds on one processor mix the ways an editor can close during a learn: with or without a
// captured controller, editor or knob first, with messages delivered or left over for a later
// round.
TEST_F(EditorTimerTest, OpenedAndClosedManyTimesWithLearnsPending)
{
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(i);
        open();
        auto& knob = addWidget({300, 400, 80, 80});
        rightClick(knob);
        // This also catches a capture that leaked from an earlier round: the parameter would be
        // mapped, the right click would unlearn it, and no learn would be armed.
        ASSERT_EQ(processor.getMidiLearn().getLearnParameterIndex(), index(learnId));
        // Half of them close with a controller captured and not yet committed.
        if (i % 2 == 0)
            ZorvTest::sendMidi(processor, {juce::MidiMessage::controllerEvent(1, 30 + i % 10, 64)});
        else
            ticks(1, 10);
        // The editor closes first, or the widget being learned goes first.
        if (i % 3 == 0)
        {
            editor.reset();
            widget.reset();
        }
        else
        {
            widget.reset();
            editor.reset();
        }
        if (i % 4 == 0)
            zorv::test::dispatchPendingMessages();
        // Closing has to end the learn in either order of destruction. Otherwise the processor
        // would go on waiting for a controller with no editor left.
        EXPECT_EQ(processor.getMidiLearn().getLearnParameterIndex(), -1);
    }
    // A capture that was pending when its editor closed is dropped by the next editor.
    open();
    ticks(2);
    EXPECT_EQ(processor.getMidiLearn().findMidiAssignmentForParameter(index(learnId)), -1);
    EXPECT_FALSE(notice().isVisible());
}
} // namespace
