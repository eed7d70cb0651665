/*
 * Feeds damaged, extreme and random input to the readers of states, presets, MIDI maps,
 * randomisation profiles and colour settings. The fixed cases follow one pattern: put the
 * processor into a known condition, offer the input, then compare everything it holds with what it
 * held before. Input that is accepted must end up in range, and saving it, loading that save
 * elsewhere and saving again must give the same result. The fuzz runs apply these rules to mutated
 * seeds, using the undo history to tell whether a state was accepted. Files go into a folder of
 * the test home, apart from those whose fixed paths the processor reads as it starts.
 */
#include <gtest/gtest.h>

#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/ColourRecall.h"
#include "processor/MidiMapFiles.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomisationSettings.h"
#include "services/GuardedReader.h"
#include "tests/support/FuzzHelpers.h"
#include "tests/support/StateTestHelpers.h"
#include "tests/support/TestHome.h"

#include <chrono>
#include <cmath>
#include <limits>

using zorv::test::bytesOf;

// Shared presets, projects, maps and settings files are outside input: whatever they hold, the
// readers return at once, refuse what they cannot take without changing anything, and let no
// exception out.

using zorv::test::blobOf;
using zorv::test::restore;

namespace
{
// Characters that are not hex digits are skipped, so the blobs below can set the header apart with
// a space.
juce::MemoryBlock hex(const char* text)
{
    juce::MemoryBlock block;
    block.loadFromHexString(text);
    return block;
}

// The framework's binary form around any bytes.
juce::MemoryBlock wrapped(const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream out;
    // Four marker bytes, the text's length as a little-endian integer, the text and a closing
    // zero. The length leaves out the zero: seven bytes of text give 07000000.
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(text.getSize()));
    out.write(text.getData(), text.getSize());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// Two levels give "<a><a></a></a>". The text is well formed, so its depth is the only reason to
// refuse it.
juce::MemoryBlock nested(int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < levels; ++i)
        out << "<a>";
    for (int i = 0; i < levels; ++i)
        out << "</a>";
    return out.getMemoryBlock();
}

juce::File homeFile(const juce::String& name)
{
    const auto folder = zorv::test::testHome().getChildFile("hostile");
    folder.createDirectory();
    return folder.getChildFile(name);
}

// Creates the folder first, since the settings files written through here may live in one that
// does not exist yet. Returning the file lets a caller write and load in a single expression.
juce::File writeBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getSize());
    return file;
}

// The XML texts of the faults found by fuzzing, and their relatives; every XML reader gets each.
std::vector<std::pair<const char*, juce::MemoryBlock>> hostileXmlTexts()
{
    // The name of each pair goes into the failure trace. In the value with the bad byte the
    // literal is split before the 5, because a hex escape takes every hex digit that follows and
    // would otherwise read \xb35 as one number.
    return {
        {"comma read from a continuation byte", bytesOf("<ZorvVeskState effectOrder=\",,\xac\"/>")},
        {"colour text with a continuation byte", bytesOf("<ZorvVeskState uiColourHues=\"1,2,\xac,4\"/>")},
        {"quoted string running into a bad byte", bytesOf("<a b=\"\xfe")},
        {"text after a processing instruction", bytesOf("<a><?b?>c</a>")},
        {"entity reading over bad bytes", bytesOf("<e v=\"9\xa3\xa6")},
        {"binary attribute with a negative size", bytesOf("<ZorvVeskState base64:a=\"-1.\"/>")},
        {"binary attribute in a map", bytesOf("<ZorvVeskMidiMap base64:a=\"-1.\"/>")},
        {"binary attribute in a profile", bytesOf("<ZorvVeskRandomisationProfile base64:a=\"-1.\"/>")},
        {"recursive entity", bytesOf("<!DOCTYPE r [<!ENTITY e \"x&e;\">]><ZorvVeskState a=\"&e;\"/>")},
        {"external document type", bytesOf("<!DOCTYPE r SYSTEM \"/dev/zero\"><ZorvVeskState a=\"&e;\"/>")},
        {"bad byte inside a value", bytesOf("<ZorvVeskState><PARAM id=\"mod01Amount\" value=\"0.\xb3" "5\"/></ZorvVeskState>")},
        {"duplicate attribute in the MIDI child",
         bytesOf("<ZorvVeskState><MidiCcMappings><MidiCcSlot index=\"0\" cc=\"1\" targetId=\"vesk\" pickup=\"1\" "
                 "pickup=\"0\"/></MidiCcMappings></ZorvVeskState>")},
        {"26,000 levels deep", nested(26000)},
    };
}

// One PARAM child per id and stored text, as the parameter tree writes them.
template <size_t N>
void addParamChildren(juce::XmlElement& xml, const std::pair<const char*, const char*> (&values)[N])
{
    // Values stay text all the way into the XML, so malformed and oversized numbers reach the
    // reader exactly as written.
    for (const auto& [id, value] : values)
    {
        auto* child = xml.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", value);
    }
}

const juce::Identifier hueProbe{"hueCyan"};

// Stops at the first bad parameter and names it. The ASSERT leaves only this helper, so the
// calling test carries on.
void expectFiniteParameters(ZorvVeskAudioProcessor& p)
{
    for (auto* parameter : p.getParameterList())
        ASSERT_TRUE(std::isfinite(parameter->getValue())) << parameter->getParameterID();
}

// Uses the steady clock, so a change of the system time during a run cannot upset the limits.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A state the host stored, with a little of everything the reader looks at.
juce::MemoryBlock richState()
{
    ZorvVeskAudioProcessor p;
    // Gives the slots the types 0, 5, 10, 15, 20, 1, 6, 11, 16 and 21, all different, so a mix-up
    // between slots would show.
    for (int s = 0; s < 10; ++s)
        p.getParameterTree().state.setProperty(slotTypePropertyId(s), (s * 5) % 24, nullptr);
    // The types were written straight into the state, so the chain has to be told to read them.
    p.getSlotActions().refreshSlotTypesFromState();
    p.getSlotChain().setEffectOrder({5, 0, 8, 9, 2, 1, 3, 4, 7, 6});
    p.setEditorSize(1400, 900);
    auto* amount = p.getParameterTree().getParameter("mod01Amount");
    // Parameters are set through the host's 0 to 1 scale, so the plain value 0.5 is converted
    // first.
    amount->setValueNotifyingHost(amount->convertTo0to1(0.5f));
    MidiAssignmentFields fields{7, 3, p.getParameterIndex("vesk"), true, false, true};
    p.getMidiLearn().setMidiAssignment(0, fields);
    return blobOf(p);
}
} // namespace

TEST(HostileState, EveryFaultFoundByFuzzingIsRefusedAtOnceAndChangesNothing)
{
    ZorvVeskAudioProcessor p;
    // Starts from a filled state; a new processor would hide a reader that falls back to defaults.
    restore(p, richState());
    // An open undo step serves as a detector: a state that is taken clears the history, so canUndo
    // turning false would give away an accepted blob.
    p.getUndoManager().beginNewTransaction("edit");
    auto* amount = p.getParameterTree().getParameter("mod05Amount");
    amount->setValueNotifyingHost(0.75f);
    const auto before = blobOf(p);

    // Minimal blobs that broke the reader, byte for byte, then every hostile text in the binary form.
    std::vector<std::pair<std::string, juce::MemoryBlock>> blobs = {
        {"effect order with broken UTF-8", hex("5643322122000000 3c5a6f72765665736b5374617465206566666563744f726465723d222c2cac222f3e00")},
        {"unterminated quote after a bad byte", hex("56433221070000003c6120623d22fe00")},
        {"processing instruction then text", hex("564332210d0000003c613e3c3f623f3e633c2f613e00")},
        {"bad bytes read as an entity", hex("56433221090000003c6520763d2239a3a600")},
        {"base64 attribute name", hex("564332211f0000003c5a6f72765665736b5374617465206261736536343a613d222d312e222f3e00")},
    };
    for (const auto& [name, text] : hostileXmlTexts())
        blobs.emplace_back(name, wrapped(text));

    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, blob] : blobs)
    {
        SCOPED_TRACE(name);
        // A host restore returns no result, so its refusal shows only in the undo history and the
        // saved bytes below. The two preset loaders report theirs directly.
        restore(p, blob);
        EXPECT_FALSE(p.getStateCodec().loadPresetFromData(blob.getData(), static_cast<int>(blob.getSize())));
        const auto file = writeBytes(homeFile("hostile.zvpreset"), blob);
        EXPECT_FALSE(p.getStateCodec().loadPresetFromFile(file));
        EXPECT_TRUE(p.getUndoManager().canUndo());
        // Comparing the whole save catches a change in any stored part, including the edit made
        // just before.
        EXPECT_EQ(blobOf(p), before);
    }
    // The limit covers all the blobs together, with their three reads and one save each.
    EXPECT_LT(secondsSince(start), 10.0); // deep nesting once took 3.4 s per restore
}

// Numbers too large for their type are to stop at its limit and not wrap round. The slot types
// show it: twenty nines end as type 23, the highest, and the huge negative number as type 0.
TEST(HostileState, StoredNumbersBeyondEveryRangeAreReadWithoutOverflow)
{
    // A version 23 state runs the migration steps that decode destinations and scale amounts.
    juce::XmlElement xml("ZorvVeskState");
    xml.setAttribute("zorvStateVersion", "23");
    xml.setAttribute("slot01Type", "99999999999999999999");
    xml.setAttribute("slot02Type", "-1e9999999999");
    xml.setAttribute("editorWidth", "1e9999999999");
    xml.setAttribute("editorHeight", "-99999999999999999999");
    xml.setAttribute("limiterRandomLocked", "99999999999999999999");
    const std::pair<const char*, const char*> values[] = {
        {"mod01Destination", "-2147483648"}, {"mod01Amount", "0.5"},
        {"mod02Destination", "2147483647"},  {"mod02Amount", "1e9999999999"},
        {"mod03Destination", "99999999999999999999"}, {"mod03Amount", "-99999999999999999999"},
        {"slot01_afterimage_division", "1e9999999999"}, {"slot01_afterimage_longDivision", "99999999999999999999"},
    };
    addParamChildren(xml, values);
    // The entry names a real parameter, but its index is far beyond the last slot, so the whole
    // entry has to be dropped and not moved to the nearest slot.
    auto* mappings = xml.createNewChildElement("MidiCcMappings");
    auto* entry = mappings->createNewChildElement("MidiCcSlot");
    entry->setAttribute("index", "99999999999999999999");
    entry->setAttribute("cc", "99999999999999999999");
    entry->setAttribute("targetId", "vesk");

    ZorvVeskAudioProcessor p;
    // Hands the XML directly to the codec, as the binary form plays no part in these cases.
    p.getStateCodec().restoreStateFromXml(xml, StateRestoreMode::fullState);
    expectFiniteParameters(p);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), 23);
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(1), 0);
    // Saturated, then clamped to the sizes the scaling modes allow.
    EXPECT_EQ(p.getEditorSize().width, 2496);
    EXPECT_EQ(p.getEditorSize().height, 564);
    EXPECT_TRUE(p.getRandomLocks().isLimiterRandomLocked());
    EXPECT_EQ(p.getMidiLearn().countActiveMidiAssignments(), 0);

    // Both integer limits, a negative number and 795, one above the highest destination of 794,
    // must be refused without overflowing on the way.
    int slot = 0;
    int number = 0;
    for (const int destination : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 795})
        EXPECT_FALSE(decodeSlotDestination(destination, slot, number)) << destination;
}

// Sloppy input that is still readable must be accepted and corrected in every place that holds it:
// the parameter, the state tree and the next save. A correction made in only one of them would
// make the second save differ from the first.
TEST(HostileState, AcceptedValuesAreBroughtIntoRangeAndARestoreOfTheResaveIsAFixedPoint)
{
    juce::XmlElement xml("ZorvVeskState");
    xml.setAttribute("zorvStateVersion", "24.9");
    xml.setAttribute("effectOrder", " 9 , 8,7,6,5,4,3,2,1,0 ");
    xml.setAttribute("slot03Type", "99");
    // The amounts 1e30 and -5 end at 1 and -1, while "abc" and the empty text read as 0. Spaces
    // and a leading plus are accepted. Destination 2.4 rounds to 2, and 9999 stops at 794.
    const std::pair<const char*, const char*> values[] = {
        {"mod01Amount", "1e30"},   {"mod02Amount", "-5"},   {"mod03Amount", "abc"}, {"mod04Amount", " 0.25 "},
        {"mod01Destination", "2.4"}, {"mod02Destination", "9999"}, {"limiterAmount", "+0.5"}, {"mod05Amount", ""},
        // Snapped to 0.28 in one instance, a float step away from the 0.28 the next one holds.
        {"slot01_hyperprism_rate", "0.28008"},
    };
    addParamChildren(xml, values);
    auto* mappings = xml.createNewChildElement("MidiCcMappings");
    auto* entry = mappings->createNewChildElement("MidiCcSlot");
    entry->setAttribute("index", "0");
    // 300 is lowered to 128 and channel 99 to 16; the entry is kept, unlike one whose index is out
    // of range.
    entry->setAttribute("cc", "300");
    entry->setAttribute("channel", "99");
    entry->setAttribute("pickup", "no");
    entry->setAttribute("invert", "yes");
    entry->setAttribute("targetId", "vesk");

    ZorvVeskAudioProcessor p;
    p.getStateCodec().restoreStateFromXml(xml, StateRestoreMode::fullState);

    // The tree says what every parameter holds (to the framework's own tolerance: within it a
    // stored value counts as the held one).
    for (const auto child : p.getParameterTree().state)
    {
        // Other children, such as the MIDI mappings, carry no id and value pair to compare.
        if (!child.hasType("PARAM"))
            continue;
        const auto id = child.getProperty("id").toString();
        const auto* raw = p.getParameterTree().getRawParameterValue(id);
        ASSERT_NE(raw, nullptr) << id;
        // The tree must hold a number by now. Text such as "abc" left in place would be written
        // into the next save.
        ASSERT_TRUE(child.getProperty("value").isDouble()) << id;
        // Narrowed to float because the parameter holds a float; compared as a double, the stored
        // value could differ by rounding alone.
        const auto stored = static_cast<float>(static_cast<double>(child.getProperty("value")));
        EXPECT_TRUE(juce::approximatelyEqual(stored, raw->load())) << id << ": " << stored << " " << raw->load();
    }
    const auto plain = [&p](const char* id) { return p.getParameterTree().getRawParameterValue(id)->load(); };
    EXPECT_EQ(plain("mod01Amount"), 1.0f);
    EXPECT_EQ(plain("mod02Amount"), -1.0f);
    EXPECT_EQ(plain("mod03Amount"), 0.0f);
    EXPECT_EQ(plain("mod04Amount"), 0.25f);
    EXPECT_EQ(plain("mod05Amount"), 0.0f);
    EXPECT_EQ(plain("mod01Destination"), 2.0f);
    EXPECT_EQ(plain("mod02Destination"), 794.0f);
    EXPECT_EQ(plain("limiterAmount"), 0.5f);

    const auto words = p.getMidiLearn().getMidiAssignment(0);
    EXPECT_EQ(words, (MidiAssignmentFields{128, 16, p.getParameterIndex("vesk"), true, false, true}));
    // Looks at the state's own entry as well, since corrected assignments beside an uncorrected
    // entry would save the wrong numbers.
    const auto stored = p.getParameterTree().state.getChildWithName("MidiCcMappings").getChild(0);
    EXPECT_EQ(static_cast<int>(stored.getProperty("cc")), 128);
    EXPECT_EQ(static_cast<int>(stored.getProperty("channel")), 16);
    EXPECT_FALSE(static_cast<bool>(stored.getProperty("pickup")));

    // Saved, restored into a fresh processor and saved again: the same bytes.
    const auto first = blobOf(p);
    // A new processor has nothing left over from the first restore, so a value missing from the
    // save would come back as its default and change the bytes.
    ZorvVeskAudioProcessor q;
    restore(q, first);
    EXPECT_EQ(blobOf(q), first);
    EXPECT_EQ(q.getMidiLearn().getMidiAssignment(0), words);
}

TEST(HostileMidiFiles, MapsAndSettingsFilesThatCannotBeReadChangeNothing)
{
    ZorvVeskAudioProcessor p;
    MidiAssignmentFields fields{7, 3, p.getParameterIndex("vesk"), false, true, true};
    // One mapped slot and both switches turned on give a failed read something to lose.
    p.getMidiLearn().setMidiAssignment(4, fields);
    // The assignment itself may have left an undo step; with the history empty, canUndo below
    // speaks only of the map load.
    p.getUndoManager().clearUndoHistory();
    p.getMidiLearn().setSaveWithPresets(true);
    p.getMidiLearn().setGlobalMidiMapEnabled(true);
    const auto mapBefore = p.getMidiLearn().createMidiMapTree();

    for (const auto& [name, text] : hostileXmlTexts())
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(p.getMidiLearn().loadMidiMapFile(writeBytes(homeFile("hostile.zvmidimap"), text)));
        EXPECT_FALSE(p.getUndoManager().canUndo());

        // The global map and the settings file are read at every start.
        writeBytes(MidiLearn::getGlobalMidiMapFile(), text);
        // Both files get the same damaged text, so the reload has to cope with two unreadable
        // files in one go.
        writeBytes(getMidiSettingsFile(), text);
        p.getMidiLearn().reloadMidiSettings();
        EXPECT_TRUE(p.getMidiLearn().getSaveWithPresets());
        EXPECT_TRUE(p.getMidiLearn().isGlobalMidiMapEnabled());
        EXPECT_TRUE(p.getMidiLearn().createMidiMapTree().isEquivalentTo(mapBefore));
        // Writes readable settings again, with both switches on. The processor started next
        // therefore finds the global map enabled but its file still damaged, and must come up
        // without assignments.
        p.getMidiLearn().saveMidiSettings();
        ZorvVeskAudioProcessor starting;
        EXPECT_EQ(starting.getMidiLearn().countActiveMidiAssignments(), 0);
    }
}

// Covers two ways in: loading a profile by hand, which must leave the current one alone when it
// fails, and the per-user file read during construction, which must leave a new processor with the
// default profile.
TEST(HostileProfiles, ProfileFilesThatCannotBeReadChangeNothingAndNoInstanceFailsToStart)
{
    ZorvVeskAudioProcessor p;
    p.getRandomiser().getRandomisationProfile().setAllAmounts(0.3f);
    const auto before = p.getRandomiser().getRandomisationProfile().toValueTree();

    auto texts = hostileXmlTexts();
    juce::MemoryOutputStream entities;
    entities << "<ZorvVeskRandomisationProfile version=\"6\" orderBias0=\"";
    // Each entity is five characters long, so this loop alone adds 1,048,575 characters of valid
    // XML that resolve to 209,715 ampersands.
    for (int i = 0; i < 209715; ++i)
        entities << "&amp;";
    entities << "\"/>";
    texts.emplace_back("209,715 entities", entities.getMemoryBlock());

    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, text] : texts)
    {
        SCOPED_TRACE(name);
        const auto file = writeBytes(homeFile("hostile.zvsettings"), text);
        const bool loaded = p.getRandomiser().loadRandomisationProfileFile(file);
        // The entity text is well formed and has the right root, so it is the one that loads. It
        // stands last in the list: after it the profile may no longer match the one saved in
        // "before".
        EXPECT_EQ(loaded, juce::String(name) == "209,715 entities");
        if (!loaded)
        {
            EXPECT_TRUE(p.getRandomiser().getRandomisationProfile().toValueTree().isEquivalentTo(before));
        }

        // The per-user file is read by every processor as it is built.
        writeBytes(getRandomisationSettingsFile(), text);
        // The constructor does the reading. Even the entity text leaves the defaults here, because
        // a value made of ampersands is no number.
        ZorvVeskAudioProcessor starting;
        EXPECT_TRUE(starting.getRandomiser().getRandomisationProfile().toValueTree().isEquivalentTo(RandomisationProfile().toValueTree()));
    }
    EXPECT_LT(secondsSince(start), 20.0); // the entity-heavy profile once took 37.6 s
}

TEST(HostileColours, SettingsFileColoursMustBeFiniteNumbersAndCorruptTextIsNoColourList)
{
    using namespace ZorvTheme;
    const auto file = homeFile("ui-settings.xml");
    // Sets markers and turns recall off before each read, then writes a file that asks for recall.
    // Whatever the checks find afterwards was therefore put there by the reader.
    const auto publish = [&file](const juce::String& attributes) {
        for (int i = 0; i < numColourRoles; ++i)
        {
            publishedHues[static_cast<size_t>(i)].store(-7.0f);
            publishedBrightness[static_cast<size_t>(i)].store(-7.0f);
        }
        publishedRecallEnabled.store(false);
        file.replaceWithText("<ZorvVeskUiSettings colourPresetRecall=\"1\" " + attributes + "/>");
        publishUiColourSettingsFrom(file);
    };

    // 1e39 is an ordinary double but exceeds the largest float, about 3.4e38, so a check made
    // before narrowing would let an infinity through.
    for (const auto* bad : {"nan", "1e39", "-inf", "abc", "1e9999999999"})
    {
        SCOPED_TRACE(bad);
        publish(juce::String("hueCyan=\"") + bad + "\" huePurple=\"265\" hueMagenta=\"318\" hueBackground=\"233\" "
                + "brightCyan=\"" + bad + "\"");
        EXPECT_EQ(publishedHues[0].load(), 0.0f);
        EXPECT_EQ(publishedBrightness[0].load(), 1.0f);
        // One bad attribute does not spoil its neighbours: the next hue is still published, and
        // only recall as a whole is withheld.
        EXPECT_EQ(publishedHues[1].load(), 265.0f);
        EXPECT_FALSE(publishedRecallEnabled.load()) << "a hue that is no number counts as absent";
    }

    // The settings reader takes any root, so of these it refuses only what is not XML it reads.
    for (const auto& [name, text] : hostileXmlTexts())
    {
        SCOPED_TRACE(name);
        // Publishes a hue of 1 as the starting point. A refused text leaves it there, while one
        // that parses has no hueCyan and resets it to 0, so the expected value below depends on
        // whether the guarded parser takes the text.
        publish("hueCyan=\"1\"");
        writeBytes(file, text);
        publishUiColourSettingsFrom(file);
        EXPECT_EQ(publishedHues[0].load(), ZorvGuarded::parseXmlGuarded(text) == nullptr ? 1.0f : 0.0f);
    }

    // Lists are split byte by byte, and anything but plain ASCII is no list (the framework's
    // tokeniser misread the bytes of broken UTF-8; valid non-ASCII text is refused alike).
    float hues[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float brightness[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // The second byte of \xc2\xac is 0xac, which is the comma's 0x2c with the top bit set. A
    // reader that dropped that bit would see a separator there.
    for (const auto* text : {",,\xc2\xac", "1,2,\xc2\xac,4", "1,2,3,4\xe2\x82\xac", "1,2,3,\xf0\x9f\x8e\xb5"})
    {
        const auto list = juce::String::fromUTF8(text);
        EXPECT_FALSE(parseColourHues(list, hues, brightness)) << text;
    }
    EXPECT_EQ(parseEffectOrder(juce::String::fromUTF8("9,8,7,6,5,4,3,2,1,0\xc2\xac")), makeIdentityOrder());
    EXPECT_EQ(parseEffectOrder("9,8,7,6,5,4,3,2,1,0"), (EffectOrder{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Still the marker, so none of the refused lists wrote its first items before failing.
    EXPECT_EQ(hues[0], -1.0f);
    EXPECT_FALSE(parseColourHues("1.2.3,1,1,1", hues, brightness));
    // The closing comma leaves an empty fourth item, which makes four in all and reads as 0.
    EXPECT_TRUE(parseColourHues("1, 2,3 ,", hues, brightness));
    EXPECT_EQ(hues[3], 0.0f);
}

//==============================================================================
// One fuzz run per reader: seeded, a few hundred cases here, ZORV_FUZZ_CASES for long runs.

TEST(HostileFuzz, StateBlobsAndPresets)
{
    const auto seedState = richState();
    // A short state of version 19 joins the full save as a second seed, so mutations also reach
    // the steps that bring older states up to date.
    juce::XmlElement small("ZorvVeskState");
    small.setAttribute("effectOrder", "5,0,8,9,2,1,3,4,7,6");
    small.setAttribute("zorvStateVersion", 19);
    small.setAttribute("uiColourHues", "200.00,265.00,318.00,233.00,1.000,0.850,1.000,1.000");
    for (const auto* id : {"limiterAmount", "mod01Amount", "mod01Destination", "combTune", "delayDivision"})
    {
        auto* child = small.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        // Beyond the range of -1 to 1 that mod01Amount allows, so clamping is exercised even by
        // lightly changed copies of this seed.
        child->setAttribute("value", 8.5);
    }
    auto* slot = small.createNewChildElement("MidiCcMappings")->createNewChildElement("MidiCcSlot");
    slot->setAttribute("index", 0);
    slot->setAttribute("cc", 7);
    slot->setAttribute("targetId", "vesk");
    juce::MemoryBlock smallBlob;
    juce::AudioProcessor::copyXmlToBinary(small, smallBlob);

    ZorvVeskAudioProcessor p;
    ZorvVeskAudioProcessor q;
    auto before = blobOf(p);
    int accepted = 0;
    int refused = 0;
    zorv::test::runFuzzCases("state blob", {smallBlob, seedState}, 400, [&](const juce::MemoryBlock& input) {
        p.getUndoManager().beginNewTransaction("probe");
        // Makes an undoable change before every input, so that there is always a history for an
        // accepted state to clear.
        p.getParameterTree().state.setProperty("probe", juce::Random::getSystemRandom().nextInt(), &p.getUndoManager());
        // The input's size picks the reader, so the same bytes take the same path whenever a case
        // is repeated.
        const bool preset = (input.getSize() & 1) != 0;
        if (preset)
            p.getStateCodec().loadPresetFromData(input.getData(), static_cast<int>(input.getSize()));
        else
            restore(p, input);
        // Removed without the undo manager: the history must stay as the reader left it, and the
        // extra property would spoil the comparison with the earlier save.
        p.getParameterTree().state.removeProperty("probe", nullptr);
        // A taken state clears the undo history; a refused one leaves it, and (checked now and
        // then, as saving is slow) everything else too.
        if (p.getUndoManager().canUndo())
        {
            if (++refused % 16 == 0)
            {
                ASSERT_EQ(blobOf(p), before);
            }
            return;
        }
        ++accepted;
        expectFiniteParameters(p);
        ASSERT_TRUE(isPermutationOrder(p.getSlotChain().getEffectOrder()));
        // Whatever was taken is saved as it plays: restoring the re-save changes nothing.
        const auto saved = blobOf(p);
        // The second processor is reused from case to case, so this also shows that a restore
        // leaves nothing behind from the state before it.
        restore(q, saved);
        ASSERT_EQ(blobOf(q), saved);
        // An accepted state becomes the new reference for the refusals that follow.
        before = saved;
    });
    // Without this the run would also pass if every input were refused and the checks on accepted
    // states never ran.
    EXPECT_GT(accepted, 0);
}

TEST(HostileFuzz, MidiMapAndSettingsFiles)
{
    ZorvVeskAudioProcessor source;
    for (int s = 0; s < 3; ++s)
    {
        // The three slots differ in number, channel, target and switches: slot 2, for example,
        // gets number 20, channel 2 and target 80.
        MidiAssignmentFields fields{s * 10, s, s * 40, s == 1, s != 2, true};
        source.getMidiLearn().setMidiAssignment(s, fields);
    }
    const auto mapFile = homeFile("seed.zvmidimap");
    ASSERT_TRUE(source.getMidiLearn().saveMidiMapFile(mapFile));
    const juce::Array<juce::MemoryBlock> seeds{*ZorvGuarded::loadFileGuarded(mapFile, 1 << 20),
                                               bytesOf("<ZorvVeskMidiSettings saveWithPresets=\"1\" globalMap=\"1\"/>")};

    ZorvVeskAudioProcessor p;
    ZorvVeskAudioProcessor q;
    const auto resaved = homeFile("resaved.zvmidimap");
    const auto resavedAgain = homeFile("resaved-again.zvmidimap");
    zorv::test::runFuzzCases("MIDI map and settings files", seeds, 400, [&](const juce::MemoryBlock& input) {
        const auto file = writeBytes(homeFile("fuzz.zvmidimap"), input);
        if (p.getMidiLearn().loadMidiMapFile(file))
        {
            ASSERT_LE(p.getMidiLearn().countActiveMidiAssignments(), numMidiAssignmentSlots);
            // What was taken is saved as it plays: loading the re-save and saving again changes nothing.
            ASSERT_TRUE(p.getMidiLearn().saveMidiMapFile(resaved));
            ASSERT_TRUE(q.getMidiLearn().loadMidiMapFile(resaved));
            ASSERT_TRUE(q.getMidiLearn().saveMidiMapFile(resavedAgain));
            ASSERT_EQ(resavedAgain.loadFileAsString(), resaved.loadFileAsString());
            // Equal files cannot reveal a value that saving leaves out, so the live assignments
            // are compared as well.
            for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
                ASSERT_EQ(q.getMidiLearn().getMidiAssignment(slot), p.getMidiLearn().getMidiAssignment(slot)) << slot;
        }
        // Both readers get the same bytes, so each also meets mutated copies of the other's
        // format.
        writeBytes(getMidiSettingsFile(), input);
        writeBytes(MidiLearn::getGlobalMidiMapFile(), input);
        p.getMidiLearn().reloadMidiSettings();
        for (int slot = 0; slot < numMidiAssignmentSlots; ++slot)
        {
            // These ranges must hold whether the files were taken or refused.
            const auto fields = p.getMidiLearn().getMidiAssignment(slot);
            ASSERT_GE(fields.number, -1);
            ASSERT_LE(fields.number, 128);
            ASSERT_LE(fields.channel, 16);
        }
    });
}

TEST(HostileFuzz, RandomisationProfilesAndSettings)
{
    RandomisationProfile profile;
    profile.setAllAmounts(0.4f);
    const juce::Array<juce::MemoryBlock> seeds{bytesOf(profile.toValueTree().toXmlString())};

    ZorvVeskAudioProcessor p;
    zorv::test::runFuzzCases("randomisation profiles", seeds, 400, [&](const juce::MemoryBlock& input) {
        // Runs after each of the two readers and does not ask whether the input was accepted: the
        // profile in use must be finite, bounded and unchanged by a save in either case. A failed
        // ASSERT ends only this lambda.
        const auto expectUsableAndAFixedPoint = [&p] {
            const auto tree = p.getRandomiser().getRandomisationProfile().toValueTree();
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto value = static_cast<double>(tree.getProperty(tree.getPropertyName(i)));
                ASSERT_TRUE(std::isfinite(value));
                ASSERT_LE(std::abs(value), 6.0) << tree.getPropertyName(i).toString();
            }
            // The re-saved profile, read back, is the profile.
            const auto resaved = ZorvGuarded::parseXmlGuarded(tree.toXmlString());
            ASSERT_NE(resaved, nullptr);
            // Read into a new profile, so a property lost in the text returns to its default and
            // shows up in the comparison.
            RandomisationProfile reread;
            reread.fromValueTree(juce::ValueTree::fromXml(*resaved));
            ASSERT_TRUE(reread.toValueTree().isEquivalentTo(tree));
        };
        p.getRandomiser().loadRandomisationProfileFile(writeBytes(homeFile("fuzz.zvsettings"), input));
        expectUsableAndAFixedPoint();
        // The per-user file takes any root.
        writeBytes(getRandomisationSettingsFile(), input);
        p.getRandomiser().loadRandomisationSettings();
        expectUsableAndAFixedPoint();
    });
}

TEST(HostileFuzz, InterfaceSettingsColours)
{
    const juce::Array<juce::MemoryBlock> seeds{
        bytesOf("<ZorvVeskUiSettings colourPresetRecall=\"1\" hueCyan=\"200\" huePurple=\"265\" hueMagenta=\"318\" "
                "hueBackground=\"233\" brightCyan=\"1\" brightPurple=\"0.85\" brightMagenta=\"1\" brightBackground=\"1\"/>")};
    const auto file = homeFile("ui-settings.xml");
    zorv::test::runFuzzCases("interface settings", seeds, 800, [&](const juce::MemoryBlock& input) {
        // The result of each input stays published for the next one, so the values must be finite
        // after refused files too.
        ZorvTheme::publishUiColourSettingsFrom(writeBytes(file, input));
        for (int i = 0; i < ZorvTheme::numColourRoles; ++i)
        {
            ASSERT_TRUE(std::isfinite(ZorvTheme::publishedHues[static_cast<size_t>(i)].load()));
            ASSERT_TRUE(std::isfinite(ZorvTheme::publishedBrightness[static_cast<size_t>(i)].load()));
        }
        // The framework's strings hold valid UTF-8 only (its own conversion overruns on broken
        // text), and every reader checks the bytes before it makes one.
        if (!ZorvGuarded::isValidUtf8(input.getData(), input.getSize()))
            return;
        // Left unset on purpose of the check below: the parser fills them only for a text it
        // accepts, and they are read only in that case.
        float hues[4];
        float brightness[4];
        const auto text = juce::String::fromUTF8(static_cast<const char*>(input.getData()), static_cast<int>(input.getSize()));
        if (parseColourHues(text, hues, brightness))
        {
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(std::isfinite(hues[i]) && hues[i] >= 0.0f && hues[i] <= 360.0f);
        }
        // The order parser has no way to report failure; it answers unusable text with the
        // identity order, so its result must be a valid order for every input.
        ASSERT_TRUE(isPermutationOrder(parseEffectOrder(text)));
    });
}
