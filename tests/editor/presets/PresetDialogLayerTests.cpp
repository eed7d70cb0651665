/*
 * Works the preset dialog as a user would, with clicks and row selections, on a real processor and
 * a preset folder on disk, and checks the status text, the files and the sound that results.
 * Button clicks are delivered through the message queue, so pending messages are dispatched after
 * each click before anything is checked. The sound is compared through slotOne, and refreshes
 * counts the calls of onPresetLoaded. The file name rules are tested on their own first, since the
 * save tests rely on them.
 */
#include <gtest/gtest.h>

#include "editor/presets/PresetDialogLayer.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TestHome.h"

namespace
{
class PresetDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        // The editor's look, so the pictures show the dialog as users see it.
        layer.setLookAndFeel(&lookAndFeel);
        layer.setBounds(0, 0, 1400, 860);
        layer.onPresetLoaded = [this] { ++refreshes; };
        folder.createDirectory();
    }

    void TearDown() override { layer.setLookAndFeel(nullptr); }

    // What an audition visibly changes: slot 1's effect type and mix.
    std::pair<int, float> slotOne()
    {
        // The mix is read under the id of the effect type now in the slot, so after a preset
        // changes the type the value comes from another parameter. A pair differs as soon as
        // either part does.
        const auto type = processor.getSlotChain().getSlotEffectType(0);
        return {type, processor.getParameterTree().getRawParameterValue(slotParameterIdCopy(0, type, "mix"))->load()};
    }

    // The file holds the processor's present state, so presets written in a row differ only in
    // name. A failed assertion here leaves this helper only; the calling test runs on.
    void writePreset(const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateCodec().writeStateToBlock(state);
        ASSERT_TRUE(folder.getChildFile(name + ".zvpreset").replaceWithData(state.getData(), state.getSize()));
    }

    // Every test has a fresh HOME of its own.
    juce::File folder = zorv::test::testHome().getChildFile("Presets");
    // Members are destroyed in reverse order, so the layer goes before the look and the processor
    // it was built with.
    ZorvVeskAudioProcessor processor;
    ZorvLookAndFeel lookAndFeel;
    PresetDialogLayer layer{processor};
    int refreshes = 0;
};
} // namespace

TEST(PresetFileNames, SanitisingKeepsNamesInsideThePresetFolder)
{
    struct Case
    {
        juce::String typed, name, file;
    };
    const juce::String longName = juce::String::repeatedString("abcdefghij", 12);
    // Forbidden characters become underscores and a run of them shrinks to one; blank names and
    // names of dots alone fall back to the default. The file name then replaces whatever follows
    // the last dot: "Take 1.2" loses its ".2", ".._.._x" keeps ".._.", and ".hidden" has nothing
    // before its dot, so it gets the default. The long name has 120 characters and is cut at 96.
    const Case cases[] = {
        {"  a/b:c  ", "a_b_c", "a_b_c.zvpreset"},
        {"x___y", "x_y", "x_y.zvpreset"},
        {"a\\*?\"<>|b", "a_b", "a_b.zvpreset"},
        {"   ", "ZorvVesk Preset", "ZorvVesk Preset.zvpreset"},
        {".", "ZorvVesk Preset", "ZorvVesk Preset.zvpreset"},
        {"..", "ZorvVesk Preset", "ZorvVesk Preset.zvpreset"},
        {" ... ", "ZorvVesk Preset", "ZorvVesk Preset.zvpreset"},
        {"../../x", ".._.._x", ".._..zvpreset"},
        {".hidden", ".hidden", "ZorvVesk Preset.zvpreset"},
        {"Take 1.2", "Take 1.2", "Take 1.zvpreset"},
        {longName, longName.substring(0, 96), longName.substring(0, 96) + ".zvpreset"},
    };
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("ZorvPresetNames");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(sanitiseFileName(c.typed, presetFileKind()), c.name);
        const auto target = presetSaveTarget(folder, c.typed);
        EXPECT_EQ(target.getFileName(), c.file);
        // Typed separators and parent steps must not lead out of the folder, whatever the name
        // turns into.
        EXPECT_EQ(target.getParentDirectory(), folder);
    }
}

TEST_F(PresetDialogFixture, LoadOpensOnTheFactoryTabAndListsUserFilesInNaturalOrder)
{
    // Written out of order and in mixed case: a plain text sort would put "Pad 10" ahead of "Pad
    // 3", while the list compares the numbers as numbers and ignores case.
    for (const auto* name : {"Pad 10", "pad 2", "Pad 3"})
        writePreset(name);
    // Neither a file with another extension nor a folder with the preset extension may be listed,
    // so the count below stays at three.
    folder.getChildFile("notes.txt").replaceWithText("not a preset");
    folder.getChildFile("Sub.zvpreset").createDirectory();

    layer.showLoad(folder);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.getMode(), PresetDialogLayer::load);
    EXPECT_EQ(layer.getStatusText(), "66 embedded factory presets");
    EXPECT_FALSE(layer.getRefreshButton().isVisible());
    // With no row selected, opening the dialog auditions nothing.
    EXPECT_EQ(layer.getPresetList().getNumSelectedRows(), 0);
    EXPECT_EQ(layer.getNumRows(), 66);

    layer.getUserButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_TRUE(layer.getRefreshButton().isVisible());
    juce::StringArray names;
    for (const auto& f : layer.getUserPresetFiles())
        names.add(f.getFileNameWithoutExtension());
    EXPECT_EQ(names.joinIntoString("|"), "pad 2|Pad 3|Pad 10");
    EXPECT_EQ(layer.getStatusText(), "3 user presets in  " + folder.getFullPathName());

    folder.getChildFile("Pad 3.zvpreset").deleteFile();
    folder.getChildFile("Pad 10.zvpreset").deleteFile();
    // The list is read again on refresh, and the status text changes to the singular for one file.
    layer.getRefreshButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(layer.getStatusText(), "1 user preset in  " + folder.getFullPathName());

    auto picture = layer.createComponentSnapshot(layer.getLocalBounds());
    EXPECT_TRUE(zorv::test::writeSnapshot(picture, "preset-browser-user.png").existsAsFile());
}

TEST_F(PresetDialogFixture, AuditionCancelRestoresAndLoadKeeps)
{
    const auto before = slotOne();
    layer.showLoad(folder);

    // CANCEL without an audition changes nothing and refreshes nothing.
    layer.getCancelButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(layer.isVisible());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(slotOne(), before);

    layer.showLoad(folder);
    // No messages are dispatched after a row is selected: the audition has reached the processor
    // by the time selectRow returns.
    layer.getPresetList().selectRow(0);
    const auto first = slotOne();
    // This relies on the first factory preset differing from the initial state in slot 1's effect
    // type or mix.
    EXPECT_NE(first, before);
    EXPECT_EQ(layer.getStatusText(), "AUDITIONING:  " + layer.getFactoryPresets()[0].name);
    layer.getPresetList().selectRow(40);
    EXPECT_EQ(layer.getStatusText(), "AUDITIONING:  " + layer.getFactoryPresets()[40].name);
    EXPECT_EQ(refreshes, 2);

    // Another tab clears the selection but keeps the audition and what CANCEL goes back to.
    layer.getUserButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(layer.getPresetList().getNumSelectedRows(), 0);
    EXPECT_NE(slotOne(), before);
    layer.getCancelButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    // CANCEL goes back to the sound from before the dialog opened, not to the first audition that
    // row 40 replaced. It counts as the third refresh after the two auditions; changing the tab
    // added none.
    EXPECT_EQ(slotOne(), before);
    EXPECT_EQ(refreshes, 3);

    // LOAD keeps the last audition; without a selection it asks for one.
    layer.showLoad(folder);
    // Reopening has cleared the earlier selection, so LOAD has nothing to keep and the dialog
    // stays open.
    layer.getMainButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(layer.getStatusText(), "Select a preset first.");
    EXPECT_TRUE(layer.isVisible());
    layer.getPresetList().selectRow(0);
    layer.getMainButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(layer.isVisible());
    // Selecting row 0 again gives the same values as its first audition, and LOAD leaves them in
    // place.
    EXPECT_EQ(slotOne(), first);
}

TEST_F(PresetDialogFixture, SavingOverAPresetTakesASecondClick)
{
    layer.showSave(folder);
    EXPECT_EQ(ZorvTest::present(layer.getNameEditor()).getText(), "ZorvVesk Preset");
    EXPECT_EQ(layer.getStatusText(), folder.getFullPathName());
    // The same dialog on every platform says what it does, naming none.
    for (const char* platform : {"Windows", "mac", "Linux", "native"})
        EXPECT_FALSE(layer.getSubtitleText().containsIgnoreCase(platform)) << layer.getSubtitleText();
    EXPECT_TRUE(layer.getSubtitleText().contains("folder shown below"));
    auto picture = layer.createComponentSnapshot(layer.getLocalBounds());
    EXPECT_TRUE(zorv::test::writeSnapshot(picture, "preset-browser-save.png").existsAsFile());

    // The ".2" is taken for an extension, so this lands in "Take 1.zvpreset". No such file exists
    // yet, so one click is enough.
    ZorvTest::present(layer.getNameEditor()).setText("Take 1.2");
    layer.getMainButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    const auto target = folder.getChildFile("Take 1.zvpreset");
    ASSERT_TRUE(target.existsAsFile());
    EXPECT_FALSE(layer.isVisible());

    // Known text stands in the file so that a write can be told apart: it must survive the first
    // click and be gone after the second.
    target.replaceWithText("older take");
    layer.showSave(folder);
    ZorvTest::present(layer.getNameEditor()).setText("Take 1");
    layer.getMainButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(layer.getStatusText(), "CONFIRM OVERWRITE:  Take 1");
    EXPECT_EQ(target.loadFileAsString(), "older take");
    EXPECT_TRUE(layer.isVisible());

    layer.getMainButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(layer.isVisible());
    EXPECT_NE(target.loadFileAsString(), "older take");

    // The saved file auditions from the USER tab.
    layer.showLoad(folder);
    layer.getUserButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    // The folder holds just the one saved file, so it is row 0.
    layer.getPresetList().selectRow(0);
    EXPECT_EQ(layer.getStatusText(), "AUDITIONING:  Take 1");
}
