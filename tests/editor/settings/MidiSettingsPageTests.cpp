/*
 * Drives the MIDI settings page against a real processor: a test changes assignments directly or
 * clicks the page's buttons, then compares the row texts, the count line and the status line with
 * what the processor holds. The fixture swaps the page's popup presenter for one that records the
 * entries and keeps the answer callback, so a test walks through the set menu and the parameter
 * menu without a window. Rows lag behind the processor until a refresh or a timer tick, so tests
 * run one of these after a direct change and before looking at the rows. Undo is checked through
 * the same path.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/settings/MidiSettingsPage.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "services/ExternalOpen.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/MidiTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/ShownDisplay.h"
#include "tests/support/SnapshotHelpers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using ShownPage = zorv::test::OnScreen<MidiSettingsPage>;

using MenuEntry = zorv::test::MenuItemRow;
using zorv::test::menuItemsOf;

// Each test gets a fresh processor and a fresh page on it. The helpers act on that pair, and the
// recorded menus, the last anchor and the pending answer belong to whichever menu was shown last.
class MidiSettingsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        // The processor is prepared before any test sends MIDI through it, here with blocks of 64
        // samples at 48000 Hz.
        processor->prepareToPlay(48000.0, 64);
        makePage();
    }

    void makePage()
    {
        page = std::make_unique<ShownPage>(*processor);
        page->setSize(960, 680);
        page->setVisible(true); // lets repaints reach the page's own counter
        // Popups need a window manager: the menus are caught here and answered by the test.
        page->presentMenu = [this](const juce::PopupMenu& menu, juce::Component* anchor,
                                   std::function<void(int)> done) {
            // The menu is only lent for this call, so its entries are copied out at once. The list
            // keeps growing over the test, which lets tests count how many menus were shown.
            shownMenus.push_back(menuItemsOf(menu));
            lastAnchor = anchor;
            // One answer is held at a time: a menu shown before the previous one was answered
            // replaces that answer.
            answer = std::move(done);
        };
    }

    // Assignment `slot` drives the parameter; controller -1 leaves no controller.
    void assign(int slot, int controller, int channel, const juce::String& parameterId, bool enabled = true)
    {
        // An assignment stores the parameter's index in the processor, so the id is looked up
        // here. Channel 0 shows as omni in the rows, 1 to 16 as that channel.
        MidiAssignmentFields fields{controller, channel, processor->getParameterIndex(parameterId), false, true,
                                    enabled};
        processor->getMidiLearn().setMidiAssignment(slot, fields);
    }

    juce::String nameOf(const juce::String& parameterId)
    {
        // Expected names come from the parameter itself, limited to 128 characters, so renaming a
        // parameter does not break the row checks.
        return processor->getParameterTree().getParameter(parameterId)->getName(128);
    }

    static void click(juce::Button& button)
    {
        // triggerClick only posts a message, so the handler has not run until the queue is
        // dispatched. That dispatch can also deliver the page's own timer ticks.
        button.triggerClick();
        zorv::test::dispatchPendingMessages();
    }

    // Answers the menu shown last; the answer may show the next menu.
    void choose(int item)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(answer != nullptr);
        // The callback is taken out before it runs, because answering can show another menu that
        // stores its own answer. Clearing the member after the call would throw that new answer
        // away.
        auto done = std::move(answer);
        answer = nullptr;
        done(item);
    }

    // The parameter menu of a slot opened from row `index`, answered with the entry of that id.
    void chooseParameter(int index, int slotItem, const juce::String& parameterId)
    {
        // Two menus are passed in turn: the slot item answers the first, which shows the parameter
        // menu, and the matching entry answers the second.
        page->showSetMenu(index, &page->getRow(index).getSetButton());
        choose(slotItem);
        // Read only after the first answer, when the parameter menu is the newest one. The
        // reference may dangle once a further menu is recorded, so it is not used after the last
        // choose.
        const auto& menu = shownMenus.back();
        // The same choices are asked for again to turn an id into a position. With slot items
        // starting at 100, item 102 stands for effect slot 2; the global item has its own target
        // value.
        const auto choices = page->parameterChoicesFor(slotItem == MidiSettingsPage::globalMenuItem
                                                           ? MidiSettingsPage::globalTarget
                                                           : slotItem - MidiSettingsPage::firstSlotMenuItem);
        for (size_t p = 0; p < choices.entries.size(); ++p)
            if (choices.entries[p].id == parameterId)
            {
                // Item ids count positions in the choices, not rows of the menu, so section
                // headers between the entries do not shift them.
                const int id = MidiSettingsPage::firstParameterMenuItem + static_cast<int>(p);
                // The callback would receive any number passed to it, so the id is first shown to
                // be one the menu really offers.
                ASSERT_TRUE(std::any_of(menu.begin(), menu.end(), [id](const MenuEntry& e) { return e.id == id; }));
                choose(id);
                return;
            }
        FAIL() << "no entry for " << parameterId;
    }

    // Declared before the page so that it is destroyed after it; the page is built on a reference
    // to this processor.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    std::unique_ptr<ShownPage> page;
    std::vector<std::vector<MenuEntry>> shownMenus;
    juce::Component* lastAnchor = nullptr;
    std::function<void(int)> answer;
};

// Taken from the first catalogue entry of effect type 0 rather than spelled out, so it follows the
// catalogue.
const juce::String cutoffId = slotParameterIdCopy(0, 0, effectParameterSpecs(0).front().id);
} // namespace

// One assignment is made for each kind of row: enabled, disabled, pitch bend, and a controller on
// a single channel. All other slots stay empty.
TEST_F(MidiSettingsPageTest, RowsShowEachAssignmentStateAndTheCountLine)
{
    EXPECT_EQ(page->getCountText(), "0 OF 32 SLOTS ASSIGNED");
    EXPECT_TRUE(page->getHelpText().endsWith("then a parameter. 32 slots."));

    assign(0, 74, 0, "vesk");
    assign(1, 7, 0, "inputDb", false);
    assign(2, midiPitchBendNumber, 2, "outputDb");
    assign(3, 1, 16, cutoffId);
    page->refresh();

    // Brightness tells the three states apart exactly: 1.0 for an enabled row, 0.42 for a disabled
    // one and 0.45 for an empty one.
    struct Expected
    {
        int row;
        juce::String controller, parameter, toggleCaption;
        float brightness;
        bool buttonsEnabled;
    };
    // The toggle caption names what a click would do, so a disabled row reads ENABLE. Rows 4 and
    // 31 are the first empty slot and the last of the 32, which catches a range that stops short.
    const Expected table[] = {
        {0, "CC 74 (omni)", nameOf("vesk"), "DISABLE", 1.0f, true},
        {1, "CC 7 (omni)  - DISABLED", nameOf("inputDb"), "ENABLE", 0.42f, true},
        {2, "Pitch Bend (ch 2)", nameOf("outputDb"), "DISABLE", 1.0f, true},
        {3, "CC 1 (ch 16)", nameOf(cutoffId), "DISABLE", 1.0f, true},
        {4, "-", "(empty - click SET)", "DISABLE", 0.45f, false},
        {31, "-", "(empty - click SET)", "DISABLE", 0.45f, false},
    };
    for (const auto& e : table)
    {
        SCOPED_TRACE(e.row);
        auto& row = page->getRow(e.row);
        EXPECT_EQ(row.shownControllerText(), e.controller);
        EXPECT_EQ(row.shownParameterText(), e.parameter);
        EXPECT_EQ(row.getEnableButton().getButtonText(), e.toggleCaption);
        EXPECT_FLOAT_EQ(row.brightness(), e.brightness);
        EXPECT_EQ(row.getEnableButton().isEnabled(), e.buttonsEnabled);
        EXPECT_EQ(row.getDeleteButton().isEnabled(), e.buttonsEnabled);
        // SET stays usable on empty rows too, since it is how an empty slot gets a parameter.
        EXPECT_TRUE(row.getSetButton().isEnabled());
    }
    // The disabled assignment in slot 1 counts as assigned, hence four and not three.
    EXPECT_EQ(page->getCountText(), "4 OF 32 SLOTS ASSIGNED");
}

TEST_F(MidiSettingsPageTest, RowButtonsEnableDisableAndDeleteThroughTheTimer)
{
    assign(5, 20, 0, "vesk");
    page->refresh();
    auto& row = page->getRow(5);
    page->showing = false; // the page's own ticks would refresh the row while clicks are dispatched

    click(row.getEnableButton());
    EXPECT_FALSE(processor->getMidiLearn().getMidiAssignment(5).enabled);
    EXPECT_EQ(row.getEnableButton().getButtonText(), "DISABLE") << "rows wait for the page's timer";
    // A second click on the stale row asks for the state it already has: nothing happens.
    click(row.getEnableButton());
    EXPECT_FALSE(processor->getMidiLearn().getMidiAssignment(5).enabled);

    page->showing = true;
    // One tick run by hand brings the row up to date. Its button now asks for the enabled state,
    // so the same click has the opposite effect from before.
    page->timerCallback();
    EXPECT_EQ(row.getEnableButton().getButtonText(), "ENABLE");
    EXPECT_EQ(row.shownControllerText(), "CC 20 (omni)  - DISABLED");
    click(row.getEnableButton());
    EXPECT_TRUE(processor->getMidiLearn().getMidiAssignment(5).enabled);

    click(row.getDeleteButton());
    // A negative target index is what marks a slot as empty.
    EXPECT_LT(processor->getMidiLearn().getMidiAssignment(5).targetIndex, 0);
    page->timerCallback();
    EXPECT_EQ(row.shownControllerText(), "-");
    EXPECT_EQ(page->getCountText(), "0 OF 32 SLOTS ASSIGNED");
    // Undoing the delete restores the whole assignment with its enabled state: the controller text
    // comes back without the DISABLED mark.
    EXPECT_TRUE(processor->performUndo());
    page->timerCallback();
    EXPECT_EQ(row.shownControllerText(), "CC 20 (omni)");
}

TEST_F(MidiSettingsPageTest, TimerFollowsChangesOnlyWhileShownAndSteadyStateRepaintsNothing)
{
    page->showing = false;
    assign(0, 74, 0, "vesk");
    page->timerCallback();
    EXPECT_EQ(page->getCountText(), "0 OF 32 SLOTS ASSIGNED") << "a hidden page skips its tick";

    page->showing = true;
    // This tick also settles the page, so the repaint counter below starts from a state in which
    // nothing is pending.
    page->timerCallback();
    EXPECT_EQ(page->getCountText(), "1 OF 32 SLOTS ASSIGNED");

    int repaints = 0;
    zorv::test::countRepaints(*page, repaints);
    // Ticks that find no change must not repaint, otherwise an open page would keep redrawing
    // while idle.
    for (int i = 0; i < 5; ++i)
        page->timerCallback();
    EXPECT_EQ(repaints, 0);

    // Learning is started on the processor, not through the page, so the page can find out only by
    // looking at its next tick.
    processor->getMidiLearn().toggleMidiLearn("outputDb");
    page->timerCallback();
    EXPECT_GT(repaints, 0) << "an armed learn elsewhere shows at once";
    // Slot 0 is taken, so the learn shows in slot 1, the first empty one.
    EXPECT_TRUE(page->getRow(1).isLearning());
}

TEST_F(MidiSettingsPageTest, ClearNeedsTwoClicksAndUndoBringsTheAssignmentsBack)
{
    auto& clear = page->getClearButton();
    // With nothing assigned the first click reports that and does not arm, so no confirmation is
    // left waiting for a later click.
    click(clear);
    EXPECT_EQ(page->getStatusText(), "There are no MIDI assignments to clear.");
    EXPECT_EQ(clear.getButtonText(), "CLEAR ASSIGNMENTS");
    EXPECT_FALSE(page->isClearArmed());

    assign(0, 74, 0, "vesk");
    assign(7, midiPitchBendNumber, 3, "outputDb");
    page->timerCallback();

    click(clear);
    EXPECT_EQ(clear.getButtonText(), "CONFIRM CLEAR");
    // The first click only arms: both assignments are still in place.
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 2);

    // SAVE WITH PRESETS, GLOBAL and the row buttons leave the confirmation armed.
    click(page->getSaveWithPresetsButton());
    click(page->getGlobalButton());
    click(page->getRow(3).getEnableButton());
    EXPECT_TRUE(page->isClearArmed());

    click(clear);
    EXPECT_EQ(page->getStatusText(), "MIDI ASSIGNMENTS CLEARED  (Undo restores them)");
    EXPECT_EQ(clear.getButtonText(), "CLEAR ASSIGNMENTS");
    // The processor is empty as soon as the click is handled, while the count line is checked
    // after a tick.
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 0);
    page->timerCallback();
    EXPECT_EQ(page->getCountText(), "0 OF 32 SLOTS ASSIGNED");

    // A single undo brings back both assignments with their controllers, channels and targets, so
    // the clear is one step however many slots it emptied.
    EXPECT_TRUE(processor->performUndo());
    page->timerCallback();
    EXPECT_EQ(page->getCountText(), "2 OF 32 SLOTS ASSIGNED");
    EXPECT_EQ(page->getRow(0).shownControllerText(), "CC 74 (omni)");
    EXPECT_EQ(page->getRow(7).shownControllerText(), "Pitch Bend (ch 3)");
    EXPECT_EQ(page->getRow(7).shownParameterText(), nameOf("outputDb"));
}

TEST_F(MidiSettingsPageTest, ClearConfirmationEndsBySetMenuMapButtonsOrAfterFourSeconds)
{
    assign(0, 74, 0, "vesk");
    page->refresh();
    auto& clear = page->getClearButton();

    // The buttons are cast to their common base because the braced list needs a single element
    // type. Each pass starts and ends disarmed.
    for (auto* ender : {static_cast<juce::Button*>(&page->getRow(2).getSetButton()),
                        static_cast<juce::Button*>(&page->getSaveMapButton()),
                        static_cast<juce::Button*>(&page->getLoadMapButton())})
    {
        SCOPED_TRACE(ender->getButtonText());
        click(clear);
        ASSERT_TRUE(page->isClearArmed());
        click(*ender);
        EXPECT_FALSE(page->isClearArmed());
        EXPECT_EQ(clear.getButtonText(), "CLEAR ASSIGNMENTS");
        // The next click arms again instead of clearing.
        click(clear);
        EXPECT_TRUE(page->isClearArmed());
        // The assignment has survived three clicks on CLEAR or another button, since no two clicks
        // on CLEAR came in a row while it was armed.
        EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 1);
        // Without this the next pass would begin armed, and its first click would clear the
        // assignment instead of arming.
        page->disarmClear();
    }

    click(clear);
    // The condition never holds, so this simply runs the message loop until one second before the
    // confirmation is due to expire.
    zorv::test::dispatchMessagesUntil([] { return false; }, MidiSettingsPage::clearConfirmMs - 1000);
    EXPECT_TRUE(page->isClearArmed());
    // The wait ends as soon as the confirmation lapses; the long limit leaves room for a slow
    // machine.
    EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return !page->isClearArmed(); }, 20000));
    EXPECT_EQ(clear.getButtonText(), "CLEAR ASSIGNMENTS");
    // Letting the confirmation run out removes nothing.
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 1);
}

TEST_F(MidiSettingsPageTest, SaveWithPresetsAndGlobalReachTheSettingsFileAndANewProcessor)
{
    click(page->getSaveWithPresetsButton());
    EXPECT_EQ(page->getStatusText(), "MIDI assignments WILL be saved with presets.");
    assign(4, 11, 0, "vesk");
    // The assignment is made before GLOBAL is switched on, so it is part of the map that the new
    // processor below starts with.
    click(page->getGlobalButton());
    EXPECT_EQ(page->getStatusText(), "GLOBAL ON: this MIDI map is retained across sessions.");
    EXPECT_TRUE(getMidiSettingsFile().existsAsFile());

    {
        // A second processor shares no members with the first, so the flags it reports must have
        // come through the saved settings. It has to be built after the clicks, as it is checked
        // without any further loading call.
        ZorvVeskAudioProcessor next;
        EXPECT_TRUE(next.getMidiLearn().getSaveWithPresets());
        EXPECT_TRUE(next.getMidiLearn().isGlobalMidiMapEnabled());
        EXPECT_EQ(next.getMidiLearn().getMidiAssignmentTargetId(0), "vesk") << "the global map starts the new instance";
        // The switches must be right on a newly built page, without a refresh.
        ShownPage nextPage(next);
        EXPECT_TRUE(nextPage.getSaveWithPresetsButton().getToggleState());
        EXPECT_TRUE(nextPage.getGlobalButton().getToggleState());
    }

    click(page->getSaveWithPresetsButton());
    EXPECT_EQ(page->getStatusText(), "MIDI assignments will NOT be saved with presets.");
    click(page->getGlobalButton());
    EXPECT_EQ(page->getStatusText(), "GLOBAL OFF: MIDI assignments are saved with the host project only.");
    // Built after both switches went off, so it shows that the off state is stored as well and the
    // earlier on state does not linger.
    ZorvVeskAudioProcessor later;
    EXPECT_FALSE(later.getMidiLearn().getSaveWithPresets());
    EXPECT_FALSE(later.getMidiLearn().isGlobalMidiMapEnabled());

    // The switches always show the processor's flags after a refresh.
    processor->getMidiLearn().setSaveWithPresets(true);
    page->refresh();
    EXPECT_TRUE(page->getSaveWithPresetsButton().getToggleState());
}

TEST_F(MidiSettingsPageTest, FolderButtonCreatesTheMapsFolderAndReportsTheOutcome)
{
    juce::File asked;
    // The opener is a replaceable function: this one notes the folder it is given and reports
    // success without opening a window.
    page->openFolder = [&](const juce::File& folder) {
        asked = folder;
        return true;
    };
    const auto folder = getMidiMapsFolder();
    // The folder must be missing beforehand, otherwise the directory check after the click would
    // prove nothing.
    ASSERT_FALSE(folder.exists());
    click(page->getFolderButton());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(asked, folder);
    EXPECT_EQ(page->getStatusText(), "Opened  " + folder.getFullPathName());

    // The opener's return value alone decides the wording; the folder exists by now in either
    // case.
    page->openFolder = [](const juce::File&) { return false; };
    click(page->getFolderButton());
    EXPECT_EQ(page->getStatusText(), "Could not open  " + folder.getFullPathName());
}

TEST_F(MidiSettingsPageTest, FolderButtonHandsTheFolderToTheShellFreeOpenerAsOneArgument)
{
    // The page keeps the opener it was built with; the recorder stands in for the system's launcher.
    const auto folder = getMidiMapsFolder();
    for (const bool started : {true, false})
    {
        juce::StringArray targets;
        // The recorder lasts for one pass of the loop, so each pass has its own target list and
        // its own outcome to report.
        const ZorvExternal::ScopedRecorder recorder([&](const juce::String& target) {
            targets.add(target);
            return started;
        });
        click(page->getFolderButton());
        // Comparing with a one-element list checks two things: the launcher is called once per
        // click, and the path arrives whole, without quotes or extra arguments.
        EXPECT_EQ(targets, juce::StringArray{folder.getFullPathName()});
        EXPECT_EQ(page->getStatusText(), (started ? "Opened  " : "Could not open  ") + folder.getFullPathName());
    }
}

TEST_F(MidiSettingsPageTest, MapButtonsOpenTheDialogAndItsReportReachesTheStatusLine)
{
    page->showing = false; // the report itself must bring the rows up to date
    auto& dialog = page->getMapDialog();
    EXPECT_EQ(dialog.getParentComponent(), nullptr) << "the settings content hosts it";
    assign(0, 74, 0, "vesk");
    assign(1, midiPitchBendNumber, 2, "outputDb");
    page->refresh();

    // Armed on purpose, to show that opening the map dialog ends the confirmation.
    click(page->getClearButton());
    click(page->getSaveMapButton());
    EXPECT_FALSE(page->isClearArmed());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::saving);
    // The second argument sends the text-change notification, so the dialog learns of the name as
    // it would from typing.
    ZorvTest::present(dialog.getNameEditor()).setText("Stage", true);
    click(dialog.getSaveButton());
    EXPECT_EQ(page->getStatusText(), "SAVED MIDI MAP:  Stage");

    // Emptying the map first means that the two assignments counted after loading can only have
    // come from the file.
    processor->getMidiLearn().clearMidiAssignments();
    page->refresh();
    EXPECT_EQ(page->getCountText(), "0 OF 32 SLOTS ASSIGNED");

    // One dialog serves both tasks. Its mode tells them apart, and the same confirm button saves
    // in one mode and loads in the other.
    click(page->getLoadMapButton());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::browsing);
    ASSERT_EQ(dialog.getFiles().size(), 1u);
    dialog.getFileList().selectRow(0);
    click(dialog.getSaveButton());
    EXPECT_EQ(page->getStatusText(), "LOADED MIDI MAP:  Stage  (Undo restores the previous map)");
    // No refresh or tick comes before this check and the page is marked as not showing, so the
    // dialog's report has updated the rows.
    EXPECT_EQ(page->getCountText(), "2 OF 32 SLOTS ASSIGNED");
    EXPECT_EQ(page->getRow(1).shownControllerText(), "Pitch Bend (ch 2)");

    // Loading is one undo step. The map before it was the cleared one, so undo leads back to zero
    // assignments and not to the two that were saved.
    EXPECT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().countActiveMidiAssignments(), 0);
}

// Two numberings meet in this menu: the title names one of the 32 assignment slots, the entries
// name the ten effect slots.
TEST_F(MidiSettingsPageTest, SetMenuListsGlobalAndTheSlotsInProcessingOrder)
{
    processor->getSlotActions().setSlotEffectType(1, 0, false); // slots 0 and 1 now both Aperture Filter
    // The list gives the effect slot for each position, so slot 3 is processed first and slots 0,
    // 1 and 2 move down one place.
    ASSERT_TRUE(processor->getSlotActions().reorderEffects({3, 0, 1, 2, 4, 5, 6, 7, 8, 9}));

    const auto entries = menuItemsOf(page->createSetMenu(4));
    // Thirteen entries are the title, GLOBAL, a separator and ten effect slots. Assignment 4
    // appears as SLOT 5 because titles count from one.
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].text, "SLOT 5: CHOOSE AN EFFECT");
    EXPECT_EQ(entries[1].id, 1);
    EXPECT_EQ(entries[1].text, "GLOBAL  (Input, VESK, Limit, Output)");
    EXPECT_TRUE(entries[2].separator);

    // The printed number is the position, but the id stays 100 plus the effect slot: slot 3 comes
    // first as "1." with id 103. An answer therefore reaches the right slot whatever the order.
    // Two slots with the same effect get numbered names.
    const std::vector<std::pair<int, juce::String>> slots{
        {103, "1.  CORRODE"}, {100, "2.  APERTURE FILTER 1"}, {101, "3.  APERTURE FILTER 2"}, {102, "4.  VOWEL"}};
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ(entries[3 + i].id, slots[i].first);
        EXPECT_EQ(entries[3 + i].text, slots[i].second);
    }
    for (size_t i = 1; i < entries.size(); ++i)
        if (!entries[i].separator)
        {
            EXPECT_TRUE(entries[i].enabled);
            EXPECT_FALSE(entries[i].ticked);
        }
    // Slot 9 was not moved, so its id and its position still agree.
    EXPECT_EQ(entries.back().id, 109);
    EXPECT_EQ(entries.back().text, "10.  " + processor->getSlotActions().getSlotDisplayName(9));
}

TEST_F(MidiSettingsPageTest, ParameterMenuGroupsBySectionAndTagsTheDrivingController)
{
    // The global menu: no section headers, input, VESK, limit and output in that order.
    assign(2, 20, 0, "vesk");
    // VESK now has two assignments, an enabled one in slot 2 and a disabled one in slot 6; the tag
    // must come from slot 2.
    assign(6, 74, 0, "vesk", false);
    assign(9, midiPitchBendNumber, 5, "outputDb");
    const auto global = page->parameterChoicesFor(MidiSettingsPage::globalTarget);
    const auto globalEntries = menuItemsOf(page->createParameterMenu(0, global));
    // The title and BACK come before the parameters, so choice i is found at menu entry i + 2.
    // VESK, choice 1, is entry 3, and its tag is checked there.
    ASSERT_EQ(globalEntries.size(), 2 + global.entries.size());
    EXPECT_EQ(globalEntries[0].text, "SLOT 1:  GLOBAL");
    EXPECT_EQ(globalEntries[1].id, 1);
    EXPECT_EQ(globalEntries[1].text, juce::String::charToString(0x25C0) + "  BACK TO EFFECTS");
    const juce::StringArray globalIds{"inputDb", "vesk", "limiterAmount", "outputDb"};
    ASSERT_EQ(global.entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(global.entries[i].id, globalIds[static_cast<int>(i)]);
        EXPECT_FALSE(globalEntries[2 + i].header);
        EXPECT_EQ(globalEntries[2 + i].id, 100 + static_cast<int>(i));
    }
    EXPECT_EQ(globalEntries[3].text, global.entries[1].name + "   [CC20]") << "the lower assignment tags";
    EXPECT_EQ(globalEntries[5].text, global.entries[3].name + "   [PB]");
    EXPECT_EQ(globalEntries[2].text, global.entries[0].name);

    // An effect of several sections: one upper-case header per section with entries, in order,
    // each group in catalogue order; one of a single section has no header.
    int multi = -1, single = -1;
    // Effect types are searched rather than named, so the test survives changes to the catalogue.
    // A type with several sections is required, one with fewer is optional.
    for (int t = 0; t < numEffectTypes; ++t)
    {
        if (effectSectionNames(t).size() >= 2 && multi < 0)
            multi = t;
        if (effectSectionNames(t).size() < 2 && single < 0)
            single = t;
    }
    ASSERT_GE(multi, 0);
    processor->getSlotActions().setSlotEffectType(6, multi, false);
    const auto choices = page->parameterChoicesFor(6);
    EXPECT_EQ(choices.title, processor->getSlotActions().getSlotDisplayName(6).toUpperCase());
    const auto& specs = effectParameterSpecs(multi);
    // The choices cover the effect's whole catalogue list, one entry per parameter.
    ASSERT_EQ(choices.entries.size(), specs.size());
    const auto entries = menuItemsOf(page->createParameterMenu(11, choices));
    EXPECT_EQ(entries[0].text, "SLOT 12:  " + choices.title);

    int lastGroup = -1;
    int lastPositionInGroup = -1;
    size_t items = 0;
    const auto sections = effectSectionNames(multi);
    // The walk starts after the title and BACK, then checks each item against the last header it
    // passed.
    for (size_t i = 2; i < entries.size(); ++i)
    {
        if (entries[i].header)
        {
            // The lookup ignores case because headers are in capitals. An unknown header gives -1,
            // which can never exceed the last group, so it fails here just as a repeated or
            // misplaced section does.
            const int group = sections.indexOf(entries[i].text, true);
            ASSERT_GT(group, lastGroup) << entries[i].text;
            EXPECT_EQ(entries[i].text, sections[group].toUpperCase());
            lastGroup = group;
            // Positions start over with each header, since a later section may hold parameters
            // from earlier in the catalogue.
            lastPositionInGroup = -1;
            continue;
        }
        const int position = entries[i].id - 100;
        ASSERT_TRUE(juce::isPositiveAndBelow(position, static_cast<int>(specs.size())));
        // Section numbers past the end count as the last section: with three sections, 5 is
        // treated as 2. An item that came before any header would fail, as the last group is still
        // -1 then.
        EXPECT_EQ(juce::jlimit(0, sections.size() - 1, static_cast<int>(specs[static_cast<size_t>(position)].section)),
                  lastGroup);
        EXPECT_GT(position, lastPositionInGroup);
        EXPECT_EQ(entries[i].text, juce::String(specs[static_cast<size_t>(position)].name));
        lastPositionInGroup = position;
        ++items;
    }
    // Positions rise within a group and each item matches its own section, so none can appear
    // twice. An equal count then means that none is missing.
    EXPECT_EQ(items, specs.size());

    if (single >= 0)
    {
        processor->getSlotActions().setSlotEffectType(6, single, false);
        // The title is itself a header, so it is the one header allowed here.
        for (const auto& e : menuItemsOf(page->createParameterMenu(0, page->parameterChoicesFor(6))))
            EXPECT_TRUE(!e.header || e.text.startsWith("SLOT 1:")) << e.text;
    }
}

TEST_F(MidiSettingsPageTest, ChoosingAParameterRepointsAUsedAssignmentAsOneUndoStep)
{
    // The two assignments start on different parameters, and slot 0 is then pointed at the one
    // slot 3 drives.
    assign(0, 74, 4, "vesk");
    assign(3, 20, 0, "outputDb");
    page->refresh();

    chooseParameter(0, MidiSettingsPage::globalMenuItem, "outputDb");
    EXPECT_EQ(page->getStatusText(), "SLOT 1 NOW CONTROLS " + nameOf("outputDb").toUpperCase() + "  (Undo restores it)");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(0), "outputDb");
    // Only the target moves: controller 74 and channel 4 stay as they were.
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0).number, 74);
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0).channel, 4);
    EXPECT_LT(processor->getMidiLearn().getMidiAssignment(3).targetIndex, 0) << "no two assignments drive one parameter";
    EXPECT_EQ(page->getRow(0).shownParameterText(), nameOf("outputDb")) << "the result refreshes the page";

    // Repointing slot 0 also emptied slot 3. One undo must reverse both, or a parameter would be
    // left without its controller.
    EXPECT_TRUE(processor->performUndo());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(0), "vesk");
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(3), "outputDb");
}

TEST_F(MidiSettingsPageTest, ChoosingAParameterForAnEmptyAssignmentArmsLearnUntilACapture)
{
    // The new order puts effect slot 2 in fourth place, so item 102 works only if ids stand for
    // slots and not for positions.
    processor->getSlotActions().reorderEffects({3, 0, 1, 2, 4, 5, 6, 7, 8, 9});
    const auto id = slotParameterIdCopy(2, 2, effectParameterSpecs(2).front().id);
    chooseParameter(3, 102, id);
    EXPECT_EQ(page->getStatusText(), "SLOT 4: MOVE A MIDI CONTROLLER FOR " + juce::String(effectParameterSpecs(2).front().name).toUpperCase());
    auto& row = page->getRow(3);
    EXPECT_TRUE(row.isLearning());
    EXPECT_EQ(row.shownControllerText(), "MOVE A CONTROLLER...");
    EXPECT_EQ(row.shownParameterText(), nameOf(id));
    EXPECT_FLOAT_EQ(row.brightness(), 1.0f);

    // A marker text: it would be gone if the tick between capture and commit wrote a message.
    page->setStatus("before");
    ZorvTest::sendMidi(*processor, {juce::MidiMessage::controllerEvent(3, 11, 90)});
    page->timerCallback();
    EXPECT_TRUE(row.isLearning()) << "a capture counts as learning until it is committed";
    EXPECT_EQ(page->getStatusText(), "before");

    juce::String learned;
    int number = 0, channel = 0;
    // The test commits the capture itself; until then the received controller is held but not
    // assigned.
    ASSERT_TRUE(processor->getMidiLearn().commitMidiLearn(learned, number, channel));
    page->timerCallback();
    EXPECT_FALSE(row.isLearning());
    EXPECT_EQ(row.shownControllerText(), "CC 11 (ch 3)");
    // The tick after the commit finds that the learn has ended with an assignment, and reports it.
    EXPECT_EQ(page->getStatusText(), "SLOT 4 LEARNED:  CC 11 (ch 3)  >  " + nameOf(id));

    // A learn on an empty assignment that is cancelled leaves the status line alone.
    chooseParameter(8, MidiSettingsPage::globalMenuItem, "inputDb");
    // The page ticks once while the learn is running, so the cancel below is a change from a state
    // it has already seen.
    page->timerCallback();
    page->setStatus("kept");
    processor->getMidiLearn().cancelMidiLearn();
    page->timerCallback();
    EXPECT_FALSE(page->getRow(8).isLearning());
    EXPECT_EQ(page->getRow(8).shownControllerText(), "-");
    EXPECT_EQ(page->getStatusText(), "kept");
}

TEST_F(MidiSettingsPageTest, MenuResultsSurviveAGoneAnchorOrPage)
{
    assign(0, 74, 0, "vesk");
    auto& setButton = page->getRow(0).getSetButton();

    // Dismissed: nothing changes and nothing is reported.
    page->showSetMenu(0, &setButton);
    // Zero is what a JUCE popup menu reports when it is closed without a choice.
    choose(0);
    EXPECT_EQ(shownMenus.size(), 1u);
    EXPECT_TRUE(page->getStatusText().isEmpty());

    // BACK reopens the first menu for the same row.
    page->showSetMenu(0, &setButton);
    choose(MidiSettingsPage::globalMenuItem);
    choose(MidiSettingsPage::backMenuItem);
    // Four menus in all: the dismissed one, then the set menu, the parameter menu and the set menu
    // again after BACK.
    ASSERT_EQ(shownMenus.size(), 4u);
    EXPECT_EQ(shownMenus.back()[0].text, "SLOT 1: CHOOSE AN EFFECT");
    EXPECT_EQ(lastAnchor, &setButton);

    // Without the anchor the parameter menu still opens but BACK does nothing.
    juce::TextButton anchor;
    page->showSetMenu(0, &anchor);
    {
        // This button is destroyed while its menu is still unanswered. The next menu then gets a
        // null anchor, which shows that the page does not hold on to the dead button.
        auto gone = std::make_unique<juce::TextButton>();
        page->showSetMenu(0, gone.get());
    }
    choose(MidiSettingsPage::globalMenuItem);
    EXPECT_EQ(lastAnchor, nullptr);
    const auto before = shownMenus.size();
    choose(MidiSettingsPage::backMenuItem);
    EXPECT_EQ(shownMenus.size(), before);

    // A page closed while its menu is open ignores the answer.
    page->showSetMenu(0, &setButton);
    // Taken out so that it can be called after the page is gone, as a popup that outlives its page
    // would do.
    auto late = std::move(answer);
    // From here on neither the page nor the setButton reference may be used.
    page.reset();
    late(MidiSettingsPage::globalMenuItem);
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignmentTargetId(0), "vesk");
}

TEST_F(MidiSettingsPageTest, LayoutFollowsTheCellWeightsAndNeverGoesNegative)
{
    page->setSize(944, 680); // content width 900
    // Margins of 22 leave 900 of the 944 pixels. The button's share is 900 * 19 / 92 = 185 in
    // whole numbers, and a gap of 3 on each side makes it 179 wide and starts it at 22 + 3 = 25.
    EXPECT_EQ(page->getClearButton().getBounds(), juce::Rectangle<int>(25, 102, 900 * 19 / 92 - 6, 34));
    EXPECT_EQ(page->getGlobalButton().getRight(), 22 + 900 - 3);
    EXPECT_EQ(page->getViewport().getViewedComponent()->getHeight(), 32 * 34);
    EXPECT_EQ(page->getRow(0).getWidth(), page->getViewport().getMaximumVisibleWidth());

    // A width of 30 is less than the two margins together, so a plain subtraction would give -14
    // for the content.
    page->setSize(30, 20);
    for (auto* child : page->getChildren())
    {
        EXPECT_GE(child->getWidth(), 0);
        EXPECT_GE(child->getHeight(), 0);
    }
    EXPECT_EQ(page->getRow(0).getWidth(), 200) << "rows are never narrower than 200 px";
    // Button height does not depend on the page, so it is the same even though the page is only 20
    // pixels high.
    EXPECT_EQ(page->getRow(0).getSetButton().getHeight(), 26);
}

TEST_F(MidiSettingsPageTest, PicturesOfThePage)
{
    ZorvLookAndFeel lookAndFeel;
    page->setLookAndFeel(&lookAndFeel);
    assign(0, 74, 0, "vesk");
    assign(1, 7, 0, "inputDb", false);
    assign(2, midiPitchBendNumber, 2, "outputDb");
    assign(4, 21, 1, cutoffId);
    // Slot 3 has no controller yet, so giving it a parameter starts a learn; this is the row
    // probed for the highlight below.
    processor->getMidiLearn().assignParameterToMidiSlot(3, "limiterAmount");
    page->refresh();
    page->setStatus("SLOT 4: MOVE A MIDI CONTROLLER FOR LIMIT");
    // Sets the switch for the picture only: without a notification the processor's flag stays as
    // it is.
    page->getSaveWithPresetsButton().setToggleState(true, juce::dontSendNotification);

    for (const auto& size : {juce::Point<int>(960, 680), juce::Point<int>(640, 520)})
    {
        page->setSize(size.x, size.y);
        auto picture = juce::Image(juce::Image::ARGB, size.x, size.y, true);
        {
            // The inner block ends the drawing before the image is written and its pixels are
            // read.
            juce::Graphics g(picture);
            g.fillAll(ZorvTheme::mapColour(0xff090d1eu));
            page->paintEntireComponent(g, true);
        }
        EXPECT_TRUE(zorv::test::writeSnapshot(picture, "midi-settings-page-" + juce::String(size.x) + ".png")
                        .existsAsFile());
        // The learning row carries the magenta highlight.
        const auto rowArea = page->getLocalArea(&page->getRow(3), page->getRow(3).getLocalBounds());
        // Row coordinates are turned into page coordinates first, because the row sits inside the
        // scrolled viewport.
        const auto probe = picture.getPixelAt(rowArea.getX() + 6, rowArea.getCentreY());
        EXPECT_GT(probe.getRed(), probe.getGreen() + 8);
    }
    // The look-and-feel is local to this test and dies before the fixture's page, so the page must
    // let go of it here.
    page->setLookAndFeel(nullptr);
}
