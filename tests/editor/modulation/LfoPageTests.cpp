/*
 * Tests the modulation page from the outside: tabs, header, timing-dependent controls, step grid,
 * randomising buttons, drag and drop, and a picture of each tab. Parameters are usually set first
 * and the page built afterwards, since some behaviour depends on what the page finds when it
 * opens. Later parameter changes reach the timing controls when a test calls the panel's timer
 * callback by hand. Randomising is checked against a second processor with the same seed that runs
 * the named action directly. Tabs 0 to 5 are the LFOs, 6 to 8 the motion sources and 9 to 10 the
 * step sequencers, so a tab number minus 6 or 9 gives the index within the later groups.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/LfoPage.h"
#include "model/ModulationIds.h"
#include "processor/ParameterLayout.h"
#include "processor/RandomDraws.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/SnapshotHelpers.h"

#include <memory>

namespace
{
using zorv::test::ModDisplayTest;
namespace ids = ZorvModIds;

// The drag carries no source component, so the page has to judge it by the description text and
// the position, which is in the page's own coordinates.
juce::DragAndDropTarget::SourceDetails dragAt(const juce::String& description, juce::Point<int> position)
{
    return {description, nullptr, position};
}

class LfoPageTest : public ModDisplayTest
{
protected:
    void SetUp() override
    {
        ModDisplayTest::SetUp();
        theme->setHideLfoLiveOutput(true);
        theme->setHideWanderLiveOutput(false);
    }

    // The page is built on the processor and the feed, so it goes before the base class tears
    // down. The two theme switches return to the values SetUp gave them, because some tests change
    // them.
    void TearDown() override
    {
        page.reset();
        theme->setHideLfoLiveOutput(true);
        theme->setHideWanderLiveOutput(false);
        ModDisplayTest::TearDown();
    }

    // The page is not made in SetUp, so that a test can set parameters first and see what opening
    // the page does with them. A second call replaces the page, and references to the earlier one
    // then dangle.
    LfoPage& makePage()
    {
        page = std::make_unique<LfoPage>(processor->getParameterTree(), *processor, *feed);
        page->setBounds(0, 0, 1400, 820);
        return *page;
    }

    // Gives the value in the parameter's own units, such as 7 for a step level, not the normalised
    // 0 to 1. The id must exist, because an unknown one yields a null pointer that is dereferenced
    // here.
    float raw(const juce::String& id) { return processor->getParameterTree().getRawParameterValue(id)->load(); }

    // Collects the normalised values in the processor's list order, so two processors, or one
    // processor before and after an action, can be compared as a whole.
    std::vector<float> parameterValues(ZorvVeskAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameterList())
            values.push_back(parameter->getValue());
        return values;
    }

    // Drop positions are relative to the page, so the button's bounds are converted from its own
    // coordinates. The page must have been made and laid out before this is called.
    juce::Point<int> tabCentre(int tab)
    {
        auto* button = page->getTabs().getTabbedButtonBar().getTabButton(tab);
        return page->getLocalArea(button, button->getLocalBounds()).getCentre();
    }

    std::unique_ptr<LfoPage> page;
};

TEST_F(LfoPageTest, ElevenSourceTabsInOrderWithTheirColours)
{
    auto& p = makePage();
    const juce::StringArray captions{"LFO 1", "LFO 2", "LFO 3",    "LFO 4",  "LFO 5", "LFO 6",
                                     "DISPLACE", "AFFECT", "ALTER", "SEQ 1", "SEQ 2"};
    auto& bar = p.getTabs().getTabbedButtonBar();
    ASSERT_EQ(bar.getNumTabs(), LfoPage::numTabs);
    EXPECT_EQ(p.getTabs().getTabBarDepth(), 28);
    EXPECT_TRUE(ZorvProperty::get(bar, ZorvProperty::sourceTabs));
    for (int i = 0; i < LfoPage::numTabs; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar.getTabNames()[i], captions[i]);
        const juce::uint32 colour = i < 6 ? 0xff58cbfd : i < 9 ? 0xffff4fd8 : 0xff8e63ff;
        EXPECT_EQ(ZorvProperty::get(*bar.getTabButton(i), ZorvProperty::tabColour), colour);
        EXPECT_TRUE(bar.getTabButton(i)->getTooltip().contains("Right-click randomises"));
    }
    EXPECT_EQ(p.getTabs().getTabContentComponent(6), &p.getMotionPanel(0));
    EXPECT_EQ(p.getTabs().getTabContentComponent(10), &p.getStepSequencerPanel(1));

    // The open tab's source is marked in the mini-display row; a sequencer tab marks none.
    EXPECT_TRUE(p.getMiniDisplay(0).isSelected());
    p.getTabs().setCurrentTabIndex(7);
    // The tab bar announces a change of tab through an asynchronous message. Delivering it now
    // lets the mini displays catch up before they are checked.
    bar.dispatchPendingMessages();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.getMiniDisplay(i).isSelected(), i == 7) << i;
    p.getTabs().setCurrentTabIndex(9);
    bar.dispatchPendingMessages();
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(p.getMiniDisplay(i).isSelected()) << i;
}

TEST_F(LfoPageTest, HeaderLayoutStaysInsideTheHeaderRow)
{
    auto& p = makePage();
    // The buttons sit side by side with a small gap: the first ends at 10 + 144 = 154 and the
    // second starts at 158. The tabs keep 8 pixels free at the left, right and bottom, so 1400 -
    // 16 = 1384 wide and 820 - 50 - 8 = 762 high.
    EXPECT_EQ(p.getShuffleButton().getBounds(), juce::Rectangle<int>(10, 10, 144, 34));
    EXPECT_EQ(p.getRandomiseButton().getBounds(), juce::Rectangle<int>(158, 10, 162, 34));
    EXPECT_EQ(p.getTabs().getBounds(), juce::Rectangle<int>(8, 50, 1384, 762));
    EXPECT_EQ(p.getMiniDisplay(0).getX(), 148 + 8 + 166 + 8);

    // At 12 pixels wide the margins alone take more than there is, 12 - 16 = -4 for the tabs.
    // Widths must stop at zero and not turn negative.
    p.setBounds(0, 0, 12, 300);
    EXPECT_EQ(p.getShuffleButton().getWidth(), 0);
    EXPECT_EQ(p.getRandomiseButton().getWidth(), 0);
    EXPECT_EQ(p.getTabs().getWidth(), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.getMiniDisplay(i).getWidth(), 0) << i;
}

TEST_F(LfoPageTest, LfoControlsFollowTheTimingMode)
{
    set(ids::lfoMode[1], 0.0f);
    auto& p = makePage();
    auto& panel = p.getLfoPanel(1);
    // The two timing modes show opposite sets of controls, so one flag describes the whole
    // expected state of the panel.
    const auto check = [&panel](bool sync)
    {
        EXPECT_EQ(panel.getRateSlider().isVisible(), !sync);
        EXPECT_EQ(panel.getRetriggerToggle().isVisible(), !sync);
        EXPECT_EQ(panel.getDivisionCombo().isVisible(), sync);
        EXPECT_EQ(panel.getFeelCombo().isVisible(), sync);
        EXPECT_EQ(panel.getSyncPhaseButton().isVisible(), sync);
        EXPECT_EQ(panel.getRunStoppedToggle().isVisible(), sync);
        // Row 2 has five columns in Free timing and six in Sync timing.
        const int aw = panel.getWidth() - 20;
        // The panel keeps 10 pixels on both sides, and the rest is divided with whole-number
        // division. With 1000 pixels left, a column would be 200 wide in Free timing and 166 in
        // Sync timing.
        EXPECT_EQ(panel.getPhaseSlider().getWidth(), aw / (sync ? 6 : 5));
    };
    check(false);

    set(ids::lfoMode[1], 1.0f);
    check(false); // nothing moves before the panel's tick
    panel.timerCallback();
    check(true);

    set(ids::lfoMode[1], 0.0f);
    panel.timerCallback();
    check(false);
}

// The mode is set before the page exists, so the first checks show that the panel opens in the
// right state without a tick. The later change does need one.
TEST_F(LfoPageTest, MotionControlsFollowTheTimingMode)
{
    set(ids::motionMode[2], 1.0f);
    auto& p = makePage();
    auto& panel = p.getMotionPanel(2);
    EXPECT_FALSE(panel.getRateSlider().isVisible());
    EXPECT_TRUE(panel.getDivisionCombo().isVisible());
    EXPECT_TRUE(panel.getFeelCombo().isVisible());

    set(ids::motionMode[2], 0.0f);
    panel.timerCallback();
    EXPECT_TRUE(panel.getRateSlider().isVisible());
    EXPECT_FALSE(panel.getDivisionCombo().isVisible());
    EXPECT_FALSE(panel.getFeelCombo().isVisible());

    // The live strip is shown by default for the motion sources and hidden for the LFOs.
    EXPECT_FALSE(panel.getLiveOutputBounds().isEmpty());
    EXPECT_TRUE(p.getLfoPanel(0).getLiveOutputBounds().isEmpty());
    theme->setHideWanderLiveOutput(true);
    // The test calls this itself to make the panel read the changed setting. A hidden strip is
    // recognised by its empty bounds.
    panel.themeChanged();
    EXPECT_TRUE(panel.getLiveOutputBounds().isEmpty());
}

TEST_F(LfoPageTest, SyncPhaseButtonCyclesThroughItsThreeStates)
{
    set(ids::lfoMode[0], 1.0f);
    set(ids::lfoPlaybackSync[0], 1.0f);
    set(ids::lfoRetrigger[0], 0.0f);
    auto& panel = makePage().getLfoPanel(0);
    auto& button = panel.getSyncPhaseButton();

    struct Step
    {
        const char* text;
        bool toggled;
        float playback, retrigger;
    };
    // The mode is not stored on its own: it is read from two switches, of which at most one is on
    // here. The fourth entry repeats the first to show that the cycle closes.
    const Step cycle[] = {{"PLAYBACK SYNC", true, 1.0f, 0.0f},
                          {"NOTE RETRIGGER", true, 0.0f, 1.0f},
                          {"CONTINUOUS", false, 0.0f, 0.0f},
                          {"PLAYBACK SYNC", true, 1.0f, 0.0f}};
    for (size_t i = 0; i < std::size(cycle); ++i)
    {
        SCOPED_TRACE(cycle[i].text);
        // After the first pass this text is read straight after the cycling call and before the
        // next tick, so the call has to refresh the button itself.
        EXPECT_EQ(button.getButtonText(), cycle[i].text);
        EXPECT_EQ(button.getToggleState(), cycle[i].toggled);
        EXPECT_EQ(raw(ids::lfoPlaybackSync[0]), cycle[i].playback);
        EXPECT_EQ(raw(ids::lfoRetrigger[0]), cycle[i].retrigger);
        panel.timerCallback(); // the tick leaves a valid state alone
        EXPECT_EQ(raw(ids::lfoRetrigger[0]), cycle[i].retrigger);
        panel.cycleSyncPhaseMode();
    }

    // In Free timing the button does nothing.
    set(ids::lfoMode[0], 0.0f);
    panel.timerCallback();
    // The loop cycles four times from PLAYBACK SYNC and so ends on NOTE RETRIGGER, with playback 0
    // and retrigger 1. Those are the values that must survive the press in Free timing.
    const float playback = raw(ids::lfoPlaybackSync[0]), retrigger = raw(ids::lfoRetrigger[0]);
    panel.cycleSyncPhaseMode();
    EXPECT_EQ(raw(ids::lfoPlaybackSync[0]), playback);
    EXPECT_EQ(raw(ids::lfoRetrigger[0]), retrigger);
}

// In Sync timing playback sync and retrigger exclude each other, and playback sync wins. LFOs 0
// and 2 start with both on and must lose retrigger, while LFO 4 in Free timing shows that the rule
// stops there.
TEST_F(LfoPageTest, OpeningTheEditorClearsRetriggerWherePlaybackSyncIsOnInSyncTiming)
{
    for (int lfo : {0, 2})
    {
        set(ids::lfoMode[lfo], 1.0f);
        set(ids::lfoPlaybackSync[lfo], 1.0f);
        set(ids::lfoRetrigger[lfo], 1.0f);
    }
    set(ids::lfoMode[4], 0.0f); // Free timing keeps both
    set(ids::lfoPlaybackSync[4], 1.0f);
    set(ids::lfoRetrigger[4], 1.0f);
    EXPECT_EQ(raw(ids::lfoRetrigger[2]), 1.0f); // no editor: both stay on

    auto& p = makePage();
    for (int lfo : {0, 2})
    {
        EXPECT_EQ(raw(ids::lfoRetrigger[lfo]), 0.0f) << lfo; // also on a tab that is not shown
        EXPECT_EQ(raw(ids::lfoPlaybackSync[lfo]), 1.0f) << lfo;
        EXPECT_EQ(p.getLfoPanel(lfo).getSyncPhaseButton().getButtonText(), "PLAYBACK SYNC");
    }
    EXPECT_EQ(raw(ids::lfoRetrigger[4]), 1.0f);

    // Later the panel's tick applies the same rule, whatever set both switches.
    set(ids::lfoRetrigger[2], 1.0f);
    p.getLfoPanel(2).timerCallback();
    EXPECT_EQ(raw(ids::lfoRetrigger[2]), 0.0f);
}

TEST_F(LfoPageTest, RateModulationSwitchesMoveTheirParameters)
{
    auto& p = makePage();
    const auto checkSource = [this](RateModulationSwitches& switches, int target)
    {
        EXPECT_TRUE(switches.getHeader().getText().startsWith(modSourceName(target) + " RATE MODULATION"));
        int i = 0;
        for (int s = 0; s < 9; ++s)
        {
            // A source cannot modulate its own rate, so its number is skipped and the switch index
            // falls one behind the source number from there on. For target 2, source 1 is switch 1
            // but source 3 is switch 2.
            if (s == target)
                continue;
            SCOPED_TRACE(juce::String(target) + " from " + juce::String(s));
            auto& box = switches.getSwitch(i++);
            const auto id = "rateIntermod_" + juce::String(target) + "_" + juce::String(s);
            EXPECT_EQ(box.getButtonText(), modSourceName(s));
            EXPECT_EQ(box.getTooltip(),
                      modSourceName(s) + " can modulate " + modSourceName(target) + " rate. Click to toggle this source.");
            EXPECT_EQ(raw(id), 0.0f);
            // The synchronous notification makes the parameter follow before the next line reads
            // it. Switching on and off again leaves the parameter as it was for the rest of the
            // test.
            box.setToggleState(true, juce::sendNotificationSync);
            EXPECT_EQ(raw(id), 1.0f);
            box.setToggleState(false, juce::sendNotificationSync);
            EXPECT_EQ(raw(id), 0.0f);
        }
        // Nine sources less the target leave eight, which confirms that the loop reached the last
        // switch and did not run past it.
        EXPECT_EQ(i, RateModulationSwitches::numSwitches);
    };
    for (int lfo = 0; lfo < 6; ++lfo)
        checkSource(p.getLfoPanel(lfo).getRateSwitches(), lfo);
    for (int m = 0; m < 3; ++m)
        checkSource(p.getMotionPanel(m).getRateSwitches(), m + 6);

    // And the parameter moves the switch.
    set("rateIntermod_6_0", 1.0f);
    // Target 6 is the first motion source. Source 0 comes before it in the numbering, so nothing
    // has been skipped yet and its switch is number 0.
    EXPECT_TRUE(p.getMotionPanel(0).getRateSwitches().getSwitch(0).getToggleState());
}

TEST_F(LfoPageTest, GridPressesAndDragsSetTheStepUnderTheMouse)
{
    auto& panel = makePage().getStepSequencerPanel(1);
    auto& grid = panel.getGrid();
    grid.setBounds(0, 0, 320, 160); // 20 px per step, 20 px per level
    const auto& steps = ids::stepSequencer[1].steps;

    struct Press
    {
        float x, y;
        int step, level;
    };
    // The step is x / 20 and the level is 7 minus y / 20, both rounded down. The press at 105, 70
    // falls in column 5 and row 3, giving level 4. At 320, 160 the sums give step 16 and level -1,
    // which must be held to 15 and 0.
    const Press presses[] = {
        {0.0f, 0.0f, 0, 7},      {319.9f, 159.9f, 15, 0}, {320.0f, 160.0f, 15, 0}, // the far edges stay inside
        {105.0f, 70.0f, 5, 4},   {39.9f, 20.0f, 1, 6},    {40.0f, 139.0f, 2, 1},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(juce::String(press.x) + "," + juce::String(press.y));
        grid.mouseDown(ZorvTest::mouseEventAt(grid, {press.x, press.y}, juce::ModifierKeys::leftButtonModifier));
        grid.mouseUp(ZorvTest::mouseEventAt(grid, {press.x, press.y}, {}));
        EXPECT_EQ(raw(steps[press.step]), (float) press.level);
        EXPECT_EQ(grid.getStepLevel(press.step), press.level);
    }

    // A drag writes every step it reaches; leaving the grid to the left and above paints step 0 at level 7,
    // to the right and below step 15 at level 0. The other sequencer is never touched.
    const float otherBefore = raw(ids::stepSequencer[0].steps[0]);
    // The right button paints too. This press falls in column 7 and row 4, which is level 3, and
    // the check after the drag expects step 7 to hold that value still.
    const auto down = ZorvTest::mouseEventAt(grid, {150.0f, 80.0f}, juce::ModifierKeys::rightButtonModifier);
    grid.mouseDown(down);
    grid.mouseDrag(down.withNewPosition(juce::Point<float>(-40.0f, -30.0f)));
    EXPECT_EQ(raw(steps[0]), 7.0f);
    grid.mouseDrag(down.withNewPosition(juce::Point<float>(900.0f, 500.0f)));
    EXPECT_EQ(raw(steps[15]), 0.0f);
    grid.mouseUp(down);
    EXPECT_EQ(raw(steps[7]), 3.0f);
    EXPECT_EQ(raw(ids::stepSequencer[0].steps[0]), otherBefore);

    // The pattern length reads the choice index 0..14 as 2..16.
    set(ids::stepSequencer[1].patternLength, 3.0f);
    EXPECT_EQ(grid.getPatternLength(), 5);
    set(ids::stepSequencer[1].patternLength, 14.0f);
    EXPECT_EQ(grid.getPatternLength(), 16);
}

TEST_F(LfoPageTest, GridHighlightsThePlayingStepWithinThePattern)
{
    auto& p = makePage();
    p.setVisible(true);
    p.getTabs().setCurrentTabIndex(9);
    auto& grid = p.getStepSequencerPanel(0).getGrid();
    set(ids::stepSequencer[0].patternLength, 6.0f); // eight steps
    set(ids::stepSequencer[0].sync, 0.0f);
    set(ids::stepSequencer[0].division, 5.0f);
    runAudio(1.5);
    const int playing = processor->getModulationEngine().getStepSequencerStep(0);
    ASSERT_GE(playing, 0);
    EXPECT_LT(playing, 8);

    // Not showing without a window, so the tick leaves the displayed step alone.
    grid.timerCallback();
    // The displayed step is still -1 when the picture is drawn, yet the playing column must be
    // highlighted. The painting therefore has to take the position from somewhere other than this
    // value.
    EXPECT_EQ(grid.getDisplayedStep(), -1);

    juce::Image picture(juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    {
        juce::Graphics g(picture);
        grid.paintEntireComponent(g, true);
    }
    // The grid keeps a border of one pixel on both sides and divides the rest into sixteen
    // columns. Pixels are taken 3 percent into a column, close to its left edge, where the
    // background can be seen.
    const float cw = (float) (grid.getWidth() - 2) / 16.0f;
    const int y = grid.getHeight() / 2;
    const auto columnAt = [&](int step) { return picture.getPixelAt((int) (1.0f + cw * ((float) step + 0.03f)), y); };
    // The playing column's background carries the cyan wash, an idle column does not.
    const int idle = (playing + 3) % 8;
    EXPECT_GT(columnAt(playing).getBlue(), columnAt(idle).getBlue());
}

TEST_F(LfoPageTest, StepSequencerDiceIsOneUndoStepAndHonoursTheLock)
{
    auto& panel = makePage().getStepSequencerPanel(0);
    EXPECT_EQ(panel.getLockButton().getTooltip(),
              "The modulator lock protects this source from Shuffle, Randomise and Randomise All operations. Click "
              "to lock or unlock it.");
    // The twin runs the action directly from the same seed. Equal parameters show that the button
    // did the same work, and an equal next number shows that it drew equally often from the
    // generator.
    ZorvVeskAudioProcessor twin;
    processor->getRandomiser().getRandomGenerator().setSeed(1234);
    twin.getRandomiser().getRandomGenerator().setSeed(1234);
    panel.getDiceButton().onClick();
    twin.getRandomiser().randomiseStepSequencerAction(0);
    EXPECT_EQ(processor->getUndoManager().getUndoDescription(), "Randomise Step Sequencer 1");
    EXPECT_EQ(parameterValues(*processor), parameterValues(twin));
    EXPECT_EQ(processor->getRandomiser().getRandomGenerator().nextInt(), twin.getRandomiser().getRandomGenerator().nextInt());

    // Locked through its padlock: the steps stay.
    panel.getLockButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(raw("stepSeq1Lock"), 1.0f);
    // Taken after locking, because the lock is a parameter itself and would otherwise show up as a
    // difference.
    const auto before = parameterValues(*processor);
    panel.randomiseStepSequencerPattern();
    EXPECT_EQ(parameterValues(*processor), before);
}

// Each case performs an action through the page on one processor and directly on another, then
// compares the two. On the header buttons a click keeps the timing and a right press does not; a
// right press on a tab rolls just that source's header.
TEST_F(LfoPageTest, PageButtonsAndTabRightClicksRunTheirNamedActions)
{
    auto& p = makePage();
    struct Case
    {
        const char* undoName;
        std::function<void()> viaPage;
        std::function<void(ZorvVeskAudioProcessor&)> direct;
    };
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto rightPress = [right](juce::Component& c)
    { c.mouseDown(ZorvTest::mouseEventAt(c, c.getLocalBounds().getCentre().toFloat(), right)); };
    const auto tabPress = [this, right](int tab)
    {
        auto* button = page->getTabs().getTabbedButtonBar().getTabButton(tab);
        // The event is handed to the page but names the tab button as its component, which is how
        // the page can tell which tab was pressed.
        page->mouseDown(ZorvTest::mouseEventAt(*button, {5.0f, 5.0f}, right));
    };
    const Case cases[] = {
        {"Shuffle LFOs - keep timing", [&] { p.getShuffleButton().onClick(); }, [](auto& q) { q.getRandomiser().shuffleLfos(true); }},
        {"Shuffle LFOs", [&] { rightPress(p.getShuffleButton()); }, [](auto& q) { q.getRandomiser().shuffleLfos(false); }},
        {"Randomise modulators - keep timing", [&] { p.getRandomiseButton().onClick(); },
         [](auto& q) { q.getRandomiser().randomiseModulators(true); }},
        {"Randomise modulators", [&] { rightPress(p.getRandomiseButton()); },
         [](auto& q) { q.getRandomiser().randomiseModulators(false); }},
        {"Randomise LFO 3 header", [&] { tabPress(2); }, [](auto& q) { q.getRandomiser().randomiseLfoHeader(2); }},
        {"Randomise Affect header", [&] { tabPress(7); }, [](auto& q) { q.getRandomiser().randomiseMotionSourceHeader(1); }},
        {"Randomise Step Sequencer 2 pattern header", [&] { tabPress(10); },
         [](auto& q) { q.getRandomiser().randomiseStepSequencerHeader(1); }},
    };
    juce::int64 seed = 900;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.undoName);
        ZorvVeskAudioProcessor twin;
        twin.setStateInformation(nullptr, 0);
        juce::MemoryBlock state;
        // The processor carries the results of the earlier cases, so its whole state is copied to
        // the new twin. Starting from different values, the two could not be expected to end up
        // equal.
        processor->getStateInformation(state);
        twin.setStateInformation(state.getData(), (int) state.getSize());
        processor->getRandomiser().getRandomGenerator().setSeed(++seed);
        twin.getRandomiser().getRandomGenerator().setSeed(seed);
        const auto before = parameterValues(*processor);
        c.viaPage();
        c.direct(twin);
        EXPECT_EQ(processor->getUndoManager().getUndoDescription(), c.undoName);
        // Without this check a case would also pass if neither side did anything, since two
        // unchanged processors are equal as well.
        EXPECT_NE(parameterValues(*processor), before);
        EXPECT_EQ(parameterValues(*processor), parameterValues(twin));
        EXPECT_EQ(processor->getRandomiser().getRandomGenerator().nextInt(), twin.getRandomiser().getRandomGenerator().nextInt());
    }
}

TEST_F(LfoPageTest, LfoHeaderRollDrawsEightTimesAndALockedTabDrawsNothing)
{
    auto& p = makePage();
    // Counts draws indirectly: a second generator with the same seed is advanced by the expected
    // number, and both must then produce the same next value. This takes one number from the
    // processor's generator too, so the seed is set again before each roll.
    const auto drawsAfter = [this](juce::int64 seed, int draws)
    {
        juce::Random twin(seed);
        for (int i = 0; i < draws; ++i)
            ZorvRandom::nextFloat(twin);
        return twin.nextInt() == processor->getRandomiser().getRandomGenerator().nextInt();
    };
    // Eight numbers are drawn even at strength 0, where a roll might be expected to need none. The
    // position in the random sequence thus does not depend on the strength.
    for (float strength : {0.0f, 1.0f})
    {
        processor->getRandomiser().getRandomisationProfile().headerRandom[3] = strength;
        processor->getRandomiser().getRandomGenerator().setSeed(55);
        p.randomiseTabHeader(3);
        EXPECT_TRUE(drawsAfter(55, 8)) << strength;
    }

    set(ids::modulatorLocks[3], 1.0f);
    // The earlier rolls may have left undo entries. With the history empty, canUndo can turn true
    // only if the locked roll adds one.
    processor->getUndoManager().clearUndoHistory();
    const auto before = parameterValues(*processor);
    processor->getRandomiser().getRandomGenerator().setSeed(56);
    p.randomiseTabHeader(3);
    EXPECT_TRUE(drawsAfter(56, 0));
    EXPECT_EQ(parameterValues(*processor), before);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
}

TEST_F(LfoPageTest, TabsTakeCopyAndSwapDropsOfTheirGroup)
{
    auto& p = makePage();
    // Index 1 is the second LFO, whose own tab is tab 1. Copy and swap use different descriptions,
    // and the page accepts more tabs for a copy than for a swap.
    const auto copy2 = makeModSourceDescription(1), swap2 = makeModSwapDescription(1);
    EXPECT_TRUE(p.isInterestedInDragSource(dragAt(copy2, {})));
    EXPECT_TRUE(p.isInterestedInDragSource(dragAt(swap2, {})));
    EXPECT_FALSE(p.isInterestedInDragSource(dragAt("something else", {})));

    EXPECT_EQ(p.findDropTab(dragAt(copy2, tabCentre(1))), -1); // its own tab
    EXPECT_EQ(p.findDropTab(dragAt(copy2, tabCentre(6))), 6);  // timing copy across the groups
    EXPECT_EQ(p.findDropTab(dragAt(swap2, tabCentre(6))), -1); // no swap across the groups
    EXPECT_EQ(p.findDropTab(dragAt(swap2, tabCentre(4))), 4);
    EXPECT_EQ(p.findDropTab(dragAt(copy2, tabCentre(9))), -1); // sequencer tabs take nothing

    p.itemDragEnter(dragAt(copy2, tabCentre(3)));
    EXPECT_EQ(p.getDropHighlightTab(), 3);
    // Tab 8 refuses this swap because it belongs to the motion sources, so moving over it must
    // clear the highlight left on tab 3. The drag then enters again to give the exit something to
    // clear.
    p.itemDragMove(dragAt(swap2, tabCentre(8)));
    EXPECT_EQ(p.getDropHighlightTab(), -1);
    p.itemDragEnter(dragAt(copy2, tabCentre(3)));
    p.itemDragExit(dragAt(copy2, tabCentre(3)));
    EXPECT_EQ(p.getDropHighlightTab(), -1);

    set(ids::lfoShape[1], 3.0f);
    set(ids::lfoShape[4], 0.0f);
    // The two shapes differ beforehand, so an exchange can be told from a copy: 3 and 0 become 0
    // and 3, where a copy would leave 3 in both.
    p.itemDropped(dragAt(swap2, tabCentre(4)));
    EXPECT_EQ(raw(ids::lfoShape[4]), 3.0f);
    EXPECT_EQ(raw(ids::lfoShape[1]), 0.0f);
    EXPECT_EQ(p.getDropHighlightTab(), -1);

    set(ids::lfoShape[0], 5.0f);
    p.itemDropped(dragAt(makeModSourceDescription(0), tabCentre(2)));
    EXPECT_EQ(raw(ids::lfoShape[2]), 5.0f);
}

// One picture per tab, for a person to look at.
TEST_F(LfoPageTest, SnapshotOfEveryTab)
{
    ZorvLookAndFeel lookAndFeel;
    theme->setHideLfoLiveOutput(false);
    set(ids::lfoMode[1], 0.0f);
    set(ids::lfoRate[1], 2.5f);
    set(ids::lfoShape[2], 1.0f);
    set(ids::motionMode[0], 0.0f);
    set(ids::motionRate[0], 1.2f);
    set("rateIntermod_0_6", 1.0f);
    set(ids::stepSequencer[1].patternLength, 10.0f);
    for (int lfo = 0; lfo < 6; ++lfo)
        set(ids::lfoMode[lfo], lfo % 2 == 0 ? 1.0f : 0.0f);
    set(ids::lfoMode[0], 0.0f);
    set(ids::lfoRate[0], 3.0f);
    runAudio(3.0);

    auto& p = makePage();
    p.setLookAndFeel(&lookAndFeel);
    p.setBounds(0, 0, 1320, 760);
    p.setVisible(true);
    const juce::StringArray names{"lfo-1", "lfo-2", "lfo-3", "lfo-4", "lfo-5", "lfo-6",
                                  "displace", "affect", "alter", "seq-1", "seq-2"};
    for (int tab = 0; tab < LfoPage::numTabs; ++tab)
    {
        p.getTabs().setCurrentTabIndex(tab);
        p.getTabs().getTabbedButtonBar().dispatchPendingMessages();
        // One picture also shows a drop highlight, on the tab beside the open one. It is cleared
        // after painting so that it does not appear in the pictures that follow.
        if (tab == 3)
            p.setDropHighlightTab(4);
        juce::Image picture(juce::Image::RGB, p.getWidth(), p.getHeight(), true);
        {
            juce::Graphics g(picture);
            g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
            p.paintEntireComponent(g, true);
        }
        p.setDropHighlightTab(-1);
        const auto file = zorv::test::writeSnapshot(picture, "lfo-page-" + names[tab] + ".png");
        // The test passes as soon as the file exists. The content is not compared with anything,
        // so a change in appearance has to be noticed by eye.
        EXPECT_TRUE(file.existsAsFile()) << names[tab];
    }
    // The look and feel is local to this test while the page lives on until TearDown. Detaching it
    // here keeps the page from pointing at a destroyed object.
    p.setLookAndFeel(nullptr);
}
} // namespace
