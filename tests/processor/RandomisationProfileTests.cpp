/*
 * Checks that a randomisation profile survives its forms as value tree, XML text and file, and
 * that presets, resets and saves change it as intended. distinctProfile supplies a profile whose
 * values all differ, and flatten turns a profile into one ordered list, so a single comparison
 * covers every value. A processor reads the settings file while it is being built; a change made
 * later is marked as pending and reaches the file on an explicit write or when the processor is
 * destroyed. The file tests therefore depend on the order in which files are written and
 * processors are built and destroyed.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/TestHome.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The file form's arrays in written order, with their sizes: part of the external file format.
struct ArrayInfo
{
    const char* name;
    int count;
};
// The file calls nudgeAmounts deepLeft and randomiseAmounts deepRight; these names and their order
// must stay or existing files stop loading. The counts add up to 165, and the four scalars bring
// the total to 169.
constexpr ArrayInfo fileArrays[] = {{"orderBias", 24}, {"allAmount", 24},   {"allPresence", 24}, {"deepLeft", 24},
                                    {"deepRight", 24}, {"shuffleLeft", 6},  {"shuffleRight", 6}, {"modsLeft", 11},
                                    {"modsRight", 11}, {"headerRandom", 11}};
constexpr const char* fileScalars[] = {"matrixScrambleLeft", "matrixScrambleRight", "matrixRandomLeft",
                                       "matrixRandomRight"};

// All 169 values in record order.
std::vector<float> flatten(const RandomisationProfile& p)
{
    // The order fixes the indices used by the migration cases: orderBias starts at 0, allAmount at
    // 24, allPresence at 48, nudgeAmounts at 72, randomiseAmounts at 96, the shuffle pair at 120
    // and 126, modsLeft at 132, modsRight at 143, headerRandom at 154 and the scalars at 165.
    std::vector<float> v;
    auto add = [&v](const auto& values) { v.insert(v.end(), values.begin(), values.end()); };
    add(p.orderBias);
    add(p.allAmount);
    add(p.allPresence);
    add(p.nudgeAmounts);
    add(p.randomiseAmounts);
    add(p.shuffleLeft);
    add(p.shuffleRight);
    add(p.modsLeft);
    add(p.modsRight);
    add(p.headerRandom);
    for (float x : {p.matrixScrambleLeft, p.matrixScrambleRight, p.matrixRandomLeft, p.matrixRandomRight})
        v.push_back(x);
    return v;
}

// Every value different and in range, so a swapped or dropped property shows.
RandomisationProfile distinctProfile()
{
    RandomisationProfile p;
    float x = 0.0f;
    // Steps of 0.005 reach 0.845 after 169 values, so nothing gets near the upper limit, where
    // clamping would make values equal.
    auto next = [&x] { return x += 1.0f / 200.0f; };
    // The order bias may be negative, so its values are spread from -0.89 to -0.66, which also
    // keeps them apart from the positive values that follow.
    for (auto& v : p.orderBias)
        v = next() * 2.0f - 0.9f;
    // A braced list of pointers needs one common type, which is why the arrays are grouped by
    // length.
    for (auto* a : {&p.allAmount, &p.allPresence, &p.nudgeAmounts, &p.randomiseAmounts})
        for (auto& v : *a)
            v = next();
    for (auto* a : {&p.shuffleLeft, &p.shuffleRight})
        for (auto& v : *a)
            v = next();
    for (auto* a : {&p.modsLeft, &p.modsRight, &p.headerRandom})
        for (auto& v : *a)
            v = next();
    p.matrixScrambleLeft = next();
    p.matrixScrambleRight = next();
    p.matrixRandomLeft = next();
    p.matrixRandomRight = next();
    return p;
}

juce::File writeFile(const juce::String& name, const juce::String& text)
{
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    auto file = zorv::test::testHome().getChildFile(name);
    EXPECT_TRUE(file.replaceWithText(text));
    return file;
}

juce::String profileXml(const RandomisationProfile& p, const char* rootName)
{
    // Only the root's name is replaced; the attributes remain valid, so a refusal or acceptance
    // can be put down to the name alone.
    auto xml = p.toValueTree().createXml();
    xml->setTagName(rootName);
    return xml->toString();
}
} // namespace

TEST(RandomisationProfileTree, WritesVersionThenEveryValueInRecordOrder)
{
    const auto profile = distinctProfile();
    const auto tree = profile.toValueTree();

    EXPECT_TRUE(tree.hasType("ZorvVeskRandomisationProfile"));
    EXPECT_EQ(tree.getNumChildren(), 0);
    EXPECT_EQ(static_cast<int>(tree.getProperty("version")), 6);

    // The version comes first, then the arrays element by element as name plus index, such as
    // orderBias0, then the scalars.
    juce::StringArray expected{"version"};
    for (const auto& a : fileArrays)
        for (int i = 0; i < a.count; ++i)
            expected.add(juce::String(a.name) + juce::String(i));
    for (const auto* name : fileScalars)
        expected.add(name);
    // Must stop the test on a mismatch, since the loop below uses one index for the properties,
    // the names and the values.
    ASSERT_EQ(tree.getNumProperties(), expected.size());
    ASSERT_EQ(expected.size(), 1 + numProfileValues);

    const auto values = flatten(profile);
    // Property 0 is the version, so property i belongs to value i - 1.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        EXPECT_EQ(tree.getPropertyName(i).toString(), expected[i]);
        if (i > 0)
        {
            EXPECT_TRUE(tree.getProperty(tree.getPropertyName(i)).isDouble()) << expected[i];
            // A float widens to double without loss, so narrowing it again must give exactly the
            // same value and no tolerance is needed.
            EXPECT_EQ(static_cast<float>(static_cast<double>(tree.getProperty(tree.getPropertyName(i)))),
                      values[static_cast<size_t>(i - 1)])
                << expected[i];
        }
    }

    // The XML keeps the attribute order.
    const auto xml = tree.createXml();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZorvVeskRandomisationProfile");
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(xml->getAttributeName(i), expected[i]);
}

TEST(RandomisationProfileTree, RoundTripsThroughTreeAndXmlText)
{
    const auto original = distinctProfile();

    RandomisationProfile fromTree;
    // Comparing all values exactly, with every one different, would expose two properties that
    // were swapped between writing and reading.
    fromTree.fromValueTree(original.toValueTree());
    EXPECT_EQ(flatten(fromTree), flatten(original));

    // Attributes read back from text are strings, not doubles.
    const auto xml = juce::parseXML(original.toValueTree().createXml()->toString());
    ASSERT_NE(xml, nullptr);
    RandomisationProfile fromText;
    fromText.fromValueTree(juce::ValueTree::fromXml(*xml));
    // Exact equality after the trip through text also requires that enough digits are written to
    // restore each float.
    EXPECT_EQ(flatten(fromText), flatten(original));
}

TEST(RandomisationProfileTree, MigratesClampsAndDefaults)
{
    // Each case loads a sparse tree and lists just the values that should differ from the
    // defaults.
    const RandomisationProfile defaults;
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, juce::var>> properties;
        // Expected differences from the defaults: index into the 169 values, value.
        std::vector<std::pair<int, float>> expected;
    };
    // Without version 6, stored values for types 22 and 23 are ignored in favour of the defaults,
    // while allAmount21 is kept at index 24 + 21 = 45. The order bias is limited to -1..1 and the
    // amounts to 0..1, so -3 becomes -1 and 2 becomes 1. Unreadable or non-finite input falls back
    // to the default, whereas a huge finite number goes to the nearer limit. An unreadable version
    // such as 6x counts as an old one, so allAmount22 is dropped as well.
    const Case cases[] = {
        {"before version 6 the newest types take their defaults",
         {{"allAmount22", 0.9}, {"allPresence23", 0.7}, {"deepLeft22", 0.5}, {"deepRight23", 0.4}, {"allAmount21", 0.9}},
         {{24 + 21, 0.9f}}},
        {"version 5 is still migrated", {{"version", 5}, {"allAmount22", 0.9}}, {}},
        {"version 6 keeps them",
         {{"version", 6}, {"allAmount22", 0.9}, {"allPresence23", 0.7}, {"deepLeft22", 0.5}, {"deepRight23", 0.4}},
         {{24 + 22, 0.9f}, {48 + 23, 0.7f}, {72 + 22, 0.5f}, {96 + 23, 0.4f}}},
        {"clamps",
         {{"version", 6}, {"orderBias5", -3.0}, {"orderBias6", 0.5}, {"allAmount2", 2.0}, {"matrixRandomLeft", -1.0}},
         {{5, -1.0f}, {6, 0.5f}, {24 + 2, 1.0f}, {167, 0.0f}}},
        {"one element, defaults elsewhere", {{"version", 6}, {"modsLeft4", 0.3}}, {{132 + 4, 0.3f}}},
        {"text numbers are read", {{"version", "6"}, {"headerRandom10", "0.25"}}, {{164, 0.25f}}},
        {"text that is no number counts as missing",
         {{"version", 6}, {"allPresence1", "abc"}, {"allPresence2", ""}, {"allPresence3", "nan"}, {"allPresence4", "inf"}},
         {}},
        {"malformed number texts count as missing",
         {{"version", 6}, {"allPresence0", "1e"}, {"allPresence6", "1.2.3"}, {"allPresence8", "--1"}, {"allPresence9", "e5"},
          {"allPresence10", "0.5-"}, {"allPresence11", "+"}},
         {}},
        {"a version that is no number counts as missing", {{"version", "6x"}, {"allAmount22", 0.9}}, {}},
        {"huge numbers clamp instead of overflowing", {{"version", 6}, {"deepRight0", 1.0e300}, {"orderBias0", -1.0e300}},
         {{96, 1.0f}, {0, -1.0f}}},
        {"a non-finite double counts as missing",
         {{"version", 6}, {"deepLeft1", std::numeric_limits<double>::quiet_NaN()}, {"deepLeft2", std::numeric_limits<double>::infinity()}},
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        juce::ValueTree tree("ZorvVeskRandomisationProfile");
        for (const auto& [name, value] : c.properties)
            tree.setProperty(name, value, nullptr);

        // Starting away from the defaults shows that unread values return to them.
        RandomisationProfile loaded = distinctProfile();
        // Loading replaces the whole profile: a value that the tree lacks returns to its default
        // and does not keep what was there before.
        loaded.fromValueTree(tree);

        // Starts from the defaults and overlays the listed differences, so an unexpected change in
        // any other value fails too.
        auto expected = flatten(defaults);
        for (const auto& [index, value] : c.expected)
            expected[static_cast<size_t>(index)] = value;
        EXPECT_EQ(flatten(loaded), expected);
    }
}

TEST(RandomisationProfileTree, InvalidTreeChangesNothing)
{
    // An invalid tree is different from a valid but empty one: it leaves the profile alone and
    // does not reset it to the defaults.
    auto profile = distinctProfile();
    profile.fromValueTree(juce::ValueTree());
    EXPECT_EQ(flatten(profile), flatten(distinctProfile()));
}

TEST(RandomisationProfileTree, ArrayHelpersLeaveMissingElementsAlone)
{
    juce::ValueTree tree("x");
    tree.setProperty("w0", 0.5, nullptr);
    tree.setProperty("w2", 7.0, nullptr);
    float values[3] = {0.1f, 0.2f, 0.3f};
    // The array reader treats elements one by one: w0 is taken, the missing w1 keeps 0.2, and 7 is
    // limited to 2. Returning missing values to their defaults is thus not done by this helper.
    readFloatArrayProperty(tree, "w", values, 3, -2.0f, 2.0f);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 0.2f);
    EXPECT_EQ(values[2], 2.0f);

    const float written[2] = {0.75f, -0.5f};
    juce::ValueTree out("y");
    writeFloatArrayProperty(out, "v", written, 2);
    // Starts at zero, so both values must really come from the tree.
    float back[2] = {};
    readFloatArrayProperty(out, "v", back, 2, -1.0f, 1.0f);
    EXPECT_EQ(back[0], 0.75f);
    EXPECT_EQ(back[1], -0.5f);

    float single = 0.4f;
    // Called without a range, the scalar reader does not go below zero: the stored -0.5 arrives as
    // 0, although the array reader above returned it intact with a range of -1..1.
    readClampedFloatProperty(out, "v1", single);
    EXPECT_EQ(single, 0.0f);
    readClampedFloatProperty(out, "missing", single);
    EXPECT_EQ(single, 0.0f);
}

TEST(RandomisationPresets, SetAmountsAndKeepTheOrderBias)
{
    struct Case
    {
        int preset;
        float amount; // < 0: factory defaults
    };
    // Preset 1 brings back the factory defaults, and presets 2 to 6 set one common amount.
    const Case cases[] = {{1, -1.0f}, {2, 0.05f}, {3, 0.15f}, {4, 0.5f}, {5, 0.77f}, {6, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        ZorvVeskAudioProcessor p;
        auto& profile = p.getRandomiser().getRandomisationProfile();
        // Starts from a profile unlike the defaults, so a preset that skipped a value would be
        // noticed. The reference stays bound to the processor's own profile and sees the preset's
        // changes.
        profile = distinctProfile();
        const auto bias = profile.orderBias;

        p.getRandomiser().applyRandomisationPreset(c.preset);

        RandomisationProfile expected = distinctProfile();
        // The factory preset resets the order bias along with the rest; the amount presets keep
        // it.
        if (c.amount < 0.0f)
            expected.setDefaults();
        else
            expected.setAllAmounts(c.amount);
        EXPECT_EQ(flatten(profile), flatten(expected));
        if (c.amount >= 0.0f)
        {
            // Compared with the copy taken beforehand, because the expected profile went through
            // setAllAmounts too and would hide a change made there.
            EXPECT_EQ(profile.orderBias, bias);
        }
        EXPECT_TRUE(p.getRandomiser().isRandomisationSettingsSavePending());
    }

    // Numbers just outside 1..6 and a negative one must neither change the profile nor mark a save
    // as pending.
    for (const int unknown : {0, 7, -1})
    {
        ZorvVeskAudioProcessor p;
        p.getRandomiser().getRandomisationProfile() = distinctProfile();
        p.getRandomiser().applyRandomisationPreset(unknown);
        EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), flatten(distinctProfile())) << unknown;
        EXPECT_FALSE(p.getRandomiser().isRandomisationSettingsSavePending()) << unknown;
    }
}

TEST(RandomisationPresets, ResetRestoresEveryDefaultAndSavesIt)
{
    const auto settings = getRandomisationSettingsFile();
    {
        ZorvVeskAudioProcessor p;
        p.getRandomiser().getRandomisationProfile() = distinctProfile();
        // Puts a profile other than the defaults on disk first, so the check after the reset
        // proves that the file was really rewritten.
        ASSERT_TRUE(p.getRandomiser().saveRandomisationSettings());

        // Unlike the amount presets, this also restores the order bias, as the check for -0.25
        // shows.
        p.getRandomiser().resetRandomisationProfile();
        EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), flatten(RandomisationProfile()));
        EXPECT_EQ(p.getRandomiser().getRandomisationProfile().orderBias[3], -0.25f);
        EXPECT_TRUE(p.getRandomiser().isRandomisationSettingsSavePending());
        // Writes at once instead of waiting for the delayed save.
        p.getRandomiser().writePendingRandomisationSettings();
    }
    // The next instance starts from the written defaults, not from the distinct profile before them.
    const auto xml = juce::parseXML(settings);
    ASSERT_NE(xml, nullptr);
    // The false argument makes the order of the attributes count as well as their values.
    EXPECT_TRUE(xml->isEquivalentTo(RandomisationProfile().toValueTree().createXml().get(), false));
    ZorvVeskAudioProcessor next;
    EXPECT_EQ(flatten(next.getRandomiser().getRandomisationProfile()), flatten(RandomisationProfile()));
}

TEST(RandomisationProfileFiles, ProfileFileNeedsItsOwnRoot)
{
    ZorvVeskAudioProcessor p;
    const auto good = distinctProfile();
    // Taken from the fresh instance, so each refused file is compared with the state before the
    // first attempt.
    const auto unchanged = flatten(p.getRandomiser().getRandomisationProfile());

    const auto folder = zorv::test::testHome().getChildFile("profiles");
    ASSERT_TRUE(folder.createDirectory());
    struct Refused
    {
        const char* label;
        juce::File file;
    };
    // The foreign file carries a complete set of valid values and fails on its root name alone;
    // the others fail before any values could be read.
    const Refused refused[] = {
        {"empty path", juce::File()},
        {"folder", folder},
        {"missing file", folder.getChildFile("none.zvsettings")},
        {"not XML", writeFile("broken.zvsettings", "this is <not xml")},
        {"empty file", writeFile("empty.zvsettings", "")},
        {"foreign root", writeFile("foreign.zvsettings", profileXml(good, "ZorvVeskMidiMap"))},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.label);
        EXPECT_FALSE(p.getRandomiser().loadRandomisationProfileFile(r.file));
        EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), unchanged);
        // A refused file must not schedule a save either, or the attempt would rewrite the
        // settings file.
        EXPECT_FALSE(p.getRandomiser().isRandomisationSettingsSavePending());
    }

    // The same values under the right root are accepted, and the loaded profile is then marked for
    // saving as the user's settings.
    EXPECT_TRUE(p.getRandomiser().loadRandomisationProfileFile(writeFile("mine.zvsettings", profileXml(good, "ZorvVeskRandomisationProfile"))));
    EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), flatten(good));
    EXPECT_TRUE(p.getRandomiser().isRandomisationSettingsSavePending());
}

TEST(RandomisationProfileFiles, SettingsFileIsReadWhateverItsRoot)
{
    const auto settings = getRandomisationSettingsFile();
    // The folder has to exist once the path has been asked for, since this test writes into it
    // before building a processor.
    EXPECT_TRUE(settings.getParentDirectory().isDirectory());
    EXPECT_EQ(settings.getFileName(), "randomisation-settings.xml");
    EXPECT_EQ(settings.getParentDirectory().getFileName(), "ZorvVesk");

    const auto good = distinctProfile();
    // Must come before the processor is built, because the settings are read during construction.
    // The root name is not checked on this route, unlike for a profile file.
    ASSERT_TRUE(settings.replaceWithText(profileXml(good, "SomethingElse")));
    ZorvVeskAudioProcessor p;
    EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), flatten(good));
    // The same file is no profile file.
    ZorvVeskAudioProcessor other;
    // This instance has read the same settings while being built, so it is set back to the
    // defaults first; otherwise a wrongly accepted file would leave no trace.
    other.getRandomiser().getRandomisationProfile().setDefaults();
    EXPECT_FALSE(other.getRandomiser().loadRandomisationProfileFile(settings));
    EXPECT_EQ(flatten(other.getRandomiser().getRandomisationProfile()), flatten(RandomisationProfile()));
}

TEST(RandomisationProfileFiles, DamagedSettingsFileLeavesDefaultsAndIsKept)
{
    const auto settings = getRandomisationSettingsFile();
    // The text breaks off in the middle of an attribute, so it cannot be parsed as XML.
    ASSERT_TRUE(settings.replaceWithText("<ZorvVeskRandomisationProfile version=\"6\" allAmount0="));
    ZorvVeskAudioProcessor p;
    EXPECT_EQ(flatten(p.getRandomiser().getRandomisationProfile()), flatten(RandomisationProfile()));
    EXPECT_FALSE(p.getRandomiser().isRandomisationSettingsSavePending());
    // The damaged text must remain as it is: falling back to the defaults neither marks a save as
    // pending nor overwrites the file.
    EXPECT_EQ(settings.loadFileAsString(), "<ZorvVeskRandomisationProfile version=\"6\" allAmount0=");
}

TEST(RandomisationProfileFiles, PresetChangeIsWrittenOnceAndReadByTheNextInstance)
{
    const auto settings = getRandomisationSettingsFile();
    {
        ZorvVeskAudioProcessor p;
        // Set before the preset, which keeps the order bias, so the saved file has to carry both
        // this value and the preset's amounts.
        p.getRandomiser().getRandomisationProfile().orderBias[7] = 0.625f;
        p.getRandomiser().applyRandomisationPreset(4);
        EXPECT_FALSE(settings.exists()); // debounced
        p.getRandomiser().writePendingRandomisationSettings();
        ASSERT_TRUE(settings.existsAsFile());
        // Once written, the change is no longer pending, so it is not due to be saved a second
        // time.
        EXPECT_FALSE(p.getRandomiser().isRandomisationSettingsSavePending());

        const auto xml = juce::parseXML(settings);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "ZorvVeskRandomisationProfile");
        EXPECT_EQ(xml->getIntAttribute("version"), 6);
    }
    {
        ZorvVeskAudioProcessor next;
        RandomisationProfile expected;
        expected.orderBias[7] = 0.625f;
        // Preset 4 stands for an amount of 0.5, and setAllAmounts leaves the bias of 0.625 in
        // place.
        expected.setAllAmounts(0.5f);
        EXPECT_EQ(flatten(next.getRandomiser().getRandomisationProfile()), flatten(expected));
    }

    // A change still waiting when the processor goes away is written then.
    {
        ZorvVeskAudioProcessor p;
        // Nothing writes this change explicitly; the end of the block destroys the processor, and
        // that has to save it before the next one is built.
        p.getRandomiser().applyRandomisationPreset(6);
        EXPECT_TRUE(p.getRandomiser().isRandomisationSettingsSavePending());
    }
    ZorvVeskAudioProcessor last;
    EXPECT_EQ(last.getRandomiser().getRandomisationProfile().allAmount[0], 1.0f);
    // The bias came from the file, not from code in the last block, so it has now survived two
    // saves and loads.
    EXPECT_EQ(last.getRandomiser().getRandomisationProfile().orderBias[7], 0.625f);
}

TEST(RandomisationProfileFiles, DirectSaveWritesTheTreeForm)
{
    ZorvVeskAudioProcessor p;
    p.getRandomiser().getRandomisationProfile() = distinctProfile();
    // This call writes immediately and reports success; no pending change is needed first.
    ASSERT_TRUE(p.getRandomiser().saveRandomisationSettings());
    const auto xml = juce::parseXML(getRandomisationSettingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->isEquivalentTo(distinctProfile().toValueTree().createXml().get(), false));
}

TEST(RandomisationRowLabels, FullTypeNamesAndModulatorNames)
{
    const auto& types = effectTypeDisplayNames();
    // Must hold before the names are indexed below.
    ASSERT_EQ(types.size(), numEffectTypes);
    EXPECT_EQ(types[4], "Ring Mod");
    EXPECT_EQ(types[6], "Frequency Shifter");
    // Types 4 and 6 are checked against literal names above and left out here; the other display
    // names may differ from the title only in upper and lower case.
    for (int t = 0; t < numEffectTypes; ++t)
        if (t != 4 && t != 6)
        {
            EXPECT_TRUE(types[t].equalsIgnoreCase(effectTypeTitle(t))) << t;
        }

    const auto& modulators = modulationSourceNames();
    ASSERT_EQ(modulators.size(), numProfileModulators);
    // Looks names up through the modulator constants, so reordering either the names or the
    // constants alone would label the wrong row.
    EXPECT_EQ(modulators[modulatorLfo1], "LFO 1");
    EXPECT_EQ(modulators[modulatorAlter], "Alter");
    EXPECT_EQ(modulators[modulatorStepSequencer1], "Step Sequencer 1");
    EXPECT_EQ(modulators[modulatorStepSequencer2], "Step Sequencer 2");
}
