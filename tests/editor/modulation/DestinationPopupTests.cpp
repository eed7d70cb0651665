/*
 * Tests the destination popup in three layers: the arithmetic that shares groups between columns,
 * the menu built from a list of groups, and the combo whose groups come from a live processor. The
 * column tests compare the chooser with hand-worked costs and with an exhaustive search. The menu
 * tests feed in hand-made groups and read back flat rows. The combo tests rebuild the groups,
 * change a slot type, source or selection, and rebuild again, because the stored groups stay as
 * they were until the next rebuild. Item ids are the destination number plus one, which leaves 0
 * free to mean that nothing is selected.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/modulation/DestinationPopup.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"
#include "model/ModulationDestinations.h"
#include "processor/EditorContext.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"

#include <algorithm>
#include <random>

namespace
{
constexpr int veskSourceItem = 17; // the Vesk source's item id

// Builds the heading text expected for the selected slot's group, which is the marker character
// directly followed by the name. An empty name gives the bare marker, so the result also serves as
// a prefix to search for.
juce::String marked(const juce::String& name)
{
    return juce::String::charToString(ZorvLookAndFeel::accentedSectionMarker) + name;
}

// Sum of squared column heights when the columns start at group 0 and at each of the starts.
int partitionCost(const std::vector<int>& counts, const std::vector<int>& starts)
{
    // A group takes one row per item plus one for its heading, so an empty group still costs a
    // row. For counts {3, 7} with starts {1} the columns hold 4 and 8 rows, giving 16 + 64 = 80.
    // Squaring makes uneven columns dearer than even ones with the same total.
    int cost = 0;
    size_t group = 0;
    for (size_t column = 0; column <= starts.size(); ++column)
    {
        // The last column has no start after it, so it runs to the end of the groups. The group
        // index carries on from one column to the next, which requires the starts to be in
        // ascending order.
        const size_t end = column < starts.size() ? static_cast<size_t>(starts[column]) : counts.size();
        int rows = 0;
        for (; group < end; ++group)
            rows += counts[group] + 1;
        cost += rows * rows;
    }
    return cost;
}

// The least cost over every way to cut the groups into the given number of non-empty columns.
int bruteForceCost(const std::vector<int>& counts, int columns)
{
    // There must be at least one group, and no more columns than groups: the vector holds one flag
    // per gap between neighbouring groups, and with zero groups its size would wrap round to a
    // huge number.
    const int g = static_cast<int>(counts.size());
    std::vector<bool> cut(static_cast<size_t>(g - 1), false);
    // All the set flags begin at the front, which is the largest permutation, so stepping down
    // with prev_permutation visits each placement of the cuts once. Four groups in three columns
    // give 110, 101 and 011, that is starts {1, 2}, {1, 3} and {2, 3}.
    std::fill(cut.begin(), cut.begin() + (columns - 1), true);
    int best = std::numeric_limits<int>::max();
    do
    {
        std::vector<int> starts;
        for (int i = 0; i < g - 1; ++i)
            if (cut[static_cast<size_t>(i)])
                starts.push_back(i + 1);
        best = std::min(best, partitionCost(counts, starts));
    } while (std::prev_permutation(cut.begin(), cut.end()));
    return best;
}

using MenuRow = zorv::test::MenuItemRow;
} // namespace

// The cases sit on both sides of the steps: up to three groups get a column each, three columns
// then last through eight groups, and nine or more of those tried get four.
TEST(DestinationColumns, ColumnCountFollowsTheGroupCount)
{
    const struct
    {
        int groups;
        int columns;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 3}, {9, 4}, {11, 4}, {20, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.groups);
        EXPECT_EQ(destinationPopupColumnCount(c.groups), c.columns);
    }
}

TEST(DestinationColumns, WholeGroupsAreBalancedAndTiesKeepTheEarliestSplit)
{
    const struct
    {
        std::vector<int> counts;
        int columns;
        std::vector<int> starts;
        int cost;
    } cases[] = {
        // {0,1,(2,3)}, {(0,1),2,3} and {0,(1,2),3} all cost 150: the earliest split wins.
        {{4, 4, 4, 4}, 3, {1, 2}, 150},
        {{4, 9, 3, 14, 2, 7, 4, 10, 6, 9, 9}, 4, {3, 6, 9}, 1966},
        {{5}, 1, {}, 36},
        {{3, 7}, 2, {1}, 80},
        {{0, 0, 20}, 3, {1, 2}, 443},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.counts.size()) + " groups");
        const auto result = chooseDestinationColumns(c.counts);
        EXPECT_EQ(result.columns, c.columns);
        EXPECT_EQ(result.starts, c.starts);
        EXPECT_EQ(result.cost, c.cost);
    }
}

TEST(DestinationColumns, ChosenStartsReachTheLeastCostOfEveryCut)
{
    // The fixed seed repeats the same rounds from run to run, so the round number in the trace is
    // enough to find a failure again. Twelve groups in four columns mean just 165 cuts to search.
    std::mt19937 random(20261226u);
    std::uniform_int_distribution<int> size(1, 12);
    std::uniform_int_distribution<int> items(0, 25);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<int> counts(static_cast<size_t>(size(random)));
        for (auto& n : counts)
            n = items(random);
        SCOPED_TRACE(round);
        const auto result = chooseDestinationColumns(counts);
        // The search below is told how many columns to use, so the starts must describe that same
        // number before the two costs can be compared. The column count itself is not judged here.
        ASSERT_EQ(static_cast<int>(result.starts.size()), result.columns - 1);
        EXPECT_TRUE(std::is_sorted(result.starts.begin(), result.starts.end()));
        EXPECT_EQ(partitionCost(counts, result.starts), result.cost);
        EXPECT_EQ(result.cost, bruteForceCost(counts, result.columns));
    }
}

// Four groups of four items have the counts {4, 4, 4, 4}, which split at starts {1, 2}. COMB and
// RING therefore open new columns, while DELAY stays under RING.
TEST(DestinationPopupMenu, HeadingsBreaksAndTickFollowTheGroups)
{
    const auto group = [](const juce::String& name, int firstId, bool selected)
    {
        DestinationGroup g{name, {}, selected};
        for (int i = 0; i < 4; ++i)
            g.items.emplace_back(firstId + i, name + juce::String(i));
        return g;
    };
    const std::vector<DestinationGroup> groups{group("GLOBAL", 1, false), group("COMB", 10, true),
                                               group("RING", 20, false), group("DELAY", 30, false)};
    const auto rows = zorv::test::menuItemsOf(buildDestinationPopupMenu(groups, 21));

    // A heading and four items make five rows per group, so group g has its heading at row g * 5.
    // The test stops here on a wrong total, because the loops below index the rows without a range
    // check.
    ASSERT_EQ(rows.size(), 20u);
    const juce::String headings[] = {"GLOBAL", marked("COMB"), "RING", "DELAY"};
    for (size_t g = 0; g < groups.size(); ++g)
    {
        SCOPED_TRACE(groups[g].name);
        const auto& heading = rows[g * 5];
        EXPECT_TRUE(heading.header);
        EXPECT_EQ(heading.text, headings[g]);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& row = rows[g * 5 + 1 + i];
            EXPECT_FALSE(row.header);
            EXPECT_EQ(row.id, groups[g].items[i].first);
            EXPECT_EQ(row.text, groups[g].items[i].second);
            EXPECT_TRUE(row.enabled);
            EXPECT_EQ(row.ticked, row.id == 21);
            // Columns open at COMB and RING: the break follows the last item before each.
            EXPECT_EQ(row.breakAfter, i == 3 && (g == 0 || g == 1));
        }
    }
}

// A single group fills a single column, so there is nowhere to break. The chosen id 0 matches no
// item, so no row is ticked.
TEST(DestinationPopupMenu, OneGroupHasNoBreak)
{
    const std::vector<DestinationGroup> groups{{"GLOBAL", {{1, "Off"}, {2, "Input"}}, false}};
    for (const auto& row : zorv::test::menuItemsOf(buildDestinationPopupMenu(groups, 0)))
    {
        EXPECT_FALSE(row.breakAfter);
        EXPECT_FALSE(row.ticked);
    }
}

class DestinationComboTest : public ::testing::Test
{
protected:
    // Returns the item id still selected after the rebuild, or 0 for none. The defaults stand for
    // no particular source and for slot 0 as the selected slot.
    int rebuild(int sourceItem = 0, int selectedSlot = 0)
    {
        return rebuildDestinationItems(combo, processor.getModulationMatrix(), processor.getSlotActions(), sourceItem,
                                       selectedSlot);
    }

    // The group of a slot: groups follow the processing order after GLOBAL.
    const DestinationGroup& groupOfSlot(int slot) const
    {
        // Group 0 is GLOBAL, so a slot at position p in the processing order has group p + 1. The
        // groups must have been built already: on an empty list, or for a slot that is not in the
        // order, at() throws instead of reading past the end.
        const auto order = processor.getSlotChain().getEffectOrder();
        const auto position = std::find(order.begin(), order.end(), slot) - order.begin();
        return combo.destinationGroups.at(static_cast<size_t>(position) + 1);
    }

    static bool offers(const DestinationGroup& group, int id)
    {
        return std::any_of(group.items.begin(), group.items.end(), [id](const auto& item) { return item.first == id; });
    }

    ZorvVeskAudioProcessor processor;
    DynamicDestinationCombo combo;
};

TEST_F(DestinationComboTest, FreshProcessorGivesGlobalThenEverySlotInProcessingOrder)
{
    EXPECT_EQ(rebuild(), 0);
    const auto& groups = combo.destinationGroups;
    // GLOBAL and ten slots make the eleven groups, enough for the four-column layout. The loop
    // below relies on this size when it looks up order[g - 1].
    ASSERT_EQ(groups.size(), 11u);
    EXPECT_EQ(destinationPopupColumnCount(static_cast<int>(groups.size())), 4);

    EXPECT_EQ(groups[0].name, "GLOBAL");
    const std::vector<std::pair<int, juce::String>> global{{1, "Off"}, {2, "Input"}, {3, "Output"}, {795, "VESK"}};
    EXPECT_EQ(groups[0].items, global);

    const auto order = processor.getSlotChain().getEffectOrder();
    size_t flat = groups[0].items.size();
    for (size_t g = 1; g < groups.size(); ++g)
    {
        const int slot = order[g - 1];
        SCOPED_TRACE(slot);
        EXPECT_EQ(groups[g].name, processor.getSlotActions().getSlotDisplayName(slot));
        EXPECT_EQ(groups[g].isSelectedSlot, slot == 0);
        ASSERT_FALSE(groups[g].items.empty());
        EXPECT_EQ(groups[g].items.front(), std::make_pair(slotActivationDestinationBase + slot + 1, juce::String("I|O")));
        // The short label under its heading reads as the full name of the destination.
        for (const auto& [id, label] : groups[g].items)
            EXPECT_EQ(processor.getModulationMatrix().getDestinationShortName(id - 1), groups[g].name + " " + label);
        flat += groups[g].items.size();
    }

    // The combo's own list holds the same items in the same order.
    ASSERT_EQ(combo.getNumItems(), static_cast<int>(flat));
    int index = 0;
    for (const auto& group : groups)
        for (const auto& [id, label] : group.items)
        {
            EXPECT_EQ(combo.getItemId(index), id);
            EXPECT_EQ(combo.getItemText(index), label);
            ++index;
        }
    EXPECT_EQ(combo.displayName, "Off");
}

TEST_F(DestinationComboTest, TypeSwapRebuildsTheSlotsGroupAtTheNextRebuild)
{
    constexpr int slot = 3;
    const int beatItem = slotBeatDestinationBase + slot + 1;
    rebuild();
    const int oldType = processor.getSlotChain().getSlotEffectType(slot);
    // The swap has to be a real change of type, otherwise the beat item would be on offer from the
    // start and its later appearance would prove nothing.
    ASSERT_NE(oldType, EffectType::beatRepeater);
    EXPECT_FALSE(offers(groupOfSlot(slot), beatItem));

    processor.getSlotActions().setSlotEffectType(slot, EffectType::beatRepeater, false);
    // A second slot gets the same type so that the two groups' names can be compared: they must
    // differ even when the type is shared.
    processor.getSlotActions().setSlotEffectType(7, EffectType::beatRepeater, false);
    EXPECT_FALSE(offers(groupOfSlot(slot), beatItem)); // nothing changes before the next rebuild
    rebuild(0, slot);

    // This refers to the element inside the combo's list, not to a copy. The loop further down
    // compares addresses to find the one selected group, and another rebuild could leave the
    // reference dangling.
    const auto& group = groupOfSlot(slot);
    EXPECT_EQ(group.name, processor.getSlotActions().getSlotDisplayName(slot));
    EXPECT_NE(group.name, groupOfSlot(7).name);
    EXPECT_TRUE(group.isSelectedSlot);
    const auto* beat = findEffectParameterSpecByNumber(EffectType::beatRepeater, beatGenericNumber);
    ASSERT_NE(beat, nullptr);
    const auto found = std::find_if(group.items.begin(), group.items.end(),
                                    [beatItem](const auto& item) { return item.first == beatItem; });
    ASSERT_NE(found, group.items.end());
    EXPECT_EQ(found->second, juce::String(beat->name).toUpperCase());
    // Each item is decoded back from its id, which shows that nothing of the former type or of
    // another slot is left in the group.
    for (const auto& [id, label] : group.items)
    {
        int decodedSlot = -1;
        int number = 0;
        ASSERT_TRUE(decodeSlotDestination(id - 1, decodedSlot, number));
        EXPECT_EQ(decodedSlot, slot);
        EXPECT_TRUE(slotTypeHasDestination(EffectType::beatRepeater, number)) << label;
    }
    for (size_t g = 0; g < combo.destinationGroups.size(); ++g)
        EXPECT_EQ(combo.destinationGroups[g].isSelectedSlot, &combo.destinationGroups[g] == &group);

    const auto rows = zorv::test::menuItemsOf(buildDestinationPopupMenu(combo.destinationGroups, 0));
    const auto markedHeadings = std::count_if(rows.begin(), rows.end(), [](const MenuRow& r)
                                              { return r.header && r.text.startsWith(marked("")); });
    EXPECT_EQ(markedHeadings, 1);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&group](const MenuRow& r) { return r.header && r.text == marked(group.name); }));
}

TEST_F(DestinationComboTest, SelectionSurvivesWhileOfferedAndNamesTheDestination)
{
    rebuild();
    const int slot = processor.getSlotChain().getEffectOrder()[2];
    const int type = processor.getSlotChain().getSlotEffectType(slot);
    // A number of this type that some other type lacks, and that other type.
    int number = 0;
    int otherType = -1;
    for (const auto& spec : effectParameterSpecs(type))
    {
        // The search stops at the first type that lacks the number. Such a number is needed
        // because a destination that both types offer would survive the swap below and never test
        // the fall to Off.
        for (int t = 0; t < numEffectTypes && otherType < 0 && spec.genericNumber > 0; ++t)
            if (!slotTypeHasDestination(t, spec.genericNumber))
                otherType = t;
        if (otherType >= 0)
        {
            number = spec.genericNumber;
            break;
        }
    }
    ASSERT_GE(otherType, 0);
    const int destination = slotDestinationId(slot, number);

    combo.setSelectedId(destination + 1, juce::dontSendNotification);
    EXPECT_EQ(rebuild(), destination + 1);
    EXPECT_EQ(combo.displayName, processor.getModulationMatrix().getDestinationShortName(destination));

    // The other type no longer offers it: the selection and the name fall to Off.
    processor.getSlotActions().setSlotEffectType(slot, otherType, false);
    EXPECT_EQ(rebuild(), 0);
    EXPECT_EQ(combo.displayName, "Off");
}

TEST_F(DestinationComboTest, VeskIsLeftOutForTheVeskSourceUnlessAlreadyChosen)
{
    const struct
    {
        int source;
        int selected;
        bool offered;
    } cases[] = {{0, 0, true}, {veskSourceItem, 0, false}, {veskSourceItem, 2, false}, {veskSourceItem - 1, 0, true},
                 {veskSourceItem, veskDestination + 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.source) + " " + juce::String(c.selected));
        // This first rebuild names no source, so VESK is back in the list even after a case that
        // left it out. Without it the last case would select an id the list does not hold, and the
        // combo would report 0.
        rebuild();
        combo.setSelectedId(c.selected, juce::dontSendNotification);
        rebuild(c.source);
        EXPECT_EQ(offers(combo.destinationGroups.front(), veskDestination + 1), c.offered);
        EXPECT_EQ(combo.indexOfItemId(veskDestination + 1) >= 0, c.offered);
        EXPECT_EQ(combo.getSelectedId(), c.selected);
    }
    // The last case leaves VESK selected. The closed combo shows the full name with its group,
    // whereas the item in the list reads just VESK.
    EXPECT_EQ(combo.displayName, "GLOBAL VESK");
}

TEST_F(DestinationComboTest, LeftPressRunsTheRebuildHookAndRightPressDoesNot)
{
    int runs = 0;
    combo.onBeforePopup = [&runs] { ++runs; };
    combo.setBounds(0, 0, 200, 24);
    combo.setEnabled(false); // the framework's own handling opens nothing
    combo.mouseDown(ZorvTest::mouseEventAt(combo, {20.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(runs, 1);
    combo.mouseDown(ZorvTest::mouseEventAt(combo, {20.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(runs, 1);
}
