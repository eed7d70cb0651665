/*
 * Checks the destination lists, the matrix randomisers and the route clearing actions against a
 * real processor. Most randomiser tests seed the processor's generator and a local twin alike,
 * replay the expected draws on the twin, and compare the resulting routes. They then compare the
 * next output of both generators, so an extra, missing or reordered draw fails even where the
 * routes look right. Routes 0 to 15 form the first page or bank and 16 to 31 the second, and
 * passes take the first route of a bank as their argument. Undo names, locks and suspended routes
 * are checked through the public actions.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraws.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"
#include "tests/processor/RandomPassesOf.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace
{
// Slots holding either of these two types are left out of the random destinations, whereas a
// freeze is left out by its parameter number, whatever the slot.
constexpr int timeSlicer = 22;
constexpr int multibandPanner = 23;
constexpr int freezeNumber = 47;

// The full source pool and the page pool's fixed part, as the matrix page documents them.
const std::vector<int> fullPool{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 18};
// Sources 16 and 18 join this pool only while some route already uses them, and 10 stays out of
// it. Order matters, because a draw is an index into the list.
const std::vector<int> pagePoolBase{1, 2, 3, 4, 5, 6, 7, 8, 9};

juce::String routeId(int route, const char* suffix)
{
    // Code counts routes from 0, parameter ids from 1 with two digits: route 4 with "Lock" gives
    // "mod05Lock", route 31 gives "mod32Lock".
    return "mod" + juce::String(route + 1).paddedLeft('0', 2) + suffix;
}

// The defaults describe a cleared row, so writing `{}` resets a route. The lock is not part of
// this and has to be set separately.
struct Route
{
    bool enabled = false;
    int source = 0;
    int destination = 0;
    float amount = 0.0f;
    int curve = 0;
};

float raw(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    // An unknown id yields a null pointer here, so the id must name an existing parameter.
    return p.getParameterTree().getRawParameterValue(id)->load();
}

Route readRoute(ZorvVeskAudioProcessor& p, int k)
{
    // Raw parameter values are floats: choices are rounded to the nearest integer and toggles
    // split at 0.5.
    return {raw(p, routeId(k, "Enabled")) >= 0.5f, juce::roundToInt(raw(p, routeId(k, "Source"))),
            juce::roundToInt(raw(p, routeId(k, "Destination"))), raw(p, routeId(k, "Amount")),
            juce::roundToInt(raw(p, routeId(k, "Curve")))};
}

void writeRoute(ZorvVeskAudioProcessor& p, int k, const Route& r)
{
    auto& tree = p.getParameterTree();
    setParameterNotifyingHost(tree, routeId(k, "Enabled"), r.enabled ? 1.0f : 0.0f);
    setParameterNotifyingHost(tree, routeId(k, "Source"), static_cast<float>(r.source));
    setParameterNotifyingHost(tree, routeId(k, "Destination"), static_cast<float>(r.destination));
    setParameterNotifyingHost(tree, routeId(k, "Amount"), r.amount);
    setParameterNotifyingHost(tree, routeId(k, "Curve"), static_cast<float>(r.curve));
}

void setToggle(ZorvVeskAudioProcessor& p, const juce::String& id, bool on)
{
    setParameterNotifyingHost(p.getParameterTree(), id, on ? 1.0f : 0.0f);
}

// What an amount parameter holds after a write of `value`.
float storedAmount(ZorvVeskAudioProcessor& p, int k, float value)
{
    return p.getParameterTree().getParameterRange(routeId(k, "Amount")).snapToLegalValue(value);
}

void expectRoute(ZorvVeskAudioProcessor& p, int k, const Route& expected)
{
    SCOPED_TRACE("route " + juce::String(k + 1).toStdString());
    const auto actual = readRoute(p, k);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.source, expected.source);
    EXPECT_EQ(actual.destination, expected.destination);
    // The expected amount goes through the parameter's own range first, since a drawn value is
    // stored snapped to that range. Comparing with the unsnapped draw could fail on a correct
    // route.
    EXPECT_NEAR(actual.amount, storedAmount(p, k, expected.amount), 1.0e-6f);
    EXPECT_EQ(actual.curve, expected.curve);
}

// A new random route drawn from a twin generator, in the order the randomiser draws.
Route twinNewRoute(juce::Random& twin, const std::vector<int>& pool, const std::vector<int>& destinations)
{
    // Source, destination, amount and curve take their draws in exactly this order. Swapping two
    // of them changes the values that follow, although each would still be in range.
    Route r;
    r.enabled = true;
    r.source = pool[static_cast<size_t>(ZorvRandom::nextInt(twin, static_cast<int>(pool.size())))];
    r.destination = destinations[static_cast<size_t>(ZorvRandom::nextInt(twin, static_cast<int>(destinations.size())))];
    // Maps a draw to -0.9 upwards, then pushes small values out of the middle so that a new route
    // is audible in its amount: 0.45 gives -0.09 and becomes -0.12, while 0.5 gives 0 and becomes
    // +0.12.
    float w = 1.8f * ZorvRandom::nextFloat(twin) - 0.9f;
    if (std::abs(w) < 0.12f)
        w = w < 0.0f ? -0.12f : 0.12f;
    r.amount = w;
    r.curve = ZorvRandom::nextInt(twin, 3);
    return r;
}

std::vector<int> randomDestinations(ZorvVeskAudioProcessor& p)
{
    std::vector<int> result;
    // The collected list starts with 0, 1 and 2, which new routes do not draw. Keeping only ids
    // above 53 gives the list that the randomiser indexes, in the same order.
    for (const int d : p.getModulationMatrix().collectRandomDestinations())
        if (d > 53)
            result.push_back(d);
    return result;
}

// The generator has made exactly the draws the twin made: their next outputs agree.
void expectSameGeneratorState(ZorvVeskAudioProcessor& p, juce::Random& twin)
{
    // Takes one output from each generator, so it belongs after all other twin draws of a pass. A
    // test that goes on afterwards reseeds both.
    EXPECT_EQ(p.getRandomiser().getRandomGenerator().nextInt(), twin.nextInt());
}

int slotOf(int destination)
{
    // A destination that belongs to no slot gives -1. The decoded parameter number is dropped.
    int slot = -1, number = 0;
    return decodeSlotDestination(destination, slot, number) ? slot : -1;
}

// A fresh processor with an empty undo history and every pending value in the tree.
struct MatrixFixture : ::testing::Test
{
    // Must be declared before `tree`, which is initialised from it; members are built in
    // declaration order.
    ZorvVeskAudioProcessor p;
    juce::AudioProcessorValueTreeState& tree = p.getParameterTree();

    void SetUp() override
    {
        // Flushing before clearing keeps the flush's own tree writes out of the history the tests
        // start with.
        p.flushParameterValuesToState();
        p.getUndoManager().clearUndoHistory();
    }

    // Enabled routes from LFO 1 into slot 0's mix with distinct amounts.
    void fillBank(int first, int destination = 55)
    {
        // Sources cycle through 1 to 9 by route number, curves through 0 to 2, and amounts climb
        // from -0.5 to 0.25 in steps of 0.05. No route gets source 16 or 18, so a filled bank does
        // not widen the page pool.
        for (int k = first; k < first + 16; ++k)
            writeRoute(p, k, {true, 1 + (k % 9), destination, -0.5f + 0.05f * static_cast<float>(k - first), k % 3});
    }

    std::vector<Route> allRoutes()
    {
        std::vector<Route> routes;
        for (int k = 0; k < 32; ++k)
            routes.push_back(readRoute(p, k));
        return routes;
    }

    void expectRoutes(const std::vector<Route>& expected)
    {
        for (int k = 0; k < 32; ++k)
            expectRoute(p, k, expected[static_cast<size_t>(k)]);
    }
};
} // namespace

// ---- destination lists ----

TEST_F(MatrixFixture, RandomDestinationsFollowTheOrderAndLeaveOutExcludedSlotsAndFreezes)
{
    const EffectOrder order{9, 3, 0, 5, 8, 1, 2, 7, 6, 4};
    ASSERT_TRUE(p.getSlotActions().setEffectOrder(order, nullptr));
    p.getSlotActions().setSlotEffectType(3, timeSlicer, false);
    p.getSlotActions().setSlotEffectType(5, multibandPanner, false);
    p.getSlotActions().setSlotEffectType(7, 16, false); // granular delay: two records share number 60
    p.getSlotActions().setSlotEffectType(2, 20, false); // beat repeater: its beat is destination 714 + slot

    const auto ids = p.getModulationMatrix().collectRandomDestinations();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 2);

    std::set<int> seen;
    // Entries must come grouped by slot, with the groups in processing order. The position may
    // therefore stay or grow but not fall back, and each time it changes, the first entry must be
    // the new slot's I|O. Starting at -1 puts the first group under the same check.
    int lastPosition = -1;
    for (size_t i = 3; i < ids.size(); ++i)
    {
        const int d = ids[i];
        SCOPED_TRACE(d);
        EXPECT_TRUE(seen.insert(d).second) << "duplicate";
        EXPECT_GT(d, lastLegacyDestination);
        EXPECT_FALSE(isFreezeDestination(d));
        const int slot = slotOf(d);
        ASSERT_GE(slot, 0);
        EXPECT_NE(slot, 3);
        EXPECT_NE(slot, 5);
        const int position = static_cast<int>(std::find(order.begin(), order.end(), slot) - order.begin());
        EXPECT_GE(position, lastPosition);
        if (position != lastPosition)
        {
            EXPECT_EQ(d, slotDestinationId(slot, activationGenericNumber)) << "a slot's list starts with its I|O";
        }
        lastPosition = position;
    }

    // Each included slot contributes its I|O and one entry per distinct non-freeze number.
    for (const int slot : order)
    {
        SCOPED_TRACE(slot);
        const int type = p.getSlotChain().getSlotEffectType(slot);
        // The set merges records that share a number, so slot 7's two records with number 60 count
        // once. The 1 added to the expected count below is the slot's I|O, which has no record
        // here.
        std::set<int> numbers;
        for (const auto& spec : effectParameterSpecs(type))
            if (spec.genericNumber > 0 && spec.genericNumber != freezeNumber)
                numbers.insert(spec.genericNumber);
        const auto count = std::count_if(ids.begin(), ids.end(), [slot](int d) { return slotOf(d) == slot; });
        const bool excluded = type == timeSlicer || type == multibandPanner;
        EXPECT_EQ(count, excluded ? 0 : static_cast<long>(numbers.size()) + 1);
    }
    EXPECT_EQ(std::count(ids.begin(), ids.end(), slotDestinationId(7, 60)), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 714 + 2), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), slotDestinationId(8, freezeNumber)), 0); // afterimage freeze
}

TEST_F(MatrixFixture, DestinationChoicesListEverySlotWithItsDisplayName)
{
    p.getSlotActions().setSlotEffectType(3, 1, false); // a second comb: slots 1 and 3 become "COMB 1" and "COMB 2"
    p.getSlotActions().setSlotEffectType(5, timeSlicer, false);

    // Filled with junk on purpose: the builder has to replace both arrays, since "Off" is expected
    // at index 0.
    juce::StringArray names{"stale"};
    juce::Array<int> ids{999};
    p.getModulationMatrix().buildDestinationChoices(names, ids);
    ASSERT_EQ(names.size(), ids.size());

    const struct
    {
        int index;
        const char* name;
        int id;
    } fixed[] = {
        {0, "Off", 0},
        {1, "GLOBAL / Input", 1},
        {2, "GLOBAL / Output", 2},
        {3, "GLOBAL / VESK", 794},
        {4, "APERTURE FILTER / I|O", 704},
        {5, "APERTURE FILTER / CUTOFF", 56},
        {6, "APERTURE FILTER / RESONANCE", 57},
        {7, "APERTURE FILTER / DRIVE", 58},
        {8, "APERTURE FILTER / MIX", 55},
        {9, "APERTURE FILTER / RESONANCE BIAS", 95},
        {10, "COMB 1 / I|O", 705},
        {11, "COMB 1 / MIX", 120},
    };
    // Pins the head of the list by index: four fixed entries, then the slots in order, each led by
    // its I|O. A slot's entries are not sorted by id, as 56, 57, 58, 55, 95 shows.
    for (const auto& c : fixed)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names[c.index], c.name);
        EXPECT_EQ(ids[c.index], c.id);
    }

    const struct
    {
        const char* name;
        int id;
    } present[] = {
        {"COMB 2 / FEEDBACK", slotDestinationId(3, 6)},
        {"TIME SLICER / I|O", 709},          // excluded from random routes, still selectable
        {"AFTERIMAGE DELAY / FREEZE", slotDestinationId(8, freezeNumber)},
        {"NULLSPACE REVERB / FREEZE", slotDestinationId(9, freezeNumber)},
    };
    // These are looked up by name, since their index depends on how many entries the slots before
    // them contribute. The id is then read at the same index, which ties the two arrays together.
    for (const auto& c : present)
    {
        SCOPED_TRACE(c.name);
        const int index = names.indexOf(c.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(ids[index], c.id);
    }

    // Every slot of the order appears; no identifier twice.
    std::set<int> unique(ids.begin(), ids.end());
    // A set drops repeats, so equal sizes prove that no id occurs twice.
    EXPECT_EQ(static_cast<int>(unique.size()), ids.size());
    for (int s = 0; s < numEffectSlots; ++s)
        EXPECT_TRUE(ids.contains(704 + s)) << s;

    // Follows the processing order.
    ASSERT_TRUE(p.getSlotActions().setEffectOrder({4, 0, 1, 2, 3, 5, 6, 7, 8, 9}, nullptr));
    // Reuses the filled arrays, so this also checks that a second build replaces the first. Slot 4
    // now leads and its I|O, 704 + 4 = 708, moves to index 4, right after the fixed entries.
    p.getModulationMatrix().buildDestinationChoices(names, ids);
    EXPECT_EQ(names[4], "RING / I|O");
    EXPECT_EQ(ids[4], 708);
}

TEST_F(MatrixFixture, ShortNamesOfDestinations)
{
    p.getSlotActions().setSlotEffectType(2, 20, false); // beat repeater
    p.getSlotActions().setSlotEffectType(3, 1, false);  // second comb

    const struct
    {
        int id;
        const char* name;
    } cases[] = {
        {0, "Off"},
        {1, "GLOBAL Input"},
        {2, "GLOBAL Output"},
        {794, "GLOBAL VESK"},
        {3, "Legacy target 3"},
        {30, "Legacy target 30"},
        {53, "Legacy target 53"},
        {54, "Legacy target 54"},   // slot 0's reserved entry
        {119, "Legacy target 119"}, // slot 1's reserved entry
        {795, "Legacy target 795"},
        {-1, "Legacy target -1"},
        {704, "APERTURE FILTER I|O"},
        {56, "APERTURE FILTER CUTOFF"},
        {59, "APERTURE FILTER Tune"}, // number the type lacks: the generic name
        {714, "APERTURE FILTER Beat"},
        {716, "BEAT REPEATER BEAT"},
        {724, "APERTURE FILTER Decel / Accel"},
        {slotDestinationId(3, 6), "COMB 2 FEEDBACK"},
        {slotDestinationId(1, 6), "COMB 1 FEEDBACK"},
        {slotDestinationId(9, freezeNumber), "NULLSPACE REVERB FREEZE"},
    };
    // Three rules meet in this table. Ids without a slot parameter, below or above the range
    // included, fall back to a numbered legacy name. A slot whose effect lacks the number gets the
    // generic label, so 714 reads "Beat" on slot 0 while 716 reads "BEAT" on the repeater in slot
    // 2. Effects present twice carry a running number.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(p.getModulationMatrix().getDestinationShortName(c.id), c.name);
    }
}

// ---- randomisers ----

TEST_F(MatrixFixture, CompleteMatrixDrawsEveryFreeRouteInOrder)
{
    p.getSlotActions().setSlotEffectType(4, timeSlicer, false);
    // Routes 2, 6 and 12 are spared for three different reasons: an excluded effect, a freeze and
    // a lock. Route 9 shows that being disabled or aimed at a legacy destination does not spare a
    // route.
    writeRoute(p, 2, {true, 11, slotDestinationId(4, 2), 0.4f, 1});   // into the Time Slicer: kept
    writeRoute(p, 6, {true, 3, slotDestinationId(8, freezeNumber), -0.3f, 2}); // freeze: kept
    writeRoute(p, 9, {false, 17, 30, 0.2f, 0});                          // legacy destination: redrawn
    setToggle(p, routeId(12, "Lock"), true);
    writeRoute(p, 12, {true, 13, 60, 0.7f, 1});
    setToggle(p, "matrixPage2Lock", true);
    const auto before = allRoutes();

    // Collected after the effect types are set, because the list depends on them and a different
    // length would shift each destination pick.
    const auto destinations = randomDestinations(p);
    p.getRandomiser().getRandomGenerator().setSeed(4242);
    juce::Random twin(4242);
    p.getRandomiser().randomiseCompleteMatrix();

    auto expected = before;
    // A spared route takes no draws, so the twin must skip it as well. That leaves 13 new routes,
    // drawn in ascending route order with no shuffle before them.
    for (int k = 0; k < 16; ++k)
        if (k != 2 && k != 6 && k != 12)
            expected[static_cast<size_t>(k)] = twinNewRoute(twin, fullPool, destinations);
    expectRoutes(expected);
    expectSameGeneratorState(p, twin);
    EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Randomise complete matrix");
}

TEST_F(MatrixFixture, NewRoutesComeFromThePoolsAndLandInTheAmountBand)
{
    p.getSlotActions().setSlotEffectType(6, multibandPanner, false);
    // Indexed by slot and written out by hand, so it has to match the effects the processor holds,
    // including the change to slot 6 just above.
    const std::array<int, 10> types{0, 1, 2, 3, 4, 5, multibandPanner, 7, 8, 9};
    std::set<int> completeSources, pageSources;
    for (int seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE(seed);
        // The complete roll of the previous seed may have left routes on 16 or 18, which would
        // widen the page pool. Clearing all 32 routes keeps the page roll to its fixed part.
        for (int k = 0; k < 32; ++k)
            writeRoute(p, k, {});
        p.getRandomiser().getRandomGenerator().setSeed(seed);
        randomPassesOf(p).randomiseMatrixRoutes(0, 1.0f); // nothing uses 10, 16 or 18 yet
        for (int k = 0; k < 16; ++k)
            pageSources.insert(readRoute(p, k).source);

        p.getRandomiser().randomiseCompleteMatrix();
        for (int k = 0; k < 32; ++k)
        {
            const auto r = readRoute(p, k);
            completeSources.insert(r.source);
            EXPECT_TRUE(r.enabled);
            EXPECT_GT(r.destination, lastLegacyDestination);
            EXPECT_FALSE(isMatrixRandomExcluded(types, r.destination));
            EXPECT_NE(slotOf(r.destination), 6);
            // The small tolerance allows for float rounding of the stored amount at the edges of
            // the band.
            EXPECT_GE(std::abs(r.amount), 0.12f - 1.0e-6f);
            EXPECT_LE(std::abs(r.amount), 0.9f + 1.0e-6f);
            EXPECT_GE(r.curve, 0);
            EXPECT_LE(r.curve, 2);
        }
    }
    // Equality checks both directions: no source from outside the pool appears, and each one in it
    // turns up at least once. That takes many draws, here 24 × 16 = 384 for the page and 768 for
    // the complete roll.
    EXPECT_EQ(pageSources, std::set<int>(pagePoolBase.begin(), pagePoolBase.end()));
    EXPECT_EQ(completeSources, std::set<int>(fullPool.begin(), fullPool.end()));
}

TEST_F(MatrixFixture, PagePoolTakesStepSequencerTwoAndVeskOnlyWhenARouteUsesThem)
{
    writeRoute(p, 20, {false, 18, 0, 0.0f, 0}); // disabled, other bank: still counts
    writeRoute(p, 0, {true, 16, 55, 0.5f, 0});   // in the bank being rolled: counts too
    p.getRandomiser().getRandomGenerator().setSeed(77);
    juce::Random twin(77);
    const auto destinations = randomDestinations(p);
    randomPassesOf(p).randomiseMatrixRoutes(0, 1.0f);

    auto pool = pagePoolBase;
    // 16 goes in before 18. With the order reversed, the same index draw would name the other
    // source.
    pool.push_back(16);
    pool.push_back(18);
    std::vector<int> candidates;
    for (int k = 0; k < 16; ++k)
        candidates.push_back(k);
    // At strength 1 all 16 candidates are rebuilt, yet the shuffle still takes its draws and
    // decides which route receives the first new values. Replaying in ascending order would put
    // the right routes in the wrong rows.
    ZorvRandom::shuffle(twin, candidates);
    for (const int k : candidates)
        expectRoute(p, k, twinNewRoute(twin, pool, destinations));
    expectSameGeneratorState(p, twin);
}

TEST_F(MatrixFixture, PageRollRebuildsTheStrengthShareOfItsCandidates)
{
    const struct
    {
        float strength;
        int candidates;
        int rebuilt;
    } cases[] = {
        {0.5f, 16, 8}, {0.01f, 16, 1}, {1.0f, 16, 16}, {0.5f, 5, 2}, // 2.5 rounds to even
        {0.5f, 7, 4},                                                 // 3.5 rounds to even
        {0.25f, 6, 2},                                                // 1.5 rounds to even
        {0.25f, 10, 2},                                               // 2.5
        {0.5f, 1, 1},  {2.0f, 4, 4},   {0.0f, 16, 0},  {-1.0f, 16, 0},
    };
    // The count is strength × candidates, rounded with halves going to the even number, then held
    // between one and all candidates: 0.01 × 16 = 0.16 still rebuilds 1, and 2.0 × 4 = 8 stops at
    // 4. A strength of zero or below rebuilds none, so the minimum of one does not apply there.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.strength).toStdString() + " of " + juce::String(c.candidates).toStdString());
        for (int k = 0; k < 32; ++k)
        {
            // Each case starts from disabled routes. A rebuilt route is always enabled, so the
            // enabled flag alone tells which ones were rolled.
            writeRoute(p, k, {});
            setToggle(p, routeId(k, "Lock"), k >= c.candidates);
        }
        p.getRandomiser().getRandomGenerator().setSeed(9);
        randomPassesOf(p).randomiseMatrixRoutes(0, c.strength);
        int rebuilt = 0;
        for (int k = 0; k < 32; ++k)
        {
            const bool changed = readRoute(p, k).enabled;
            rebuilt += changed ? 1 : 0;
            if (k >= c.candidates)
            {
                EXPECT_FALSE(changed) << "locked route " << k + 1;
            }
        }
        EXPECT_EQ(rebuilt, c.rebuilt);
        if (c.rebuilt == 0)
        {
            // With nothing to rebuild, even the shuffle must be skipped: the generator has to
            // stand where a newly seeded one does.
            juce::Random untouched(9);
            expectSameGeneratorState(p, untouched);
        }
    }
}

TEST_F(MatrixFixture, PageRollDrawOrderAndExclusions)
{
    p.getSlotActions().setSlotEffectType(2, timeSlicer, false);
    fillBank(16);
    writeRoute(p, 17, {true, 4, slotDestinationId(2, 1), 0.3f, 0}); // Time Slicer: not a candidate
    setToggle(p, routeId(20, "Lock"), true);
    const auto before = allRoutes();
    const auto destinations = randomDestinations(p);

    p.getRandomiser().getRandomGenerator().setSeed(31337);
    juce::Random twin(31337);
    randomPassesOf(p).randomiseMatrixRoutes(16, 0.5f);

    std::vector<int> candidates;
    // Both the locked route and the one into the Time Slicer drop out before the shuffle.
    // Filtering afterwards would shuffle 16 entries instead of 14 and use up different draws.
    for (int k = 16; k < 32; ++k)
        if (k != 17 && k != 20)
            candidates.push_back(k);
    ZorvRandom::shuffle(twin, candidates);
    auto expected = before;
    // New routes are drawn in shuffled order, and the half that is rebuilt is the front of the
    // shuffled list. The other seven candidates keep their values and take no draws beyond the
    // shuffle.
    for (size_t i = 0; i < 7; ++i) // 14 candidates, half of them
        expected[static_cast<size_t>(candidates[i])] = twinNewRoute(twin, pagePoolBase, destinations);
    expectRoutes(expected);
    expectSameGeneratorState(p, twin);
}

TEST_F(MatrixFixture, AmountsMoveTowardFreshDrawsByTheStrength)
{
    p.getSlotActions().setSlotEffectType(3, multibandPanner, false);
    fillBank(0);
    writeRoute(p, 1, {false, 2, 55, 0.25f, 0});                      // disabled
    writeRoute(p, 2, {true, 0, 55, 0.25f, 0});                       // no source
    writeRoute(p, 3, {true, 2, 0, 0.25f, 0});                        // no destination
    writeRoute(p, 4, {true, 2, slotDestinationId(3, 1), 0.25f, 0});  // Multiband Panner
    writeRoute(p, 5, {true, 2, slotDestinationId(9, freezeNumber), 0.25f, 0}); // freeze
    setToggle(p, routeId(6, "Lock"), true);
    // Kept for the check after the loop, that routes 1 to 6 came through all three passes
    // unchanged.
    const auto before = allRoutes();

    for (const float strength : {0.5f, 0.0f, 1.0f})
    {
        SCOPED_TRACE(strength);
        // Read again on each pass, because a pass blends from the amounts the one before it left
        // behind.
        const auto start = allRoutes();
        p.getRandomiser().getRandomGenerator().setSeed(555);
        juce::Random twin(555);
        randomPassesOf(p).randomiseMatrixAmounts(0, strength);

        auto expected = start;
        for (int k = 0; k < 16; ++k)
        {
            // Routes 1 to 6 are each ruled out for one reason, set up above, and an ineligible
            // route takes no draw.
            if (k >= 1 && k <= 6)
                continue;
            float w = 1.8f * ZorvRandom::nextFloat(twin) - 0.9f;
            if (std::abs(w) < 0.12f)
                w = w < 0.0f ? -0.12f : 0.12f;
            auto& r = expected[static_cast<size_t>(k)];
            // Moves the amount part of the way to the draw: from -0.5 towards 0.3 at strength 0.5
            // it lands on -0.1. The 0.12 minimum holds for the draw and not for the blend, so such
            // a result is expected. At strength 1 the draw replaces the old amount.
            r.amount = r.amount + (w - r.amount) * strength;
        }
        expectRoutes(expected);
        expectSameGeneratorState(p, twin); // strength 0 still draws
    }
    for (int k = 1; k <= 6; ++k)
        expectRoute(p, k, before[static_cast<size_t>(k)]);
}

namespace
{
// `kept` is strength × eligible with halves rounded to even, but at least two, since a single
// route has nothing to swap with. So 0.05 × 12 = 0.6 keeps 2, 2.5 keeps 2 and 3.5 keeps 4.
struct ScrambleCase
{
    const char* label;
    float strength;
    int eligible;  // routes 0.. of bank 0 left eligible
    int kept;
};

// The twin's view of a scramble: which routes it keeps, in kept order.
std::vector<int> twinKeptRoutes(juce::Random& twin, std::vector<int> eligible, int kept)
{
    // Shuffles first and cuts afterwards, so the whole eligible list uses up draws whatever the
    // count. `kept` must not exceed the list's size, or resize would pad it with route 0.
    ZorvRandom::shuffle(twin, eligible);
    eligible.resize(static_cast<size_t>(kept));
    return eligible;
}
} // namespace

TEST_F(MatrixFixture, ScrambleShufflesTheFourValueListsOfTheKeptRoutes)
{
    const ScrambleCase cases[] = {
        {"all", 1.0f, 16, 16}, {"half", 0.5f, 16, 8}, {"two at a tenth", 0.1f, 2, 2},
        {"at least two", 0.05f, 12, 2}, {"halves to even", 0.5f, 5, 2}, {"3.5", 0.5f, 7, 4},
    };
    p.getSlotActions().setSlotEffectType(5, timeSlicer, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Resets both banks, so that neither the routes nor the scrambled values of the previous
        // case carry over.
        for (int k = 0; k < 32; ++k)
            writeRoute(p, k, {});
        std::vector<int> eligible;
        for (int k = 0; k < 16; ++k)
        {
            if (k < c.eligible)
            {
                // Routes into the Time Slicer take part in scrambling.
                const int destination = k == 1 ? slotDestinationId(5, 2) : 55 + k;
                // Destinations and amounts differ from route to route, so a value dealt to the
                // wrong row shows up in the comparison.
                writeRoute(p, k, {true, 1 + (k % 10), destination, -0.8f + 0.1f * static_cast<float>(k), k % 3});
                eligible.push_back(k);
            }
            else
            {
                writeRoute(p, k, {true, 2, slotDestinationId(8, freezeNumber), 0.5f, 1}); // freeze: left out
            }
        }
        const auto before = allRoutes();

        p.getRandomiser().getRandomGenerator().setSeed(2024);
        juce::Random twin(2024);
        randomPassesOf(p).scrambleMatrixRoutes(0, c.strength);

        const auto kept = twinKeptRoutes(twin, eligible, c.kept);
        std::vector<int> sources, destinations, curves;
        std::vector<float> amounts;
        for (const int k : kept)
        {
            // The four lists are filled in kept order, which is the shuffled order and not the
            // route order. All values are read before the first is dealt out again.
            const auto& r = before[static_cast<size_t>(k)];
            sources.push_back(r.source);
            destinations.push_back(r.destination);
            amounts.push_back(r.amount);
            curves.push_back(r.curve);
        }
        // Each list gets a shuffle of its own, in this order, so a route can end up with values
        // from four different routes. One shared shuffle would only move whole routes about.
        ZorvRandom::shuffle(twin, sources);
        ZorvRandom::shuffle(twin, destinations);
        ZorvRandom::shuffle(twin, amounts);
        ZorvRandom::shuffle(twin, curves);
        auto expected = before;
        for (size_t j = 0; j < kept.size(); ++j)
        {
            auto& r = expected[static_cast<size_t>(kept[j])];
            // The j-th shuffled values go to the j-th kept route. Enabled stays true because all
            // the kept routes were enabled to begin with.
            r = {true, sources[j], destinations[j], amounts[j], curves[j]};
        }
        expectRoutes(expected);
        expectSameGeneratorState(p, twin);
    }
}

TEST_F(MatrixFixture, ShuffleSourcesMovesOnlySources)
{
    fillBank(16);
    setToggle(p, routeId(16, "Lock"), true);
    writeRoute(p, 18, {false, 7, 60, 0.1f, 0}); // disabled: left out
    const auto before = allRoutes();

    p.getRandomiser().getRandomGenerator().setSeed(11);
    juce::Random twin(11);
    randomPassesOf(p).shuffleMatrixSources(16, 0.5f);

    std::vector<int> eligible;
    // Route 16 is locked and route 18 disabled, which leaves 14 eligible routes.
    for (int k = 16; k < 32; ++k)
        if (k != 16 && k != 18)
            eligible.push_back(k);
    const auto kept = twinKeptRoutes(twin, eligible, 7); // 14 × 0.5
    std::vector<int> sources;
    for (const int k : kept)
        sources.push_back(before[static_cast<size_t>(k)].source);
    // One shuffle picks the routes and a second one deals out their sources. Destinations, amounts
    // and curves must cost no draws here, or the generator check at the end fails.
    ZorvRandom::shuffle(twin, sources);
    auto expected = before;
    for (size_t j = 0; j < kept.size(); ++j)
        expected[static_cast<size_t>(kept[j])].source = sources[j];
    expectRoutes(expected);
    expectSameGeneratorState(p, twin);
}

TEST_F(MatrixFixture, ScramblingFewerThanTwoRoutesOrAtNoStrengthDrawsNothing)
{
    writeRoute(p, 3, {true, 2, 60, 0.3f, 1});
    writeRoute(p, 4, {true, 5, 61, -0.3f, 2});
    // The first two cases find no eligible route in the second bank. The last two have exactly two
    // in the first bank but no strength, which shows that the minimum of two kept routes does not
    // override a strength of zero.
    const struct
    {
        const char* label;
        std::function<void()> run;
    } cases[] = {
        {"scramble, other bank", [this] { randomPassesOf(p).scrambleMatrixRoutes(16, 1.0f); }},
        {"shuffle, other bank", [this] { randomPassesOf(p).shuffleMatrixSources(16, 1.0f); }},
        {"scramble at 0", [this] { randomPassesOf(p).scrambleMatrixRoutes(0, 0.0f); }},
        {"shuffle at 0", [this] { randomPassesOf(p).shuffleMatrixSources(0, 0.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto before = allRoutes();
        p.getRandomiser().getRandomGenerator().setSeed(5);
        c.run();
        expectRoutes(before);
        // An early exit has to come before the first shuffle, so that the generator is left as
        // seeded.
        juce::Random untouched(5);
        expectSameGeneratorState(p, untouched);
    }
}

TEST_F(MatrixFixture, LockedPageIsUntouchedByEveryRandomiser)
{
    fillBank(0);
    fillBank(16, 56);
    // Clears the individual locks, so that the page lock alone has to protect the first page.
    for (int k = 0; k < 32; ++k)
        setToggle(p, routeId(k, "Lock"), false);
    setToggle(p, "matrixPage1Lock", true);
    const auto before = allRoutes();
    p.getRandomiser().getRandomGenerator().setSeed(1);

    const struct
    {
        const char* label;
        std::function<void()> run;
    } actions[] = {
        {"complete", [this] { p.getRandomiser().randomiseCompleteMatrix(); }},
        {"page", [this] { p.getRandomiser().randomiseMatrixPage(0); }},
        {"amounts", [this] { p.getRandomiser().randomiseMatrixAmountsAction(0); }},
        {"scramble", [this] { p.getRandomiser().scrambleMatrixRoutesAction(0); }},
        {"shuffle", [this] { p.getRandomiser().shuffleMatrixSourcesAction(0); }},
    };
    for (const auto& a : actions)
    {
        SCOPED_TRACE(a.label);
        a.run();
        // Checked after each action, so a failure names the action that broke the lock instead of
        // the last one run.
        for (int k = 0; k < 16; ++k)
            expectRoute(p, k, before[static_cast<size_t>(k)]);
    }
    // The complete roll reached the unlocked page.
    EXPECT_NE(readRoute(p, 20).destination, 56);
}

TEST_F(MatrixFixture, NothingToDrawLeavesTheMatrixUnchanged)
{
    // With an excluded effect in each slot, only destinations that new routes never draw are left,
    // so the filtered list is empty.
    for (int s = 0; s < numEffectSlots; ++s)
        p.getSlotActions().setSlotEffectType(s, s % 2 == 0 ? timeSlicer : multibandPanner, false);
    EXPECT_TRUE(randomDestinations(p).empty());
    const auto before = allRoutes();
    p.getRandomiser().getRandomGenerator().setSeed(3);
    // The passes have to notice the empty list before their first draw, the shuffle of the page
    // roll included. Picking an index from an empty list would have no valid result.
    p.getRandomiser().randomiseCompleteMatrix();
    randomPassesOf(p).randomiseMatrixRoutes(0, 1.0f);
    randomPassesOf(p).randomiseMatrixRoutes(16, 1.0f);
    expectRoutes(before);
    juce::Random untouched(3);
    expectSameGeneratorState(p, untouched);
}

// ---- route actions ----

TEST_F(MatrixFixture, ClearMatrixRowClearsOneRouteAndKeepsItsLock)
{
    fillBank(16);
    setToggle(p, routeId(31, "Lock"), true);
    // Two neighbouring routes get a suspended entry, so the test can tell clearing one row from
    // clearing them all.
    p.getModulationMatrix().setSuspendedVeskRoute(31, 733);
    p.getModulationMatrix().setSuspendedVeskRoute(30, 734);
    // Builds the cache on purpose: finding it invalid later then proves that the clearing action
    // did it.
    p.getModulationMatrix().rebuildMatrixCache();
    ASSERT_TRUE(p.getModulationMatrix().getMatrixDestinationCache().isValid());
    const auto before = allRoutes();

    p.getModulationMatrix().clearMatrixRow(31);
    auto expected = before;
    // The whole row goes back to its defaults, the curve included. Clearing the Vesk assignments,
    // by contrast, leaves the curve alone.
    expected[31] = {};
    expectRoutes(expected);
    EXPECT_GE(raw(p, routeId(31, "Lock")), 0.5f);
    EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(31), 0);
    EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(30), 734);
    EXPECT_FALSE(p.getModulationMatrix().getMatrixDestinationCache().isValid());
    EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Clear Matrix row 32");

    // Outside the matrix: nothing happens, no transaction.
    p.getUndoManager().clearUndoHistory();
    // Both values lie one step outside the valid rows 0 to 31. They must be turned away before a
    // transaction is opened, which the empty history shows.
    for (const int route : {32, -1})
        p.getModulationMatrix().clearMatrixRow(route);
    expectRoutes(expected);
    EXPECT_FALSE(p.getUndoManager().canUndo());
}

TEST_F(MatrixFixture, ClearVeskAssignmentsClearsEveryVeskRouteLockedOrNot)
{
    // One Vesk route is enabled and locked by row, the other disabled and locked by page, so
    // neither the locks nor the enabled flag may spare a route here. Route 5 has another source
    // and must stay.
    writeRoute(p, 0, {true, 16, 55, 0.6f, 2});
    writeRoute(p, 17, {false, 16, 120, -0.4f, 1});
    writeRoute(p, 5, {true, 3, 56, 0.2f, 1});
    setToggle(p, routeId(0, "Lock"), true);
    setToggle(p, "matrixPage2Lock", true);
    p.getModulationMatrix().setSuspendedVeskRoute(17, 120);
    p.getModulationMatrix().setSuspendedVeskRoute(5, 56); // not a Vesk route: kept
    const auto before = allRoutes();

    p.getModulationMatrix().clearVeskAssignments();
    auto expected = before;
    expected[0] = {false, 0, 0, 0.0f, 2}; // the curve stays
    expected[17] = {false, 0, 0, 0.0f, 1};
    expectRoutes(expected);
    EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(17), 0);
    EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(5), 56);
    EXPECT_EQ(p.getUndoManager().getUndoDescription(), "Clear VESK assignments");
}

TEST_F(MatrixFixture, EveryActionIsOneUndoStepWithItsName)
{
    const struct
    {
        const char* name;
        std::function<void()> run;
    } actions[] = {
        {"Randomise complete matrix", [this] { p.getRandomiser().randomiseCompleteMatrix(); }},
        {"Randomise matrix page", [this] { p.getRandomiser().randomiseMatrixPage(16); }},
        {"Randomise matrix amounts", [this] { p.getRandomiser().randomiseMatrixAmountsAction(16); }},
        {"Scramble matrix routes", [this] { p.getRandomiser().scrambleMatrixRoutesAction(16); }},
        {"Shuffle matrix sources", [this] { p.getRandomiser().shuffleMatrixSourcesAction(16); }},
        {"Clear Matrix row 20", [this] { p.getModulationMatrix().clearMatrixRow(19); }},
        {"Clear VESK assignments", [this] { p.getModulationMatrix().clearVeskAssignments(); }},
    };
    auto& undo = p.getUndoManager();
    auto* input = tree.getParameter("inputDb");
    for (const auto& a : actions)
    {
        SCOPED_TRACE(a.name);
        fillBank(0);
        fillBank(16, 120);
        // Gives the Vesk clearing action something to clear. Route 19 is also the row that "Clear
        // Matrix row 20" empties.
        writeRoute(p, 19, {true, 16, 121, 0.4f, 1});
        writeRoute(p, 22, {true, 16, 122, -0.4f, 2});
        p.flushParameterValuesToState();
        undo.clearUndoHistory();
        // Taken after the flush and the clearing of the history, so it is the state a single undo
        // has to bring back.
        const auto before = allRoutes();

        // An edit still pending in the tree when the action starts.
        input->setValueNotifyingHost(0.0f);
        p.flushParameterValuesToState();
        undo.beginNewTransaction("Edit");
        // Left unflushed, so the value still waits outside the tree under the open "Edit"
        // transaction. The action has to flush it before it begins its own transaction; otherwise
        // the edit would become part of the action's undo step.
        input->setValueNotifyingHost(0.8f);

        p.getRandomiser().getRandomGenerator().setSeed(99);
        a.run();
        EXPECT_EQ(undo.getUndoDescription(), a.name);
        bool changed = false;
        for (int k = 0; k < 32; ++k)
        {
            const auto now = readRoute(p, k);
            const auto& was = before[static_cast<size_t>(k)];
            changed = changed || now.source != was.source || now.destination != was.destination
                      || std::abs(now.amount - was.amount) > 1.0e-4f || now.enabled != was.enabled;
        }
        // Guards the undo check below: an action that changed nothing would pass it without
        // proving anything.
        EXPECT_TRUE(changed);

        ASSERT_TRUE(p.performUndo());
        expectRoutes(before);
        // One undo takes back the routes but leaves the input at 0.8, and "Edit" is next in line.
        // That shows the pending edit was stored in its own step.
        EXPECT_NEAR(input->getValue(), 0.8f, 1.0e-6f);
        EXPECT_EQ(undo.getUndoDescription(), "Edit");
    }
}

TEST_F(MatrixFixture, ScrambledVeskRouteOntoALinkedPannerBandIsSuspended)
{
    constexpr int panner = 3;
    p.getSlotActions().setSlotEffectType(panner, multibandPanner, false);
    setParameterNotifyingHost(tree, slotParameterId(panner, multibandPanner, "mode"), 1.0f); // three bands
    setToggle(p, slotParameterId(panner, multibandPanner, "linkMidHigh"), true);
    const int band = slotDestinationId(panner, 72); // the high band: linked, so not available
    const Route vesk{true, 16, 55, 0.5f, 0};
    const Route lfo{true, 1, band, -0.5f, 1};

    // A seed whose scramble leaves the Vesk source on the band, derived from the twin.
    juce::int64 seed = 0;
    std::vector<int> kept;
    std::vector<int> sources, destinations;
    // The loop ends as soon as a seed is found, so `kept`, `sources` and `destinations` still hold
    // that seed's values and serve as the expectations below. A later iteration would overwrite
    // them.
    for (juce::int64 candidate = 1; candidate < 200 && seed == 0; ++candidate)
    {
        juce::Random twin(candidate);
        kept = twinKeptRoutes(twin, {0, 1}, 2);
        sources = {kept[0] == 0 ? vesk.source : lfo.source, kept[1] == 0 ? vesk.source : lfo.source};
        destinations = {kept[0] == 0 ? vesk.destination : lfo.destination,
                        kept[1] == 0 ? vesk.destination : lfo.destination};
        // Amounts and curves are shuffled after these two lists, so the search can leave them out
        // without affecting the pairing it looks for.
        ZorvRandom::shuffle(twin, sources);
        ZorvRandom::shuffle(twin, destinations);
        for (size_t j = 0; j < 2; ++j)
            if (sources[j] == 16 && destinations[j] == band)
                seed = candidate;
    }
    // Fails here, with a clear cause, if none of the 199 candidate seeds gives the pairing,
    // instead of letting the later checks run on the wrong case.
    ASSERT_NE(seed, 0);

    writeRoute(p, 0, vesk);
    writeRoute(p, 1, lfo);
    p.getRandomiser().getRandomGenerator().setSeed(seed);
    randomPassesOf(p).scrambleMatrixRoutes(0, 1.0f);

    for (size_t j = 0; j < 2; ++j)
    {
        const int k = kept[j];
        const auto r = readRoute(p, k);
        EXPECT_EQ(r.source, sources[j]);
        EXPECT_EQ(r.destination, destinations[j]);
        // Suspending turns the route off but leaves its source and destination in place, and notes
        // the band as the suspended destination. The other route stays enabled and has 0 noted.
        const bool suspended = sources[j] == 16 && destinations[j] == band;
        EXPECT_EQ(r.enabled, !suspended) << "route " << k + 1;
        EXPECT_EQ(p.getModulationMatrix().getSuspendedVeskRoute(k), suspended ? band : 0);
    }
}

TEST_F(MatrixFixture, NonFiniteProfileStrengthsLeaveRoutesFinite)
{
    fillBank(0);
    const auto before = allRoutes();
    auto& profile = p.getRandomiser().getRandomisationProfile();
    // Both the left and the right strengths are set, so the outcome does not depend on which of
    // them an action reads. NaN compares false with any number, so a plain test for zero or below
    // would let it through.
    profile.matrixRandomRight = std::numeric_limits<float>::quiet_NaN();
    profile.matrixRandomLeft = std::numeric_limits<float>::quiet_NaN();
    profile.matrixScrambleRight = std::numeric_limits<float>::quiet_NaN();
    profile.matrixScrambleLeft = std::numeric_limits<float>::quiet_NaN();
    p.getRandomiser().randomiseMatrixAmountsAction(0); // counts as strength 0: draws, changes nothing
    p.getRandomiser().randomiseMatrixPage(0);
    p.getRandomiser().scrambleMatrixRoutesAction(0);
    p.getRandomiser().shuffleMatrixSourcesAction(0);
    // Also catches a NaN that reached an amount, because a near comparison with NaN fails.
    expectRoutes(before);
}
