/*
 * Checks the table of modulation sources against its three numberings: the source id, the
 * modulator number and the display number. The first test walks the table and sends each number
 * back through its lookup, which must lead to the same row. The second pins named rows to fixed
 * numbers and shows where lookups outside a range end up.
 */
#include <gtest/gtest.h>

#include "model/ModulationIds.h"
#include "model/ModulationSources.h"

#include <set>
#include <string>

// The three numberings of the sources agree with each other and with the parameter identifiers
// that are written out by modulator.
TEST(ModulationSources, EveryNumberingCountsItsSourcesOnceAndMapsBack)
{
    std::set<int> modulators, displays;
    for (size_t i = 0; i < modulationSources.size(); ++i)
    {
        const auto& row = modulationSources[i];
        // The id doubles as the index into the table, so moving a row changes its id.
        EXPECT_EQ(row.id, static_cast<int>(i));
        EXPECT_STRNE(row.name, "");
        // A negative number marks a source that has no place in that numbering.
        if (row.modulator >= 0)
        {
            EXPECT_TRUE(modulators.insert(row.modulator).second) << row.name;
            // Comparing addresses demands the very row, not one with equal contents.
            EXPECT_EQ(&modulationSourceOfModulator(row.modulator), &row) << row.name;
        }
        if (row.display >= 0)
        {
            EXPECT_TRUE(displays.insert(row.display).second) << row.name;
            EXPECT_EQ(&modulationSourceOfDisplay(row.display), &row) << row.name;
            // A displayed source is a modulator of the same number, with a label and identifiers.
            EXPECT_EQ(row.modulator, row.display) << row.name;
            EXPECT_STRNE(row.shortName, "") << row.name;
            // The identifier built from the row's prefix must equal the one written out at the
            // same position in the separate list.
            EXPECT_EQ(std::string(row.idPrefix) + "Unipolar", ZorvModIds::modulatorUnipolar[row.display]);
            EXPECT_TRUE(row.group == ModulationSourceGroup::lfo || row.group == ModulationSourceGroup::motion);
        }
        else
        {
            EXPECT_STREQ(row.idPrefix, "") << row.name;
        }
    }
    EXPECT_EQ(static_cast<int>(modulators.size()), numModulators);
    // Distinct numbers from 0 up, as many as the count and with the largest one below it, leave no
    // gap.
    EXPECT_EQ(*modulators.rbegin(), numModulators - 1);
    EXPECT_EQ(static_cast<int>(displays.size()), numDisplayedModulationSources);
    EXPECT_EQ(*displays.rbegin(), numDisplayedModulationSources - 1);
}

TEST(ModulationSources, NamedRowsAndClampedLookups)
{
    struct Case
    {
        const ModulationSourceRecord& row;
        int id;
        const char* name;
    };
    // Lookups clamp to their own numbering: source -5 ends at "Off", but modulator -1 and display
    // -2 end at "LFO 1", the first row that has such a number. Modulator numbers are not ids less
    // one: "Step Sequencer 2" is modulator 10 but source 18.
    const Case cases[] = {
        {modulationSource(ModulationSourceId::off), 0, "Off"},
        {modulationSource(veskModulationSource), 16, "Vesk"},
        {modulationSource(-5), 0, "Off"},
        {modulationSource(99), 18, "Step Sequencer 2"},
        {modulationSourceOfModulator(0), 1, "LFO 1"},
        {modulationSourceOfModulator(9), 10, "Step Sequencer 1"},
        {modulationSourceOfModulator(10), 18, "Step Sequencer 2"},
        {modulationSourceOfModulator(-1), 1, "LFO 1"},
        {modulationSourceOfModulator(11), 18, "Step Sequencer 2"},
        {modulationSourceOfDisplay(6), 7, "Displace"},
        {modulationSourceOfDisplay(8), 9, "Alter"},
        {modulationSourceOfDisplay(9), 9, "Alter"},
        {modulationSourceOfDisplay(-2), 1, "LFO 1"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.row.id, c.id) << c.name;
        EXPECT_STREQ(c.row.name, c.name);
    }
    EXPECT_EQ(modulationSource(ModulationSourceId::displace).group, ModulationSourceGroup::motion);
    // Adding 5 to the first LFO's id relies on the LFO rows standing next to each other.
    EXPECT_EQ(modulationSource(ModulationSourceId::lfo1 + 5).group, ModulationSourceGroup::lfo);
    EXPECT_EQ(modulationSource(ModulationSourceId::envelope).group, ModulationSourceGroup::performance);
}
