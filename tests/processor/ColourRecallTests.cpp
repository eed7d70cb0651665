/*
 * Follows a set of interface colours from text to the editor: the list parser and formatter, the
 * attribute written into saved states, the hand-over to an apply handler, and the reader that
 * publishes a settings file. A restore does not call the handler itself; the call comes when the
 * message queue is next run, so the tests read a counter, restore, dispatch and compare. The
 * published values and the handler belong to the whole process, so the fixture drains the queue
 * before it swaps them and again before it puts them back. Texts and files are tried as tables of
 * cases, with marker values that show whether a refused input wrote anything.
 */
#include <gtest/gtest.h>

#include "processor/ColourRecall.h"
#include "processor/PluginProcessor.h"
#include "tests/support/MessageLoopHelpers.h"

#include <juce_events/juce_events.h>

namespace
{
using ZorvColourRecall::ColourValues;

using zorv::test::dispatchPendingMessages;

// Stands in for the editor's handler: what it last received and how often.
struct RecalledColours
{
    ColourValues hues{};
    ColourValues brightness{};
    // Never reset between tests, so a test reads it first and compares with that value, not with
    // zero.
    int timesApplied = 0;
};
RecalledColours recalled;

void recordRecalledColours(const ColourValues& hues, const ColourValues& brightness)
{
    recalled.hues = hues;
    recalled.brightness = brightness;
    ++recalled.timesApplied;
}

// The published colours and the handler are process-wide: each test starts from the initial
// values and puts back what it found.
class ColourRecallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTheme::loadUiColourSettings(); // its one read happens now, not in the middle of a test
        // Messages left over from earlier code run here under the handler still installed, so they
        // cannot raise the count of this test.
        dispatchPendingMessages();
        for (size_t i = 0; i < 4; ++i)
        {
            savedHues[i] = ZorvTheme::publishedHues[i].load();
            savedBrightness[i] = ZorvTheme::publishedBrightness[i].load();
        }
        savedRecall = ZorvTheme::publishedRecallEnabled.load();
        // Installing a handler returns the one it replaces, which TearDown needs to put back.
        savedHandler = ZorvColourRecall::setApplyHandler(&recordRecalledColours);
    }

    void TearDown() override
    {
        // Drained before the old handler returns, so that a message this test posted cannot reach
        // it with test colours.
        dispatchPendingMessages();
        publish(savedHues, savedBrightness, savedRecall);
        ZorvColourRecall::setApplyHandler(savedHandler);
    }

    // Stores values as given, with no clamping, so tests may publish markers such as -1 that lie
    // outside the usual ranges.
    static void publish(const ColourValues& hues, const ColourValues& brightness, bool recall)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            ZorvTheme::publishedHues[i].store(hues[i]);
            ZorvTheme::publishedBrightness[i].store(brightness[i]);
        }
        ZorvTheme::publishedRecallEnabled.store(recall);
    }

    ColourValues savedHues{}, savedBrightness{};
    bool savedRecall = false;
    ZorvColourRecall::ApplyHandler savedHandler = nullptr;
};

// Takes the same way out as a host would: the processor's binary block, decoded back to XML.
// Callers dereference the result directly, so they rely on the block being in the framework's own
// format.
std::unique_ptr<juce::XmlElement> stateXml(ZorvVeskAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// The way back in: the edited XML is packed into the binary form and handed to
// setStateInformation, so the unpacking is tested together with the restore.
void restoreXml(ZorvVeskAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Four different hues, so that two of them swapped on the way would show in the comparisons.
constexpr ColourValues designLike{200.0f, 265.0f, 318.0f, 233.0f};
constexpr ColourValues unitBrightness{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

// Four items set the hues and leave every brightness at 1; eight set both. Hues are clamped to 0
// to 360 and brightness to 0 to 2, so "500,-5,30,40" gives 360, 0, 30, 40 and a brightness of 3
// becomes 2. Any other count is refused, as are exponents, a leading plus, inner spaces and words.
TEST(ColourHuesText, ParsesFourOrEightPlainNumbersAndRefusesTheRest)
{
    struct Case
    {
        const char* text;
        bool accepted;
        ColourValues hues;
        ColourValues brightness;
    };
    const Case cases[] = {
        {"10,20,30,40", true, {10, 20, 30, 40}, {1, 1, 1, 1}},
        {"10, 20, 30, 40", true, {10, 20, 30, 40}, {1, 1, 1, 1}}, // items are trimmed
        {"500,-5,30,40", true, {360, 0, 30, 40}, {1, 1, 1, 1}},
        {"1,2,3,4,0.5,3,-1,1.25", true, {1, 2, 3, 4}, {0.5f, 2, 0, 1.25f}},
        {",,,", true, {0, 0, 0, 0}, {1, 1, 1, 1}}, // empty items read as 0
        {"230.00,228.31,229.50,230.00,1.000,1.000,1.000,0.000", true, {230, 228.31f, 229.5f, 230}, {1, 1, 1, 0}},
        {"10,20,30", false, {}, {}},
        {"10,20,30,40,1", false, {}, {}},
        {"10,20,30,4e1", false, {}, {}},
        {"+10,20,30,40", false, {}, {}},
        {"1 0,20,30,40", false, {}, {}},
        {"10;20;30;40", false, {}, {}},
        {"nan,20,30,40", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // -7 lies outside both clamped ranges, so no accepted text can produce it and a partial
        // write by a refused one is visible.
        float hues[4] = {-7, -7, -7, -7};
        float brightness[4] = {-7, -7, -7, -7};
        EXPECT_EQ(parseColourHues(c.text, hues, brightness), c.accepted);
        for (size_t i = 0; i < 4; ++i)
        {
            // A refused text leaves the outputs as they were.
            EXPECT_FLOAT_EQ(hues[i], c.accepted ? c.hues[i] : -7.0f);
            EXPECT_FLOAT_EQ(brightness[i], c.accepted ? c.brightness[i] : -7.0f);
        }
    }
}

TEST(ColourHuesText, BrightnessIsWrittenOnlyWhenOneValueDiffersFromOne)
{
    EXPECT_EQ(formatColourHues(designLike, unitBrightness), "200.00,265.00,318.00,233.00");
    EXPECT_EQ(formatColourHues({198.18f, 256.54f, 313.3f, 228.57f}, {1.0f, 1.00005f, 1.0f, 1.0f}),
              "198.18,256.54,313.30,228.57");
    EXPECT_EQ(formatColourHues(designLike, {1.0f, 1.0002f, 1.0f, 1.0f}),
              "200.00,265.00,318.00,233.00,1.000,1.000,1.000,1.000");
    EXPECT_EQ(formatColourHues(designLike, {1.0f, 0.85f, 1.0f, 0.48f}),
              "200.00,265.00,318.00,233.00,1.000,0.850,1.000,0.480");
}

TEST_F(ColourRecallTest, SavedStatesCarryTheColoursOnlyWhileRecallIsOn)
{
    ZorvVeskAudioProcessor p;
    // Gives the state an editor size, as the position checks below count back from those
    // attributes.
    p.setEditorSize(1500, 900);

    publish(designLike, {1.0f, 1.0f, 1.0f, 0.48f}, false);
    // With recall off the attribute is left out altogether, not written empty.
    EXPECT_FALSE(stateXml(p)->hasAttribute("uiColourHues"));

    publish(designLike, {1.0f, 1.0f, 1.0f, 0.48f}, true);
    const auto xml = stateXml(p);
    EXPECT_EQ(xml->getStringAttribute("uiColourHues"), "200.00,265.00,318.00,233.00,1.000,1.000,1.000,0.480");
    // Behind the slot types, before the editor size.
    const auto count = xml->getNumAttributes();
    // An ASSERT, because the checks below index from count - 4, which a shorter list would make
    // negative. Counting from the end keeps them independent of how many attributes come first.
    ASSERT_GE(count, 4);
    EXPECT_EQ(xml->getAttributeName(count - 4), "slot10Type");
    EXPECT_EQ(xml->getAttributeName(count - 3), "uiColourHues");
    EXPECT_EQ(xml->getAttributeName(count - 2), "editorWidth");
}

TEST_F(ColourRecallTest, RestoredColoursReachTheHandlerLaterOnTheMessageThread)
{
    publish(designLike, unitBrightness, true);
    ZorvVeskAudioProcessor source;
    auto xml = stateXml(source);
    // Replaces the published colours with different ones, so it is clear which of the two sets
    // arrives at the handler.
    xml->setAttribute("uiColourHues", "10,20,30,40,0.5,1.5,1,1.75");

    ZorvVeskAudioProcessor p;
    const auto before = recalled.timesApplied;
    restoreXml(p, *xml);
    EXPECT_EQ(recalled.timesApplied, before); // not within the restore
    // Up to here the restore has only queued its request; running the queue is what calls the
    // handler, exactly once.
    dispatchPendingMessages();

    EXPECT_EQ(recalled.timesApplied, before + 1);
    EXPECT_EQ(recalled.hues, (ColourValues{10, 20, 30, 40}));
    EXPECT_EQ(recalled.brightness, (ColourValues{0.5f, 1.5f, 1.0f, 1.75f}));

    // The text itself does not stay in the live state: the next save writes the published colours.
    EXPECT_FALSE(p.getParameterTree().state.hasProperty("uiColourHues"));
    // The test handler records the colours without publishing them, so the published hues are
    // still 200, 265, 318 and 233. Seeing 10, 20, 30, 40 here would mean the restored text had
    // stayed in the state.
    EXPECT_EQ(stateXml(p)->getStringAttribute("uiColourHues"), "200.00,265.00,318.00,233.00");
}

// Each case breaks just one of the conditions for a recall: the switch, a readable text and an
// installed handler. The restore itself still runs in every case.
TEST_F(ColourRecallTest, NothingIsRecalledWhenRecallIsOffTheTextIsDamagedOrNoHandlerIsInstalled)
{
    struct Case
    {
        const char* name;
        bool recall;
        const char* text;
        bool handler;
    };
    const Case cases[] = {
        {"recall off", false, "10,20,30,40", true},
        {"three items", true, "10,20,30", true},
        {"exponent", true, "10,20,30,4e1", true},
        {"no handler", true, "10,20,30,40", false},
    };
    ZorvVeskAudioProcessor source;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        publish(designLike, unitBrightness, c.recall);
        ZorvColourRecall::setApplyHandler(c.handler ? &recordRecalledColours : nullptr);
        auto xml = stateXml(source);
        // Set by hand because a save made with recall off carries no such attribute, and that case
        // must still offer a valid text.
        xml->setAttribute("uiColourHues", c.text);

        ZorvVeskAudioProcessor p;
        const auto before = recalled.timesApplied;
        restoreXml(p, *xml);
        dispatchPendingMessages();
        EXPECT_EQ(recalled.timesApplied, before);
    }
}

// The handler has to be looked up when the message runs. One captured at the time of the request
// would still be called here, after its owner had removed it.
TEST_F(ColourRecallTest, AHandlerRemovedBeforeTheMessageRunsIsNotCalled)
{
    ZorvColourRecall::requestApply(designLike, unitBrightness);
    const auto before = recalled.timesApplied;
    ZorvColourRecall::setApplyHandler(nullptr);
    dispatchPendingMessages();
    EXPECT_EQ(recalled.timesApplied, before);
}

// Recall ends up on only if the switch is on and all four hues are readable numbers. With
// hueBackground missing, or given as 1e999, that hue is published as 0 and recall stays off even
// though the file says 1. A missing brightness becomes 1.
TEST_F(ColourRecallTest, SettingsFilePublishesHuesBrightnessAndTheRecallSwitch)
{
    // The random name keeps test runs going on at the same time from writing to each other's file.
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("zorv-ui-" + juce::Uuid().toString() + ".xml");
    struct Case
    {
        const char* name;
        const char* text;
        ColourValues hues;
        ColourValues brightness;
        bool recall;
    };
    const Case cases[] = {
        {"all hues, recall on",
         R"(<ZorvVeskUiSettings colourPresetRecall="1" hueCyan="10" huePurple="20" hueMagenta="30"
             hueBackground="400" brightPurple="0.25"/>)",
         {10, 20, 30, 400}, // published as stored: the manager clamps, not this reader
         {1, 0.25f, 1, 1},
         true},
        {"foreign root still read", R"(<Other colourPresetRecall="true" hueCyan="1" huePurple="2" hueMagenta="3"
             hueBackground="4"/>)", {1, 2, 3, 4}, {1, 1, 1, 1}, true},
        {"a hue missing", R"(<ZorvVeskUiSettings colourPresetRecall="1" hueCyan="10" huePurple="20"
             hueMagenta="30"/>)", {10, 20, 30, 0}, {1, 1, 1, 1}, false},
        {"recall off", R"(<ZorvVeskUiSettings colourPresetRecall="0" hueCyan="10" huePurple="20"
             hueMagenta="30" hueBackground="40"/>)", {10, 20, 30, 40}, {1, 1, 1, 1}, false},
        {"values that are no number count as absent", R"(<ZorvVeskUiSettings colourPresetRecall="1" hueCyan="10"
             huePurple="20" hueMagenta="30" hueBackground="1e999" brightCyan="nan" brightPurple="0.5.1"/>)",
         {10, 20, 30, 0}, {1, 1, 1, 1}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every value starts as a marker and the switch as the opposite of what is expected, so a
        // reader that published nothing would fail each case.
        publish({-1, -1, -1, -1}, {-1, -1, -1, -1}, !c.recall);
        ASSERT_TRUE(file.replaceWithText(c.text));
        ZorvTheme::publishUiColourSettingsFrom(file);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[i].load(), c.hues[i]);
            EXPECT_FLOAT_EQ(ZorvTheme::publishedBrightness[i].load(), c.brightness[i]);
        }
        EXPECT_EQ(ZorvTheme::publishedRecallEnabled.load(), c.recall);
    }

    // A damaged or missing file publishes nothing.
    publish(designLike, unitBrightness, true);
    // Unreadable text comes first, then no file at all; the values published above must survive
    // both calls.
    ASSERT_TRUE(file.replaceWithText("hueCyan=10 and no XML at all"));
    ZorvTheme::publishUiColourSettingsFrom(file);
    file.deleteFile();
    ZorvTheme::publishUiColourSettingsFrom(file);
    EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[0].load(), designLike[0]);
    EXPECT_TRUE(ZorvTheme::publishedRecallEnabled.load());
}

// Depends on SetUp having used up the one read. The second loadUiColourSettings must then ignore
// the file, even though its contents have changed since.
TEST_F(ColourRecallTest, TheSettingsFileIsReadOncePerProcess)
{
    const auto file = ZorvTheme::uiSettingsFile();
    // The real per-user file: whatever the user had there is put back afterwards.
    juce::MemoryBlock original;
    const bool existed = file.existsAsFile() && file.loadFileAsData(original);
    ASSERT_TRUE(file.replaceWithText(R"(<ZorvVeskUiSettings colourPresetRecall="1" hueCyan="11" huePurple="22"
        hueMagenta="33" hueBackground="44"/>)"));
    // Differs from the file in both checked values: 200 against 11 for the first hue, and off
    // against on for recall.
    publish(designLike, unitBrightness, false);
    ZorvTheme::loadUiColourSettings();
    EXPECT_FLOAT_EQ(ZorvTheme::publishedHues[0].load(), designLike[0]);
    EXPECT_FALSE(ZorvTheme::publishedRecallEnabled.load());
    // Both path separators are accepted, since Windows writes the path with a backslash.
    EXPECT_TRUE(file.getFullPathName().endsWith("ZorvVesk/ui-settings.xml")
                || file.getFullPathName().endsWith("ZorvVesk\\ui-settings.xml"));
    EXPECT_TRUE(existed ? file.replaceWithData(original.getData(), original.getSize()) : file.deleteFile());
}
