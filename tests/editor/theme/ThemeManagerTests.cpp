/*
 * Exercises the shared theme manager: loading, repairing and saving its settings file, clamping
 * and publishing colours, throttling broadcasts, and handling palettes, profiles and recalled
 * colours. A manager lives while somebody holds the pointer from getShared, reads the file when it
 * is built and writes a pending change when the last holder lets go, so many tests drop the
 * pointer to force a save or a reload. Changes flow from the setters to the manager's fields, the
 * process-wide published values and the listeners. Where timing matters, tests mostly replace the
 * clock or call the timer functions directly.
 */
#include <gtest/gtest.h>

#include "editor/theme/ThemeManager.h"
#include "processor/PluginProcessor.h"
#include "tests/support/FuzzHelpers.h"
#include "tests/support/MessageLoopHelpers.h"

#include <limits>
#include <optional>

#include <string>
#include <vector>

namespace
{
using ZorvTheme::ColourValues;
using ZorvTheme::Manager;

// The four values follow the role order cyan, purple, magenta, background, as do hues and palette
// attributes. A brightness of 1 is the default.
constexpr ColourValues unitBrightness{1.0f, 1.0f, 1.0f, 1.0f};

ColourValues designHues()
{
    return {ZorvTheme::designHue(0), ZorvTheme::designHue(1), ZorvTheme::designHue(2), ZorvTheme::designHue(3)};
}

// Keeps one flag per broadcast, so a test can check how many arrived, in which order, and which of
// them announced a colour change.
struct RecordingListener : Manager::Listener
{
    void themeSettingsChanged(bool coloursChanged) override { calls.push_back(coloursChanged); }
    std::vector<bool> calls;
};

// Every test has its own empty home; the process-wide tables start from the design look.
class ThemeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
    }

    void TearDown() override
    {
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
    }

    static juce::File settingsFile() { return ZorvTheme::uiSettingsFile(); }

    // Call this while no manager is alive, since the file is read when one is built. A failed
    // assertion here returns from this helper only, not from the calling test.
    static void writeSettings(const juce::String& attributes)
    {
        ASSERT_TRUE(settingsFile().replaceWithText("<ZorvVeskUiSettings " + attributes + "/>"));
    }

    // Gives null when the file is missing or is not XML, so callers that dereference the result at
    // once rely on a save having happened.
    static std::unique_ptr<juce::XmlElement> savedXml() { return juce::parseXML(settingsFile()); }
};

TEST_F(ThemeManagerTest, FirstRunSeedsTheFactoryPalettesAndWritesTheFileAtOnce)
{
    ASSERT_FALSE(settingsFile().existsAsFile());
    const auto manager = Manager::getShared();
    ASSERT_NE(manager, nullptr);

    // The comparison covers the whole text, so attribute order, line breaks and number formats are
    // all pinned: palette hues have two decimals, palette brightnesses three. A new setting or a
    // changed default has to be added here too.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<ZorvVeskUiSettings hideLfoLiveOutput=\"1\" hideWanderLiveOutput=\"0\" staticLfoDisplays=\"0\"\r\n"
        "                    scalingMode=\"0\" colourPresetRecall=\"0\" hueCyan=\"198.1818389892578\"\r\n"
        "                    huePurple=\"256.5384521484375\" hueMagenta=\"313.2954406738281\"\r\n"
        "                    hueBackground=\"228.5714111328125\" brightCyan=\"1.0\" brightPurple=\"1.0\"\r\n"
        "                    brightMagenta=\"1.0\" brightBackground=\"1.0\" paletteLayoutR022=\"1\"\r\n"
        "                    factoryPalettesSeeded=\"1\" delayTimingCategories=\"7\" delayTimingByLength=\"1\"\r\n"
        "                    userPalette1=\"230.00,228.31,229.50,230.00\" userPaletteBright1=\"1.000,1.000,1.000,0.000\"\r\n"
        "                    userPalette2=\"116.03,189.42,10.37,277.36\" userPaletteBright2=\"1.000,1.000,1.000,1.000\"\r\n"
        "                    userPalette3=\"317.70,234.50,106.93,220.50\" userPaletteBright3=\"1.000,1.000,1.000,0.480\"\r\n"
        "                    userPalette4=\"170.73,273.88,49.59,249.27\" userPaletteBright4=\"1.000,1.000,1.000,1.000\"/>\r\n";
    EXPECT_EQ(settingsFile().loadFileAsString(), juce::String(expected));

    EXPECT_FALSE(manager->hasUnsavedChanges());
    EXPECT_EQ(manager->hues, designHues());
    for (int slot = 1; slot <= 16; ++slot)
        EXPECT_EQ(manager->isPaletteStored(slot), slot <= 4) << slot;
    // The current colours are still the design ones, so no remapping is active even though the
    // values have been published.
    EXPECT_FALSE(ZorvTheme::themingActive);
    EXPECT_TRUE(ZorvTheme::publishedInitialised.load());
    EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[0].load(), ZorvTheme::designHue(0));
    EXPECT_FALSE(ZorvTheme::publishedRecallEnabled.load());
}

TEST_F(ThemeManagerTest, OneManagerPerProcessReleasedWithItsLastHolderAndRebuiltFromTheFile)
{
    // A weak pointer does not keep the manager alive, so it can show that the two shared pointers
    // in the block were the only holders.
    std::weak_ptr<Manager> watch;
    {
        const auto first = Manager::getShared();
        const auto second = Manager::getShared();
        EXPECT_EQ(first, second);
        watch = first;
        // Leaves a change unsaved, so that releasing the manager has something to write.
        first->setScalingMode(2);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(savedXml()->getIntAttribute("scalingMode"), 2); // saved as the last holder let go

    // Another process changes the file while no editor is open.
    auto xml = savedXml();
    xml->setAttribute("scalingMode", 1);
    ASSERT_TRUE(xml->writeTo(settingsFile()));
    // A manager that had survived or been cached would still report 2 here.
    EXPECT_EQ(Manager::getShared()->scalingMode, 1);
}

TEST_F(ThemeManagerTest, OtherThreadsBuildTheSharedManagerFromTheFile)
{
    // A host may build the first editor on a GUI thread of its own that holds the message lock;
    // a plain thread must not get null either. A thread the test owns and joins: a self-deleting
    // launched thread could still be writing the result after a timed-out wait.
    struct Probe : juce::Thread
    {
        explicit Probe(bool lock) : juce::Thread("theme probe"), holdsLock(lock) {}
        void run() override
        {
            // The optional lives until run() returns, so a lock taken below is still held while
            // the manager is built. Without emplace it stays empty and the thread runs unlocked.
            std::optional<juce::MessageManagerLock> lock;
            if (holdsLock)
            {
                lock.emplace(this);
                // Leaving early keeps result null, which the test then reports as a failure.
                if (!lock->lockWasGained())
                    return;
            }
            lockedWhileBuilding = juce::MessageManager::existsAndIsLockedByCurrentThread();
            result = Manager::getShared();
        }
        const bool holdsLock;
        bool lockedWhileBuilding = false;
        std::shared_ptr<Manager> result;
    };

    for (const bool holdsLock : {true, false})
    {
        SCOPED_TRACE(holdsLock ? "thread holding the message lock" : "plain thread");
        writeSettings(R"(factoryPalettesSeeded="1" paletteLayoutR022="1" scalingMode="2" userPalette7="10,20,30,40")");
        Probe probe(holdsLock);
        ASSERT_TRUE(probe.startThread());
        // The lock is granted by the message thread, which only this loop runs.
        EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return !probe.isThreadRunning(); }, 10000));
        // The probe's members are plain variables, so they may be read only once the thread has
        // ended; that is why this check is fatal.
        ASSERT_TRUE(probe.waitForThreadToExit(10000));
        EXPECT_EQ(probe.lockedWhileBuilding, holdsLock);

        ASSERT_NE(probe.result, nullptr);
        EXPECT_EQ(probe.result->scalingMode, 2);
        EXPECT_TRUE(probe.result->isPaletteStored(7));
        // The file says the factory palettes were seeded before, so slot 1 stays empty while slot
        // 7 comes from the file.
        EXPECT_FALSE(probe.result->isPaletteStored(1));
        EXPECT_EQ(Manager::getShared(), probe.result); // the message thread shares the one built there

        std::weak_ptr<Manager> watch = probe.result;
        // The pointer returned by getShared in the comparison above was a temporary, so this is
        // the last holder and the manager goes with it.
        probe.result.reset();
        EXPECT_TRUE(watch.expired());
        ASSERT_TRUE(settingsFile().deleteFile());
    }
}

TEST_F(ThemeManagerTest, OutOfRangeAndDamagedValuesAreRepairedAndTheFileIsRewrittenAtOnce)
{
    // Finite numbers outside a range are clamped, so 400 becomes 360 and a brightness of 3 becomes
    // 1.5. Text, nan and the overflowing 1e999 fall back to the default instead, which is why
    // purple brightness ends at 1.0 and not at its maximum.
    writeSettings(R"(factoryPalettesSeeded="1" paletteLayoutR022="1" delayTimingCategories="12" scalingMode="-3"
        hideLfoLiveOutput="0" hideWanderLiveOutput="yes" staticLfoDisplays="true" colourPresetRecall="1"
        delayTimingByLength="0" hueCyan="abc" huePurple="nan" hueMagenta="400" hueBackground="12.5"
        brightCyan="3" brightPurple="1e999" brightMagenta="0.75" brightBackground="-1" unknownKey="7")");
    const auto manager = Manager::getShared();

    EXPECT_EQ(manager->delayTimingCategories, 7);
    EXPECT_EQ(manager->scalingMode, 0);
    EXPECT_FALSE(manager->hideLfoLiveOutput);
    EXPECT_TRUE(manager->hideWanderLiveOutput);
    EXPECT_TRUE(manager->staticLfoDisplays);
    EXPECT_TRUE(manager->colourPresetRecall);
    EXPECT_FALSE(manager->delayTimingByLength);
    EXPECT_EQ(manager->hues, (ColourValues{ZorvTheme::designHue(0), ZorvTheme::designHue(1), 360.0f, 12.5f}));
    EXPECT_EQ(manager->brightness, (ColourValues{1.5f, 1.0f, 0.75f, 0.0f}));
    EXPECT_FALSE(manager->isPaletteStored(1)); // seeded once before: not again

    const auto saved = savedXml();
    ASSERT_NE(saved, nullptr);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("hueMagenta"), 360.0);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("brightCyan"), 1.5);
    EXPECT_EQ(saved->getIntAttribute("delayTimingCategories"), 7);
    // The design hue is a float, and its saved text has to read back as exactly the same number.
    EXPECT_EQ(saved->getStringAttribute("hueCyan").getDoubleValue(), static_cast<double>(ZorvTheme::designHue(0)));
    EXPECT_EQ(saved->getIntAttribute("colourPresetRecall"), 1);
    // The file is written from the manager's own fields, so an attribute it does not know is
    // dropped on the first rewrite.
    EXPECT_FALSE(saved->hasAttribute("unknownKey"));
    EXPECT_TRUE(ZorvTheme::publishedRecallEnabled.load());
}

TEST_F(ThemeManagerTest, IntegerEdgesClamp)
{
    struct Case
    {
        const char* attributes;
        int categories, scaling;
    };
    // Categories stay within 1 to 7 and scaling within 0 to 2. The fraction in 2.7 is cut off,
    // giving 2, and a missing scaling mode gives 0.
    const Case cases[] = {
        {R"(delayTimingCategories="0" scalingMode="9")", 1, 2},
        {R"(delayTimingCategories="-4" scalingMode="1")", 1, 1},
        {R"(delayTimingCategories="8" scalingMode="2.7")", 7, 2},
        {R"(delayTimingCategories="5")", 5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        writeSettings(juce::String("factoryPalettesSeeded=\"1\" ") + c.attributes);
        // Declared inside the loop so that it is released after each row; otherwise the next row
        // would share this manager and its file would not be read.
        const auto manager = Manager::getShared();
        EXPECT_EQ(manager->delayTimingCategories, c.categories);
        EXPECT_EQ(manager->scalingMode, c.scaling);
    }
}

TEST_F(ThemeManagerTest, AnUnreadableOrForeignFileLeavesTheDefaultsAndIsKeptAside)
{
    // The fourth entry passes its length because it contains a zero byte, at which a plain C
    // string would end. The last one is 2,097,152 characters long.
    const std::string contents[] = {
        "hueCyan=10 and no XML at all",
        R"(<Other hueCyan="10" scalingMode="2"/>)",
        " \n",
        std::string("\xff\xfe\x00\x01<ZorvVeskUiSettings/>", 24),
        std::string(2 << 20, '<'), // far too big for a settings file
    };
    const auto aside = settingsFile().getSiblingFile("ui-settings.xml.unreadable");
    for (const auto& bytes : contents)
    {
        SCOPED_TRACE(bytes.substr(0, 40));
        // A copy left by the previous entry could otherwise pass for the one this entry should
        // produce.
        aside.deleteFile();
        ASSERT_TRUE(settingsFile().replaceWithData(bytes.data(), bytes.size()));
        const auto manager = Manager::getShared();
        EXPECT_EQ(manager->scalingMode, 0);
        EXPECT_EQ(manager->hues, designHues());
        // Content that cannot be used counts as a first run, so the factory palettes are seeded
        // again.
        EXPECT_TRUE(manager->isPaletteStored(1));
        juce::MemoryBlock keptAside;
        ASSERT_TRUE(aside.loadFileAsData(keptAside)); // what the user had is not lost
        // Compared as raw bytes, because some of these contents are not valid text.
        EXPECT_EQ(keptAside, juce::MemoryBlock(bytes.data(), bytes.size()));
        EXPECT_TRUE(savedXml()->hasTagName("ZorvVeskUiSettings"));
    }
}

// Everything the manager holds after reading whatever file it found stays in range.
void expectSettingsInRange(const Manager& m)
{
    EXPECT_GE(m.scalingMode, 0);
    EXPECT_LE(m.scalingMode, 2);
    EXPECT_GE(m.delayTimingCategories, 1);
    EXPECT_LE(m.delayTimingCategories, 7);
    for (int slot = 0; slot < Manager::numPaletteSlots; ++slot)
    {
        // Slot 0 stands for the current colours, so they go through the same checks as the stored
        // palettes.
        const auto& p = slot == 0 ? Manager::PaletteSlot{true, m.hues, m.brightness} : m.paletteSlots[static_cast<size_t>(slot)];
        for (int r = 0; r < 4; ++r)
        {
            const auto i = static_cast<size_t>(r);
            // Comparisons with NaN are false, so a NaN fails here as well as a value outside the
            // range. Brightness limits differ by role, hence the lookup by r below.
            ASSERT_TRUE(p.hues[i] >= 0.0f && p.hues[i] <= 360.0f) << slot << " " << p.hues[i];
            ASSERT_TRUE(p.brightness[i] >= ZorvTheme::minBrightness(r) && p.brightness[i] <= ZorvTheme::maxBrightness(r))
                << slot << " " << p.brightness[i];
        }
    }
}

TEST_F(ThemeManagerTest, DamagedSettingsFilesAndProfilesNeverCrashNorLeaveValuesOutOfRange)
{
    juce::Array<juce::MemoryBlock> seeds;
    Manager::getShared()->setColours({10.0f, 20.0f, 30.0f, 40.0f}, {0.6f, 0.7f, 0.8f, 1.9f}); // saved on release
    // Read only after the temporary manager above has been released, so this seed is a file the
    // manager wrote itself.
    seeds.add([] {
        juce::MemoryBlock saved;
        settingsFile().loadFileAsData(saved);
        return saved;
    }());
    // This seed has no paletteLayoutR022 attribute, so it leads into the migration of the older
    // palette keys.
    seeds.add(zorv::test::bytesOf(R"(<ZorvVeskUiSettings palette0="1,2,3,4" palette11="5,6,7,8" scalingMode="1"/>)"));
    seeds.add(zorv::test::bytesOf(R"(<ZorvVeskColours version="1" hueCyan="10" brightBackground="0.5"/>)"));

    const auto aside = settingsFile().getSiblingFile("ui-settings.xml.unreadable");
    const auto profile = settingsFile().getSiblingFile("fuzz.zvcolours");
    // The same bytes serve as settings file and as colour profile, so each reader also meets input
    // shaped for the other. The manager is local to the lambda, which makes every case load the
    // file afresh.
    zorv::test::runFuzzCases("ui settings and colour profiles", seeds, 300, [&](const juce::MemoryBlock& bytes) {
        aside.deleteFile();
        ASSERT_TRUE(settingsFile().replaceWithData(bytes.getData(), bytes.getSize()));
        ASSERT_TRUE(profile.replaceWithData(bytes.getData(), bytes.getSize()));
        const auto manager = Manager::getShared();
        expectSettingsInRange(*manager);
        // The result is ignored on purpose: a damaged profile may be accepted or refused, but the
        // values have to stay in range either way.
        manager->readColourProfile(profile);
        expectSettingsInRange(*manager);

        // Either the file was read, or what it held is kept aside.
        const auto read = juce::parseXML(settingsFile());
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->hasTagName("ZorvVeskUiSettings"));
        // A changed file may still be readable, so the copy is optional; if there is one, it has
        // to hold the original bytes unchanged.
        if (aside.existsAsFile())
        {
            juce::MemoryBlock keptAside;
            aside.loadFileAsData(keptAside);
            EXPECT_EQ(keptAside, bytes);
        }
    });
}

TEST_F(ThemeManagerTest, TheOlderPaletteLayoutIsMigrated)
{
    juce::String attributes = "factoryPalettesSeeded=\"1\"";
    // Older keys count from 0 and slots from 1, so palette11 with 11,12,13,500 ends up in slot 12
    // as 11,12,13,360.
    for (int n = 0; n < 12; ++n)
        attributes << " palette" << n << "=\"" << n << "," << n + 1 << "," << n + 2 << "," << 500 << "\"";
    writeSettings(attributes);
    const auto manager = Manager::getShared();
    for (int slot = 1; slot <= 12; ++slot)
    {
        EXPECT_TRUE(manager->isPaletteStored(slot));
        const auto n = static_cast<float>(slot - 1);
        EXPECT_EQ(manager->getPaletteHues(slot), (ColourValues{n, n + 1, n + 2, 360.0f}));
        EXPECT_EQ(manager->getPaletteBrightness(slot), unitBrightness);
    }
    for (int slot = 13; slot <= 16; ++slot)
        EXPECT_FALSE(manager->isPaletteStored(slot));

    const auto saved = savedXml(); // rewritten without waiting for a change
    EXPECT_EQ(saved->getIntAttribute("paletteLayoutR022"), 1);
    EXPECT_EQ(saved->getStringAttribute("userPalette12"), "11.00,12.00,13.00,360.00");
    EXPECT_EQ(saved->getStringAttribute("userPaletteBright12"), "1.000,1.000,1.000,1.000");
    // The new layout is marked and the old keys are gone, so the next load has nothing left to
    // migrate.
    EXPECT_FALSE(saved->hasAttribute("palette0"));
    EXPECT_FALSE(saved->hasAttribute("userPalette13"));
}

TEST_F(ThemeManagerTest, TheNewLayoutNeverReadsOlderKeys)
{
    // The layout mark alone decides: palette0 is ignored although slot 1 is empty.
    writeSettings(R"(factoryPalettesSeeded="1" paletteLayoutR022="1" palette0="1,2,3,4")");
    EXPECT_FALSE(Manager::getShared()->isPaletteStored(1));
}

TEST_F(ThemeManagerTest, PaletteAttributesNeedExactlyFourNumbers)
{
    struct Case
    {
        const char* hues;
        const char* bright; // nullptr: absent
        bool stored;
        ColourValues expectedHues, expectedBrightness;
    };
    // Empty items are skipped, so the first list still has four numbers, but a wrong count or a
    // non-number rejects the whole list. Hues and brightnesses are judged separately: the second
    // row keeps its brightnesses though its hues are refused, and one inf turns all four
    // brightnesses back to 1.
    const Case cases[] = {
        {"10, 20, ,30,40", nullptr, true, {10, 20, 30, 40}, {1, 1, 1, 1}},
        {"10,20,30", "0.7,0.8,0.9,1.9", false, {0, 0, 0, 0}, {0.7f, 0.8f, 0.9f, 1.9f}},
        {"10,abc,30,40", nullptr, false, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"10,20,30,40,50", nullptr, false, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"-5,20,30,999", "3,0,1,-2", true, {0, 20, 30, 360}, {1.5f, 0.5f, 1, 0}},
        {"1,2,3,4", "1,1,1", true, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {"1,2,3,4", "inf,1,1,1", true, {1, 2, 3, 4}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hues);
        juce::XmlElement xml("ZorvVeskUiSettings");
        xml.setAttribute("userPalette7", c.hues);
        if (c.bright != nullptr)
            xml.setAttribute("userPaletteBright7", c.bright);
        // A new slot for each row, since a refused list leaves the slot's earlier values in place.
        Manager::PaletteSlot slot;
        ZorvTheme::readPaletteAttribute(xml, "userPalette7", slot);
        EXPECT_EQ(slot.stored, c.stored);
        // Hues of a slot that is not stored are left unchecked, so the zeros in those rows are
        // only fillers.
        if (c.stored)
        {
            EXPECT_EQ(slot.hues, c.expectedHues);
        }
        EXPECT_EQ(slot.brightness, c.expectedBrightness);
    }

    juce::XmlElement older("ZorvVeskUiSettings");
    older.setAttribute("palette3", "1,2,3,4");
    // Brightness is not read for an older key, so these halves must not appear in the slot.
    older.setAttribute("paletteBright3", "0.5,0.5,0.5,0.5");
    Manager::PaletteSlot slot;
    ZorvTheme::readPaletteAttribute(older, "palette3", slot);
    EXPECT_TRUE(slot.stored);
    EXPECT_EQ(slot.brightness, unitBrightness);
    EXPECT_FALSE(ZorvTheme::hasUserPalettes(older));
    // Only the presence of the attribute counts, so even an empty one marks the file as having
    // user palettes.
    older.setAttribute("userPalette16", "");
    EXPECT_TRUE(ZorvTheme::hasUserPalettes(older));
}

TEST_F(ThemeManagerTest, SettersClampCompareAndPublish)
{
    const auto manager = Manager::getShared();
    RecordingListener listener;
    manager->addListener(&listener);
    manager->addListener(&listener); // once only

    // None of these calls may count as a change: the colour steps are too small, roles 7 and -1 do
    // not exist, NaN is refused, and the others repeat the current value. A broadcast or a pending
    // save would mean a setter skipped its comparison.
    manager->setHue(0, designHues()[0] + 0.00005f);
    manager->setHue(7, 10.0f);
    manager->setHue(1, std::numeric_limits<float>::quiet_NaN());
    manager->setBrightness(-1, 0.7f);
    manager->setScalingMode(0);
    manager->setHideLfoLiveOutput(true);
    manager->setDelayTimingOptions(7, true);
    manager->setColours(designHues(), {1.0f, 1.0f, 1.00009f, 1.0f});
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(manager->hasUnsavedChanges());

    // Limits depend on the role: background brightness stops at 2.0, while cyan cannot go below
    // 0.5. Integers are clamped rather than refused, so a scaling mode of 5 becomes 2.
    manager->setHue(2, 500.0f);
    manager->setBrightness(3, 9.0f);
    manager->setBrightness(0, 0.1f);
    manager->setScalingMode(5);
    manager->setDelayTimingOptions(0, false);
    manager->setColourPresetRecall(true);
    EXPECT_FLOAT_EQ(manager->hues[2], 360.0f);
    EXPECT_FLOAT_EQ(manager->brightness[3], 2.0f);
    EXPECT_FLOAT_EQ(manager->brightness[0], 0.5f);
    EXPECT_EQ(manager->scalingMode, 2);
    EXPECT_EQ(manager->delayTimingCategories, 1);
    EXPECT_FALSE(manager->delayTimingByLength);
    manager->setDelayTimingOptions(99, false);
    EXPECT_EQ(manager->delayTimingCategories, 7);

    EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[2].load(), 360.0f);
    EXPECT_FLOAT_EQ(ZorvTheme::publishedBrightness[3].load(), 2.0f);
    EXPECT_TRUE(ZorvTheme::publishedRecallEnabled.load());
    EXPECT_TRUE(ZorvTheme::themingActive);
    EXPECT_TRUE(manager->hasUnsavedChanges());
    // The number of calls is left open, because the real clock decides here which colour changes
    // are merged.
    EXPECT_FALSE(listener.calls.empty());
    manager->removeListener(&listener);
    manager->removeListener(&listener);
}

// A manager with a clock the test moves.
class ThemeBroadcastTest : public ThemeManagerTest
{
protected:
    void SetUp() override
    {
        ThemeManagerTest::SetUp();
        manager = Manager::getShared();
        manager->nowMs = [this] { return now; };
        manager->addListener(&listener);
    }

    void TearDown() override
    {
        manager->removeListener(&listener);
        // The clock function captures this fixture, so the manager must be gone before the fixture
        // is. Releasing it here also lets its last save happen before the globals are reset.
        manager.reset();
        ThemeManagerTest::TearDown();
    }

    void hueAt(double ms, float hue)
    {
        // The clock is moved first because the setter reads it to decide between broadcasting now
        // and scheduling.
        now = ms;
        manager->setHue(0, hue);
    }

    std::shared_ptr<Manager> manager;
    RecordingListener listener;
    double now = 100000.0; // long after any earlier broadcast
};

TEST_F(ThemeBroadcastTest, ColourChangesAreCoalescedToOneBroadcastPer25Ms)
{
    // The first change goes out at once and starts a 25 ms window. The change at 100010 is
    // scheduled for the remaining 15 ms, and the one at 100020 joins it without a call of its own.
    hueAt(100000.0, 10.0f);
    EXPECT_EQ(listener.calls, std::vector<bool>{true});
    hueAt(100010.0, 11.0f);
    EXPECT_TRUE(manager->isBroadcastScheduled());
    EXPECT_EQ(manager->getScheduledBroadcastDelayMs(), 15);
    hueAt(100020.0, 12.0f);
    EXPECT_EQ(listener.calls, std::vector<bool>{true});

    now = 100025.0;
    manager->flushPendingBroadcast(); // the throttle firing
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, true}));
    EXPECT_FALSE(manager->isBroadcastScheduled());

    // The last broadcast was at 100025, so 35 ms have passed and the window is over.
    hueAt(100060.0, 13.0f); // quiet again: at once
    EXPECT_EQ(listener.calls.size(), 3u);
}

TEST_F(ThemeBroadcastTest, OtherChangesGoOutAtOnceCarryingAPendingColourChange)
{
    hueAt(100000.0, 10.0f);
    hueAt(100010.0, 11.0f);
    now = 100015.0;
    // Not a colour change itself, but it reports true because it takes the waiting one along. The
    // scheduled broadcast is then dropped, or listeners would hear of the same colours twice.
    manager->setStaticLfoDisplays(true);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, true}));
    EXPECT_FALSE(manager->isBroadcastScheduled());

    manager->setStaticLfoDisplays(false);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, true, false}));

    manager->notifyListeners();
    // A direct notification reports the colours as changed even with nothing pending.
    EXPECT_EQ(listener.calls.back(), true);
    hueAt(100016.0, 12.0f); // notifyListeners leaves the throttle's clock alone
    EXPECT_TRUE(manager->isBroadcastScheduled());
    // The colour change last went out at 100015, so 1 ms of the 25 has passed and 24 remain.
    EXPECT_EQ(manager->getScheduledBroadcastDelayMs(), 24);
}

TEST_F(ThemeBroadcastTest, TheSaveComes400MsAfterTheLastChange)
{
    const auto before = settingsFile().loadFileAsString();
    hueAt(100000.0, 10.0f);
    hueAt(100100.0, 20.0f);
    // Both changes are still only in memory; this timer is what will bring them to the file.
    EXPECT_TRUE(manager->isTimerRunning());
    EXPECT_EQ(manager->getTimerInterval(), 400);
    EXPECT_EQ(settingsFile().loadFileAsString(), before);

    manager->timerCallback(); // 400 ms after the second change
    EXPECT_FALSE(manager->isTimerRunning());
    EXPECT_FALSE(manager->hasUnsavedChanges());
    EXPECT_DOUBLE_EQ(savedXml()->getDoubleAttribute("hueCyan"), 20.0);

    const auto saved = settingsFile().getLastModificationTime();
    manager->timerCallback(); // nothing changed since: no write
    EXPECT_EQ(settingsFile().getLastModificationTime(), saved);
}

TEST_F(ThemeBroadcastTest, TheRealTimersDeliverTheCoalescedBroadcastAndTheSave)
{
    // The fixture's clock stands still, so the real one has to replace it for the throttle to
    // measure time. The second change follows within the window and is merged, which makes two
    // broadcasts.
    manager->nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    manager->setHue(0, 10.0f);
    manager->setHue(0, 11.0f);
    // The wait ends early once both have happened. A timeout needs no check of its own, because
    // the expectations below would fail.
    zorv::test::dispatchMessagesUntil([this] { return listener.calls.size() >= 2 && !manager->hasUnsavedChanges(); },
                                      3000);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, true}));
    EXPECT_DOUBLE_EQ(savedXml()->getDoubleAttribute("hueCyan"), 11.0);
}

TEST_F(ThemeManagerTest, PalettesStoreClearApplyAndMatch)
{
    const auto manager = Manager::getShared();
    // Slots that can be written are 1 to 16. Slot 0 is the design look: it can be read and
    // compared, but neither stored nor cleared.
    EXPECT_FALSE(manager->storePalette(0));
    EXPECT_FALSE(manager->storePalette(17));
    EXPECT_FALSE(manager->clearPalette(0));
    EXPECT_FALSE(manager->clearPalette(17));
    EXPECT_TRUE(manager->clearPalette(9)); // empty: nothing to do
    EXPECT_FALSE(manager->hasUnsavedChanges());
    EXPECT_FALSE(manager->applyPalette(9));
    EXPECT_FALSE(manager->applyPalette(-1));
    EXPECT_FALSE(manager->paletteMatchesCurrent(9));
    EXPECT_TRUE(manager->isPaletteStored(0));
    EXPECT_EQ(manager->getPaletteHues(0), designHues());
    // Reading a slot that does not exist gives neutral brightness instead of failing.
    EXPECT_EQ(manager->getPaletteBrightness(99), unitBrightness);

    EXPECT_TRUE(manager->paletteMatchesCurrent(0));
    EXPECT_TRUE(manager->applyPalette(1));
    EXPECT_FLOAT_EQ(manager->brightness[3], 0.0f); // factory slot 1: black background
    EXPECT_TRUE(manager->paletteMatchesCurrent(1));
    EXPECT_FALSE(manager->paletteMatchesCurrent(0));

    struct Move
    {
        int role;
        float hueStep, brightnessStep;
        bool matches;
    };
    // A hue may differ by 0.04 but not by 0.06, a brightness by 0.0015 but not by 0.0025. That
    // leaves room for the rounding of saved palettes to two and three decimals.
    const Move moves[] = {{0, 0.04f, 0.0f, true}, {0, 0.06f, 0.0f, false}, {2, 0.0f, 0.0015f, true},
                          {2, 0.0f, 0.0025f, false}};
    for (const auto& m : moves)
    {
        // Applied again for every row, so that the steps do not add up.
        manager->applyPalette(1);
        auto h = manager->hues;
        auto b = manager->brightness;
        h[static_cast<size_t>(m.role)] += m.hueStep;
        b[static_cast<size_t>(m.role)] += m.brightnessStep;
        manager->setColours(h, b);
        EXPECT_EQ(manager->paletteMatchesCurrent(1), m.matches) << m.hueStep << " " << m.brightnessStep;
    }

    manager->setColours({0.0f, 10.0f, 20.0f, 30.0f}, {0.8f, 0.9f, 1.1f, 1.7f});
    EXPECT_TRUE(manager->storePalette(9));
    // 0 and 360 are the same hue on the wheel, but the comparison is plain subtraction.
    manager->setHue(0, 360.0f);
    EXPECT_FALSE(manager->paletteMatchesCurrent(9)); // no wrap-around
    EXPECT_TRUE(manager->applyPalette(9));
    EXPECT_EQ(manager->hues, (ColourValues{0.0f, 10.0f, 20.0f, 30.0f}));
    // Writes the pending change now instead of after the save delay.
    manager->timerCallback();
    EXPECT_EQ(savedXml()->getStringAttribute("userPalette9"), "0.00,10.00,20.00,30.00");
    EXPECT_EQ(savedXml()->getStringAttribute("userPaletteBright9"), "0.800,0.900,1.100,1.700");

    EXPECT_TRUE(manager->clearPalette(1));
    EXPECT_FALSE(manager->isPaletteStored(1));
    EXPECT_EQ(manager->getPaletteHues(1), (ColourValues{}));
    manager->timerCallback();
    EXPECT_FALSE(savedXml()->hasAttribute("userPalette1"));
    EXPECT_FALSE(Manager::getShared()->isPaletteStored(1)); // a cleared factory slot stays cleared
}

TEST_F(ThemeManagerTest, ColourProfilesRoundTripAndForeignFilesChangeNothing)
{
    const auto manager = Manager::getShared();
    const auto folder = ZorvTheme::coloursFolder();
    // Backslashes are replaced so that one expected path works on Windows too.
    EXPECT_TRUE(folder.getFullPathName().replaceCharacter('\\', '/').endsWith("Zorvanthic Audio/ZorvVesk/Colours"));
    EXPECT_FALSE(folder.exists());

    manager->setColours({10.0f, 20.0f, 30.0f, 40.0f}, {0.6f, 0.7f, 0.8f, 1.9f});
    const auto profile = folder.getChildFile("mine.zvcolours");
    // The folder did not exist a moment ago, so writing a profile has to create it.
    ASSERT_TRUE(manager->writeColourProfile(profile));
    EXPECT_FALSE(manager->writeColourProfile(juce::File()));
    const auto written = juce::parseXML(profile);
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->hasTagName("ZorvVeskColours"));
    EXPECT_EQ(written->getAttributeName(0), "version");
    EXPECT_EQ(written->getIntAttribute("version"), 1);

    // Moves the colours away first, so that the values checked below can only have come from the
    // profile.
    manager->setColours(designHues(), unitBrightness);
    ASSERT_TRUE(manager->readColourProfile(profile));
    EXPECT_EQ(manager->hues, (ColourValues{10.0f, 20.0f, 30.0f, 40.0f}));
    EXPECT_EQ(manager->brightness, (ColourValues{0.6f, 0.7f, 0.8f, 1.9f}));

    // The first text is well-formed and has a hue, but its root tag belongs to the settings file,
    // so it is refused like the others.
    const char* refused[] = {R"(<ZorvVeskUiSettings hueCyan="99"/>)", "not xml", ""};
    for (const auto* text : refused)
    {
        const auto other = folder.getChildFile("other.zvcolours");
        ASSERT_TRUE(other.replaceWithText(text));
        EXPECT_FALSE(manager->readColourProfile(other)) << text;
        EXPECT_FLOAT_EQ(manager->hues[0], 10.0f);
    }
    EXPECT_FALSE(manager->readColourProfile(folder.getChildFile("missing.zvcolours")));

    const auto partial = folder.getChildFile("partial.zvcolours");
    // Attributes that are missing or not finite take the design values and not the current ones,
    // so a partial profile still replaces all eight colours. Finite ones are clamped, and a higher
    // version number is accepted.
    ASSERT_TRUE(partial.replaceWithText(
        R"(<ZorvVeskColours version="7" hueCyan="-20" hueMagenta="inf" brightCyan="9" brightBackground="-3"/>)"));
    ASSERT_TRUE(manager->readColourProfile(partial));
    EXPECT_EQ(manager->hues, (ColourValues{0.0f, ZorvTheme::designHue(1), ZorvTheme::designHue(2), ZorvTheme::designHue(3)}));
    EXPECT_EQ(manager->brightness, (ColourValues{1.5f, 1.0f, 1.0f, 0.0f}));
}

TEST_F(ThemeManagerTest, RandomColoursKeepTheirHueRelations)
{
    const auto manager = Manager::getShared();
    // One flag per role: false varies the hue, true the brightness.
    const bool hueModes[4] = {false, false, false, false};
    // Measures the way from one hue to another in the rising direction, so 350 to 20 gives 30
    // rather than -330.
    const auto side = [](float from, float to) { return ZorvTheme::wrapHue(to - from); };
    for (int seed = 1; seed <= 300; ++seed)
    {
        const bool keepBackground = (seed % 2) == 0;
        const auto before = manager->hues;
        const auto beforeBrightness = manager->brightness;
        juce::Random random(seed);
        manager->randomiseColours(hueModes, keepBackground, random);
        const auto& h = manager->hues;
        const bool up = side(h[0], h[1]) >= 50.0f && side(h[0], h[1]) <= 140.0f;
        const bool down = side(h[1], h[0]) >= 50.0f && side(h[1], h[0]) <= 140.0f;
        // Purple lies 50 to 140 degrees from cyan on exactly one side. Both cannot hold, since 50
        // to 140 one way is 220 to 310 the other way.
        ASSERT_NE(up, down) << seed;
        // Magenta is measured on the side purple went to, where it lies 165 to 255 degrees from
        // cyan; the small margin allows for float rounding.
        const float magentaSide = up ? side(h[0], h[2]) : side(h[2], h[0]);
        EXPECT_GE(magentaSide, 165.0f - 1e-3f) << seed;
        EXPECT_LE(magentaSide, 255.0f + 1e-3f) << seed;
        if (keepBackground)
        {
            EXPECT_FLOAT_EQ(h[3], before[3]);
        }
        EXPECT_EQ(manager->brightness, beforeBrightness);
        for (const auto hue : h)
        {
            EXPECT_GE(hue, 0.0f);
            EXPECT_LT(hue, 360.0f);
        }
    }

    const bool brightnessModes[4] = {true, true, true, true};
    for (int seed = 1; seed <= 200; ++seed)
    {
        const bool keepBackground = (seed % 2) == 0;
        const auto before = manager->hues;
        const auto beforeBackground = manager->brightness[3];
        juce::Random random(seed);
        manager->randomiseColours(brightnessModes, keepBackground, random);
        // With every role in brightness mode, no hue may move at all.
        EXPECT_EQ(manager->hues, before);
        for (size_t r = 0; r < 3; ++r)
        {
            EXPECT_GE(manager->brightness[r], 0.5f);
            EXPECT_LE(manager->brightness[r], 1.5f);
        }
        if (keepBackground)
        {
            EXPECT_FLOAT_EQ(manager->brightness[3], beforeBackground);
        }
        else
        {
            EXPECT_GE(manager->brightness[3], 0.5f);
        }
    }
}

TEST_F(ThemeManagerTest, RandomColoursDrawInTheirFixedOrder)
{
    const auto manager = Manager::getShared();
    manager->setColours({100.0f, 110.0f, 120.0f, 130.0f}, unitBrightness);
    const bool modes[4] = {false, true, false, true}; // purple and background in brightness mode
    juce::Random random(42);
    manager->randomiseColours(modes, false, random);

    // A second generator with the same seed repeats the draws in the expected order. One draw
    // added, left out or swapped would shift those after it, and with them the colours a given
    // seed produces.
    juce::Random replay(42);
    const float base = replay.nextFloat() * 360.0f;
    const float sign = replay.nextBool() ? 1.0f : -1.0f;
    const float magenta = ZorvTheme::wrapHue(base + sign * (165.0f + 90.0f * replay.nextFloat()));
    // Purple draws between 0.5 and 1.5, the background between 0.5 and 2.0. Neither draws a hue in
    // this mode, so 110 and 130 stay as they were set.
    const float purpleBrightness = 0.5f + replay.nextFloat();
    const float backgroundBrightness = 0.5f + 1.5f * replay.nextFloat();
    EXPECT_EQ(manager->hues, (ColourValues{base, 110.0f, magenta, 130.0f}));
    EXPECT_EQ(manager->brightness, (ColourValues{1.0f, purpleBrightness, 1.0f, backgroundBrightness}));
}

TEST_F(ThemeManagerTest, RecalledColoursReachTheManagerThroughAStateWithNoEditorOpen)
{
    EXPECT_EQ(ZorvColourRecall::getApplyHandler(), &applyRecalledColours); // installed at start-up
    Manager::getShared()->setColourPresetRecall(true); // saved as it is let go

    juce::MemoryBlock block;
    {
        ZorvVeskAudioProcessor source;
        source.getStateInformation(block);
    }
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    // No test code holds a manager here, yet the state carries the hues, rounded to two decimals:
    // 313.2954 becomes 313.30. The brightnesses, all at 1, do not appear.
    EXPECT_EQ(xml->getStringAttribute("uiColourHues"), "198.18,256.54,313.30,228.57");

    // Puts other colours into the saved state and loads it into a new processor. Messages are
    // dispatched while that processor is alive, so anything the restore posted has arrived before
    // the checks.
    const auto restore = [&xml](const char* colours) {
        xml->setAttribute("uiColourHues", colours);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(*xml, state);
        ZorvVeskAudioProcessor p;
        p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        zorv::test::dispatchPendingMessages();
    };
    // Four hues come first, then four brightnesses, clamped by role: the first 3 becomes 1.5 for
    // cyan, the last becomes 2.0 for the background.
    restore("10,20,30,40,3,1,1,3");

    // The manager lived for the call only and wrote the file at once.
    const auto saved = savedXml();
    ASSERT_NE(saved, nullptr);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("hueCyan"), 10.0);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("hueBackground"), 40.0);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("brightCyan"), 1.5);
    EXPECT_DOUBLE_EQ(saved->getDoubleAttribute("brightBackground"), 2.0);
    EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[2].load(), 30.0f);

    Manager::getShared()->setColourPresetRecall(false);
    // With recall switched off the colours in the state are ignored, so cyan keeps the 10 from the
    // first restore.
    restore("50,60,70,80");
    EXPECT_DOUBLE_EQ(savedXml()->getDoubleAttribute("hueCyan"), 10.0);
    EXPECT_FLOAT_EQ(Manager::getShared()->hues[0], 10.0f);
}

TEST_F(ThemeManagerTest, EveryOpenEditorHoldsTheManagerAndThePendingSaveHappensAsTheLastOneCloses)
{
    ZorvVeskAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> first(p.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second(p.createEditor());
    std::weak_ptr<Manager> watch = Manager::getShared();
    // The pointer from lock() is a temporary, so after this line only the two editors hold the
    // manager, and the change is still unsaved.
    watch.lock()->setHue(1, 42.0f);

    first.reset();
    EXPECT_FALSE(watch.expired());
    second.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_DOUBLE_EQ(savedXml()->getDoubleAttribute("huePurple"), 42.0);
}

TEST_F(ThemeManagerTest, AnOpenEditorRecoloursItsTreeOnEachColourBroadcast)
{
    ZorvVeskAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
    juce::Label label;
    // The editor does not take ownership of the label, which lives on the stack and is therefore
    // removed again at the end.
    editor->addChildComponent(label);
    ZorvTheme::setThemedColour(label, juce::Label::textColourId, 0xff58cbfdu);

    const auto manager = Manager::getShared();
    // A fixed time far from zero lets the colour broadcast go out inside setHue, so the label can
    // be read without running the message loop.
    manager->nowMs = [] { return 1.0e6; };
    manager->setHue(ZorvTheme::cyanRole, 0.0f);
    const auto shown = label.findColour(juce::Label::textColourId);
    // Shows that the change of hue really moves this colour; otherwise the next check could pass
    // with a label that was never updated.
    EXPECT_NE(shown.getARGB(), 0xff58cbfdu);
    EXPECT_EQ(shown.getARGB(), ZorvTheme::mapColour(0xff58cbfdu).getARGB());
    editor->removeChildComponent(&label);
}

TEST_F(ThemeManagerTest, NamesOfTheScalingModes)
{
    // An unknown mode gets the name of mode 0 on either side of the range, whereas the setter
    // clamps large values to 2.
    const std::pair<int, const char*> names[] = {{0, "COMPACT WINDOW SCALING"}, {1, "RELAXED WINDOW SCALING"},
                                                 {2, "CLASSIC WINDOW SCALING"}, {-1, "COMPACT WINDOW SCALING"},
                                                 {3, "COMPACT WINDOW SCALING"}};
    for (const auto& [mode, name] : names)
        EXPECT_EQ(ZorvTheme::scalingModeName(mode), name);
}
} // namespace
