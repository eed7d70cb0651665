/*
 * Drives the dialogs that save and load randomisation settings, MIDI maps and colour profiles, and
 * compares their status text, mode, files on disk and effect on the processor or theme with what
 * is expected. Input goes through small helpers that deliver a text edit, click or key press and
 * then drain the message queue, so the dialog has reacted before the next check. The first two
 * tests need no dialog and check file naming and folder scanning; the rest build on a fixture that
 * resets the shared theme state. Randomisation tests add a live processor, a dialog and four
 * prepared files, because selecting a file there changes the profile at once. The closing tests
 * check theme colours and panel geometry and write pictures of the dialogs.
 */
#include <gtest/gtest.h>

#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/settings/FileDialogs.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TestHome.h"

namespace
{
// The final flag is where the two kinds part in the name tests: with true a run of underscores
// shrinks to one, with false it is kept. The typed name "x___y" therefore gives "x_y" here and
// stays "x___y" for colours.
const UserFileKind settingsKind{"zvsettings", "ZorvVesk Randomisation Settings", true};
const UserFileKind coloursKind{"zvcolours", "ZorvVesk Colours", false};

// Every test has a fresh HOME of its own.
juce::File home()
{
    return zorv::test::testHome();
}

// Keeps the order of the files and drops their extensions, so joining the result with "|" checks
// content and sorting in one comparison.
juce::StringArray namesOf(const std::vector<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add(f.getFileNameWithoutExtension());
    return names;
}

// A fatal assertion needs a void function, and it leaves this helper alone: after a failed write
// the calling test carries on, marked as failed.
void writeProfile(const juce::File& file, float amount)
{
    RandomisationProfile profile;
    profile.setAllAmounts(amount);
    const auto xml = profile.toValueTree().createXml();
    ASSERT_TRUE(xml != nullptr && xml->writeTo(file));
}

// Passing true asks for a change notification, which a JUCE text editor delivers through the
// message queue. Without the dispatch the dialog would not yet know of the new name.
void type(juce::TextEditor& editor, const juce::String& text)
{
    editor.setText(text, true);
    zorv::test::dispatchPendingMessages();
}

// triggerClick posts the click instead of running it, so the handler runs inside the dispatch.
// Checks straight after this helper can rely on its result.
void click(juce::Button& button)
{
    button.triggerClick();
    zorv::test::dispatchPendingMessages();
}

// Hands the key straight to the editor, so no window or keyboard focus is needed. Return or Escape
// may close the dialog, which then holds no name field, so treat the reference as dead afterwards;
// callers fetch the editor anew for every input.
void press(juce::TextEditor& editor, int keyCode)
{
    editor.keyPressed(juce::KeyPress(keyCode));
    zorv::test::dispatchPendingMessages();
}

// Colour tables and published colour settings outlive a single test, so they are reset on both
// sides: before, to start from the design colours, and after, so that a test which calls
// setColours leaves nothing to the next one.
class FileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
    }
    void TearDown() override
    {
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
    }
};

// Gives each test a folder with two loadable profiles and two that must be refused, and a live
// profile set to 0.5. The amounts 0.1, 0.5 and 0.9 all differ, so a single reading tells which
// profile is in force.
class RandomisationDialogTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        // The base reset has to be called by hand, since this override replaces it.
        FileDialogTest::SetUp();
        dialog.setBounds(0, 0, 1100, 720);
        // Counts notifications, so tests can tell a value that was applied once from one applied
        // twice or not at all.
        dialog.onProfileChanged = [this] { ++changes; };
        folder.createDirectory();
        writeProfile(folder.getChildFile("Soft.zvsettings"), 0.1f);
        writeProfile(folder.getChildFile("Wild.zvsettings"), 0.9f);
        // Two different reasons for refusal: this text does not parse as XML, while the next file
        // parses but has the root element of another kind of file.
        folder.getChildFile("Broken.zvsettings").replaceWithText("<not xml");
        folder.getChildFile("Foreign.zvsettings").replaceWithText("<ZorvVeskMidiMap version=\"1\"/>");
        // Set directly on the profile and not through the dialog, so the change counter still
        // stands at 0 when a test begins.
        profile().setAllAmounts(0.5f);
    }

    RandomisationProfile& profile() { return processor.getRandomiser().getRandomisationProfile(); }
    // Entry 0 can speak for the whole array, because the fixture changes amounts through
    // setAllAmounts.
    float amount() { return profile().allAmount[0]; }
    // Row numbers follow the order of getFiles(), here Broken 0, Foreign 1, Soft 2, Wild 3. The
    // lookup is case sensitive and gives -1 for an absent name, so call it after the browser has
    // been opened on the folder.
    int rowOf(const juce::String& name) { return namesOf(dialog.getFiles()).indexOf(name); }

    juce::File folder = home().getChildFile("Profiles");
    // Must stay declared before the dialog, which is constructed from it; members are destroyed in
    // reverse order, so the dialog also goes first.
    ZorvVeskAudioProcessor processor;
    RandomisationProfileDialog dialog{processor};
    int changes = 0;
};
} // namespace

// Runs each typed name through both kinds, since they share the rules for trimming, forbidden
// characters, length and fallback but treat underscore runs differently.
TEST(FileDialogNames, TypedNamesBecomeFilesInsideTheFolder)
{
    struct Case
    {
        juce::String typed, settingsFile, coloursFile;
    };
    // Ten characters repeated twelve times make 120, well past the limit of 96 to which the
    // expected names are cut.
    const auto longName = juce::String::repeatedString("abcdefghij", 12);
    const auto cut = longName.substring(0, 96);
    // Separators turn into underscores first, then whatever follows the last dot gives way to the
    // kind's extension. "../../x" becomes ".._.._x", loses "._x" and ends as ".._..zvsettings", a
    // plain name that can't climb out of the folder. By the same step "Take 1.2.3" loses its ".3",
    // and a name with nothing left falls back to the kind's default.
    const Case cases[] = {
        {"   ", "ZorvVesk Randomisation Settings.zvsettings", "ZorvVesk Colours.zvcolours"},
        {"  Pad  ", "Pad.zvsettings", "Pad.zvcolours"},
        {"a:/b", "a_b.zvsettings", "a__b.zvcolours"},
        {"x___y", "x_y.zvsettings", "x___y.zvcolours"},
        {"1\\2*3?4\"5<6>7|8", "1_2_3_4_5_6_7_8.zvsettings", "1_2_3_4_5_6_7_8.zvcolours"},
        {"Take.2", "Take.zvsettings", "Take.zvcolours"},
        {"Take 1.2.3", "Take 1.2.zvsettings", "Take 1.2.zvcolours"},
        {longName, cut + ".zvsettings", cut + ".zvcolours"},
        {"  " + longName + "  ", cut + ".zvsettings", cut + ".zvcolours"},
        // Dots alone would name the folder or its parent; a leading dot alone would leave no stem.
        {".", "ZorvVesk Randomisation Settings.zvsettings", "ZorvVesk Colours.zvcolours"},
        {"..", "ZorvVesk Randomisation Settings.zvsettings", "ZorvVesk Colours.zvcolours"},
        {" ... ", "ZorvVesk Randomisation Settings.zvsettings", "ZorvVesk Colours.zvcolours"},
        {".hidden", "ZorvVesk Randomisation Settings.zvsettings", "ZorvVesk Colours.zvcolours"},
        {"../../x", ".._..zvsettings", ".._..zvcolours"},
    };
    const auto folder = home().getChildFile("Names");
    for (const auto& c : cases)
    {
        // Puts the typed text into failure messages, as the expectations below share the same
        // lines for every case.
        SCOPED_TRACE(c.typed.toStdString());
        for (const auto& [kind, expected] :
             {std::pair{settingsKind, c.settingsFile}, std::pair{coloursKind, c.coloursFile}})
        {
            const auto target = userFileSaveTarget(folder, c.typed, kind);
            EXPECT_EQ(target.getFileName(), expected);
            EXPECT_EQ(target.getParentDirectory(), folder);
            // The limit covers the name without its extension: the longest settings file name here
            // has 96 + 11 = 107 characters.
            EXPECT_LE(sanitiseFileName(c.typed, kind).length(), 96);
        }
    }
    // Without a folder nothing may be written anywhere.
    EXPECT_EQ(userFileSaveTarget(juce::File(), "Pad", settingsKind), juce::File());
}

// Covers what a scan must leave out (other extensions, directories, files in subfolders) and how
// it sorts and counts the rest.
TEST(FileDialogNames, ScanListsTheKindsPlainFilesInNaturalOrderWithCountLines)
{
    const auto folder = home().getChildFile("Scan");
    // The folder does not exist yet; a scan of a missing folder gives an empty list and not an
    // error.
    EXPECT_TRUE(scanUserFiles(folder, "zvsettings").empty());
    // A directory carrying the wanted extension: it must neither be listed nor searched, so
    // deep.zvsettings inside it stays out as well.
    ASSERT_TRUE(folder.getChildFile("Sub.zvsettings").createDirectory());
    for (const auto* name : {"Profile 10.zvsettings", "profile 2.zvsettings", "alpha.zvsettings", "notes.txt",
                             "Sub.zvsettings/deep.zvsettings", "x.zvcolours"})
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("x"));

    const auto found = scanUserFiles(folder, "zvsettings");
    // Natural order compares digits as numbers and ignores case, which puts "profile 2" before
    // "Profile 10"; plain text order would reverse them.
    EXPECT_EQ(namesOf(found).joinIntoString("|"), "alpha|profile 2|Profile 10");
    EXPECT_EQ(namesOf(scanUserFiles(folder, "zvcolours")).joinIntoString("|"), "x");

    const auto path = folder.getFullPathName();
    // The noun is passed with its leading space and without a plural; an "s" is added for every
    // count here but 1, zero included.
    EXPECT_EQ(userFileCountLine(0, " MIDI map", folder), "0 MIDI maps in  " + path);
    EXPECT_EQ(userFileCountLine(1, " MIDI map", folder), "1 MIDI map in  " + path);
    EXPECT_EQ(userFileCountLine(11, " colour profile", folder), "11 colour profiles in  " + path);
}

// Opens one dialog three times without closing it in between, so each call must fully replace the
// folder, mode, title and controls left by the previous one.
TEST_F(RandomisationDialogTest, OpensInEitherModeOnItsFolder)
{
    const auto fresh = home().getChildFile("New Folder");
    dialog.showBrowser(fresh);
    // Opening the browser creates a missing folder, so a first use shows an empty list.
    EXPECT_TRUE(fresh.isDirectory());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::browsing);
    EXPECT_EQ(dialog.getTitleText(), "RANDOMISATION SETTINGS BROWSER");
    EXPECT_EQ(dialog.getStatusText(), "0 settings profiles in  " + fresh.getFullPathName());
    // One button serves both modes: getSaveButton() reads LOAD while browsing, and the name field
    // does not exist then, so getNameEditor() must be checked for null.
    EXPECT_EQ(dialog.getSaveButton().getButtonText(), "LOAD");
    EXPECT_EQ(dialog.getNameEditor(), nullptr);
    EXPECT_TRUE(dialog.getFileList().isVisible() && dialog.getRefreshButton().isVisible());
    EXPECT_EQ(dialog.getFileList().getName(), "ZorvVeskRandomisationSettingsList");

    dialog.showBrowser(folder);
    // Broken and Foreign are listed too: the scan goes by extension, and the contents are judged
    // when a row is selected.
    EXPECT_EQ(namesOf(dialog.getFiles()).joinIntoString("|"), "Broken|Foreign|Soft|Wild");
    EXPECT_EQ(dialog.getStatusText(), "4 settings profiles in  " + folder.getFullPathName());
    EXPECT_EQ(changes, 0);

    dialog.showSave(folder);
    EXPECT_EQ(dialog.getMode(), UserFileDialog::saving);
    EXPECT_EQ(dialog.getTitleText(), "SAVE RANDOMISATION SETTINGS");
    EXPECT_EQ(dialog.getStatusText(), folder.getFullPathName());
    EXPECT_EQ(ZorvTest::present(dialog.getNameEditor()).getText(), "ZorvVesk Randomisation Settings");
    EXPECT_TRUE(ZorvTest::present(dialog.getNameEditor()).isVisible());
    EXPECT_FALSE(dialog.getFileList().isVisible() || dialog.getRefreshButton().isVisible());
    // The snapshot belongs to browsing, where CANCEL may have to undo an audition. Switching to
    // save mode drops the one taken by showBrowser.
    EXPECT_FALSE(dialog.hasSnapshot());
}

// Follows the snapshot through its life: taken on opening, kept through auditions, refusals and
// REFRESH, used once by CANCEL, then gone.
TEST_F(RandomisationDialogTest, AuditionThenCancelRestoresOnceAndRefusedFilesAreNeverApplied)
{
    // CANCEL without an audition changes nothing and calls nothing.
    dialog.showBrowser(folder);
    EXPECT_TRUE(dialog.hasSnapshot());
    click(dialog.getCancelButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(amount(), 0.5f);

    dialog.showBrowser(folder);
    dialog.getFileList().selectRow(rowOf("Soft"));
    // No dispatch is needed after selectRow: the selection callback runs inside the call and
    // applies the file at once.
    EXPECT_FLOAT_EQ(amount(), 0.1f);
    EXPECT_EQ(dialog.getStatusText(), "AUDITIONING:  Soft");
    // An audition changes the live profile, so it also marks the randomisation settings as waiting
    // to be saved.
    EXPECT_TRUE(processor.getRandomiser().isRandomisationSettingsSavePending());

    // The arrow keys audition too.
    dialog.getFileList().keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    // Down moves from row 2, Soft, to row 3, Wild.
    EXPECT_FLOAT_EQ(amount(), 0.9f);
    EXPECT_EQ(dialog.getStatusText(), "AUDITIONING:  Wild");
    EXPECT_EQ(changes, 2);

    // A refused file must leave no trace: the profile, the status line and the change counter all
    // stay with Wild, although the selected row has moved.
    for (const auto* refused : {"Broken", "Foreign"})
    {
        dialog.getFileList().selectRow(rowOf(refused));
        EXPECT_FLOAT_EQ(amount(), 0.9f);
        EXPECT_EQ(dialog.getStatusText(), "AUDITIONING:  Wild");
    }
    EXPECT_EQ(changes, 2);

    // REFRESH forgets the selection, not what CANCEL goes back to.
    click(dialog.getRefreshButton());
    EXPECT_EQ(dialog.getFileList().getNumSelectedRows(), 0);
    EXPECT_TRUE(dialog.hasAuditioned() && dialog.hasSnapshot());

    click(dialog.getCancelButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::closed);
    EXPECT_FLOAT_EQ(amount(), 0.5f);
    // Two auditions plus one restore make three notifications; the listener hears of the restore
    // as it does of any other change.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(dialog.hasSnapshot());

    // The dialog is closed and its snapshot spent, so a second CANCEL must neither restore nor
    // notify.
    click(dialog.getCancelButton());
    EXPECT_EQ(changes, 3);
    EXPECT_FLOAT_EQ(amount(), 0.5f);
}

// LOAD applies nothing itself in this dialog. Selecting a row has already done so, and the button
// just closes and gives up the snapshot.
TEST_F(RandomisationDialogTest, LoadKeepsTheAuditionAndAsksForASelection)
{
    dialog.showBrowser(folder);
    click(dialog.getSaveButton());
    EXPECT_EQ(dialog.getStatusText(), "Select a settings profile first.");
    EXPECT_TRUE(dialog.isVisible());

    dialog.getFileList().selectRow(rowOf("Wild"));
    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.hasSnapshot() || dialog.hasAuditioned());
    EXPECT_FLOAT_EQ(amount(), 0.9f);
    // The single notification came from selecting the row; LOAD adds none.
    EXPECT_EQ(changes, 1);

    // A refused file selected last: LOAD closes and keeps what was there.
    dialog.showBrowser(folder);
    dialog.getFileList().selectRow(rowOf("Soft"));
    // Soft was applied and Broken refused, so the amount in force is Soft's 0.1 when LOAD closes
    // the dialog.
    dialog.getFileList().selectRow(rowOf("Broken"));
    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FLOAT_EQ(amount(), 0.1f);

    // A double click auditions through the selection and closes with the profile kept.
    dialog.showBrowser(folder);
    const int row = rowOf("Wild");
    // The double-click handler is called directly, without the mouse press that would normally
    // select the row, so the test selects it first.
    dialog.getFileList().selectRow(row);
    dialog.listBoxItemDoubleClicked(row, ZorvTest::mouseEventAt(dialog, {}, {}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FLOAT_EQ(amount(), 0.9f);
    // The snapshot went when the double click closed the dialog, so this CANCEL can't bring the
    // earlier profile back.
    click(dialog.getCancelButton());
    EXPECT_FLOAT_EQ(amount(), 0.9f);
}

// Uses a browser of its own, so it can be destroyed in mid-audition while the processor lives on.
// Destruction counts as neither CANCEL nor LOAD: the auditioned 0.1 stays.
TEST_F(RandomisationDialogTest, DestroyingAnOpenBrowserRestoresNothingAndCallsNothing)
{
    auto browser = std::make_unique<RandomisationProfileDialog>(processor);
    int calls = 0;
    browser->onProfileChanged = [&calls] { ++calls; };
    browser->setBounds(0, 0, 800, 600);
    browser->showBrowser(folder);
    browser->getFileList().selectRow(namesOf(browser->getFiles()).indexOf("Soft"));
    EXPECT_EQ(calls, 1);
    browser.reset();
    // Drains whatever the browser left in the queue, so a late callback from the destroyed object
    // would show up in the count.
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(amount(), 0.1f);
}

// Walks through the two-step overwrite: the first SAVE on an existing file arms, an edit disarms,
// and a second SAVE in a row replaces the file.
TEST_F(RandomisationDialogTest, SaveWritesTheProfileAndAsksOnceMoreBeforeReplacingAFile)
{
    profile().setAllAmounts(0.3f);
    // A value outside the amounts, to prove that the file carries more of the profile than
    // allAmount.
    profile().orderBias[4] = -0.75f;
    dialog.showSave(folder);
    type(ZorvTest::present(dialog.getNameEditor()), "Mine");
    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    const auto mine = folder.getChildFile("Mine.zvsettings");
    ASSERT_TRUE(mine.existsAsFile());
    // Reading back through a second processor makes sure the values come from the file and not
    // from the profile still in memory.
    ZorvVeskAudioProcessor other;
    ASSERT_TRUE(other.getRandomiser().loadRandomisationProfileFile(mine));
    EXPECT_FLOAT_EQ(other.getRandomiser().getRandomisationProfile().allAmount[3], 0.3f);
    EXPECT_FLOAT_EQ(other.getRandomiser().getRandomisationProfile().orderBias[4], -0.75f);

    // The first SAVE onto an existing file only asks.
    const auto soft = folder.getChildFile("Soft.zvsettings");
    const auto before = soft.loadFileAsString();
    dialog.showSave(folder);
    type(ZorvTest::present(dialog.getNameEditor()), "Soft");
    click(dialog.getSaveButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(soft.loadFileAsString(), before);
    EXPECT_EQ(dialog.getSaveButton().getButtonText(), "OVERWRITE");
    EXPECT_EQ(dialog.getStatusText(), "CONFIRM OVERWRITE:  Soft");
    // The armed state remembers the full path of the file being confirmed, not just the fact that
    // something was asked.
    EXPECT_EQ(dialog.getArmedPath(), soft.getFullPathName());

    // Any edit of the name disarms; the next SAVE asks again.
    type(ZorvTest::present(dialog.getNameEditor()), "Soft ");
    EXPECT_FALSE(dialog.isOverwriteArmed());
    EXPECT_EQ(dialog.getSaveButton().getButtonText(), "SAVE");
    EXPECT_EQ(dialog.getStatusText(), folder.getFullPathName());
    click(dialog.getSaveButton());
    EXPECT_TRUE(dialog.isOverwriteArmed());
    EXPECT_EQ(soft.loadFileAsString(), before);

    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    // The live profile holds 0.3 with an order bias and the old file held 0.1, so a real overwrite
    // must change the text.
    EXPECT_NE(soft.loadFileAsString(), before);
    EXPECT_FALSE(dialog.isOverwriteArmed());

    // Arming does not outlive the dialog.
    dialog.showSave(folder);
    type(ZorvTest::present(dialog.getNameEditor()), "Soft");
    click(dialog.getSaveButton());
    // Opened again while still armed and without CANCEL, so showSave itself has to clear the
    // state.
    dialog.showSave(folder);
    EXPECT_FALSE(dialog.isOverwriteArmed());
    EXPECT_EQ(dialog.getSaveButton().getButtonText(), "SAVE");
}

// Makes writing fail by putting a folder where the file should go, first for a new name and then
// for one whose overwrite is already confirmed.
TEST_F(RandomisationDialogTest, AFailedWriteStaysOpenAndKeepsTheOverwriteState)
{
    // A folder where the file should be: nothing can be written there.
    const auto blocked = folder.getChildFile("Blocked.zvsettings");
    // The file inside keeps the folder from being empty, so it can't simply be removed to make
    // room.
    ASSERT_TRUE(blocked.createDirectory() && blocked.getChildFile("keep").replaceWithText("x"));
    dialog.showSave(folder);
    type(ZorvTest::present(dialog.getNameEditor()), "Blocked");
    click(dialog.getSaveButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getStatusText(), "Could not save settings to " + blocked.getFullPathName());
    EXPECT_EQ(ZorvTest::present(dialog.getNameEditor()).getText(), "Blocked");
    // No confirmation was asked for, because a folder does not count as an existing file; the
    // write was tried at once and its error reported.
    EXPECT_FALSE(dialog.isOverwriteArmed());

    type(ZorvTest::present(dialog.getNameEditor()), "Soft");
    click(dialog.getSaveButton());
    ASSERT_TRUE(dialog.isOverwriteArmed());
    // The swap happens after arming, so the confirmed write is the one that fails. The file has to
    // go first, as a folder can't be created under a name already in use.
    ASSERT_TRUE(folder.getChildFile("Soft.zvsettings").deleteFile());
    ASSERT_TRUE(folder.getChildFile("Soft.zvsettings").createDirectory());
    ASSERT_TRUE(folder.getChildFile("Soft.zvsettings/keep").replaceWithText("x"));
    click(dialog.getSaveButton());
    EXPECT_TRUE(dialog.isVisible());
    // Still armed after the failure, so pressing OVERWRITE again retries without another question.
    EXPECT_TRUE(dialog.isOverwriteArmed());
    EXPECT_EQ(dialog.getSaveButton().getButtonText(), "OVERWRITE");
}

// Escape in the name field does nothing in this dialog, whereas the MIDI map and colour dialogs
// cancel on it.
TEST_F(RandomisationDialogTest, ReturnSavesAndEscapeLeavesTheDialogOpen)
{
    dialog.showSave(folder);
    type(ZorvTest::present(dialog.getNameEditor()), "By Return");
    press(ZorvTest::present(dialog.getNameEditor()), juce::KeyPress::escapeKey);
    EXPECT_TRUE(dialog.isVisible());
    press(ZorvTest::present(dialog.getNameEditor()), juce::KeyPress::returnKey);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(folder.getChildFile("By Return.zvsettings").existsAsFile());

    // Outside save mode there is no name field to press Return in; SAVE is LOAD there.
    dialog.showBrowser(folder);
    EXPECT_EQ(dialog.getNameEditor(), nullptr);
    EXPECT_TRUE(dialog.isVisible());
}

// Saves two assignments, clears them and loads them back. Unlike the randomisation browser,
// selecting a row here changes nothing; LOAD does the work and can be undone.
TEST_F(FileDialogTest, MidiMapsSaveAndLoadThroughTheProcessorAsOneUndoStep)
{
    ZorvVeskAudioProcessor processor;
    // The two assignments differ in every number and have opposite flags, so a field that is lost
    // or swapped on the way through the file shows up in the comparison.
    MidiAssignmentFields fields{74, 3, 12, true, false, true};
    MidiAssignmentFields bend{128, 0, 40, false, true, false};
    processor.getMidiLearn().setMidiAssignment(0, fields);
    processor.getMidiLearn().setMidiAssignment(1, bend);

    MidiMapDialog dialog{processor};
    dialog.setBounds(0, 0, 900, 640);
    juce::StringArray reports;
    // Called when a save or load has succeeded; refusals, prompts and cancelling leave the list as
    // it is, which the size checks below rely on.
    dialog.onFinished = [&](const juce::String& line) { reports.add(line); };
    const auto folder = getMidiMapsFolder();

    // Takes no folder: this dialog finds the MIDI map folder itself and creates it when missing.
    dialog.showSave();
    EXPECT_EQ(dialog.getFolder(), folder);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(ZorvTest::present(dialog.getNameEditor()).getText(), "ZorvVesk MIDI Map");
    type(ZorvTest::present(dialog.getNameEditor()), "Live: Set");
    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    // The report shows the cleaned name, with the colon turned into an underscore, so it matches
    // the file on disk.
    EXPECT_EQ(reports.joinIntoString("|"), "SAVED MIDI MAP:  Live_ Set");
    ASSERT_TRUE(folder.getChildFile("Live_ Set.zvmidimap").existsAsFile());

    processor.getMidiLearn().clearMidiAssignments();
    // A number of -1 marks an empty assignment.
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(0).number, -1);
    // Well-formed XML with another kind's root element, so the refusal must come from checking the
    // content and not from the parser.
    folder.getChildFile("Junk.zvmidimap").replaceWithText("<ZorvVeskColours version=\"1\"/>");

    dialog.showLoad();
    EXPECT_EQ(namesOf(dialog.getFiles()).joinIntoString("|"), "Junk|Live_ Set");
    EXPECT_EQ(dialog.getStatusText(), "2 MIDI maps in  " + folder.getFullPathName());
    EXPECT_EQ(dialog.getStatusLabel().getMinimumHorizontalScale(), 0.6f);
    dialog.getFileList().selectRow(0);
    click(dialog.getSaveButton());
    // A refused file leaves the dialog open for another choice, the cleared map untouched and no
    // report sent.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getStatusText(), "That file is not a valid ZorvVesk MIDI map: Junk.zvmidimap");
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(0).number, -1);
    EXPECT_EQ(reports.size(), 1);

    dialog.getFileList().selectRow(1);
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(0).number, -1); // a click only selects
    click(dialog.getSaveButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(0), fields);
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(1), bend);
    EXPECT_EQ(reports[1], "LOADED MIDI MAP:  Live_ Set  (Undo restores the previous map)");

    // One undo takes back the whole load and returns to the cleared map, not to the map that
    // existed before clearing.
    ASSERT_TRUE(processor.performUndo());
    EXPECT_EQ(processor.getMidiLearn().getMidiAssignment(0).number, -1);

    // LOAD without a selection asks for one; Escape in the name editor cancels.
    dialog.showLoad();
    click(dialog.getSaveButton());
    EXPECT_EQ(dialog.getStatusText(), "Select a MIDI map first.");
    dialog.showSave();
    press(ZorvTest::present(dialog.getNameEditor()), juce::KeyPress::escapeKey);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::closed);
    EXPECT_EQ(reports.size(), 2);
}

// Same round trip through the shared theme manager, which is global; the fixture's TearDown clears
// the colours set here.
TEST_F(FileDialogTest, ColourProfilesSaveAndLoadThroughTheThemeManager)
{
    const auto manager = ZorvTheme::Manager::getShared();
    // The first list holds the hues and the second the brightness values, as the checks after
    // loading show.
    manager->setColours({10.0f, 120.0f, 300.0f, 40.0f}, {0.6f, 1.2f, 1.0f, 1.8f});
    ColourProfileDialog dialog{*manager};
    dialog.setBounds(0, 0, 900, 640);
    juce::StringArray reports;
    dialog.onFinished = [&](const juce::String& line) { reports.add(line); };
    EXPECT_TRUE(dialog.isSaveMode());

    dialog.showSave();
    const auto folder = ZorvTheme::coloursFolder();
    EXPECT_EQ(dialog.getFolder(), folder);
    // The double underscore must survive into the file name, since colour profiles keep such runs.
    type(ZorvTest::present(dialog.getNameEditor()), "Dusk__Blue");
    press(ZorvTest::present(dialog.getNameEditor()), juce::KeyPress::returnKey);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(reports.joinIntoString("|"), "SAVED COLOUR PROFILE:  Dusk__Blue");
    ASSERT_TRUE(folder.getChildFile("Dusk__Blue.zvcolours").existsAsFile());

    // Moves the theme away from the saved values, so that the later match can come only from
    // loading the file.
    manager->setColours({200.0f, 200.0f, 200.0f, 200.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    folder.getChildFile("Alien.zvcolours").replaceWithText("<ZorvVeskMidiMap/>");
    dialog.showLoad();
    EXPECT_FALSE(dialog.isSaveMode());
    EXPECT_EQ(dialog.getStatusText(), "2 colour profiles in  " + folder.getFullPathName());
    dialog.getFileList().selectRow(0);
    click(dialog.getSaveButton());
    EXPECT_EQ(dialog.getStatusText(), "That file is not a valid ZorvVesk colour profile: Alien.zvcolours");
    // Still 200, the value set just before: a refused profile must not change part of the theme.
    EXPECT_FLOAT_EQ(manager->hues[0], 200.0f);

    const int row = 1;
    dialog.getFileList().selectRow(row);
    // Here the double click does the loading, as selecting a row does not apply colours. Row 1 is
    // Dusk__Blue, because Alien sorts before it.
    dialog.listBoxItemDoubleClicked(row, ZorvTest::mouseEventAt(dialog, {}, {}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(reports[1], "LOADED COLOUR PROFILE:  Dusk__Blue");
    EXPECT_NEAR(manager->hues[1], 120.0f, 1.0e-3f);
    EXPECT_NEAR(manager->brightness[3], 1.8f, 1.0e-3f);

    // Hiding keeps load mode, and a hidden dialog holds no name field.
    EXPECT_FALSE(dialog.isSaveMode());
    EXPECT_EQ(dialog.getNameEditor(), nullptr);

    // Escape cancels, and cancelling disarms a pending overwrite.
    dialog.showSave();
    type(ZorvTest::present(dialog.getNameEditor()), "Dusk__Blue");
    click(dialog.getSaveButton());
    EXPECT_TRUE(dialog.isOverwriteArmed());
    press(ZorvTest::present(dialog.getNameEditor()), juce::KeyPress::escapeKey);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isOverwriteArmed());
    // isSaveMode() remembers the last mode shown and outlasts closing, unlike getMode(), which
    // reports closed once a dialog is hidden.
    EXPECT_TRUE(dialog.isSaveMode());
    EXPECT_EQ(reports.size(), 2);
}

// Compares colours under the design theme with those after a change of hue, both as stored on the
// components and as actually painted.
TEST_F(FileDialogTest, EveryColourFollowsTheTheme)
{
    ZorvVeskAudioProcessor processor;
    MidiMapDialog dialog{processor};
    dialog.setBounds(0, 0, 900, 640);
    dialog.showLoad();
    const auto panel = dialog.getPanelBounds();
    // Inside the panel, left of its content: only the panel's own fill is painted there.
    const auto fillAt = [&] {
        // Paints a new picture on every call, so the same helper can be used before and after the
        // theme changes.
        const auto picture = dialog.createComponentSnapshot(dialog.getLocalBounds());
        return picture.getPixelAt(panel.getX() + 8, panel.getCentreY());
    };
    // Relies on the title label being the first child of the dialog; adding a component ahead of
    // it would make this read the wrong one.
    const auto title = [&] { return dialog.getChildComponent(0)->findColour(juce::Label::textColourId); };
    const auto list = [&] { return dialog.getFileList().findColour(juce::ListBox::backgroundColourId); };
    const auto designFill = fillAt();
    EXPECT_EQ(title(), juce::Colour(0xff58cbfdu));
    EXPECT_EQ(list(), juce::Colour(0xff090d1eu));

    const auto manager = ZorvTheme::Manager::getShared();
    manager->setColours({20.0f, 120.0f, 300.0f, 100.0f}, {1.0f, 1.0f, 1.0f, 1.6f});
    // Carries the manager's new colours over to the components of an open dialog, so the checks
    // below see them without reopening it.
    ZorvTheme::reapplyThemedColours(dialog);
    EXPECT_NE(title(), juce::Colour(0xff58cbfdu));
    EXPECT_NE(list(), juce::Colour(0xff090d1eu));
    EXPECT_NE(fillAt(), designFill);
    // White text stays white whatever the theme.
    EXPECT_EQ(dialog.getStatusLabel().findColour(juce::Label::textColourId),
              juce::Colours::white.withAlpha(juce::uint8(0xc7)));
}

// Checks the panel rectangle against worked values and then that the visible children stay inside
// it, even where the panel is larger than the dialog.
TEST_F(FileDialogTest, PanelsFollowTheirLayoutSetsAndKeepTheirMinimumSize)
{
    ZorvVeskAudioProcessor processor;
    RandomisationProfileDialog large{processor};
    MidiMapDialog compact{processor};
    struct Case
    {
        UserFileDialog* dialog;
        bool browse;
        int w, h;
        juce::Rectangle<int> panel;
    };
    // The panel is centred and shrinks with the dialog down to a minimum. In a 1100 by 720 dialog
    // the 760 by 235 save panel starts at x = (1100 - 760) / 2 = 170 and y = 242.5, rounded to
    // 243. At 300 by 200 the browser stops at 480 by 360, so x = (300 - 480) / 2 = -90 and y =
    // -80: it spills over evenly on all sides.
    const Case cases[] = {
        {&large, false, 1100, 720, {170, 243, 760, 235}},
        {&large, true, 1100, 720, {170, 50, 760, 620}},
        {&large, true, 500, 400, {10, 20, 480, 360}},
        {&large, true, 300, 200, {-90, -80, 480, 360}},
        {&compact, false, 1100, 720, {230, 250, 640, 220}},
        {&compact, true, 1100, 720, {230, 125, 640, 470}},
        {&compact, true, 300, 150, {-10, -15, 320, 180}},
    };
    const auto folder = home().getChildFile("Layout");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.w) + "x" + juce::String(c.h) + (c.browse ? " browse" : " save"));
        c.dialog->setBounds(0, 0, c.w, c.h);
        // The two dialogs open through different methods, so the pointer decides which one to
        // call.
        if (c.dialog == &large)
            c.browse ? large.showBrowser(folder) : large.showSave(folder);
        else
            c.browse ? compact.showLoad() : compact.showSave();
        EXPECT_EQ(c.dialog->getPanelBounds(), c.panel);
        const auto content = c.panel.toFloat();
        // Children are tested against the panel and not the dialog, as a panel at its minimum size
        // may reach past the dialog's edges.
        for (auto* child : c.dialog->getChildren())
            if (child->isVisible())
            {
                EXPECT_GE(child->getWidth(), 0);
                EXPECT_TRUE(content.contains(child->getBounds().toFloat())) << child->getName();
            }
    }
    // Both dialogs are still in their last case, browsing at minimum size, so this also shows that
    // the button keeps its full width there.
    EXPECT_EQ(large.getSaveButton().getWidth(), 110 - 6);
    EXPECT_EQ(compact.getSaveButton().getWidth(), 130 - 6);
}

// Writes one picture per dialog and mode for viewing by eye; apart from two status lines, it
// asserts only that files could be written.
TEST_F(FileDialogTest, PicturesOfEachDialogInBothModes)
{
    ZorvVeskAudioProcessor processor;
    const auto manager = ZorvTheme::Manager::getShared();
    RandomisationProfileDialog randomisation{processor};
    MidiMapDialog midiMaps{processor};
    ColourProfileDialog colours{*manager};

    const auto profiles = randomisationProfilesFolder();
    ASSERT_TRUE(profiles.createDirectory());
    // Mixed case, numbers and one overlong name make the picture show sorting and how a row deals
    // with text that does not fit.
    for (const auto* name : {"Gentle drift", "Chaos 10", "chaos 2", "A very long profile name that keeps going well "
                                                                   "past the width of any list row in this dialog"})
        writeProfile(profiles.getChildFile(name).withFileExtension("zvsettings"), 0.4f);
    ASSERT_TRUE(getMidiMapsFolder().createDirectory());
    for (const auto* name : {"Keyboard", "Pad controller", "Faders 2"})
        ASSERT_TRUE(processor.getMidiLearn().saveMidiMapFile(getMidiMapsFolder().getChildFile(name).withFileExtension("zvmidimap")));
    for (const auto* name : {"Dusk.zvcolours", "Neon.zvcolours"})
        ASSERT_TRUE(manager->writeColourProfile(ZorvTheme::coloursFolder().getChildFile(name)));

    // In place: over a settings panel, with the editor's look-and-feel.
    struct Panel : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            g.fillAll(ZorvTheme::mapColour(0xff090d1eu));
            g.setColour(ZorvTheme::mapColour(0xff58cbfdu, 0));
            g.setFont(juce::FontOptions(24.0f, juce::Font::bold));
            g.drawText("SETTINGS PAGE BEHIND THE DIALOG", getLocalBounds().removeFromTop(60),
                       juce::Justification::centred);
        }
    } panel;
    // Declared after the panel and so destroyed before it, which is why the panel must let go of
    // it at the end of the test.
    ZorvLookAndFeel lookAndFeel;
    panel.setLookAndFeel(&lookAndFeel);
    panel.setBounds(0, 0, 1000, 700);
    for (auto* dialog : std::initializer_list<UserFileDialog*>{&randomisation, &midiMaps, &colours})
    {
        // Added without being made visible, so no dialog appears before its show method or the
        // picture helper reveals it.
        panel.addChildComponent(dialog);
        dialog->setBounds(panel.getLocalBounds());
    }
    // Hides every other dialog first, because all three cover the same area and a neighbour left
    // open would be in the picture.
    const auto shoot = [&panel](UserFileDialog& shown, const juce::String& name) {
        for (auto* child : panel.getChildren())
            child->setVisible(child == &shown);
        const auto picture = panel.createComponentSnapshot(panel.getLocalBounds());
        EXPECT_TRUE(zorv::test::writeSnapshot(picture, name).existsAsFile());
    };

    randomisation.showSave(profiles);
    shoot(randomisation, "file-dialog-randomisation-save.png");
    randomisation.showBrowser(profiles);
    // Sorted, the list reads "A very long...", "chaos 2", "Chaos 10", "Gentle drift", so row 1 is
    // "chaos 2".
    randomisation.getFileList().selectRow(1);
    EXPECT_EQ(randomisation.getStatusText(), "AUDITIONING:  chaos 2");
    shoot(randomisation, "file-dialog-randomisation-browse.png");

    midiMaps.showSave();
    type(ZorvTest::present(midiMaps.getNameEditor()), "Keyboard");
    // Keyboard already exists, so this click merely arms the overwrite and the picture shows the
    // confirmation state.
    click(midiMaps.getSaveButton());
    EXPECT_EQ(midiMaps.getStatusText(), "CONFIRM OVERWRITE:  Keyboard");
    shoot(midiMaps, "file-dialog-midi-map-save.png");
    midiMaps.showLoad();
    midiMaps.getFileList().selectRow(0);
    shoot(midiMaps, "file-dialog-midi-map-load.png");

    colours.showSave();
    shoot(colours, "file-dialog-colours-save.png");
    colours.showLoad();
    shoot(colours, "file-dialog-colours-load.png");
    colours.setVisible(false);
    // The dialogs were declared before the panel and outlive it, so they are detached here;
    // clearing the look-and-feel then leaves no pointer to an object about to be destroyed.
    panel.removeAllChildren();
    panel.setLookAndFeel(nullptr);
}
