/*
 * Checks what MIDI assignments and their switches look like on disk and how a processor reads them
 * back. Three kinds of file are involved: maps saved and loaded on request, a settings file with
 * two switches, and a global map that follows the assignments while its switch is on. Tests write
 * a file or let one processor write it, then load it or build another processor, whose constructor
 * reads the settings and, if enabled, the global map. The settings and the global map have fixed
 * locations shared by all processors, so the order of writing and constructing matters.
 */
#include <gtest/gtest.h>

#include "processor/MidiAssignments.h"
#include "processor/MidiMapFiles.h"
#include "processor/PluginProcessor.h"
#include "tests/support/TestHome.h"

#include <memory>

namespace
{
MidiAssignmentFields fields(int number, int channel, int target, bool invert = false, bool pickup = true,
                            bool enabled = true)
{
    return {number, channel, target, invert, pickup, enabled};
}

// The folder is created but the file is not, so the result can be written to at once or can serve
// as a path to a missing file.
juce::File scratchFile(const juce::String& name)
{
    auto folder = zorv::test::testHome().getChildFile("maps");
    folder.createDirectory();
    return folder.getChildFile(name);
}

juce::File writeText(const juce::String& name, const juce::String& text)
{
    const auto file = scratchFile(name);
    file.replaceWithText(text);
    return file;
}

// Names come back in the order they are stored in the element, so comparing the list checks the
// attribute order as well as the set.
juce::StringArray attributeNames(const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add(e.getAttributeName(i));
    return names;
}

// This changes the file behind a running processor's back. It takes effect at the next
// construction or at reloadMidiSettings.
void writeSettings(const juce::String& text)
{
    getMidiSettingsFile().replaceWithText(text);
}
} // namespace

TEST(MidiMapFiles, ASavedMapListsUsedSlotsInOrderWithNamesAndLoadsBackFromSlotZero)
{
    ZorvVeskAudioProcessor p;
    const int vesk = p.getParameterIndex("vesk");
    const int limiter = p.getParameterIndex("limiterAmount");
    auto a = fields(128, 3, limiter, true, false, true);
    auto b = fields(7, 0, vesk, false, true, false);
    // The higher slot is filled first, so finding slot 4 as the first entry shows that the file is
    // ordered by slot and not by time of assignment.
    p.getMidiLearn().setMidiAssignment(9, a);
    p.getMidiLearn().setMidiAssignment(4, b);

    const auto file = scratchFile("Mine.zvmidimap");
    ASSERT_TRUE(p.getMidiLearn().saveMidiMapFile(file));
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml"));
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZorvVeskMidiMap");
    EXPECT_EQ(attributeNames(*xml), juce::StringArray({"product", "version", "capacity"}));
    EXPECT_EQ(xml->getStringAttribute("product"), "ZorvVesk");
    EXPECT_EQ(xml->getIntAttribute("capacity"), 32);
    ASSERT_EQ(xml->getNumChildElements(), 2);
    const auto* first = xml->getChildElement(0);
    EXPECT_EQ(first->getTagName(), "MidiCcSlot");
    EXPECT_EQ(attributeNames(*first),
              juce::StringArray({"index", "cc", "channel", "invert", "pickup", "enabled", "targetId", "name"}));
    EXPECT_EQ(first->getIntAttribute("index"), 4);
    EXPECT_EQ(first->getStringAttribute("enabled"), "0");
    // The name is saved along with the id. Loading finds the parameter by targetId, and entries
    // without a name load just as well.
    EXPECT_EQ(first->getStringAttribute("name"), p.getMidiLearn().getMidiAssignmentTargetName(4));
    EXPECT_EQ(xml->getChildElement(1)->getIntAttribute("cc"), 128);

    ZorvVeskAudioProcessor loaded;
    ASSERT_TRUE(loaded.getMidiLearn().loadMidiMapFile(file));
    // Saved slot indices are not restored. Entries are packed from slot 0 in file order, so slots
    // 4 and 9 become 0 and 1.
    EXPECT_EQ(loaded.getMidiLearn().getMidiAssignment(0), b);
    EXPECT_EQ(loaded.getMidiLearn().getMidiAssignment(1), a);
    EXPECT_EQ(loaded.getMidiLearn().countActiveMidiAssignments(), 2);
}

TEST(MidiMapFiles, LoadingSkipsWhatItCannotUseAndFillsSlotsInFileOrder)
{
    // Three of the nine entries survive. The second is dropped because vesk already has a slot,
    // then follow number 129, number -1, a missing number, an unknown parameter and a foreign tag.
    // Dropped entries use up no slot, and the differing product and version do not stop the load.
    const auto file = writeText("Odd.zvmidimap", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZorvVeskMidiMap product="Other" version="7" capacity="3">
  <MidiCcSlot index="5" cc="10" channel="40" targetId="vesk"/>
  <MidiCcSlot index="2" cc="11" targetId="vesk"/>
  <MidiCcSlot index="9" cc="128" channel="2" invert="1" pickup="0" enabled="0" targetId="limiterAmount"/>
  <MidiCcSlot index="1" cc="129" targetId="inputDb"/>
  <MidiCcSlot index="1" cc="-1" targetId="inputDb"/>
  <MidiCcSlot index="1" targetId="inputDb"/>
  <MidiCcSlot index="1" cc="3" targetId="noSuchParameter"/>
  <Other cc="3" targetId="outputDb"/>
  <MidiCcSlot index="0" cc="12" targetId="inputBypass"/>
</ZorvVeskMidiMap>)");

    ZorvVeskAudioProcessor p;
    ASSERT_TRUE(p.getMidiLearn().loadMidiMapFile(file));
    // Channel 40 is clamped to 16, while a number out of range drops the entry. Missing switches
    // take their defaults: invert off, pickup and enabled on.
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), fields(10, 16, p.getParameterIndex("vesk")));
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(1), fields(128, 2, p.getParameterIndex("limiterAmount"), true, false, false));
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(2), fields(12, 0, p.getParameterIndex("inputBypass")));
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 3);
}

// Each entry has its own parameter, so none is dropped as a duplicate and the limit of 32 slots is
// the only reason for stopping. Entries 32 to 39 are ignored and the load still succeeds. The
// processor must have at least 40 parameters for this.
TEST(MidiMapFiles, AtMostThirtyTwoEntriesLoad)
{
    ZorvVeskAudioProcessor p;
    juce::XmlElement map("ZorvVeskMidiMap");
    const auto& all = p.getParameterList();
    for (int i = 0; i < 40; ++i)
    {
        auto* e = map.createNewChildElement("MidiCcSlot");
        e->setAttribute("cc", i);
        e->setAttribute("targetId", all[static_cast<size_t>(i)]->getParameterID());
    }
    const auto file = writeText("Big.zvmidimap", map.toString());
    ASSERT_TRUE(p.getMidiLearn().loadMidiMapFile(file));
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 32);
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(31), fields(31, 0, 31));
}

TEST(MidiMapFiles, LoadIsOneUndoStepAndRefusedFilesChangeNothing)
{
    ZorvVeskAudioProcessor p;
    auto before = fields(1, 5, p.getParameterIndex("outputDb"), true);
    p.getMidiLearn().setMidiAssignment(3, before);
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    const auto foreignRoot = writeText("Mappings.zvmidimap", "<MidiCcMappings><MidiCcSlot cc=\"1\" targetId=\"vesk\"/></MidiCcMappings>");
    const auto broken = writeText("Broken.zvmidimap", "<ZorvVeskMidiMap><MidiCcSlot");
    // Four ways to be refused: no such file, a directory, well-formed XML with the wrong root, and
    // XML that breaks off. Each must be noticed before the current assignments are touched, as a
    // load replaces them all.
    const juce::File refused[] = {scratchFile("Missing.zvmidimap"), scratchFile("").getParentDirectory(), foreignRoot,
                                  broken};
    for (const auto& file : refused)
    {
        SCOPED_TRACE(file.getFullPathName());
        EXPECT_FALSE(p.getMidiLearn().loadMidiMapFile(file));
        EXPECT_FALSE(undo.canUndo());
        EXPECT_EQ(p.getMidiLearn().getMidiAssignment(3), before);
    }

    const auto good = writeText("Live Set.zvmidimap", "<ZorvVeskMidiMap><MidiCcSlot cc=\"9\" targetId=\"vesk\"/></ZorvVeskMidiMap>");
    ASSERT_TRUE(p.getMidiLearn().loadMidiMapFile(good));
    // The undo text uses the file name without its extension.
    EXPECT_EQ(undo.getUndoDescription(), "Load MIDI map: Live Set");
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), fields(9, 0, p.getParameterIndex("vesk")));
    // Loading replaces the whole table and does not merge, so slot 3 is empty although the file
    // does not mention it.
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(3), MidiAssignmentFields{});

    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(3), before);
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 1);
}

TEST(MidiMapFiles, SavingWhereNoFileCanBeWrittenFails)
{
    ZorvVeskAudioProcessor p;
    const auto blocker = writeText("blocker", "not a folder");
    // The parent of this path is an ordinary file, so the folder for the map cannot be created.
    // The default juce::File below has no path at all.
    EXPECT_FALSE(p.getMidiLearn().saveMidiMapFile(blocker.getChildFile("map.zvmidimap")));
    EXPECT_FALSE(p.getMidiLearn().saveMidiMapFile(juce::File()));
}

// Leading blanks are skipped and case does not matter. The word "on" still reads as off, as does
// an empty text.
TEST(MidiSettings, FlagTextsReadAsOnOnlyWithALeadingOneTrueOrYes)
{
    struct Case
    {
        const char* text;
        bool on;
    };
    const Case cases[] = {{"1", true},    {"true", true}, {"True", true}, {"  yes", true}, {"Y", true},
                          {"0", false},   {"false", false}, {"no", false}, {"", false},    {"on", false},
                          {" 2", false}};
    for (const auto& c : cases)
        EXPECT_EQ(readMidiSettingsFlag(c.text), c.on) << '"' << c.text << '"';
}

TEST(MidiSettings, TheSettingsFileSetsBothSwitchesUnlessItIsForeignOrDamaged)
{
    struct Case
    {
        const char* label;
        const char* text;
        bool saveWithPresets;
        bool globalMap;
    };
    // Each case starts with both switches on.
    const Case cases[] = {
        {"both off", R"(<ZorvVeskMidiSettings saveWithPresets="0" globalMap="false"/>)", false, false},
        {"mixed", R"(<ZorvVeskMidiSettings saveWithPresets=" yes" globalMap="no"/>)", true, false},
        {"absent attributes are off", R"(<ZorvVeskMidiSettings/>)", false, false},
        {"another program's file", R"(<OtherSettings saveWithPresets="0" globalMap="0"/>)", true, true},
        {"tag differs in case", R"(<zorvveskmidisettings saveWithPresets="0" globalMap="0"/>)", true, true},
        {"not XML", "saveWithPresets=0", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case uses a new processor, which first reads what the case before left in the
        // settings file. The two setters then bring it to the same starting point.
        ZorvVeskAudioProcessor p;
        p.getMidiLearn().setSaveWithPresets(true);
        p.getMidiLearn().setGlobalMidiMapEnabled(true);
        // The setters save the settings file themselves, so the text of the case has to be written
        // after them or it could be overwritten.
        writeSettings(c.text);
        p.getMidiLearn().reloadMidiSettings();
        // With both switches starting on, a refused file shows as true and true, while a valid
        // file without attributes turns both off. Starting from off would hide that difference.
        EXPECT_EQ(p.getMidiLearn().getSaveWithPresets(), c.saveWithPresets);
        EXPECT_EQ(p.getMidiLearn().isGlobalMidiMapEnabled(), c.globalMap);
    }
}

// The first checks expect both switches off, so this test needs a home folder without a settings
// file that turns them on.
TEST(MidiSettings, SwitchesPersistForTheNextProcessor)
{
    {
        ZorvVeskAudioProcessor p;
        EXPECT_FALSE(p.getMidiLearn().getSaveWithPresets());
        EXPECT_FALSE(p.getMidiLearn().isGlobalMidiMapEnabled());
        p.getMidiLearn().setSaveWithPresets(true);
    }
    const auto xml = juce::parseXML(getMidiSettingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZorvVeskMidiSettings");

    ZorvVeskAudioProcessor next;
    EXPECT_TRUE(next.getMidiLearn().getSaveWithPresets());
    EXPECT_FALSE(next.getMidiLearn().isGlobalMidiMapEnabled());
    EXPECT_TRUE(getMidiSettingsFile().getParentDirectory().isDirectory());
    // The global map lies in the same folder as the settings file, not in the folder for saved
    // maps.
    EXPECT_EQ(MidiLearn::getGlobalMidiMapFile().getParentDirectory(), getMidiSettingsFile().getParentDirectory());
    EXPECT_FALSE(getMidiMapsFolder().exists()) << "asking for the maps folder creates nothing";
    EXPECT_TRUE(getMidiMapsFolder().getFullPathName().endsWith("MIDI Maps"));
}

TEST(MidiGlobalMap, OffWritesNothingOnFollowsEveryChangeAndTheNextProcessorLoadsIt)
{
    const auto global = MidiLearn::getGlobalMidiMapFile();
    ZorvVeskAudioProcessor p;
    const int vesk = p.getParameterIndex("vesk");
    auto transient = fields(5, 0, vesk);
    // Assigning, deleting, arming a learn and clearing are four separate routes to a write, and
    // each has to respect the switch. The test needs a home folder that holds no global map yet.
    p.getMidiLearn().setMidiAssignment(0, transient);
    p.getMidiLearn().deleteMidiAssignment(0);
    p.getMidiLearn().toggleMidiLearn("vesk");
    p.getMidiLearn().clearMidiAssignments();
    EXPECT_FALSE(global.exists()) << "no change touches the global map while it is off";

    auto first = fields(5, 0, vesk);
    p.getMidiLearn().setMidiAssignment(0, first);
    p.getMidiLearn().setGlobalMidiMapEnabled(true);
    ASSERT_TRUE(global.existsAsFile()) << "switching on writes the current assignments at once";
    EXPECT_EQ(juce::parseXML(global)->getNumChildElements(), 1);

    EXPECT_EQ(p.getMidiLearn().unlearnMidi("vesk"), 1);
    // Removing the last assignment leaves a valid map with no entries. Deleting the file or
    // skipping the write would bring the old assignment back in the next processor.
    EXPECT_EQ(juce::parseXML(global)->getNumChildElements(), 0);
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(juce::parseXML(global)->getNumChildElements(), 1) << "undo rewrites the global map";

    ZorvVeskAudioProcessor next;
    EXPECT_TRUE(next.getMidiLearn().isGlobalMidiMapEnabled());
    EXPECT_EQ(next.getMidiLearn().getMidiAssignment(0), first);
    // Loading during construction is not a user action, so it must leave no undo step that could
    // take the assignments away.
    EXPECT_FALSE(next.getUndoManager().canUndo());

    // Switched off, the file stays as it was through later changes.
    next.getMidiLearn().setGlobalMidiMapEnabled(false);
    const auto text = global.loadFileAsString();
    next.getMidiLearn().clearMidiAssignments();
    EXPECT_EQ(global.loadFileAsString(), text);
}

TEST(MidiGlobalMap, ClearingWithoutAssignmentsStillWritesItAndAFailedUndoDoesNot)
{
    const auto global = MidiLearn::getGlobalMidiMapFile();
    ZorvVeskAudioProcessor p;
    p.getMidiLearn().setGlobalMidiMapEnabled(true);
    // Switching the global map on writes the file but adds no mappings child to the state. This is
    // the condition under which clearing has nothing to remove.
    ASSERT_FALSE(p.getParameterTree().state.getChildWithName(midiCcMappingsType()).isValid());
    p.getUndoManager().clearUndoHistory();

    // Deleting the file makes its existence a direct sign of a new write. With an empty history
    // the undo fails and must not write.
    ASSERT_TRUE(global.deleteFile());
    EXPECT_FALSE(p.performUndo());
    EXPECT_FALSE(global.exists()) << "nothing undone, nothing written";

    // Clearing writes the map even though no assignment changed and no undo step results, so the
    // file matches the empty table again.
    p.getMidiLearn().clearMidiAssignments();
    ASSERT_TRUE(global.existsAsFile());
    EXPECT_EQ(juce::parseXML(global)->getNumChildElements(), 0);
    EXPECT_FALSE(p.getUndoManager().canUndo());
}

TEST(MidiGlobalMap, AnOlderGlobalFileWithAMappingsRootStillLoads)
{
    // The settings have to be in place before the processor is built, because its constructor
    // decides from them whether to load the global map.
    writeSettings(R"(<ZorvVeskMidiSettings saveWithPresets="0" globalMap="1"/>)");
    MidiLearn::getGlobalMidiMapFile().replaceWithText(
        R"(<MidiCcMappings><MidiCcSlot index="3" cc="64" channel="1" targetId="vesk"/></MidiCcMappings>)");
    ZorvVeskAudioProcessor p;
    // The global map accepts this root, which loadMidiMapFile refuses for a map opened on request.
    // The entry's index 3 is ignored here too, and it lands in slot 0.
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), fields(64, 1, p.getParameterIndex("vesk")));

    // A damaged global file leaves the assignments alone.
    MidiLearn::getGlobalMidiMapFile().replaceWithText("<MidiCcMappings><MidiCcSlot index=\"0\" cc=");
    p.getMidiLearn().reloadMidiSettings();
    EXPECT_EQ(p.getMidiLearn().getMidiAssignment(0), fields(64, 1, p.getParameterIndex("vesk")));
}
