#include <gtest/gtest.h>

#include "editor/shell/EditorSizeFile.h"
#include "editor/theme/ThemeManager.h"
#include "editor/presets/PresetDialogLayer.h"
#include "editor/settings/FileDialogs.h"
#include "editor/manual/ManualViewer.h"
#include "processor/PluginProcessor.h"
#include "processor/UserSettingsFolder.h"
#include "services/UpdateService.h"
#include "services/UserFolders.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/TestHome.h"

#include <map>

namespace
{
// Every file below the product's own folders of one root, with its size and time: a folder the
// product must leave alone is compared before and after.
using Listing = std::map<juce::String, juce::String>;

const char* const productFolders[] = {"ZorvVesk", "Zorvanthic", "Zorvanthic Audio"};

Listing productFilesIn(const juce::File& root)
{
    Listing listing;
    if (root == juce::File())
        return listing;
    for (const auto* name : productFolders)
        for (const auto& entry :
             juce::RangedDirectoryIterator(root.getChildFile(name), true, "*", juce::File::findFiles))
            listing[entry.getFile().getFullPathName()] = juce::String(entry.getFileSize()) + "@"
                                                       + juce::String(entry.getModificationTime().toMilliseconds());
    return listing;
}

// Points the product's roots at fresh folders for one test and puts the previous ones back.
struct MovedRoots
{
    MovedRoots()
        : previous{ZorvFolders::applicationDataRoot(), ZorvFolders::documentsRoot()},
          moved{zorv::test::testHome().getChildFile("moved/roaming"), zorv::test::testHome().getChildFile("moved/docs")}
    {
        ZorvFolders::overrideRoots(moved);
    }
    ~MovedRoots() { ZorvFolders::overrideRoots(previous); }

    ZorvFolders::Roots previous, moved;
};

void saveThroughDialog(UserFileDialog& dialog, const juce::String& name)
{
    ZorvTest::present(dialog.getNameEditor()).setText(name);
    dialog.getSaveButton().triggerClick();
    zorv::test::dispatchPendingMessages();
}
} // namespace

// Each thing the product writes for the user, done the way the product does it, lands under the
// overridden roots, and the system's own folders gain nothing.
TEST(UserFolders, EveryFileTheProductWritesGoesUnderTheOverriddenRoots)
{
    const auto systemApplicationData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    const auto systemDocuments = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    const auto systemBefore = std::make_pair(productFilesIn(systemApplicationData), productFilesIn(systemDocuments));

    MovedRoots roots;
    ASSERT_NE(roots.moved.applicationData, systemApplicationData);
    ASSERT_NE(roots.moved.documents, systemDocuments);

    {
        ZorvVeskAudioProcessor processor;
        ASSERT_TRUE(processor.getRandomiser().saveRandomisationSettings());
        auto& midi = processor.getMidiLearn();
        midi.setSaveWithPresets(true);
        midi.saveMidiSettings();
        midi.setGlobalMidiMapEnabled(true);
        midi.saveGlobalMidiMap();
        ASSERT_TRUE(ZorvEditorSize::writeSize(ZorvEditorSize::editorSizeFile(), {1200, 800}));

        {
            const auto theme = ZorvTheme::Manager::getShared();
            ASSERT_NE(theme, nullptr);
            theme->setHue(0, 123.0f);
            theme->timerCallback(); // the save debounce ends

            ColourProfileDialog colours(*theme);
            colours.showSave();
            saveThroughDialog(colours, "Dusk");
        }

        MidiMapDialog maps(processor);
        maps.showSave();
        saveThroughDialog(maps, "Pads");

        RandomisationProfileDialog profiles(processor);
        profiles.showSave(randomisationProfilesFolder());
        saveThroughDialog(profiles, "Gentle");

        PresetDialogLayer presets(processor);
        presets.showSave(userPresetFolder());
        ZorvTest::present(presets.getNameEditor()).setText("Take");
        presets.getMainButton().triggerClick();
        zorv::test::dispatchPendingMessages();

        // The processor's own update service writes its state when the switch changes.
        processor.getUpdateService().setAutomaticallyCheck(false);
    }

    const auto appData = roots.moved.applicationData;
    const auto documents = roots.moved.documents;
    const juce::File expected[] = {
        appData.getChildFile("ZorvVesk/randomisation-settings.xml"),
        appData.getChildFile("ZorvVesk/midi-settings.xml"),
        appData.getChildFile("ZorvVesk/global-midi-map.zvmidimap"),
        appData.getChildFile("ZorvVesk/editor-size.txt"),
        appData.getChildFile("ZorvVesk/ui-settings.xml"),
        appData.getChildFile("Zorvanthic/Updates/ZorvVesk.json"),
        documents.getChildFile("Zorvanthic Audio/ZorvVesk/Colours/Dusk.zvcolours"),
        documents.getChildFile("Zorvanthic Audio/ZorvVesk/MIDI Maps/Pads.zvmidimap"),
        documents.getChildFile("Zorvanthic Audio/ZorvVesk/Presets/Take.zvpreset"),
        documents.getChildFile("ZorvVesk/Randomisation Settings/Gentle.zvsettings"),
    };
    for (const auto& file : expected)
        EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();

    // Nothing else of ours appeared anywhere but under the two roots.
    EXPECT_EQ(productFilesIn(systemApplicationData), systemBefore.first);
    EXPECT_EQ(productFilesIn(systemDocuments), systemBefore.second);

    // The folders that are only named (the web view's data lives there on Windows) follow too.
    EXPECT_TRUE(manualViewerDataFolder().isAChildOf(appData));
    EXPECT_TRUE(ZorvUpdate::Service::defaultStateFile().isAChildOf(appData));
    EXPECT_TRUE(userSettingsFolder().isAChildOf(appData));
    EXPECT_TRUE(userDocumentsFolder().isAChildOf(documents));
}

TEST(UserFolders, TheSystemFoldersComeBackWhenTheOverrideIsReset)
{
    MovedRoots roots;
    ZorvFolders::resetRoots();
    EXPECT_EQ(ZorvFolders::applicationDataRoot(),
              juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
    EXPECT_EQ(ZorvFolders::documentsRoot(), juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));

    ZorvFolders::overrideRoots(roots.moved);
    EXPECT_EQ(ZorvFolders::applicationDataRoot(), roots.moved.applicationData);
    EXPECT_EQ(ZorvFolders::documentsRoot(), roots.moved.documents);
}
