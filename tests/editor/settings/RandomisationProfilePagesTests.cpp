/*
 * Drives the randomisation profile pages through their own sliders, text boxes and dice, and
 * compares the result with the profile, the settings file and the layout. Rows are bound to floats
 * that live inside the processor's profile, so an edit or a roll can be read back from the profile
 * at once, while a change made directly to the profile reaches the sliders only through
 * refreshValues(). The fixture builds pages on demand over one processor and counts their change
 * callbacks, and it drops the pages before the processor that owns their floats. Saving is
 * deferred: edits mark a save as pending, and the file appears when that save is written or the
 * processor is destroyed.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/settings/RandomisationProfilePages.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomisationSettings.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TextFitHelpers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using Mode = ProfileSliderRow::Mode;

// The text box of a slider: typing goes through it as a user's typing does.
juce::Label& textBoxOf(juce::Slider& slider)
{
    // JUCE keeps a slider's text box as a child Label, so the first Label among the children is
    // taken. A slider without one throws, which fails the test instead of returning a dangling
    // reference.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::runtime_error("slider without a text box");
}

// The synchronous notification runs the slider's text handling before setText returns, so callers
// can check the bound float and the callback count on the next line.
void type(ProfileSliderRow& row, const juce::String& text)
{
    textBoxOf(row.getSlider()).setText(text, juce::sendNotificationSync);
}

// Formats the slider's value anew instead of reading the text box, so a test can compare the two
// and notice a box that still holds the raw typed text.
juce::String shownText(ProfileSliderRow& row)
{
    return row.getSlider().getTextFromValue(row.getSlider().getValue());
}

// The dice's draw rule written out: one 48-bit step, the upper 32 bits over 2^32.
class ReferenceGenerator
{
public:
    // The seed becomes the state unchanged, as juce::Random::setSeed does, so equal seeds give
    // equal sequences.
    explicit ReferenceGenerator(std::int64_t seed) : state(static_cast<std::uint64_t>(seed)) {}
    float next()
    {
        // The product may wrap at 64 bits without harm, because 2^48 divides 2^64 and the mask
        // keeps the low 48 bits. Seed 7 gives 7 * 25214903917 + 11 = 176504327430. Its upper part
        // is 2693242, and the draw is about 0.000627.
        state = (state * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
        const auto upper = static_cast<std::uint32_t>(state >> 16);
        // A float cannot hold the largest 32-bit values exactly: 4294967295 rounds up to
        // 4294967296 and would give 1.0. The cap keeps each draw below 1.
        return juce::jmin(static_cast<float>(upper) / 4294967296.0f, 0.9999999f);
    }

private:
    std::uint64_t state;
};

// Holds one processor and up to four pages bound to its profile. Tests reach pages through page()
// and floats through profile(), so both sides look at the same storage.
class ProfilePagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The colour tables are reached through static calls and so outlive a single test. They
        // are reset here and again in TearDown, so that no test depends on what ran before it.
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
    }

    void TearDown() override
    {
        // The pages go first because their rows refer to floats inside the processor's profile.
        pages = {};
        processor.reset();
        ZorvTheme::resetColourTables();
    }

    // Builds the page on its first request and returns the same one afterwards, so a test can edit
    // a page, fetch it again and find its state. Assigning {} to the array makes the next call
    // build a new page.
    ScrollableProfilePage& page(ProfilePageId id)
    {
        auto& slot = pages[static_cast<size_t>(id)];
        if (slot == nullptr)
        {
            slot = std::make_unique<ScrollableProfilePage>();
            // The callback refers to the fixture and counts reported changes. Tests that check the
            // count set it to zero just before the action they measure.
            fillProfilePage(*slot, id, processor->getRandomiser(), [this] { ++changes; });
        }
        return *slot;
    }

    RandomisationProfile& profile() { return processor->getRandomiser().getRandomisationProfile(); }

    // Declared ahead of the pages, so that destruction in reverse order also removes the pages
    // before the processor they refer to.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    std::array<std::unique_ptr<ScrollableProfilePage>, 4> pages;
    int changes = 0;
};

TEST(ProfileSliderRowText, ValueTextsRoundHalvesToEven)
{
    // Expected text for a value in either mode. Amounts run from 0 to 1, order biases from -1 to 1
    // with the sign shown as START or END.
    struct Case
    {
        Mode mode;
        double value;
        const char* text;
    };
    // Percentages that end in one half go to the even neighbour: 0.125 is 12.5 and reads 12%,
    // while 0.135 is 13.5 and reads 14%. For a bias the neutral zone includes both its ends,
    // -0.005 and 0.005. At 0.006 the percentage is 0.6, which rounds to 1 and reads END 1%.
    const Case cases[] = {
        {Mode::Amount, 0.0, "0%"},          {Mode::Amount, 1.0, "100%"},
        {Mode::Amount, 0.125, "12%"},       {Mode::Amount, 0.135, "14%"},
        {Mode::Amount, 0.025, "2%"},        {Mode::Amount, 0.005, "0%"},
        {Mode::Amount, 0.37, "37%"},        {Mode::OrderBias, -0.35, "START 35%"},
        {Mode::OrderBias, 0.004, "NEUTRAL"}, {Mode::OrderBias, 0.005, "NEUTRAL"},
        {Mode::OrderBias, -0.005, "NEUTRAL"}, {Mode::OrderBias, 0.0, "NEUTRAL"},
        {Mode::OrderBias, 0.006, "END 1%"}, {Mode::OrderBias, 0.025, "END 2%"},
        {Mode::OrderBias, -0.025, "START 2%"}, {Mode::OrderBias, 1.0, "END 100%"},
        {Mode::OrderBias, -1.0, "START 100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileSliderRow::valueToText(c.mode, c.value), c.text) << c.value;
}

// Typed into the text box of a real row, bound to a float of the profile.
TEST(ProfileSliderRowText, TypedTextsReachTheBoundFloat)
{
    // The float before typing, the typed text, and then both the stored float and the shown text.
    // The last two differ in precision: "12.5%" stores 0.125 but shows 12%.
    struct Case
    {
        Mode mode;
        float before;
        const char* typed;
        float stored;
        const char* shown;
    };
    // Four hundred nines exceed the range of a double, so this is no finite number. Such text
    // leaves the old value in place, whereas a finite excess such as 150 is clamped to the end of
    // the range. The string must outlive the table, which keeps a raw pointer into it.
    const juce::String tooLarge = juce::String::repeatedString("9", 400);
    // In a bias, START makes the number negative and END makes it positive whatever sign was
    // typed, so "-40 end" stores 0.4. With both words END wins, and with neither the typed sign
    // counts. Other letters around a number are skipped, as in "x7y", and an amount without any
    // digits becomes 0.
    const Case cases[] = {
        {Mode::OrderBias, 0.2f, "start 40", -0.4f, "START 40%"},
        {Mode::OrderBias, 0.0f, "40", 0.4f, "END 40%"},
        {Mode::OrderBias, 0.0f, "-40 end", 0.4f, "END 40%"},
        {Mode::OrderBias, 0.0f, "  End 30 START ", 0.3f, "END 30%"},
        {Mode::OrderBias, 0.0f, "-250", -1.0f, "START 100%"},
        {Mode::OrderBias, 0.6f, "NEUTRAL", 0.0f, "NEUTRAL"},
        {Mode::OrderBias, 0.6f, "START 12.5%", -0.125f, "START 12%"},
        {Mode::Amount, 0.5f, "150", 1.0f, "100%"},
        {Mode::Amount, 0.5f, "-20", 0.0f, "0%"},
        {Mode::Amount, 0.5f, "12.5%", 0.125f, "12%"},
        {Mode::Amount, 0.5f, "x7y", 0.07f, "7%"},
        {Mode::Amount, 0.5f, "none", 0.0f, "0%"},
        {Mode::Amount, 0.5f, tooLarge.toRawUTF8(), 0.5f, "50%"},
        {Mode::OrderBias, -0.5f, tooLarge.toRawUTF8(), -0.5f, "START 50%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The row keeps a reference to this float and its callback one to the counter, so both are
        // declared before the row and outlive it.
        float bound = c.before;
        int calls = 0;
        ProfileSliderRow row("Comb", bound, c.mode, [&calls] { ++calls; });
        type(row, c.typed);
        EXPECT_NEAR(bound, c.stored, 1e-6f);
        EXPECT_EQ(shownText(row), c.shown);
        // The box must show the normalised text even when the value did not move, otherwise
        // rejected input would stay visible.
        EXPECT_EQ(textBoxOf(row.getSlider()).getText(), c.shown);
        // The callback belongs to a change of value, not to the act of typing. In this table the
        // two oversized numbers leave the value alone and expect no call.
        const bool moved = std::abs(c.stored - c.before) > 1e-6f;
        EXPECT_EQ(calls, moved ? 1 : 0);
    }
}

TEST_F(ProfilePagesTest, PagesFollowThePageTable)
{
    auto& p = profile();
    // One section of one page: its heading, its mode, and the run of floats its rows must be bound
    // to.
    struct Expected
    {
        ProfilePageId page;
        int section;
        const char* title;
        Mode mode;
        // Address of the float behind row 0. Row k must be bound to the float k places further on.
        float* first;
        int rows;
        bool effectRows; // else modulator rows (or one "Amount" row)
    };
    const Expected table[] = {
        {ProfilePageId::main, 0, "EFFECT AMOUNT WHEN RANDOMISING PARAMETERS / ALL", Mode::Amount, p.allAmount.data(),
         23, true},
        {ProfilePageId::main, 1, "EFFECT PRESENCE IN RANDOMISE ALL", Mode::Amount, p.allPresence.data(), 23, true},
        {ProfilePageId::effects, 0, "EFFECT ORDER PROBABILITIES", Mode::OrderBias, p.orderBias.data(), 24, true},
        {ProfilePageId::effects, 1, "DEEP EDIT LEFT-CLICK RANDOMISATION AMOUNT", Mode::Amount, p.nudgeAmounts.data(), 23,
         true},
        {ProfilePageId::effects, 2, "DEEP EDIT RIGHT-CLICK RANDOMISATION AMOUNT", Mode::Amount, p.randomiseAmounts.data(),
         23, true},
        {ProfilePageId::lfos, 0, "SHUFFLE LFOs - LEFT CLICK AMOUNT", Mode::Amount, p.shuffleLeft.data(), 6, false},
        {ProfilePageId::lfos, 1, "SHUFFLE LFOs - RIGHT CLICK AMOUNT", Mode::Amount, p.shuffleRight.data(), 6, false},
        {ProfilePageId::lfos, 2, "RANDOMISE MODS - LEFT CLICK AMOUNT", Mode::Amount, p.modsLeft.data(), 11, false},
        {ProfilePageId::lfos, 3, "RANDOMISE MODS - RIGHT CLICK AMOUNT", Mode::Amount, p.modsRight.data(), 11, false},
        {ProfilePageId::lfos, 4, "SOURCE HEADER RIGHT-CLICK RANDOMISATION AMOUNT", Mode::Amount,
         p.headerRandom.data(), 11, false},
        {ProfilePageId::matrix, 0, "SCRAMBLE ROUTES - LEFT CLICK AMOUNT", Mode::Amount, &p.matrixScrambleLeft, 1,
         false},
        {ProfilePageId::matrix, 1, "SCRAMBLE ROUTES - RIGHT CLICK AMOUNT", Mode::Amount, &p.matrixScrambleRight, 1,
         false},
        {ProfilePageId::matrix, 2, "RANDOMISE PAGE - LEFT CLICK AMOUNT", Mode::Amount, &p.matrixRandomLeft, 1, false},
        {ProfilePageId::matrix, 3, "RANDOMISE PAGE - RIGHT CLICK AMOUNT", Mode::Amount, &p.matrixRandomRight, 1,
         false},
    };
    // Indexed by page id. The 14 sections counted here are the 14 entries of the table above, so
    // an added section has to appear in both.
    const int sectionsPerPage[] = {2, 3, 5, 4};
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(page(static_cast<ProfilePageId>(id)).getNumSections(), sectionsPerPage[id]) << id;

    // Counts rows over the whole table: 46 on the main page, 70 on effects, 45 on lfos and 4 on
    // matrix, 165 in all. The four weights without a row are entry 23 of allAmount, allPresence,
    // nudgeAmounts and randomiseAmounts.
    int boundRows = 0;
    for (const auto& e : table)
    {
        SCOPED_TRACE(e.title);
        auto& section = page(e.page).getSection(e.section);
        EXPECT_EQ(section.getTitleLabel().getText(), e.title);
        EXPECT_FALSE(section.getHelpLabel().getText().isEmpty());
        EXPECT_EQ(section.getMode(), e.mode);
        // Stops the test on a wrong count, because the loop below would otherwise ask for rows
        // that do not exist.
        ASSERT_EQ(section.getNumRows(), e.rows);
        for (int k = 0; k < e.rows; ++k)
        {
            auto& row = section.getRow(k);
            // Compares addresses, not values. Many weights can hold the same number, so equal
            // values would not reveal a row bound to the wrong float.
            EXPECT_EQ(&row.getBoundValue(), e.first + k) << k;
            EXPECT_EQ(row.getMode(), e.mode);
            // Effect sections are labelled by effect index, single-row sections say "Amount", and
            // the rest take modulation source names from the start of the list. The six-row
            // shuffle sections therefore use the first six names of the eleven-row ones.
            const auto label = e.effectRows ? effectTypeDisplayNames()[k]
                               : e.rows == 1 ? juce::String("Amount")
                                             : modulationSourceNames()[k];
            EXPECT_EQ(row.getLabel().getText(), label) << k;
            ++boundRows;
        }
    }
    // Every weight but the Multiband Panner's amount, presence and deep-edit entries.
    EXPECT_EQ(boundRows, numProfileValues - 4);
    EXPECT_EQ(page(ProfilePageId::effects).getSection(0).getRow(23).getLabel().getText(), "Multiband Panner");
    EXPECT_EQ(page(ProfilePageId::lfos).getSection(4).getHelpLabel().getText(),
              "Per-source amount used only by right-clicking an individual LFO, Wander or Step Sequencer header.");
}

TEST_F(ProfilePagesTest, PageHeightsAndSectionGeometry)
{
    // The smallest settings panel leaves the page 724 px wide.
    auto& main = page(ProfilePageId::main);
    // Sections come out 14 px narrower than the page. The matrix page below shows the same 710 px
    // although its content fits without scrolling, so the strip does not depend on overflow.
    main.setBounds(0, 0, 724, 600);
    // A section needs 78 px above its rows, 34 px per row and 16 px below: 78 + 23 * 34 + 16 =
    // 876. A 10 px gap follows each section, including the last.
    EXPECT_EQ(main.getContent().getHeight(), 876 + 10 + 876 + 10);
    EXPECT_EQ(main.getSection(0).getBounds(), juce::Rectangle<int>(0, 0, 710, 876));
    EXPECT_EQ(main.getSection(1).getBounds(), juce::Rectangle<int>(0, 886, 710, 876));
    EXPECT_TRUE(main.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE(main.getViewport().getHorizontalScrollBar().isVisible());

    auto& section = main.getSection(0);
    EXPECT_EQ(section.getTitleLabel().getBounds(), juce::Rectangle<int>(12, 7, 638, 40));
    EXPECT_EQ(section.getDiceButton().getBounds(), juce::Rectangle<int>(651, 8, 46, 38));
    EXPECT_EQ(section.getHelpLabel().getBounds(), juce::Rectangle<int>(12, 47, 686, 28));
    EXPECT_EQ(section.getRow(0).getBounds(), juce::Rectangle<int>(12, 78, 686, 34));
    EXPECT_EQ(section.getRow(22).getBounds(), juce::Rectangle<int>(12, 78 + 22 * 34, 686, 34));
    auto& row = section.getRow(0);
    // The label takes a quarter of the 686 px row, cut to 171. The slider starts 10 px after it
    // and ends 2 px before the row does.
    EXPECT_EQ(row.getLabel().getBounds(), juce::Rectangle<int>(0, 0, 171, 34));
    EXPECT_EQ(row.getSlider().getBounds(), juce::Rectangle<int>(181, 4, 503, 26));

    // In a viewport taller than its sections the content fills the viewport.
    auto& matrix = page(ProfilePageId::matrix);
    // A section with one row is 78 + 34 + 16 = 128 px high, so with the gap the next one starts
    // 138 px lower. Four of them need 552 px, which is less than the 700 px available.
    matrix.setBounds(0, 0, 724, 700);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(matrix.getSection(i).getBounds(), juce::Rectangle<int>(0, 138 * i, 710, 128)) << i;
    EXPECT_EQ(matrix.getContent().getHeight(), 700);
    matrix.setBounds(0, 0, 724, 400);
    // With only 400 px to fill, the sections' own 552 px decide the content height.
    EXPECT_EQ(matrix.getContent().getHeight(), 552);

    // A narrow page keeps its sections at 420 px and cuts them off; labels keep their floor.
    auto& lfos = page(ProfilePageId::lfos);
    lfos.setBounds(0, 0, 300, 500);
    EXPECT_EQ(lfos.getSection(0).getWidth(), 420);
    EXPECT_EQ(lfos.getContent().getWidth(), 420);
    // A 420 px section has a 396 px row, whose quarter is 99 px, so the 160 px floor applies.
    EXPECT_EQ(lfos.getSection(0).getRow(0).getLabel().getWidth(), 160);
    EXPECT_FALSE(lfos.getViewport().getHorizontalScrollBar().isVisible());

    // A wide page caps the label at 270 px.
    lfos.setBounds(0, 0, 1400, 500);
    // Here the row is 1400 - 14 - 24 = 1362 px wide. A quarter would be 340 px, so the upper limit
    // applies.
    EXPECT_EQ(lfos.getSection(0).getRow(0).getLabel().getWidth(), 270);
}

// Every title and help text reads whole, from the smallest panel's page to a wide one, and the
// rows stay inside their section.
TEST_F(ProfilePagesTest, SectionTextsShowWholeAndRowsStayInside)
{
    // Local to the test while the pages live until TearDown, so each page has to let go of it
    // before the test ends.
    ZorvLookAndFeel lookAndFeel;
    for (int id = 0; id < 4; ++id)
        for (const int width : {724, 1130, 1600})
        {
            auto& p = page(static_cast<ProfilePageId>(id));
            p.setLookAndFeel(&lookAndFeel);
            p.setBounds(0, 0, width, 700);
            for (int s = 0; s < p.getNumSections(); ++s)
            {
                auto& section = p.getSection(s);
                SCOPED_TRACE(section.getTitleLabel().getText() + " at " + juce::String(width));
                EXPECT_TRUE(zorv::test::showsWholeText(section.getTitleLabel()));
                EXPECT_TRUE(zorv::test::showsWholeText(section.getHelpLabel())) << section.getHelpLabel().getText();
                // The 12 px side margin and 7 px top margin match where the title and help labels
                // are placed. Reaching into the margin counts as a failure even if the text is
                // still inside the section.
                const auto inside = section.getLocalBounds().reduced(12, 7);
                EXPECT_TRUE(inside.contains(section.getHelpLabel().getBounds()));
                const auto& last = section.getRow(section.getNumRows() - 1);
                EXPECT_TRUE(inside.contains(last.getBounds())) << last.getBounds().toString();
                EXPECT_LE(section.getHelpLabel().getBottom(), section.getRow(0).getY());
            }
            p.setLookAndFeel(nullptr);
        }
}

TEST_F(ProfilePagesTest, SectionDiceDrawsFromItsOwnGenerator)
{
    struct Case
    {
        ProfilePageId page;
        int section;
        std::int64_t seed;
    };
    // Covers the three shapes a roll can take: biases spread over both signs, a full list of
    // amounts, and a section with a single row.
    for (const auto& c : {Case{ProfilePageId::effects, 0, 987654321}, Case{ProfilePageId::main, 1, 42},
                          Case{ProfilePageId::matrix, 2, 7}})
    {
        auto& section = page(c.page).getSection(c.section);
        SCOPED_TRACE(section.getTitleLabel().getText());
        // Section and reference start from the same seed, so their sequences stay in step as long
        // as the section makes exactly one draw per row, in row order.
        section.getRandom().setSeed(c.seed);
        ReferenceGenerator reference(c.seed);
        // juce::Random::getSeed returns the current state, which moves on with each draw.
        // Comparing it after the roll shows whether the processor's generator was used.
        const auto processorState = processor->getRandomiser().getRandomGenerator().getSeed();
        changes = 0;

        auto& dice = section.getDiceButton();
        ZorvTest::pressAndRelease(dice, dice.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier);

        EXPECT_EQ(changes, 1); // once per click, not once per row
        EXPECT_TRUE(processor->getRandomiser().isRandomisationSettingsSavePending());
        for (int k = 0; k < section.getNumRows(); ++k)
        {
            auto& row = section.getRow(k);
            const float r = reference.next();
            // A bias stretches the draw from 0..1 to -1..1, so 0.25 becomes -0.5 and the top end
            // stays just below 1.
            const float expected = section.getMode() == Mode::OrderBias ? 2.0f * r - 1.0f : r;
            // Exact equality is intended: the profile must receive the unrounded draw. The slider
            // may show it up to 0.0005 away, and that rounded value must not be written back.
            EXPECT_EQ(row.getBoundValue(), expected) << k;
            EXPECT_GE(row.getBoundValue(), section.getMode() == Mode::OrderBias ? -1.0f : 0.0f);
            EXPECT_LT(row.getBoundValue(), 1.0f);
            // The slider shows the draw on its grid; the float keeps every bit of it.
            EXPECT_NEAR(row.getSlider().getValue(), expected, 0.0005 + 1e-9) << k;
        }
        // The processor's own generator is not touched by the page dice.
        EXPECT_EQ(processor->getRandomiser().getRandomGenerator().getSeed(), processorState);
    }

    // A section without rows only reports the roll.
    int calls = 0;
    // There is nothing to draw for, yet the callback still runs once, so it belongs to the roll
    // and not to the rows.
    ProfileSection empty("EMPTY", "", Mode::Amount, [&calls] { ++calls; });
    empty.rollDice();
    EXPECT_EQ(calls, 1);
}

TEST_F(ProfilePagesTest, RowEditWritesTheProfileAndTheSettingsFile)
{
    auto& main = page(ProfilePageId::main);
    auto& row = main.getSection(0).getRow(3); // Corrode's amount
    changes = 0;

    row.getSlider().setValue(0.42, juce::sendNotificationSync); // as a drag delivers it
    EXPECT_FLOAT_EQ(profile().allAmount[3], 0.42f);
    EXPECT_EQ(changes, 1);
    type(main.getSection(1).getRow(22), "33%"); // Time Slicer's presence
    EXPECT_FLOAT_EQ(profile().allPresence[22], 0.33f);
    EXPECT_EQ(changes, 2);

    // Written once after the burst, as the deferred save does.
    const auto settings = getRandomisationSettingsFile();
    // An edit only marks the save as pending. This check relies on no settings file being present
    // when the test starts.
    EXPECT_FALSE(settings.exists());
    ASSERT_TRUE(processor->getRandomiser().isRandomisationSettingsSavePending());
    processor->getRandomiser().writePendingRandomisationSettings();
    // Array entries are stored as attributes made of the array name and the index, such as
    // allAmount3.
    const auto xml = juce::parseXML(settings);
    ASSERT_NE(xml, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(xml->getDoubleAttribute("allAmount3")), 0.42f);
    EXPECT_FLOAT_EQ(static_cast<float>(xml->getDoubleAttribute("allPresence22")), 0.33f);

    // Refreshing shows outside changes and writes nothing back.
    profile().allAmount[3] = 0.9f;
    // The profile was changed behind the row's back, as a preset does, so from here on only the
    // refresh could raise the count.
    changes = 0;
    main.refreshValues();
    EXPECT_EQ(shownText(row), "90%");
    EXPECT_EQ(profile().allAmount[3], 0.9f);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(processor->getRandomiser().isRandomisationSettingsSavePending());
}

TEST_F(ProfilePagesTest, StrongPresetThenSaveWritesThatProfile)
{
    // The pages must exist before the preset is applied. A page built afterwards would start from
    // the new values and prove nothing about refreshValues().
    for (int id = 0; id < 4; ++id)
        page(static_cast<ProfilePageId>(id));
    auto& order = page(ProfilePageId::effects).getSection(0);
    type(order.getRow(5), "start 40");
    ASSERT_FLOAT_EQ(profile().orderBias[5], -0.4f);

    processor->getRandomiser().applyRandomisationPreset(randomisationPresetStrong);
    // Applying a preset changes the profile only, so each page has to read it again. The loop
    // above guarantees that none of the four pointers is empty.
    for (auto& p : pages)
        p->refreshValues();

    for (int id = 0; id < 4; ++id)
    {
        auto& p = page(static_cast<ProfilePageId>(id));
        for (int s = 0; s < p.getNumSections(); ++s)
        {
            auto& section = p.getSection(s);
            // Presets leave order biases alone; those rows are checked separately below.
            if (section.getMode() == Mode::OrderBias)
                continue;
            for (int k = 0; k < section.getNumRows(); ++k)
                EXPECT_EQ(shownText(section.getRow(k)), "77%") << section.getTitleLabel().getText() << " " << k;
        }
    }
    // The order rows keep what they had.
    EXPECT_EQ(shownText(order.getRow(5)), "START 40%");
    // Rows 3 and 0 were not edited, so they show the default biases.
    EXPECT_EQ(shownText(order.getRow(3)), "START 25%");
    EXPECT_EQ(shownText(order.getRow(0)), "NEUTRAL");

    processor->getRandomiser().writePendingRandomisationSettings();
    const auto xml = juce::parseXML(getRandomisationSettingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZorvVeskRandomisationProfile");
    // Starts from the defaults, so the biases the test did not touch already have the values the
    // file should contain.
    RandomisationProfile expected;
    expected.orderBias[5] = -0.4f;
    for (auto* values : {&expected.allAmount, &expected.allPresence, &expected.nudgeAmounts, &expected.randomiseAmounts})
    {
        values->fill(0.77f);
        values->back() = 0.0f; // the Multiband Panner
    }
    for (auto* values : {&expected.modsLeft, &expected.modsRight, &expected.headerRandom})
        values->fill(0.77f);
    expected.shuffleLeft.fill(0.77f);
    expected.shuffleRight.fill(0.77f);
    expected.matrixScrambleLeft = expected.matrixScrambleRight = 0.77f;
    expected.matrixRandomLeft = expected.matrixRandomRight = 0.77f;
    RandomisationProfile written;
    // Reads the file back into a profile and compares both sides as value trees, which covers each
    // stored property and not just a few attributes.
    written.fromValueTree(juce::ValueTree::fromXml(*xml));
    EXPECT_TRUE(written.toValueTree().isEquivalentTo(expected.toValueTree()));
    EXPECT_FLOAT_EQ(static_cast<float>(xml->getDoubleAttribute("allAmount22")), 0.77f);
    // The fallback of -1 tells a stored zero from an attribute that is absent.
    EXPECT_EQ(xml->getDoubleAttribute("allAmount23", -1.0), 0.0);
}

TEST_F(ProfilePagesTest, PagesComeAndGoBeforeTheProcessor)
{
    // Each cycle builds four new pages and writes through their bound references. Dropping them
    // must leave the processor usable and the save still pending.
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        for (int id = 0; id < 4; ++id)
        {
            auto& p = page(static_cast<ProfilePageId>(id));
            p.setBounds(0, 0, 900, 640);
            p.getSection(0).rollDice();
        }
        pages = {};
    }
    EXPECT_TRUE(processor->getRandomiser().isRandomisationSettingsSavePending());
    // TearDown resets the same pointer again, which does nothing once it is empty.
    processor.reset(); // the pending save is written as the processor goes
    EXPECT_TRUE(getRandomisationSettingsFile().existsAsFile());
}

// One picture per page at the smallest panel's page size, for a person to look at.
TEST_F(ProfilePagesTest, SnapshotOfEveryPage)
{
    ZorvLookAndFeel lookAndFeel;
    const std::array<const char*, 4> names{"main", "effects", "lfos", "matrix"};
    // Set before the pages are built, so the sliders pick the values up when they are created and
    // the picture shows a long bar on either side of neutral.
    profile().orderBias[8] = 0.62f;
    profile().orderBias[12] = -0.9f;
    for (int id = 0; id < 4; ++id)
    {
        auto& p = page(static_cast<ProfilePageId>(id));
        p.setLookAndFeel(&lookAndFeel);
        p.setBounds(0, 0, 724, 760);
        p.setVisible(true);
        juce::Image picture(juce::Image::RGB, p.getWidth(), p.getHeight(), true);
        {
            // The inner scope ends the drawing context before the picture is written to disk.
            juce::Graphics g(picture);
            g.fillAll(ZorvTheme::mapColour(0xff090d20));
            p.paintEntireComponent(g, true);
        }
        const auto file = zorv::test::writeSnapshot(picture, juce::String("profile-page-") + names[static_cast<size_t>(id)] + ".png");
        EXPECT_TRUE(file.existsAsFile()) << names[static_cast<size_t>(id)];
    }

    // The end of the longest page, to see the last section close without clipping.
    auto& effects = page(ProfilePageId::effects);
    auto& viewport = effects.getViewport();
    // Scrolls so that the last pixel row of the content meets the bottom of the view. At this size
    // the content is 910 + 876 + 876 px plus three gaps, 2692 px in all, which gives a position of
    // 1932 in a 760 px view.
    viewport.setViewPosition(0, effects.getContent().getHeight() - viewport.getViewHeight());
    EXPECT_GT(viewport.getViewPositionY(), 0);
    juce::Image end(juce::Image::RGB, effects.getWidth(), effects.getHeight(), true);
    {
        juce::Graphics g(end);
        g.fillAll(ZorvTheme::mapColour(0xff090d20));
        effects.paintEntireComponent(g, true);
    }
    EXPECT_TRUE(zorv::test::writeSnapshot(end, "profile-page-effects-end.png").existsAsFile());
    // The look and feel is a local of this test, so the pages must release it before it is
    // destroyed.
    for (auto& p : pages)
        p->setLookAndFeel(nullptr);
}
} // namespace
