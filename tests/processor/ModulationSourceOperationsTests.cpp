/*
 * Drives swaps and copies of settings between nine modulation sources and checks the resulting
 * values, the refused pairs and the undo steps. Sources 0 to 5 form the LFO group and 6 to 8 the
 * motion group. A pair inside one group exchanges or copies its whole parameter list, while a copy
 * between groups carries the timing settings: mode, rate, division and modifier. The id lists run
 * parallel within a group, so comparing two value vectors position by position compares like with
 * like.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "tests/processor/UndoStepCheck.h"
#include "tests/support/ExactlyEqual.h"

#include <vector>

namespace
{
// Values in the parameters' own units, as the audio side reads them.
std::vector<float> values(juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
{
    std::vector<float> result;
    for (const auto& id : ids)
        result.push_back(tree.getRawParameterValue(id)->load());
    return result;
}

// Distinct, in-range values per position; the parameters' own snapping decides what they hold.
void fill(juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids, float base)
{
    // fmod wraps the ramp back below 1: with base 0.1, position 7 gives 0.1 + 0.959 = 1.059 and is
    // written as 0.059.
    for (int i = 0; i < ids.size(); ++i)
        setParameterNormalisedNotifyingHost(tree, ids[i], std::fmod(base + 0.137f * static_cast<float>(i), 1.0f));
}

// The id must exist in the tree, because the pointer is dereferenced without a check.
float plain(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue(id)->load();
}
} // namespace

TEST(ModulationSourceOperations, GroupsAndParameterLists)
{
    // Both ends of each group are paired, 0 with 5 and 6 with 8, then the border between 5 and 6.
    // Indices -1 and 9 belong to no group, even next to a valid neighbour.
    const struct
    {
        int a;
        int b;
        bool same;
    } pairs[] = {{0, 5, true}, {3, 3, true}, {6, 8, true}, {5, 6, false}, {0, 7, false}, {-1, 0, false}, {8, 9, false}};
    for (const auto& c : pairs)
        EXPECT_EQ(isSameModSourceGroup(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_TRUE(isValidModSource(0));
    EXPECT_TRUE(isValidModSource(8));
    EXPECT_FALSE(isValidModSource(-1));
    EXPECT_FALSE(isValidModSource(9));

    // The order matters as well as the content: the copy test across groups picks Smooth by
    // position, 7 in an LFO list and 4 in a motion list.
    EXPECT_EQ(sourceParameterIds(2),
              juce::StringArray({"lfo3Shape", "lfo3Mode", "lfo3Rate", "lfo3Division", "lfo3Modifier", "lfo3Phase",
                                 "lfo3Fade", "lfo3Smooth", "lfo3Unipolar", "lfo3Retrigger", "lfo3PlaybackSync",
                                 "lfo3RunStopped"}));
    EXPECT_EQ(sourceParameterIds(7), juce::StringArray({"affectMode", "affectRate", "affectDivision", "affectModifier",
                                                        "affectSmooth", "affectRange", "affectUnipolar"}));
    const auto timing = sourceTimingParameterIds(8);
    EXPECT_EQ(timing.mode, "alterMode");
    EXPECT_EQ(timing.rate, "alterRate");
    EXPECT_EQ(timing.division, "alterDivision");
    EXPECT_EQ(timing.modifier, "alterModifier");

    // A misspelt id in a list would otherwise surface only when an operation looks it up, so each
    // one is resolved against the real tree.
    ZorvVeskAudioProcessor p;
    for (int s = 0; s < 9; ++s)
        for (const auto& id : sourceParameterIds(s))
            EXPECT_NE(p.getParameterTree().getParameter(id), nullptr) << id;
}

TEST(ModulationSourceOperations, SwapExchangesEverySettingAsOneTransaction)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    auto& undo = p.getUndoManager();
    const auto ids1 = sourceParameterIds(0);
    const auto ids3 = sourceParameterIds(2);
    fill(tree, ids1, 0.1f);
    fill(tree, ids3, 0.6f);
    const auto before1 = values(tree, ids1);
    const auto before3 = values(tree, ids3);
    // With equal lists a swap that did nothing would pass every check below.
    ASSERT_NE(before1, before3);
    // The fills above must not count as undoable steps, or the canUndo check after the refused
    // swaps would mean nothing.
    undo.clearUndoHistory();

    // The refused pairs are a source with itself, two sources from different groups, and an index
    // out of range on either side. None may leave a transaction behind.
    for (const auto& refused : {std::pair{0, 0}, std::pair{0, 6}, std::pair{-1, 2}, std::pair{2, 9}})
        EXPECT_FALSE(p.getModulationMatrix().swapModulationSources(refused.first, refused.second));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(values(tree, ids1), before1);

    ASSERT_TRUE(p.getModulationMatrix().swapModulationSources(0, 2));
    EXPECT_EQ(undo.getUndoDescription(), "Swap LFO 1 / LFO 3");
    EXPECT_EQ(values(tree, ids1), before3);
    EXPECT_EQ(values(tree, ids3), before1);

    // A single undo has to restore both lists; if the swap were split into two transactions, one
    // list would stay exchanged.
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(values(tree, ids1), before1);
    EXPECT_EQ(values(tree, ids3), before3);
    ASSERT_TRUE(p.performRedo());
    EXPECT_EQ(values(tree, ids1), before3);
    EXPECT_EQ(values(tree, ids3), before1);
}

TEST(ModulationSourceOperations, CopyWithinAGroupCopiesEverySetting)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    auto& undo = p.getUndoManager();
    const auto displace = sourceParameterIds(6);
    const auto alter = sourceParameterIds(8);
    fill(tree, displace, 0.3f);
    // Alter still has its starting values here, so the copy has something to overwrite and the
    // undo something to bring back.
    const auto alterBefore = values(tree, alter);
    undo.clearUndoHistory();

    // The copy within a group turns down 6 to 1 because the groups differ. The general copy
    // accepts such pairs and refuses just a source onto itself or an invalid index.
    EXPECT_FALSE(p.getModulationMatrix().copyModulationSourceWithinGroup(6, 6));
    EXPECT_FALSE(p.getModulationMatrix().copyModulationSourceWithinGroup(6, 1));
    EXPECT_FALSE(p.getModulationMatrix().copyModulationSource(6, 6));
    EXPECT_FALSE(p.getModulationMatrix().copyModulationSource(6, 9));
    EXPECT_FALSE(undo.canUndo());

    ASSERT_TRUE(p.getModulationMatrix().copyModulationSourceWithinGroup(6, 8));
    EXPECT_EQ(undo.getUndoDescription(), "Copy Displace to Alter");
    EXPECT_EQ(values(tree, alter), values(tree, displace));
    ASSERT_TRUE(p.performUndo());
    EXPECT_EQ(values(tree, alter), alterBefore);

    // The general copy hands a same-group pair to the full copy.
    ASSERT_TRUE(p.getModulationMatrix().copyModulationSource(0, 3));
    EXPECT_EQ(undo.getUndoDescription(), "Copy LFO 1 to LFO 4");
    EXPECT_EQ(values(tree, sourceParameterIds(3)), values(tree, sourceParameterIds(0)));
}

TEST(ModulationSourceOperations, CopyAcrossGroupsCopiesTimingAndKeepsTheRateWherePossible)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    // LFO rates run 0.01..40 Hz, motion rates 0.005..4 Hz.
    const struct
    {
        // The rate is carried over in Hz and limited to the target's range: 2.5 fits both, 10 is
        // cut to the motion maximum of 4, and 0.005 is raised to the LFO minimum of 0.01.
        int from;
        int to;
        float rate;
        float expected;
        const char* name;
    } cases[] = {
        {1, 7, 2.5f, 2.5f, "Copy LFO 2 timing to Affect"},
        {1, 7, 10.0f, 4.0f, "Copy LFO 2 timing to Affect"},
        {6, 0, 0.005f, 0.01f, "Copy Displace timing to LFO 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto from = sourceTimingParameterIds(c.from);
        const auto to = sourceTimingParameterIds(c.to);
        setParameterNotifyingHost(tree, from.rate, c.rate);
        // The source mode goes to the top and the target mode to the bottom, so a copy that forgot
        // the mode would show.
        setParameterNormalisedNotifyingHost(tree, from.mode, 1.0f);
        setParameterNormalisedNotifyingHost(tree, from.division, 0.5f);
        setParameterNormalisedNotifyingHost(tree, from.modifier, 1.0f);
        setParameterNormalisedNotifyingHost(tree, to.mode, 0.0f);
        const auto untouched = sourceParameterIds(c.to)[c.to < 6 ? 7 : 4]; // Smooth
        setParameterNormalisedNotifyingHost(tree, untouched, 0.77f);
        // Read back after the write instead of assuming 0.77, since the parameter may snap what it
        // is given.
        const float untouchedBefore = tree.getParameter(untouched)->getValue();
        const float modeBefore = tree.getParameter(to.mode)->getValue();

        ASSERT_TRUE(p.getModulationMatrix().copyModulationSource(c.from, c.to));
        EXPECT_EQ(undo.getUndoDescription(), c.name);
        // Rates are compared in plain units because the two ranges differ, so equal rates need not
        // have equal normalised values. The other three settings are compared normalised.
        EXPECT_NEAR(plain(tree, to.rate), c.expected, 1.0e-3f);
        for (const auto& [source, target] : {std::pair{from.mode, to.mode}, std::pair{from.division, to.division},
                                             std::pair{from.modifier, to.modifier}})
            EXPECT_FLOAT_EQ(tree.getParameter(target)->getValue(), tree.getParameter(source)->getValue()) << target;
        EXPECT_FLOAT_EQ(tree.getParameter(untouched)->getValue(), untouchedBefore);

        // The history is not cleared between cases, so this also relies on the copy being a
        // transaction apart from the writes that prepared it.
        ASSERT_TRUE(p.performUndo());
        EXPECT_FLOAT_EQ(tree.getParameter(to.mode)->getValue(), modeBefore);
    }
}

// Each operation is exactly one undo step: an edit left unflushed before it stays out of it.
TEST(ModulationSourceOperations, EachOperationIsOneUndoStepApartFromEditsAroundIt)
{
    const struct
    {
        const char* name;
        int from;
        int to;
        bool swap;
    } cases[] = {
        {"Swap LFO 1 / LFO 4", 0, 3, true},
        {"Copy Displace to Alter", 6, 8, false},
        {"Copy LFO 2 timing to Affect", 1, 7, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh processor per case keeps history and settings of one operation out of the next.
        ZorvVeskAudioProcessor p;
        auto& tree = p.getParameterTree();
        const auto fromIds = sourceParameterIds(c.from);
        const auto toIds = sourceParameterIds(c.to);
        fill(tree, fromIds, 0.1f);
        fill(tree, toIds, 0.6f);
        const auto fromBefore = values(tree, fromIds);
        const auto toBefore = values(tree, toIds);
        const auto fromTiming = sourceTimingParameterIds(c.from);
        const auto toTiming = sourceTimingParameterIds(c.to);

        // Tells whether the operation is in effect right now, so it can be asked again after undo
        // and redo. A swap needs both lists exchanged, a copy within a group needs the target to
        // equal the old source, and a timing copy is recognised by division and rate.
        const auto applied = [&] {
            if (c.swap)
                return values(tree, fromIds) == toBefore && values(tree, toIds) == fromBefore;
            if (isSameModSourceGroup(c.from, c.to))
                return values(tree, toIds) == fromBefore;
            return zorv::test::exactlyEqual(tree.getParameter(toTiming.division)->getValue(),
                                           tree.getParameter(fromTiming.division)->getValue())
                   && std::abs(plain(tree, toTiming.rate) - plain(tree, fromTiming.rate)) < 1.0e-3f;
        };
        // The bool results are dropped in the action; a refused operation shows up through the
        // predicate instead. Both lambdas capture locals by reference and must run before this
        // iteration ends.
        zorv::test::expectSingleUndoStep(
            p, c.name,
            [&] {
                if (c.swap)
                    p.getModulationMatrix().swapModulationSources(c.from, c.to);
                else
                    p.getModulationMatrix().copyModulationSource(c.from, c.to);
            },
            applied);
    }
}
