/*
 * Tests the two-bank modulation matrix page against a real processor: layout, tabs, locks, random
 * actions, destination names, repainting and drawn depth bars. A test sets parameters, builds the
 * page through the fixture, acts on its controls and reads the result back from the parameter tree
 * or from a rendered image. Random actions are checked with a twin processor that holds the same
 * state and seed and runs the matching action without a page; equal values in both show that the
 * page called the right one. The twin must therefore be made after the routes are set and before
 * the page acts.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/MatrixPage.h"
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "model/EffectTypes.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/MenuTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/processor/RandomPassesOf.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
using zorv::test::ModDisplayTest;
namespace ids = ZorvModIds;

class MatrixPageTest : public ModDisplayTest
{
protected:
    // The page is built on the fixture's processor and feed, so it is destroyed before the base
    // class takes its own turn. Resetting it here also ends it while the repaint counter still
    // exists; member order alone would not do that, as members go in reverse order of declaration.
    void TearDown() override
    {
        page.reset();
        ModDisplayTest::TearDown();
    }

    // Replaces any earlier page, so a reference from a previous call dangles after a second one.
    // The bounds are set at once because the layout checks and the painting need a sized page.
    MatrixPage& makePage(int width = 1220, int height = 700)
    {
        page = std::make_unique<MatrixPage>(processor->getParameterTree(), *processor, *feed);
        page->setBounds(0, 0, width, height);
        return *page;
    }

    float raw(const juce::String& id) { return processor->getParameterTree().getRawParameterValue(id)->load(); }

    // Enabled routes with distinct sources and destinations in both banks, so every page action
    // has something to move.
    void fillRoutes()
    {
        auto& tree = processor->getParameterTree();
        for (int r = 0; r < numModulationRoutes; ++r)
        {
            // Fills only the first six routes of each bank: 0 to 5 and 16 to 21. The other ten
            // keep their values, so a bank holds both filled and unfilled rows.
            if (r % 16 > 5)
                continue;
            const auto& route = ids::routes[r];
            setParameterNotifyingHost(tree, route.enabled, 1.0f);
            // Sources start at 1. Routes 0 to 5 get 1 to 6, and routes 16 to 21 get 8, 9, 1, 2, 3,
            // 4, so no source repeats within a bank.
            setParameterNotifyingHost(tree, route.source, static_cast<float>(1 + r % 9));
            setParameterNotifyingHost(tree, route.destination,
                                      static_cast<float>(slotActivationDestinationBase + r % 10));
            // Amounts run from -0.3 to 0.3 in steps of 0.1: route 0 gets -0.3, route 3 about 0 and
            // route 20 gets 0.3. Both signs are present for the amount and scramble actions to
            // move.
            setParameterNotifyingHost(tree, route.amount, 0.1f * static_cast<float>(r % 7) - 0.3f);
            setParameterNotifyingHost(tree, route.curve, static_cast<float>(r % 3));
        }
        // The values are flushed first and the history cleared last, so that setting up the routes
        // leaves nothing to undo. The tests rely on this when they check canUndo or the name of
        // the latest undo step.
        processor->flushParameterValuesToState();
        processor->getUndoManager().clearUndoHistory();
    }

    // Every route parameter of one bank (first route 0 or 16).
    std::vector<float> bankValues(int firstRoute)
    {
        // Gives 80 values, five for each of sixteen routes, in a fixed order that bankValuesOf
        // repeats, so the two vectors can be compared directly. Route locks are not among them.
        std::vector<float> values;
        for (int r = firstRoute; r < firstRoute + 16; ++r)
        {
            const auto& route = ids::routes[r];
            for (const char* id : {route.enabled, route.source, route.destination, route.amount, route.curve})
                values.push_back(raw(id));
        }
        return values;
    }

    // A processor in the same state with the same generator seed, to run the action directly.
    std::unique_ptr<ZorvVeskAudioProcessor> makeTwin(juce::int64 seed)
    {
        // The twin copies the state as it is at this moment, so a call made after the action under
        // test would compare two different starting points.
        auto twin = std::make_unique<ZorvVeskAudioProcessor>();
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        twin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        // The randomisation profile is copied on its own, besides the saved state, because the
        // actions take their settings from it and a differing profile would give other rolls from
        // the same seed.
        twin->getRandomiser().getRandomisationProfile() = processor->getRandomiser().getRandomisationProfile();
        // Both generators are seeded, the page's processor included, so every call restarts its
        // random sequence as well.
        processor->getRandomiser().getRandomGenerator().setSeed(seed);
        twin->getRandomiser().getRandomGenerator().setSeed(seed);
        return twin;
    }

    // The same reading as bankValues, but for any processor, so that a twin can be read. The order
    // of the five ids must stay the same in both.
    static std::vector<float> bankValuesOf(ZorvVeskAudioProcessor& p, int firstRoute)
    {
        std::vector<float> values;
        for (int r = firstRoute; r < firstRoute + 16; ++r)
        {
            const auto& route = ids::routes[r];
            for (const char* id : {route.enabled, route.source, route.destination, route.amount, route.curve})
                values.push_back(p.getParameterTree().getRawParameterValue(id)->load());
        }
        return values;
    }

    // The event is made for the tab button but handed to the page, whose own mouseDown has to work
    // out which tab was pressed. A failed assertion leaves only this helper, not the test that
    // called it.
    void rightPressOnTab(int tab)
    {
        auto* button = page->getBankTabs().getTabbedButtonBar().getTabButton(tab);
        ASSERT_NE(button, nullptr);
        page->mouseDown(ZorvTest::mouseEventAt(*button, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    }

    std::unique_ptr<MatrixPage> page;
    int repaints = 0; // outlives the page, which may still repaint as it goes
};

TEST_F(MatrixPageTest, TwoBanksOfSixteenRoutesBehindTheirTabs)
{
    auto& p = makePage();
    auto& tabs = p.getBankTabs();
    ASSERT_EQ(tabs.getNumTabs(), 2);
    EXPECT_EQ(tabs.getTabBarDepth(), 28);
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"MATRIX 1-16", "MATRIX 17-32"}));
    for (int bank = 0; bank < 2; ++bank)
    {
        SCOPED_TRACE(bank);
        auto& panel = p.getBankPanel(bank);
        EXPECT_EQ(tabs.getTabContentComponent(bank), &panel);
        EXPECT_EQ(panel.getFirstRoute(), bank * 16);
        for (int i = 0; i < MatrixBankPanel::numRows; ++i)
            EXPECT_EQ(panel.getRow(i).getRouteIndex(), bank * 16 + i);
        EXPECT_EQ(tabs.getTabBackgroundColour(bank), ZorvTheme::mapColour(0xff090b18));
        EXPECT_TRUE(tabs.getTabbedButtonBar().getTabButton(bank)->getTooltip().contains("Right-click the tab"));
    }
    EXPECT_EQ(p.getPageLockButton(0).getName(), "Lock Matrix Page 1-16");
    EXPECT_EQ(p.getPageLockButton(1).getName(), "Lock Matrix Page 17-32");
    EXPECT_EQ(p.getScrambleButton().getName(), "Scramble Routes");
    EXPECT_EQ(p.getRandomiseButton().getName(), "Randomise Matrix Page");

    // The first route is limited to 0 through 16, the last start that leaves room for sixteen rows
    // up to route 32. A start inside that range is kept as given, so 7 is not rounded to a bank
    // boundary.
    for (const auto& [first, clamped] : std::initializer_list<std::pair<int, int>>{{-3, 0}, {7, 7}, {30, 16}})
        EXPECT_EQ(MatrixBankPanel(processor->getParameterTree(), *processor, first).getFirstRoute(), clamped);
}

// Checks the binding in both directions: a click on the second lock reaches its parameter, and a
// change of the first parameter reaches its button.
TEST_F(MatrixPageTest, PageLocksAreBoundToTheirBanks)
{
    auto& p = makePage();
    p.getPageLockButton(1).setToggleState(true, juce::sendNotificationSync);
    EXPECT_GE(raw(ids::matrixPageLocks[1]), 0.5f);
    // Routes 15 and 16 lie on either side of the bank boundary, so an index that is off by one
    // would fail one of these two checks.
    EXPECT_TRUE(processor->getRandomLocks().isMatrixRouteLocked(16));
    EXPECT_FALSE(processor->getRandomLocks().isMatrixRouteLocked(15));
    setParameterNotifyingHost(processor->getParameterTree(), ids::matrixPageLocks[0], 1.0f);
    EXPECT_TRUE(p.getPageLockButton(0).getToggleState());
    EXPECT_TRUE(p.getPageLockButton(0).getClickingTogglesState());
    EXPECT_FLOAT_EQ(p.getPageLockButton(0).getIconScale(), 0.64f);
}

TEST_F(MatrixPageTest, StripAndBankLayout)
{
    auto& p = makePage(1220, 700);
    // 1204 wide: two 170 slots, a gap of 8, the displays, a gap of 8 and two 92 slots at the right.
    EXPECT_EQ(p.getScrambleButton().getBounds(), juce::Rectangle<int>(10, 10, 166, 32));
    EXPECT_EQ(p.getRandomiseButton().getBounds(), juce::Rectangle<int>(180, 10, 166, 32));
    // The lock slots fill from the right edge at 1212: the second bank's button starts at 1122 and
    // the first one's at 1030. Each 92 slot loses 2 px per side, which leaves 88.
    EXPECT_EQ(p.getPageLockButton(1).getBounds(), juce::Rectangle<int>(1212 - 92 + 2, 10, 88, 32));
    EXPECT_EQ(p.getPageLockButton(0).getBounds(), juce::Rectangle<int>(1212 - 184 + 2, 10, 88, 32));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.getMiniDisplay(i).getBounds(), juce::Rectangle<int>(356 + 74 * i, 10, 70, 32)) << i;
    // The displays have 664 px, from 356 to 1020. Nine of 70 px with gaps of 4 need 662, so the
    // last one ends at 1018.
    EXPECT_LE(p.getMiniDisplay(8).getRight(), 356 + 664);
    EXPECT_EQ(p.getBankTabs().getBounds(), juce::Rectangle<int>(8, 48, 1204, 644));

    auto& panel = p.getBankPanel(0);
    // Row height is what remains after 6 px margins and the 22 px header, divided by sixteen and
    // rounded down. At 400 that is 366 / 16, giving 22; at 600 it is 566 / 16, giving 35.
    for (const auto& [height, rowHeight] : std::initializer_list<std::pair<int, int>>{{400, 22}, {600, 35}})
    {
        SCOPED_TRACE(height);
        panel.setBounds(0, 0, 900, height);
        EXPECT_EQ(panel.getHeaderArea(), juce::Rectangle<int>(6, 6, 888, 22));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(panel.getRow(i).getBounds(), juce::Rectangle<int>(6, 28 + rowHeight * i, 888, rowHeight)) << i;
    }
    // Too short: the rows keep 22 px while room lasts, the last ones get none.
    panel.setBounds(0, 0, 900, 100);
    // Of 100 px, the rows can use 28 to 94. That is 66 px, exactly three rows of 22, so row 2 is
    // the last with a height.
    EXPECT_EQ(panel.getRow(2).getHeight(), 22);
    EXPECT_EQ(panel.getRow(3).getHeight(), 0);
    EXPECT_EQ(panel.getRow(15).getHeight(), 0);

    // The page is now narrower than its two 8 px margins together. Plain subtraction would give a
    // width of -6, so sizes have to stop at zero.
    p.setBounds(0, 0, 10, 10);
    for (auto* child : p.getChildren())
        EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0);
    EXPECT_EQ(p.getBankTabs().getWidth(), 0);
}

TEST_F(MatrixPageTest, RightClickOnATabRandomisesThatBankWithoutShowingIt)
{
    fillRoutes();
    auto& p = makePage();
    ASSERT_EQ(p.getBankTabs().getCurrentTabIndex(), 0);
    // The hidden bank goes first, then the shown one. The tab index must stay 0 in both rounds,
    // since a right press rolls a bank without switching to it.
    for (int tab : {1, 0})
    {
        SCOPED_TRACE(tab);
        const int first = tab * 16;
        const int other = 16 - first;
        auto twin = makeTwin(4100 + tab);
        const auto before = bankValues(first);
        const auto untouched = bankValues(other);
        rightPressOnTab(tab);
        twin->getRandomiser().randomiseMatrixPage(first);

        EXPECT_EQ(p.getBankTabs().getCurrentTabIndex(), 0);
        // Without this check the comparison with the twin would also pass if neither processor had
        // changed anything.
        EXPECT_NE(bankValues(first), before);
        EXPECT_EQ(bankValues(first), bankValuesOf(*twin, first));
        EXPECT_EQ(bankValues(other), untouched);
        EXPECT_EQ(processor->getUndoManager().getUndoDescription(), "Randomise matrix page");
        // The undo puts the bank back for the next round and leaves the history empty again, which
        // the canUndo check at the end depends on.
        ASSERT_TRUE(processor->performUndo());
        EXPECT_EQ(bankValues(first), before);
    }

    // Right presses elsewhere and left presses on a tab roll nothing.
    const auto before = bankValues(0);
    // Two near misses: the right button away from the tabs, and the left button on a tab. Both
    // must leave the values and the undo history as they were.
    page->mouseDown(ZorvTest::mouseEventAt(*page, {600.0f, 300.0f}, juce::ModifierKeys::rightButtonModifier));
    auto* tab = page->getBankTabs().getTabbedButtonBar().getTabButton(0);
    page->mouseDown(ZorvTest::mouseEventAt(*tab, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(bankValues(0), before);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
}

// Covers left and right clicks on the two action buttons while the second bank is shown. Each of
// the four must use its own profile settings, touch routes 16 to 31 only and name its own undo
// step.
TEST_F(MatrixPageTest, PageActionsWorkOnTheShownBankUnderTheirUndoNames)
{
    fillRoutes();
    auto& p = makePage();
    p.getBankTabs().setCurrentTabIndex(1);
    ASSERT_EQ(p.shownFirstRoute(), 16);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Sends a press and a release at the centre, both with the right button, as a full click
    // would.
    const auto rightPress = [right](juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown(ZorvTest::mouseEventAt(c, centre, right));
        c.mouseUp(ZorvTest::mouseEventAt(c, centre, right));
    };
    // Pairs one page gesture with the random pass it should trigger. viaPage acts on the fixture's
    // processor, while direct runs on whichever twin it is given.
    struct Case
    {
        const char* undoName;
        std::function<void()> viaPage;
        std::function<void(ZorvVeskAudioProcessor&)> direct;
    };
    const Case cases[] = {
        {"Shuffle matrix sources", [&] { p.getScrambleButton().onClick(); },
         [](auto& q) { randomPassesOf(q).shuffleMatrixSources(16, q.getRandomiser().getRandomisationProfile().matrixScrambleLeft); }},
        {"Scramble matrix routes", [&] { rightPress(p.getScrambleButton()); },
         [](auto& q) { randomPassesOf(q).scrambleMatrixRoutes(16, q.getRandomiser().getRandomisationProfile().matrixScrambleRight); }},
        {"Randomise matrix page", [&] { p.getRandomiseButton().onClick(); },
         [](auto& q) { randomPassesOf(q).randomiseMatrixRoutes(16, q.getRandomiser().getRandomisationProfile().matrixRandomLeft); }},
        {"Randomise matrix amounts", [&] { rightPress(p.getRandomiseButton()); },
         [](auto& q) { randomPassesOf(q).randomiseMatrixAmounts(16, q.getRandomiser().getRandomisationProfile().matrixRandomRight); }},
    };
    juce::int64 seed = 300;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.undoName);
        // Nothing is undone between cases, so each starts from the result of the one before. A
        // fresh twin takes over that result, with seeds 301 to 304.
        auto twin = makeTwin(++seed);
        const auto before = bankValues(16);
        const auto firstBank = bankValues(0);
        c.viaPage();
        c.direct(*twin);
        EXPECT_EQ(processor->getUndoManager().getUndoDescription(), c.undoName);
        EXPECT_NE(bankValues(16), before);
        EXPECT_EQ(bankValues(16), bankValuesOf(*twin, 16));
        EXPECT_EQ(bankValues(0), firstBank);
        // Equal next numbers mean that both sides drew equally often from their generators. An
        // extra roll by the page would show here even if the bank values matched.
        EXPECT_EQ(processor->getRandomiser().getRandomGenerator().nextInt(), twin->getRandomiser().getRandomGenerator().nextInt());
    }

    // A locked bank is left alone by all four, shown or not; the other bank still moves.
    setParameterNotifyingHost(processor->getParameterTree(), ids::matrixPageLocks[0], 1.0f);
    // Showing the locked bank aims the four page actions at it, and the right press on its tab
    // tries the fifth way in.
    p.getBankTabs().setCurrentTabIndex(0);
    const auto locked = bankValues(0);
    for (const auto& c : cases)
        c.viaPage();
    rightPressOnTab(0);
    EXPECT_EQ(bankValues(0), locked);
    const auto second = bankValues(16);
    // The second bank is unlocked and hidden at this point, so its change shows that the lock
    // holds back its own bank only.
    rightPressOnTab(1);
    EXPECT_NE(bankValues(16), second);
}

TEST_F(MatrixPageTest, DefaultProcessorPopupHasFourBalancedColumnsOfWholeGroups)
{
    auto& p = makePage();
    auto& combo = p.getBankPanel(0).getRow(0).getDestinationCombo();
    const auto& groups = combo.destinationGroups;
    ASSERT_EQ(groups.size(), 11u);
    std::vector<int> counts;
    for (const auto& group : groups)
        counts.push_back(static_cast<int>(group.items.size()));
    const auto columns = chooseDestinationColumns(counts);
    EXPECT_EQ(columns.columns, 4);
    // Four columns need only three starts, because the first column begins at group 0 without
    // being listed.
    ASSERT_EQ(columns.starts.size(), 3u);

    // The least sum of squared heights over every way of cutting eleven groups into four runs.
    std::vector<int> rows(counts.size() + 1, 0);
    // Running totals in which each group counts its items plus one row for its heading. Groups of
    // 3 and 5 items give 0, 4, 10, so the second group is 10 - 4 = 6 rows high.
    for (size_t k = 0; k < counts.size(); ++k)
        rows[k + 1] = rows[k] + counts[k] + 1;
    const int g = static_cast<int>(counts.size());
    const auto height = [&rows](int from, int to) { return rows[static_cast<size_t>(to)] - rows[static_cast<size_t>(from)]; };
    int best = 0x7fffffff;
    std::vector<int> bestStarts;
    // With a < b < c, all between 1 and g - 1, no column is empty. Eleven groups give 120 possible
    // cuts, few enough to try them all.
    for (int a = 1; a < g; ++a)
        for (int b = a + 1; b < g; ++b)
            for (int c = b + 1; c < g; ++c)
            {
                const int h0 = height(0, a), h1 = height(a, b), h2 = height(b, c), h3 = height(c, g);
                const int cost = h0 * h0 + h1 * h1 + h2 * h2 + h3 * h3;
                if (cost < best)
                {
                    best = cost;
                    bestStarts = {a, b, c};
                }
            }
    // Compares the cost and not the starts, so another cut that is just as good also passes.
    EXPECT_EQ(columns.cost, best);

    // The popup breaks its columns before exactly those groups' headings.
    const auto menu = buildDestinationPopupMenu(groups, combo.getSelectedId());
    std::vector<int> breaksBefore;
    int group = -1;
    bool pendingBreak = false;
    for (const auto& item : zorv::test::menuItemsOf(menu))
    {
        // The break flag sits on the item before a heading, so it is carried over one step and
        // credited to the group that the heading opens. Counting from -1 makes the first heading
        // group 0.
        if (item.header)
        {
            ++group;
            if (pendingBreak)
                breaksBefore.push_back(group);
        }
        pendingBreak = item.breakAfter;
    }
    EXPECT_EQ(breaksBefore, columns.starts);
    for (int start : columns.starts)
        EXPECT_GT(start, 0); // GLOBAL always opens the first column
}

TEST_F(MatrixPageTest, SteadyStateRepaintsNothing)
{
    fillRoutes();
    auto& p = makePage();
    // A hidden component ignores repaint calls, so the count would stay 0 for the wrong reason if
    // the page were not visible.
    p.setVisible(true);
    // Updates left over from building the page are delivered before counting starts; otherwise
    // they would be taken for steady-state repaints.
    zorv::test::dispatchPendingMessages();
    zorv::test::countRepaints(p, repaints);
    for (int i = 0; i < 5; ++i)
    {
        runAudio(0.2);
        processor->getModulationMatrix().refreshMatrixCache();
        zorv::test::dispatchPendingMessages();
    }
    EXPECT_EQ(repaints, 0);

    // Changes still get through.
    setParameterNotifyingHost(processor->getParameterTree(), ids::routes[3].amount, 0.77f);
    zorv::test::dispatchPendingMessages();
    EXPECT_GT(repaints, 0);
}

TEST_F(MatrixPageTest, RowsNameTheirDestinationsAgainAfterTypeOrderAndStateChanges)
{
    auto& tree = processor->getParameterTree();
    auto& slots = processor->getSlotActions();
    // Mix and I|O exist in every type, so these routes survive every swap below.
    const std::vector<int> destinations{slotDestinationId(0, 1), slotActivationDestinationBase + 1,
                                        slotDestinationId(2, 1), slotDestinationId(3, 1)};
    // Two slots of the same type make the number suffix appear, which the later swaps and the
    // reorder then change.
    slots.setSlotEffectType(2, EffectType::corrode, false);
    slots.setSlotEffectType(3, EffectType::corrode, false);
    for (size_t r = 0; r < destinations.size(); ++r)
    {
        setParameterNotifyingHost(tree, ids::routes[r].enabled, 1.0f);
        setParameterNotifyingHost(tree, ids::routes[r].destination, static_cast<float>(destinations[r]));
    }
    processor->flushParameterValuesToState();
    juce::MemoryBlock before;
    // Saved before the page exists and before any swap, so restoring it at the end has to bring
    // back the first names.
    processor->getStateInformation(before);

    auto& p = makePage();
    const auto rowName = [&p](int r) { return p.getBankPanel(0).getRow(r).getDestinationCombo().displayName; };
    // The expected names are asked of the modulation matrix at each call, so they follow the
    // current slots. The literal names checked between the calls pin down what the matrix itself
    // should say.
    const auto expectTrueNames = [&](const char* when)
    {
        for (size_t r = 0; r < destinations.size(); ++r)
            EXPECT_EQ(rowName(static_cast<int>(r)),
                      processor->getModulationMatrix().getDestinationShortName(destinations[r]))
                << when << ", route " << r + 1;
    };
    expectTrueNames("built");
    EXPECT_EQ(rowName(2), "CORRODE 1 MIX");
    EXPECT_FALSE(p.followSlotChanges()) << "nothing changed since the page was built";

    // A type swap renames the slot's rows and the number suffix of its namesakes.
    slots.setSlotEffectType(0, EffectType::vowel, true);
    slots.setSlotEffectType(2, EffectType::ringMod, true);
    EXPECT_TRUE(p.followSlotChanges());
    expectTrueNames("after the type swaps");
    // Slot 2 has left the type, so the remaining slot loses its number even though it was not
    // changed itself.
    EXPECT_EQ(rowName(3), "CORRODE MIX");

    // A new order renumbers the slots that share a type.
    slots.setSlotEffectType(2, EffectType::corrode, true);
    auto order = processor->getSlotChain().getEffectOrder();
    std::swap(order[2], order[3]);
    slots.reorderEffects(order);
    EXPECT_TRUE(p.followSlotChanges());
    expectTrueNames("after the reorder");
    // Numbers follow the order in the chain, not the slot index: slot 3 now comes before slot 2
    // and becomes number 1.
    EXPECT_EQ(rowName(3), "CORRODE 1 MIX");

    // An undo and a restored state are followed the same way.
    ASSERT_TRUE(processor->performUndo());
    EXPECT_TRUE(p.followSlotChanges());
    expectTrueNames("after the undo");
    processor->setStateInformation(before.getData(), static_cast<int>(before.getSize()));
    zorv::test::dispatchPendingMessages();
    // Only the names are checked here, not whether this call or the message dispatch brought them
    // up to date.
    p.followSlotChanges();
    expectTrueNames("after the restored state");
    EXPECT_EQ(rowName(0), "APERTURE FILTER MIX");
}

TEST_F(MatrixPageTest, ThemeChangeRecoloursTheTabs)
{
    auto& p = makePage();
    zorv::test::shiftRoleHue(ZorvTheme::backgroundRole, 120.0f);
    p.themeChanged();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p.getBankTabs().getTabBackgroundColour(i), ZorvTheme::mapColour(0xff090b18)) << i;
    // Shows that the hue shift really moves this colour. If it did not, tabs that were never
    // recoloured could pass the loop above.
    EXPECT_NE(ZorvTheme::mapColour(0xff090b18), juce::Colour(0xff090b18));
}

// A picture of each bank, for a person to look at.
TEST_F(MatrixPageTest, SnapshotOfBothBanks)
{
    ZorvLookAndFeel lookAndFeel;
    fillRoutes();
    // Puts the special looks into the pictures: a locked route, one that is switched off, one with
    // a different kind of destination and a locked second bank.
    setParameterNotifyingHost(processor->getParameterTree(), ids::routes[1].lock, 1.0f);
    setParameterNotifyingHost(processor->getParameterTree(), ids::routes[2].enabled, 0.0f);
    setParameterNotifyingHost(processor->getParameterTree(), ids::routes[4].destination,
                              static_cast<float>(veskDestination));
    setParameterNotifyingHost(processor->getParameterTree(), ids::matrixPageLocks[1], 1.0f);
    runAudio(2.0);

    auto& p = makePage(1320, 760);
    p.setLookAndFeel(&lookAndFeel);
    p.setVisible(true);
    for (int bank = 0; bank < 2; ++bank)
    {
        p.getBankTabs().setCurrentTabIndex(bank);
        // Holds a source over row 3 so that the first picture also shows the row as a drop target.
        if (bank == 0)
            p.getBankPanel(0).getRow(3).itemDragEnter({makeModSourceDescription(7), nullptr, {5, 5}});
        juce::Image picture(juce::Image::RGB, p.getWidth(), p.getHeight(), true);
        {
            juce::Graphics g(picture);
            g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
            p.paintEntireComponent(g, true);
        }
        p.getBankPanel(0).getRow(3).itemDragExit({makeModSourceDescription(7), nullptr, {5, 5}});
        const auto file = zorv::test::writeSnapshot(picture, "matrix-page-bank-" + juce::String(bank + 1) + ".png");
        EXPECT_TRUE(file.existsAsFile()) << bank;
        if (bank == 0)
        {
            // The first rows at three times their size, where the small glyphs can be judged.
            const auto detail = picture.getClippedImage({0, 80, 620, 260}).rescaled(1860, 780, juce::Graphics::lowResamplingQuality);
            EXPECT_TRUE(zorv::test::writeSnapshot(detail, "matrix-page-rows-detail.png").existsAsFile());
        }
    }
    // The page belongs to the fixture and outlives this local look and feel, so it must let go of
    // it before the test returns.
    p.setLookAndFeel(nullptr);
}

// Signed depths fill from the slider's centre toward the value: 0 shows no bar, -0.5 the left and
// 0.5 the right quarter of the track.
TEST_F(MatrixPageTest, SignedDepthsFillFromTheCentre)
{
    ZorvLookAndFeel lookAndFeel;
    auto& tree = processor->getParameterTree();
    const float depths[] = {-0.5f, 0.0f, 0.5f};
    for (int r = 0; r < 3; ++r)
    {
        setParameterNotifyingHost(tree, ids::routes[r].enabled, 1.0f);
        setParameterNotifyingHost(tree, ids::routes[r].source, static_cast<float>(r + 1));
        setParameterNotifyingHost(tree, ids::routes[r].destination, static_cast<float>(slotDestinationId(r, 1)));
        setParameterNotifyingHost(tree, ids::routes[r].amount, depths[r]);
    }
    auto& p = makePage(1320, 760);
    p.setLookAndFeel(&lookAndFeel);
    p.setVisible(true);
    juce::Image picture(juce::Image::RGB, p.getWidth(), p.getHeight(), true);
    {
        juce::Graphics g(picture);
        g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
        p.paintEntireComponent(g, true);
    }
    EXPECT_TRUE(zorv::test::writeSnapshot(picture, "matrix-signed-depths.png").existsAsFile());
    // The crop is doubled from 1320 x 130 to 2640 x 260. Low resampling quality keeps the pixel
    // edges hard, so the bar ends can be seen exactly.
    const auto detail = picture.getClippedImage({0, 80, 1320, 130}).rescaled(2640, 260, juce::Graphics::lowResamplingQuality);
    EXPECT_TRUE(zorv::test::writeSnapshot(detail, "matrix-signed-depths-detail.png").existsAsFile());

    const auto cyan = ZorvLookAndFeel::cyan();
    for (int r = 0; r < 3; ++r)
    {
        auto& slider = p.getBankPanel(0).getRow(r).getDepthSlider();
        // Maps the page's corner into the slider and flips the sign, which gives the slider's
        // corner in page coordinates. A slider at (500, 90) sees the page's corner at (-500, -90).
        const auto origin = slider.getLocalPoint(&p, juce::Point<int>()) * -1;
        const int y = origin.y + slider.getHeight() / 2;
        // The probes sit at -0.25 and 0.25, halfway between the centre and the end of a bar for
        // -0.5 or 0.5, so they stay clear of the thumb and the centre line.
        const int quarterLeft = origin.x + juce::roundToInt(slider.getPositionOfValue(-0.25));
        const int quarterRight = origin.x + juce::roundToInt(slider.getPositionOfValue(0.25));
        const auto filled = [&](int x) { return zorv::test::nearRgb(picture.getPixelAt(x, y), cyan, 60); };
        SCOPED_TRACE(depths[r]);
        // At -0.5 only the left probe is filled, at 0.5 only the right one, and at 0 neither. A
        // bar drawn from the left end of the track would fail at 0 and at 0.5.
        EXPECT_EQ(filled(quarterLeft), depths[r] < 0.0f);
        EXPECT_EQ(filled(quarterRight), depths[r] > 0.0f);
    }
    p.setLookAndFeel(nullptr);
}
} // namespace
