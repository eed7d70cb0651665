// The header's clicks and right clicks against a real processor: what each one changes, the undo
// step it leaves (or that it leaves none), undo and redo with the redo icon's flash, INIT putting
// away the update notice, and SAVE / LOAD opening the preset browser.
#include "editor/shell/EditorLayout.h"
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "editor/rack/EffectCard.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"

#include "tests/support/EditorFixture.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The values are indexes into the array from `getHeaderButtons()`, so their order has to match
// that array. A button inserted in the middle of one and not the other makes each later name reach
// its neighbour.
enum HeaderButton
{
    mainButton,
    lfosButton,
    matrixButton,
    saveButton,
    loadButton,
    initButton,
    undoButton,
    orderButton,
    paramButton,
    allButton,
    panicButton,
    helpButton
};

using Values = std::map<juce::String, float>;

// Runs a real processor and editor, with the clock under the test's control: `nowMs` stands still
// until `tickAt` moves it. Clicks go through the real components, and results are read back from
// the processor's parameters, slot chain and undo manager.
class HeaderActionsTest : public zorv::test::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        nowMs = 50000;
        // A fixed seed makes each run draw the same random values. Tests rely on that when they
        // demand that a shuffle differs from the identity order or that new effect types really
        // appear.
        processor.getRandomiser().getRandomGenerator().setSeed(20261226);
        openEditor();
        // Only what a click does counts as a step: construction leaves nothing to undo.
        processor.flushParameterValuesToState();
        // Cleared after the flush, not before it: values still waiting to be written to the state
        // could otherwise turn up later as a step of their own and upset the counts.
        processor.getUndoManager().clearUndoHistory();
    }

    // No range check here: the index must be one of the enum's values and the array must hold a
    // button there.
    juce::Button& button(HeaderButton which) { return *editor->getHeaderButtons()[static_cast<size_t>(which)]; }

    void click(HeaderButton which)
    {
        // JUCE posts `triggerClick` as a message instead of running the click at once. Without the
        // dispatch that follows, a test would look at the state before the click had happened.
        button(which).triggerClick();
        zorv::test::dispatchPendingMessages();
    }

    static void rightClick(juce::Component& c)
    {
        // Sends a press and a release with the right button at a point 5 pixels in from the top
        // left corner. It takes any component, so the level sliders and the header buttons share
        // it.
        ZorvTest::pressAndRelease(c, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier);
    }

    void rightClick(HeaderButton which) { rightClick(button(which)); }

    juce::Slider& level(int control) { return editor->getLevelControl(control); }
    juce::String caption(int control) { return editor->getLevelLabel(control).getText(); }

    juce::StringArray undoSteps() { return processor.getUndoManager().getUndoDescriptions(); }

    // Takes a picture of the parameters as normalised values, keyed by identifier. Effect types
    // and effect order are read from the slot chain instead, so tests that care about them compare
    // those separately.
    Values values()
    {
        Values v;
        for (auto* parameter : processor.getParameterList())
            v[parameter->getParameterID()] = parameter->getValue();
        return v;
    }

    // The identifiers whose values differ between two pictures of the parameters.
    static juce::StringArray changed(const Values& before, const Values& after)
    {
        // Walks the later picture and looks each identifier up in the earlier one. `at` throws if
        // it is missing there, so both pictures must come from the same set of parameters.
        juce::StringArray ids;
        // The tolerance of 0.000001 keeps float rounding, such as after an undo, from counting as
        // a change.
        for (const auto& [id, value] : after)
            if (std::abs(before.at(id) - value) > 1.0e-6f)
                ids.add(id);
        return ids;
    }

    // Entry s is the effect type in slot s, whatever position that slot has in the effect order.
    std::array<int, numEffectSlots> slotTypes()
    {
        std::array<int, numEffectSlots> types{};
        for (int s = 0; s < numEffectSlots; ++s)
            types[static_cast<size_t>(s)] = processor.getSlotChain().getSlotEffectType(s);
        return types;
    }

    // Gives the value in the parameter's own range, unlike the normalised one in `values()`; a
    // bypass switch reads 0 or 1. The pointer is used unchecked, so the identifier has to exist.
    float raw(const juce::String& id) { return processor.getParameterTree().getRawParameterValue(id)->load(); }

    // Picks a normalised value on the far side of the default: a default of 0 goes to 0.9, one of
    // 0.8 goes to 0.1. For a switch that is off by default, 0.9 means on.
    void moveAwayFromDefault(const juce::String& id)
    {
        auto* parameter = processor.getParameterTree().getParameter(id);
        // A failed `ASSERT` leaves just this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    }

    // An unknown identifier gives false. That fails a check for true without a crash, but it would
    // satisfy a check for false, so those should use identifiers that `moveAwayFromDefault` has
    // already found.
    bool atDefault(const juce::String& id)
    {
        auto* parameter = processor.getParameterTree().getParameter(id);
        return parameter != nullptr && std::abs(parameter->getValue() - parameter->getDefaultValue()) < 1.0e-6f;
    }

    // Sets the clock and runs the editor's timer callback directly, so time-dependent changes can
    // be tested to the millisecond without waiting.
    void tickAt(juce::uint32 ms)
    {
        nowMs = ms;
        editor->timerCallback();
    }
};

bool startsWithAny(const juce::String& id, std::initializer_list<const char*> prefixes)
{
    for (const auto* prefix : prefixes)
        if (id.startsWith(prefix))
            return true;
    return false;
}

// Runs a table of actions on one editor. Each case compares pictures from before and after, then
// undoes its step and checks that the first picture is back, which is what lets the next case
// start clean.
TEST_F(HeaderActionsTest, EachRandomiseAndBypassActionIsOneNamedUndoStepOfItsOwnKind)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* undoName;
        // Holds for the parameters the action changed (none changed fails).
        std::function<bool(const juce::String&)> touches;
        // Whether the action may give slots new effect types.
        bool newTypes = false;
    };
    // Shared by cases that may touch nothing but slot parameters; at present that is PARAM.
    const auto isSlot = [](const juce::String& id) { return id.startsWith("slot"); };
    const Case cases[] = {
        {"INPUT right", [this] { rightClick(level(ZorvLayout::inputLevel)); }, "Toggle input bypass",
         [](const juce::String& id) { return id == "inputBypass"; }},
        {"OUTPUT right", [this] { rightClick(level(ZorvLayout::outputLevel)); }, "Toggle output bypass",
         [](const juce::String& id) { return id == "outputBypass"; }},
        {"LFOs right", [this] { rightClick(lfosButton); }, "Randomise internal modulation sources",
         [](const juce::String& id) { return startsWithAny(id, {"lfo", "displace", "affect", "alter"}); }},
        {"MATRIX right", [this] { rightClick(matrixButton); }, "Randomise complete matrix",
         [](const juce::String& id) { return id.startsWith("mod"); }},
        {"PARAM", [this] { click(paramButton); }, "Randomise effect parameters", isSlot},
        {"ALL", [this] { click(allButton); }, "Randomise all", [](const juce::String&) { return true; }},
        {"ALL right", [this] { rightClick(allButton); }, "Structural randomise all",
         [](const juce::String&) { return true; }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The undo at the end of a case takes the count back down, so it goes 0, 1, 0 in each
        // case.
        const auto steps = undoSteps().size();
        const auto before = values();
        const auto typesBefore = slotTypes();
        c.act();
        const auto moved = changed(before, values());
        // Checks both directions: the case with `newTypes` has to change at least one slot's type,
        // and the others must leave all types alone.
        EXPECT_EQ(slotTypes() != typesBefore, c.newTypes);
        // An `ASSERT`, because the rest of the case undoes exactly one step. With a different
        // count, that undo would not bring back the starting state and later cases would fail for
        // the wrong reason.
        ASSERT_EQ(undoSteps().size(), steps + 1);
        EXPECT_EQ(processor.getUndoManager().getUndoDescription(), c.undoName);
        EXPECT_FALSE(moved.isEmpty());
        for (const auto& id : moved)
            EXPECT_TRUE(c.touches(id)) << id;
        // A right press never also clicks: the page stays.
        EXPECT_EQ(editor->getCurrentPage(), ZorvVeskAudioProcessorEditor::mainPage);

        // One undo takes all of it back, so every case starts from the same sound.
        editor->undoFromHeader();
        EXPECT_TRUE(changed(before, values()).isEmpty()) << changed(before, values()).joinIntoString(",");
        EXPECT_EQ(undoSteps().size(), steps);
        EXPECT_EQ(slotTypes(), typesBefore);
    }
}

// Each right click is checked twice, in the processor's value and in the caption, so a switch that
// flips without its text following is noticed.
TEST_F(HeaderActionsTest, RightClicksOnTheLevelKnobsFlipTheirSwitchAndCaption)
{
    auto& input = level(ZorvLayout::inputLevel);
    rightClick(input);
    EXPECT_EQ(raw("inputBypass"), 1.0f);
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
    rightClick(input);
    EXPECT_EQ(raw("inputBypass"), 0.0f);
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT");
    // Two toggles end at the starting value yet stay two steps; they are not merged or dropped.
    EXPECT_EQ(undoSteps(), juce::StringArray("Toggle input bypass", "Toggle input bypass"));

    rightClick(level(ZorvLayout::outputLevel));
    EXPECT_EQ(caption(ZorvLayout::outputLevel), "OUTPUT OFF");

    // The limiter lock is no edit of the sound: no undo step.
    const auto steps = undoSteps();
    rightClick(level(ZorvLayout::limitLevel));
    EXPECT_TRUE(processor.getRandomLocks().isLimiterRandomLocked());
    EXPECT_EQ(caption(ZorvLayout::limitLevel), "LIMIT LOCK");
    // The lock is also kept as a property on the parameter tree's state, beside the flag in the
    // random locks.
    EXPECT_TRUE(static_cast<bool>(processor.getParameterTree().state.getProperty("limiterRandomLocked")));
    rightClick(level(ZorvLayout::limitLevel));
    EXPECT_FALSE(processor.getRandomLocks().isLimiterRandomLocked());
    EXPECT_EQ(caption(ZorvLayout::limitLevel), "LIMIT");
    // Compares the whole list, still two input steps and one output step, so a lost or renamed
    // step fails as well as an added one.
    EXPECT_EQ(undoSteps(), steps);
}

// The cases run in turn without closing what an earlier one opened; LOAD, for example, is clicked
// after SAVE.
TEST_F(HeaderActionsTest, ControlsThatEditNothingLeaveNoUndoStep)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"MAIN", [this] { click(mainButton); }},          {"LFOs", [this] { click(lfosButton); }},
        {"MATRIX", [this] { click(matrixButton); }},      {"SAVE", [this] { click(saveButton); }},
        {"LOAD", [this] { click(loadButton); }},          {"PANIC", [this] { click(panicButton); }},
        {"PANIC right", [this] { rightClick(panicButton); }}, {"Help", [this] { click(helpButton); }},
    };
    rightClick(level(ZorvLayout::inputLevel)); // something to undo, which none of them may touch
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = values();
        c.act();
        // The one step made before the loop has to survive each case, which catches a cleared
        // history as well as an added step.
        EXPECT_EQ(undoSteps(), juce::StringArray("Toggle input bypass"));
        EXPECT_TRUE(changed(before, values()).isEmpty()) << changed(before, values()).joinIntoString(",");
    }
}

TEST_F(HeaderActionsTest, PanicAsksTheAudioThreadForAResetAndItsRightClickSweepsOnce)
{
    // Taking the request clears it, so the flag seen after the click can only have come from the
    // click.
    processor.takeResetAllRequest();
    click(panicButton);
    EXPECT_TRUE(processor.isResetAllRequested());

    // The sweep has its own clock, separate from the fixture's `nowMs`. The lambda captures this
    // variable by reference, so adding to it moves the sweep's time.
    double sweepNow = 1000.0;
    auto& sweep = editor->getHyperspaceSweep();
    sweep.nowMs = [&sweepNow] { return sweepNow; };
    rightClick(panicButton);
    EXPECT_TRUE(sweep.isRunning());
    EXPECT_FALSE(processor.getUndoManager().canUndo());

    // A second right click while it runs does not start it again: it ends on the first one's time.
    sweepNow += 2000.0;
    rightClick(panicButton);
    // The first press was at 1000 and the second at 3000; this sets the time to 1000 +
    // `durationMs`. Had the second press restarted the sweep, 2000 ms would still be left and
    // `isRunning` would be true.
    sweepNow += HyperspaceSweep::durationMs - 2000.0;
    sweep.timerCallback();
    EXPECT_FALSE(sweep.isRunning());
    // The hue offset is global, so a value left over from the sweep would outlast this editor.
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
}

TEST_F(HeaderActionsTest, OrderRandomisesOnlyTheOrderAndTheRackFollowsUndo)
{
    const auto before = values();
    click(orderButton);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Randomise effect order");
    // The order is not a parameter, so the values must be untouched although there is an undo
    // step.
    EXPECT_TRUE(changed(before, values()).isEmpty());
    const auto shuffled = processor.getSlotChain().getEffectOrder();
    // If the shuffle gave the identity order, the checks on the cards and on undo would prove
    // nothing, so the test stops here.
    ASSERT_NE(shuffled, makeIdentityOrder());
    juce::StringArray stored;
    for (int s : shuffled)
        stored.add(juce::String(s));
    // The state keeps the order as slot numbers joined by commas, first position first; the
    // identity order would read "0,1,2,3,4,5,6,7,8,9".
    EXPECT_EQ(processor.getParameterTree().state.getProperty("effectOrder").toString(), stored.joinIntoString(","));
    // The cards stand in the new order at once, not a tick later.
    auto& rack = editor->getEffectRack();
    // An order maps position to slot. If `shuffled[0]` is 4, card 4 has to have the bounds of
    // position 0.
    for (int position = 0; position < numEffectSlots; ++position)
        EXPECT_EQ(rack.getCard(shuffled[static_cast<size_t>(position)])->getBounds(), rack.getCardBounds(position))
            << position;

    click(undoButton);
    EXPECT_EQ(processor.getSlotChain().getEffectOrder(), makeIdentityOrder());
    EXPECT_FALSE(processor.getUndoManager().canUndo());
    EXPECT_TRUE(processor.getUndoManager().canRedo());
}

TEST_F(HeaderActionsTest, InitPutsEverythingBackInOneStepAndDismissesTheUpdateNotice)
{
    auto& service = processor.getUpdateService();
    // The result is recorded directly, so no update check has to run. It is passed with the
    // service's current generation.
    service.recordCheckResult({true, {}, "9.0.0", "https://downloads.example.com/zorvvesk"}, true,
                              service.getGeneration());
    // The notice becomes visible on an editor tick, not when the result is recorded.
    tickAt(nowMs + 50);
    ASSERT_TRUE(editor->getUpdateNotice().isVisible());

    moveAwayFromDefault("inputBypass");
    moveAwayFromDefault("vesk");
    // Slot s starts out with effect type s, so 2 is used both for the slot and for the type whose
    // first parameter is moved.
    moveAwayFromDefault(slotParameterId(2, 2, effectParameterSpecs(2).front().id));
    processor.getSlotActions().setSlotEffectType(5, 12, true);
    processor.getSlotActions().reorderEffects({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    processor.getRandomLocks().toggleLimiterRandomLock();
    // Clears any request the setup may have raised, so the one checked after INIT belongs to INIT.
    processor.takeResetAllRequest();
    // These edits went to the processor and not through the header, so a tick is run before the
    // caption is checked.
    tickAt(nowMs + 50);
    ASSERT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
    // Counted after the setup, which may leave steps of its own; what matters is that INIT adds
    // exactly one.
    const auto steps = undoSteps().size();

    click(initButton);
    EXPECT_EQ(undoSteps().size(), steps + 1);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Init");
    for (const auto* id : {"inputBypass", "vesk"})
        EXPECT_TRUE(atDefault(id)) << id;
    EXPECT_TRUE(atDefault(slotParameterId(2, 2, effectParameterSpecs(2).front().id)));
    // The default type of slot 5 is 5, so this takes back the 12 set above.
    EXPECT_EQ(processor.getSlotChain().getSlotEffectType(5), 5);
    EXPECT_EQ(processor.getSlotChain().getEffectOrder(), makeIdentityOrder());
    EXPECT_FALSE(processor.getRandomLocks().isLimiterRandomLocked());
    EXPECT_TRUE(processor.isResetAllRequested());
    // The captions follow at once, the notice at the next tick.
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT");
    EXPECT_EQ(caption(ZorvLayout::limitLevel), "LIMIT");
    // The service withdraws the notice at once, while the component on screen is hidden by the
    // next tick.
    EXPECT_FALSE(service.shouldShowNotice());
    tickAt(nowMs + 50);
    EXPECT_FALSE(editor->getUpdateNotice().isVisible());

    // One undo brings all of it back.
    click(undoButton);
    EXPECT_EQ(processor.getSlotChain().getSlotEffectType(5), 12);
    EXPECT_EQ(processor.getSlotChain().getEffectOrder(), (EffectOrder{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(raw("inputBypass"), 1.0f);
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
}

// Moves one parameter in the selected slot, one in another slot and one outside the slots, so a
// reset that reaches too far shows up.
TEST_F(HeaderActionsTest, InitRightClickResetsOnlyTheRackSelectedSlot)
{
    const auto selectedId = slotParameterId(3, 3, effectParameterSpecs(3).front().id);
    const auto otherId = slotParameterId(4, 4, effectParameterSpecs(4).front().id);
    moveAwayFromDefault(selectedId);
    moveAwayFromDefault(otherId);
    moveAwayFromDefault("vesk");
    editor->getEffectRack().setSelectedSlot(3);
    // Writes the moved values to the state before the steps are counted, so they cannot end up in
    // or beside the step that INIT makes.
    processor.flushParameterValuesToState();
    const auto steps = undoSteps().size();

    rightClick(initButton);
    EXPECT_EQ(undoSteps().size(), steps + 1);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Init " + processor.getSlotActions().getSlotDisplayName(3));
    EXPECT_TRUE(atDefault(selectedId));
    EXPECT_FALSE(atDefault(otherId));
    EXPECT_FALSE(atDefault("vesk"));
    EXPECT_EQ(editor->getDeepEditor().getSlot(), 3);
}

TEST_F(HeaderActionsTest, ClearingVeskAssignmentsFromTheKnobMenuIsOneStep)
{
    // `getLevelControl` hands out a plain slider; the cast reaches the knob's own menu handler and
    // fails the test if another kind of control sits there.
    auto* knob = dynamic_cast<VeskHeaderKnob*>(&level(ZorvLayout::veskLevel));
    ASSERT_NE(knob, nullptr);
    const int destination = firstSlotDestination + 1;
    processor.getModulationMatrix().assignVeskRange(destination, 0.5f, false);
    // Assigning does not stand in for a rebuild here: the cache is rebuilt by hand before each
    // routing check, so the check reflects the latest edit.
    processor.getModulationMatrix().rebuildMatrixCache();
    ASSERT_TRUE(processor.getModulationMatrix().isDestinationRouted(destination));

    // Passes the menu item's number straight to the handler, so no popup has to open.
    knob->handleMenuResult(VeskHeaderKnob::clearVeskAssignmentsItem);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Clear VESK assignments");
    processor.getModulationMatrix().rebuildMatrixCache();
    EXPECT_FALSE(processor.getModulationMatrix().isDestinationRouted(destination));
    // The parameter is checked too, so the assignment has gone from the stored matrix and not just
    // from the cache.
    EXPECT_EQ(raw("mod01Source"), 0.0f);
}

TEST_F(HeaderActionsTest, UndoWithNothingToUndoChangesNothing)
{
    const auto before = values();
    click(undoButton);
    EXPECT_TRUE(changed(before, values()).isEmpty());
    EXPECT_FALSE(editor->getUndoButton().getToggleState()) << "a left click shows no redo icon";
    EXPECT_FALSE(processor.getUndoManager().canRedo());
}

TEST_F(HeaderActionsTest, RedoRestoresTheStepAndTheRedoIconFlashesFor180Ms)
{
    auto& undo = editor->getUndoButton();
    rightClick(level(ZorvLayout::inputLevel));
    click(undoButton);
    EXPECT_EQ(raw("inputBypass"), 0.0f);
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT");
    EXPECT_TRUE(processor.getUndoManager().canRedo());

    // The clock stands still between ticks, so this is also the time at which the flash begins.
    const auto start = nowMs;
    rightClick(undoButton);
    EXPECT_TRUE(undo.getToggleState());
    EXPECT_EQ(raw("inputBypass"), 1.0f);
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
    EXPECT_FALSE(processor.getUndoManager().canRedo());

    // Checks both sides of the boundary: one millisecond before `redoFlashMs` the icon is still
    // on, and at exactly `redoFlashMs` it is off.
    tickAt(start + ZorvVeskAudioProcessorEditor::redoFlashMs - 1);
    EXPECT_TRUE(undo.getToggleState());
    tickAt(start + ZorvVeskAudioProcessorEditor::redoFlashMs);
    EXPECT_FALSE(undo.getToggleState());
    EXPECT_FALSE(editor->isRedoFlashing());
}

TEST_F(HeaderActionsTest, RedoWithNothingToRedoStillFlashesAndChangesNothing)
{
    auto& undo = editor->getUndoButton();
    // Leaves a step to undo but none to redo, so the test can see that a redo without a target
    // leaves the undo history alone.
    rightClick(level(ZorvLayout::inputLevel));
    const auto before = values();
    const auto start = nowMs;
    rightClick(undoButton);
    EXPECT_TRUE(undo.getToggleState());
    EXPECT_TRUE(changed(before, values()).isEmpty());
    EXPECT_EQ(undoSteps(), juce::StringArray("Toggle input bypass"));

    // A second right click during the flash starts it afresh.
    tickAt(start + 100);
    rightClick(undoButton);
    // The first flash would have ended 50 ms ago. The icon is still on because the second press,
    // at 100, moved the end to 100 + `redoFlashMs`, which the next tick reaches.
    tickAt(start + ZorvVeskAudioProcessorEditor::redoFlashMs + 50);
    EXPECT_TRUE(undo.getToggleState());
    tickAt(start + 100 + ZorvVeskAudioProcessorEditor::redoFlashMs);
    EXPECT_FALSE(undo.getToggleState());
    // Never a click: the toggle state changed without one, so the action ran only on the press.
    EXPECT_FALSE(processor.getUndoManager().canRedo());
}

TEST_F(HeaderActionsTest, TheFlashEndsOnTheRealClockAndItsLateCallFindsAClosedEditorGone)
{
    // Swaps the fixed test clock for the real one. Nothing calls `tickAt` here, so the flash has
    // to end through the message loop alone.
    editor->millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };
    rightClick(undoButton);
    ASSERT_TRUE(editor->getUndoButton().getToggleState());
    // Returns as soon as the icon is off; 3000 ms is the limit for a slow machine, not the
    // expected time.
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil([this] { return !editor->getUndoButton().getToggleState(); },
                                                  3000));

    rightClick(undoButton);
    editor.reset();
    // The delayed end of the flash comes round after the editor went.
    zorv::test::dispatchMessagesUntil([] { return false; }, 2 * static_cast<int>(ZorvVeskAudioProcessorEditor::redoFlashMs));
    // There is nothing left to compare: the test passes if the late call ran without touching the
    // destroyed editor.
    SUCCEED();
}

TEST_F(HeaderActionsTest, SaveAndLoadOpenTheBrowserOnTheUserPresetFolder)
{
    auto& layer = editor->getPresetLayer();
    const auto folder = userPresetFolder();
    // Needed for the check after the click, which shows that SAVE itself creates the folder.
    ASSERT_FALSE(folder.exists()) << "every test starts in an empty home";

    click(saveButton);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.getMode(), PresetDialogLayer::save);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(layer.getStatusText(), folder.getFullPathName());
    EXPECT_EQ(layer.getParentComponent(), &editor->getLayoutRoot());

    // Closes the browser first, so the later visibility check shows that LOAD opened it.
    layer.getCancelButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    ASSERT_FALSE(layer.isVisible());

    // A preset in the folder shows on the USER tab of LOAD.
    juce::MemoryBlock blob;
    // A preset file here is simply the processor's state as the codec writes it.
    processor.getStateCodec().writeStateToBlock(blob);
    ASSERT_TRUE(folder.getChildFile("Mine.zvpreset").replaceWithData(blob.getData(), blob.getSize()));
    click(loadButton);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.getMode(), PresetDialogLayer::load);
    // LOAD opens on the factory tab, yet the list of user files is already filled without
    // switching tabs.
    EXPECT_EQ(layer.getTab(), PresetDialogLayer::factoryTab);
    ASSERT_EQ(layer.getUserPresetFiles().size(), 1u);
    EXPECT_EQ(layer.getUserPresetFiles().front().getFileName(), "Mine.zvpreset");
}

TEST_F(HeaderActionsTest, AuditionAndCancelInTheBrowserBringTheHeaderAndRackUpToDate)
{
    // Sets something the preset will overwrite, so the caption has to change on audition and
    // change back on cancel.
    rightClick(level(ZorvLayout::inputLevel));
    ASSERT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
    click(loadButton);
    auto& layer = editor->getPresetLayer();
    ASSERT_FALSE(layer.getFactoryPresets().empty());
    auto& rack = editor->getEffectRack();
    const auto title = rack.getCard(0)->getTitle();

    // The first factory preset puts another type into slot 1.
    layer.getPresetList().selectRow(0);
    // Selecting the row is enough to load the preset, and the header and rack follow before any
    // messages are dispatched.
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT");
    EXPECT_NE(processor.getSlotChain().getSlotEffectType(0), 0);
    EXPECT_NE(rack.getCard(0)->getTitle(), title);

    layer.getCancelButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    // Cancel brings back the sound from before the audition, including the bypass set at the top
    // of the test, not the defaults.
    EXPECT_EQ(caption(ZorvLayout::inputLevel), "INPUT OFF");
    EXPECT_EQ(processor.getSlotChain().getSlotEffectType(0), 0);
    EXPECT_EQ(rack.getCard(0)->getTitle(), title);
}

TEST_F(HeaderActionsTest, AHeaderPictureWhileTheRedoIconFlashes)
{
    // A fixed size keeps the written picture the same size from run to run.
    editor->setSize(1560, 940);
    rightClick(level(ZorvLayout::inputLevel));
    rightClick(level(ZorvLayout::limitLevel));
    // There is nothing to redo, but the icon flashes all the same, which is all the picture needs.
    rightClick(undoButton);
    ASSERT_TRUE(editor->getUndoButton().getToggleState());
    // At a scale of 1.0 one pixel is one unit of editor coordinates, so component areas can be
    // used directly to cut pieces out of the picture.
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    // The header's area is given in the layout root's coordinates and converted to the editor's,
    // so any offset or scaling between the two is taken into account.
    const auto header = picture.getClippedImage(
        editor->getLocalArea(&editor->getLayoutRoot(), juce::Rectangle<int>(0, 0, editor->getLayoutRoot().getWidth(),
                                                                            ZorvLayout::headerHeight)));
    ASSERT_NE(zorv::test::writeSnapshot(header, "header-redo-flash.png"), juce::File());

    // The undo icon's area looks different once the flash ended.
    auto& undo = editor->getUndoButton();
    const auto undoArea = editor->getLocalArea(&undo, undo.getLocalBounds());
    // A clipped image shares its pixels with the source; the copy gives this piece its own.
    const auto flashing = picture.getClippedImage(undoArea).createCopy();
    tickAt(nowMs + ZorvVeskAudioProcessorEditor::redoFlashMs);
    ASSERT_FALSE(undo.getToggleState());
    const auto plain = editor->createComponentSnapshot(undoArea, true, 1.0f);
    bool differs = false;
    // Stops at the first pixel that differs. Both pictures cover the same area at the same scale,
    // so equal coordinates mean the same spot.
    for (int y = 0; y < plain.getHeight() && !differs; ++y)
        for (int x = 0; x < plain.getWidth() && !differs; ++x)
            differs = plain.getPixelAt(x, y) != flashing.getPixelAt(x, y);
    EXPECT_TRUE(differs);
}
} // namespace
