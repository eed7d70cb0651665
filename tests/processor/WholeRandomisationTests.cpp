/*
 * Tests the randomiser actions that work on the whole instance: effect order, effect presence,
 * randomise all and structural randomise all. Many cases seed a second generator like the
 * processor's, predict the result by making the same draws in the same order, and then compare
 * both the outcome and the generators. Single passes are run through randomPassesOf, while
 * complete actions with their undo step go through getRandomiser. Draw order is part of what is
 * tested, so adding, dropping or moving one draw in the randomiser breaks these cases even if the
 * results still look random.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraws.h"
#include "model/SlotParameterIds.h"
#include "tests/processor/UndoStepCheck.h"
#include "tests/processor/RandomPassesOf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int timeSlicerType = 22;
constexpr int pannerType = 23;
constexpr int freezeNumber = 47;

// Routes are numbered from 0 in the tests and from 1 in the identifiers, padded to two digits:
// route 0 with "Lock" gives mod01Lock, and route 20 with "Amount" gives mod21Amount.
juce::String routeId(int route, const char* suffix)
{
    return "mod" + juce::String(route + 1).paddedLeft('0', 2) + suffix;
}

void setPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float value)
{
    setParameterNotifyingHost(p.getParameterTree(), id, value);
}

// Reads the live value in plain units, the counterpart of setPlain, so no flush is needed between
// the two.
float plain(ZorvVeskAudioProcessor& p, const juce::String& id)
{
    return readRawParameter(p.getParameterTree(), id);
}

void lockSlot(ZorvVeskAudioProcessor& p, int slot)
{
    setPlain(p, slotLockParameterId(slot), 1.0f);
}

// The default amount of 0.5 is clearly above zero, so a pass that zeroes the amount can be told
// from one that leaves it alone.
void setRoute(ZorvVeskAudioProcessor& p, int route, int destination, bool enabled = true, float amount = 0.5f)
{
    setPlain(p, routeId(route, "Source"), 1.0f);
    setPlain(p, routeId(route, "Destination"), static_cast<float>(destination));
    setPlain(p, routeId(route, "Amount"), amount);
    setPlain(p, routeId(route, "Enabled"), enabled ? 1.0f : 0.0f);
}

// Two generators with one seed: the processor's, and the test's own for the expected draws.
struct SeededPair
{
    juce::Random reference;
    // Seeding happens on construction, so build this after all setup and right before the pass
    // under test. Any draw made by the processor in between would put the two generators out of
    // step.
    explicit SeededPair(ZorvVeskAudioProcessor& p, juce::int64 seed) : reference(seed) { p.getRandomiser().getRandomGenerator().setSeed(seed); }
};

// The same number of steps taken since seeding.
bool sameState(juce::Random& a, juce::Random& b)
{
    // Takes one more number from each generator, so both move on. Use it as the last check for a
    // seed.
    return a.nextInt() == b.nextInt();
}

// Expected order: unlocked slots keyed by a biased draw in position order, sorted by key and put
// back into the unlocked positions.
EffectOrder expectedRandomOrder(const EffectOrder& current, const std::array<bool, 10>& locked,
                                const std::array<float, 10>& biasOfSlot, juce::Random& reference)
{
    std::vector<std::pair<float, int>> keyed;
    std::vector<int> freePositions;
    for (int position = 0; position < 10; ++position)
    {
        // The order array is indexed by position and holds slot numbers, whereas locks and biases
        // are indexed by slot.
        const int slot = current[static_cast<size_t>(position)];
        // A locked slot is skipped before the draw, so it uses up no random number. Drawing and
        // discarding one would shift the key of every later slot.
        if (locked[static_cast<size_t>(slot)])
            continue;
        freePositions.push_back(position);
        keyed.emplace_back(ZorvRandom::biasedRandom(reference, biasOfSlot[static_cast<size_t>(slot)]), slot);
    }
    // Only the keys are compared, and the stable sort leaves slots with equal keys in their
    // current order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Starting from the current order leaves locked slots where they are. For example, with
    // positions 0 to 2 holding 4, 0, 9 and slot 0 locked, the free positions are 0 and 2. Keys of
    // 0.7 for slot 4 and 0.2 for slot 9 sort to 9, 4, which gives 9, 0, 4.
    EffectOrder order = current;
    for (size_t k = 0; k < keyed.size(); ++k)
        order[static_cast<size_t>(freePositions[k])] = keyed[k].second;
    return order;
}
} // namespace

TEST(WholeRandomisationOrder, KeysFollowTheProfileBiasAndLocksKeepTheirPositions)
{
    for (const juce::int64 seed : {1, 77, 123456789})
    {
        SCOPED_TRACE(seed);
        ZorvVeskAudioProcessor p;
        // The start order differs from the identity, so mixing up slot and position anywhere in
        // the pass changes the result.
        const EffectOrder start{4, 0, 9, 1, 8, 2, 7, 3, 6, 5};
        ASSERT_TRUE(p.getSlotActions().setEffectOrder(start, nullptr));
        // Slots 6 and 1 now hold type 3, as slot 3 does by default. All three share one bias
        // entry, which shows that the profile is indexed by type and not by slot.
        p.getSlotActions().setSlotEffectType(6, 3, false);
        p.getSlotActions().setSlotEffectType(1, 3, false);
        auto& bias = p.getRandomiser().getRandomisationProfile().orderBias;
        bias[3] = 0.9f;
        bias[8] = -0.6f;
        bias[2] = 3.0f; // limited to 1 by the draw
        std::array<bool, 10> locked{};
        for (const int s : {0, 8, 5})
        {
            lockSlot(p, s);
            locked[static_cast<size_t>(s)] = true;
        }

        // Resolves each slot's bias through its current type, so it must come after the type
        // changes above.
        std::array<float, 10> biasOfSlot{};
        for (int s = 0; s < 10; ++s)
            biasOfSlot[static_cast<size_t>(s)] = bias[static_cast<size_t>(p.getSlotChain().getSlotEffectType(s))];

        SeededPair seeded(p, seed);
        // The prediction uses the start order, since draws are made by position and not by slot
        // number.
        const auto expected = expectedRandomOrder(start, locked, biasOfSlot, seeded.reference);
        randomPassesOf(p).randomiseEffectOrder();

        EXPECT_EQ(p.getSlotChain().getEffectOrder(), expected);
        EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), formatEffectOrder(expected));
        for (int position = 0; position < 10; ++position)
            if (locked[static_cast<size_t>(start[static_cast<size_t>(position)])])
            {
                // Checks the prediction itself. Together with the equality above, it proves that
                // locked slots stayed in place in the real order too.
                EXPECT_EQ(expected[static_cast<size_t>(position)], start[static_cast<size_t>(position)]);
            }
        EXPECT_TRUE(sameState(p.getRandomiser().getRandomGenerator(), seeded.reference));
    }
}

TEST(WholeRandomisationOrder, AllSlotsLockedDrawsNothingAndKeepsTheOrder)
{
    ZorvVeskAudioProcessor p;
    const EffectOrder start{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(p.getSlotActions().setEffectOrder(start, nullptr));
    for (int s = 0; s < 10; ++s)
        lockSlot(p, s);
    SeededPair seeded(p, 5);
    randomPassesOf(p).randomiseEffectOrder();
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), start);
    // Equal generators show that the pass made no draw at all, not merely that its result was
    // thrown away.
    EXPECT_TRUE(sameState(p.getRandomiser().getRandomGenerator(), seeded.reference));
}

TEST(WholeRandomisationOrder, PositiveBiasMovesASlotTowardTheEnd)
{
    ZorvVeskAudioProcessor p;
    p.getRandomiser().getRandomisationProfile().orderBias.fill(0.0f);
    p.getRandomiser().getRandomisationProfile().orderBias[4] = 1.0f; // slot 4 holds type 4
    p.getRandomiser().getRandomGenerator().setSeed(2024);
    // With the other biases at 0, slot 4 with key u^(1/5) beats a uniform key with probability
    // 5/6, so over nine rivals its mean position is 9 × 5/6 = 7.5. The limit of 7.0 leaves room
    // for chance over 300 rolls.
    int sum = 0;
    constexpr int rolls = 300;
    for (int i = 0; i < rolls; ++i)
    {
        // Each roll starts from the order the last one left, which does no harm because every slot
        // is given a new key.
        randomPassesOf(p).randomiseEffectOrder();
        const auto order = p.getSlotChain().getEffectOrder();
        sum += static_cast<int>(std::find(order.begin(), order.end(), 4) - order.begin());
    }
    // Uniform would average 4.5; the key u^(1/5) puts it far later.
    EXPECT_GT(static_cast<double>(sum) / rolls, 7.0);
}

TEST(WholeRandomisationOrder, ActionIsOneNamedUndoStep)
{
    ZorvVeskAudioProcessor p;
    // The fixed seed makes the outcome repeatable. The helper needs an order that differs from the
    // identity, or its check that the action took effect would fail.
    p.getRandomiser().getRandomGenerator().setSeed(31);
    zorv::test::expectSingleUndoStep(
        p, "Randomise effect order", [&p] { p.getRandomiser().randomiseEffectOrderAction(); },
        [&p] { return p.getSlotChain().getEffectOrder() != makeIdentityOrder(); });
    EXPECT_EQ(p.getParameterTree().state.getProperty("effectOrder").toString(), "0,1,2,3,4,5,6,7,8,9");
}

TEST(WholeRandomisationPresence, DrawsOncePerExposedSlotInSlotOrder)
{
    for (const juce::int64 seed : {3, 4242, 987654321})
    {
        SCOPED_TRACE(seed);
        ZorvVeskAudioProcessor p;
        p.getSlotActions().setSlotEffectType(1, pannerType, false);
        p.getSlotActions().setSlotEffectType(2, timeSlicerType, false);
        // The granular engine exempts a time slicer from the roll, so slot 2 must use no draw
        // while slot 3, with the same type, uses one.
        setPlain(p, slotParameterId(2, timeSlicerType, "engine"), 1.0f); // granular: always present
        p.getSlotActions().setSlotEffectType(3, timeSlicerType, false);                    // hard engine: rolls
        lockSlot(p, 0);
        auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
        // The weights are indexed by type. Half for most types lets the drawn numbers decide, so a
        // draw out of sequence is likely to show in the mixes.
        presence.fill(0.5f);
        presence[7] = 2.0f;  // limited to 1: never silenced
        presence[8] = -1.0f; // limited to 0: always silenced

        for (int s = 0; s < 10; ++s)
        {
            const int type = p.getSlotChain().getSlotEffectType(s);
            // A mix above zero is needed everywhere beforehand, because silencing shows only as a
            // mix of 0.
            setPlain(p, slotParameterId(s, type, "mix"), 0.75f);
        }

        SeededPair seeded(p, seed);
        std::array<bool, 10> present{};
        for (int s = 0; s < 10; ++s)
        {
            // These three slots are present without a draw, each for its own reason. Taking a
            // number for them here would misalign the remaining seven.
            if (s <= 2)
            {
                present[static_cast<size_t>(s)] = true; // locked, panner, granular slicer
                continue;
            }
            const float weight = juce::jlimit(0.0f, 1.0f, presence[static_cast<size_t>(p.getSlotChain().getSlotEffectType(s))]);
            // The draw lies from 0 up to but not including 1, so a weight of 1 always wins and a
            // weight of 0 never does. Slots 7 and 8 still use up a draw although their outcome is
            // fixed.
            present[static_cast<size_t>(s)] = weight > ZorvRandom::nextFloat(seeded.reference);
        }

        randomPassesOf(p).applyEffectPresence();

        for (int s = 0; s < 10; ++s)
        {
            const int type = p.getSlotChain().getSlotEffectType(s);
            // The mix is either left at 0.75 or set to 0; the pass does not scale it by the
            // weight.
            EXPECT_NEAR(plain(p, slotParameterId(s, type, "mix")), present[static_cast<size_t>(s)] ? 0.75f : 0.0f, 1.0e-5f) << s;
        }
        EXPECT_TRUE(present[7]);
        EXPECT_FALSE(present[8]);
        EXPECT_TRUE(sameState(p.getRandomiser().getRandomGenerator(), seeded.reference));
    }
}

TEST(WholeRandomisationPresence, SilencedSlotsLoseTheirUnlockedRoutes)
{
    ZorvVeskAudioProcessor p;
    auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
    // All other weights are 1, so only slots 4 and 3 are silenced and no seed is needed.
    presence.fill(1.0f);
    presence[4] = 0.0f;                       // slot 4 is always silenced
    presence[timeSlicerType] = 0.0f;          // and slot 3, now a hard-engine slicer
    p.getSlotActions().setSlotEffectType(3, timeSlicerType, false);

    struct RouteCase
    {
        const char* label;
        int destination;
        bool enabled;
        bool locked;
        bool zeroed;
    };
    // Only enabled, unlocked routes into slot 4 lose their amount, and its freeze destination is
    // exempt. Routes to the silenced slicer in slot 3 keep theirs. Extras are laid out in blocks
    // of ten slots, so 10 * 3 + 4 past the base is slot 4 in block 3.
    const RouteCase routes[] = {
        {"parameter of the silenced slot", slotDestinationId(4, 1), true, false, true},
        {"its I|O", slotActivationDestinationBase + 4, true, false, true},
        {"its beat", slotBeatDestinationBase + 4, true, false, true},
        {"one of its extras", slotExtraDestinationBase + 10 * 3 + 4, true, false, true},
        {"its freeze", slotDestinationId(4, freezeNumber), true, false, false},
        {"disabled", slotDestinationId(4, 2), false, false, false},
        {"locked route", slotDestinationId(4, 3), true, true, false},
        {"the silenced slicer", slotDestinationId(3, 1), true, false, false},
        {"a present slot", slotDestinationId(5, 1), true, false, false},
        {"global input", 1, true, false, false},
        {"a legacy destination", 20, true, false, false},
        {"global vesk", veskDestination, true, false, false},
    };
    // Row k of the table becomes route k, so the rows fill routes 0 to 11. These lie outside the
    // second bank, and the page lock set further down does not cover them.
    for (int k = 0; k < static_cast<int>(std::size(routes)); ++k)
    {
        setRoute(p, k, routes[k].destination, routes[k].enabled);
        if (routes[k].locked)
            setPlain(p, routeId(k, "Lock"), 1.0f);
    }
    // A page lock protects every route of the second bank.
    setRoute(p, 20, slotDestinationId(4, 1));
    setPlain(p, "matrixPage2Lock", 1.0f);

    randomPassesOf(p).applyEffectPresence();

    for (int k = 0; k < static_cast<int>(std::size(routes)); ++k)
        EXPECT_NEAR(plain(p, routeId(k, "Amount")), routes[k].zeroed ? 0.0f : 0.5f, 1.0e-5f) << routes[k].label;
    // Route 20 matches the first row of the table apart from its bank, so only the page lock can
    // account for its amount surviving.
    EXPECT_NEAR(plain(p, routeId(20, "Amount")), 0.5f, 1.0e-5f);
    EXPECT_EQ(plain(p, slotParameterId(4, 4, "mix")), 0.0f);
    // The slicer is silenced even though its route kept its amount, so the two effects of the pass
    // are checked separately.
    EXPECT_EQ(plain(p, slotParameterId(3, timeSlicerType, "mix")), 0.0f);
}

namespace
{
// A modulator missing from this list would draw during randomise all and shift each expected
// number after it. Extend it when a lockable modulator is added.
constexpr const char* modulatorLocks[] = {"lfo1Lock",  "lfo2Lock",   "lfo3Lock",  "lfo4Lock",     "lfo5Lock",    "lfo6Lock",
                                          "displaceLock", "affectLock", "alterLock", "stepSeq1Lock", "stepSeq2Lock"};

// Modulators and both matrix pages locked: they draw nothing, so only the order, the presence
// pass and Vesk draw.
void lockModulatorsAndMatrix(ZorvVeskAudioProcessor& p)
{
    for (const auto* id : modulatorLocks)
        setPlain(p, id, 1.0f);
    setPlain(p, "matrixPage1Lock", 1.0f);
    setPlain(p, "matrixPage2Lock", 1.0f);
}

// Lists the types by slot number, not by position in the effect order, so a reorder alone does not
// change the result.
std::array<int, 10> slotTypes(ZorvVeskAudioProcessor& p)
{
    std::array<int, 10> types{};
    for (int s = 0; s < 10; ++s)
        types[static_cast<size_t>(s)] = p.getSlotChain().getSlotEffectType(s);
    return types;
}

float snappedVesk(ZorvVeskAudioProcessor& p, float normalisedDraw)
{
    auto* vesk = p.getParameterTree().getParameter("vesk");
    // Converts to plain units and back, so that the draw picks up the same snapping as the stored
    // parameter. A raw draw could differ from it by up to half a step.
    return vesk->convertTo0to1(vesk->convertFrom0to1(normalisedDraw));
}
} // namespace

TEST(WholeRandomisationAll, OrderThenVeskDrawInSequence)
{
    for (const juce::int64 seed : {11LL, 65537LL, 2718281828LL})
    {
        SCOPED_TRACE(seed);
        ZorvVeskAudioProcessor p;
        // Multiband Panners have nothing to randomise and are always present.
        for (int s = 0; s < 10; ++s)
            p.getSlotActions().setSlotEffectType(s, pannerType, false);
        // The locks must be in place before randomiseAll runs, as the prediction below allows for
        // ten order keys and one Vesk draw only.
        lockModulatorsAndMatrix(p);
        p.getRandomiser().getRandomisationProfile().orderBias[pannerType] = 0.4f;
        // Moves the limiter away from 0.215, so the value expected below can only have been
        // written by the action.
        setPlain(p, "limiterAmount", 0.9f);

        SeededPair seeded(p, seed);
        std::array<float, 10> bias{};
        // All ten slots hold the panner, so they share its order bias of 0.4.
        bias.fill(0.4f);
        const auto expectedOrder = expectedRandomOrder(makeIdentityOrder(), {}, bias, seeded.reference);
        // This draw must come after the order prediction because both use the same generator.
        // Swapping the two lines would give Vesk the number meant for the first slot's key.
        const float expectedVesk = snappedVesk(p, ZorvRandom::nextFloat(seeded.reference));

        p.getRandomiser().randomiseAll();

        EXPECT_EQ(p.getSlotChain().getEffectOrder(), expectedOrder);
        EXPECT_FLOAT_EQ(p.getParameterTree().getParameter("vesk")->getValue(), expectedVesk);
        EXPECT_NEAR(plain(p, "limiterAmount"), 0.215f, 1.0e-6f);
        // Confirms that nothing else drew: not the panners, which are exempt from the presence
        // roll, nor the locked modulators and matrix.
        EXPECT_TRUE(sameState(p.getRandomiser().getRandomGenerator(), seeded.reference));
    }
}

TEST(WholeRandomisationAll, LimiterLockKeepsTheLimiterAmount)
{
    // Runs both cases through both whole actions, since each of them sets the limiter and has to
    // respect the lock.
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE(locked);
        ZorvVeskAudioProcessor p;
        setPlain(p, "limiterAmount", 0.9f);
        if (locked)
            p.getRandomLocks().toggleLimiterRandomLock();
        p.getRandomiser().randomiseAll();
        EXPECT_NEAR(plain(p, "limiterAmount"), locked ? 0.9f : 0.215f, 1.0e-6f);
        p.getRandomiser().getRandomGenerator().setSeed(9);
        p.getRandomiser().structuralRandomiseAll();
        EXPECT_NEAR(plain(p, "limiterAmount"), locked ? 0.9f : 0.215f, 1.0e-6f);
    }
}

TEST(WholeRandomisationAll, LockedSlotsKeepTheirSettingsAndPlace)
{
    ZorvVeskAudioProcessor p;
    for (const int s : {2, 6})
    {
        lockSlot(p, s);
        // In a new instance slot s holds type s, so s serves as both arguments. The mix is set to
        // 0.6 so that the check does not rest on default values alone.
        setPlain(p, slotParameterId(s, s, "mix"), 0.6f);
    }
    const auto before = p.getSlotChain().getEffectOrder();
    std::vector<float> lockedValues;
    // Collects each parameter in the catalogue for the two locked effects, so a parameter added
    // there later is covered without changing this test.
    auto readLocked = [&p] {
        std::vector<float> values;
        for (const int s : {2, 6})
            for (const auto& spec : effectParameterSpecs(s))
                values.push_back(plain(p, slotParameterId(s, s, spec.id)));
        return values;
    };
    lockedValues = readLocked();
    p.getRandomiser().getRandomGenerator().setSeed(404);
    p.getRandomiser().randomiseAll();
    // Exact float equality is intended: a locked slot's parameters must not be written at all, not
    // even with a rounded copy of the same value.
    EXPECT_EQ(readLocked(), lockedValues);
    const auto after = p.getSlotChain().getEffectOrder();
    // Compares where each locked slot sits in the chain. The other eight may trade places around
    // it.
    for (const int s : {2, 6})
        EXPECT_EQ(std::find(after.begin(), after.end(), s) - after.begin(), std::find(before.begin(), before.end(), s) - before.begin());
}

TEST(WholeRandomisationAll, IsOneNamedUndoStep)
{
    ZorvVeskAudioProcessor p;
    // The seed has to give both a changed order and a Vesk value above 0, because the check below
    // asks for both. If the draw sequence changes, another seed may be needed.
    p.getRandomiser().getRandomGenerator().setSeed(8080);
    zorv::test::expectSingleUndoStep(
        p, "Randomise all", [&p] { p.getRandomiser().randomiseAll(); },
        [&p] {
            return p.getSlotChain().getEffectOrder() != makeIdentityOrder()
                   && p.getParameterTree().getParameter("vesk")->getValue() > 0.0f;
        });
}

TEST(WholeRandomisationStructural, WeightsDecideTheNewTypes)
{
    struct Case
    {
        const char* label;
        // Slots outside this list are locked, and their types are compared before and after the
        // roll.
        std::vector<int> unlocked;          // the other slots are locked
        std::vector<std::pair<int, int>> startTypes; // slot, type
        std::vector<std::pair<int, float>> weights;  // type, allPresence; every other weight 0
        std::vector<std::pair<int, int>> expected;   // slot, type after the roll
    };
    // Just one or two types carry weight in each case, so the expected slots come out the same for
    // any seed. In the fourth case slot 1 is rolled before slot 5 and takes type 19, which is then
    // no longer free for slot 5.
    const Case cases[] = {
        {"the only weighted type", {9}, {}, {{15, 0.7f}}, {{9, 15}}},
        {"a weight above 1 counts as 1, the only one", {4}, {}, {{12, 5.0f}}, {{4, 12}}},
        {"an unlocked slot may draw its own type again", {6}, {}, {{6, 1.0f}}, {{6, 6}}},
        {"the first unlocked slot takes the weighted type", {1, 5}, {}, {{19, 0.3f}}, {{1, 19}}},
        {"the panner is never drawn and never replaced", {3, 4}, {{4, 23}}, {{23, 1.0f}, {8, 1.0f}}, {{4, 23}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ZorvVeskAudioProcessor p;
        // The start types are set before the locks and before the snapshot, so the comparison of
        // locked slots begins from them.
        for (const auto& [slot, type] : c.startTypes)
            p.getSlotActions().setSlotEffectType(slot, type, false);
        for (int s = 0; s < 10; ++s)
            if (std::find(c.unlocked.begin(), c.unlocked.end(), s) == c.unlocked.end())
                lockSlot(p, s);
        auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
        presence.fill(0.0f);
        for (const auto& [type, weight] : c.weights)
            presence[static_cast<size_t>(type)] = weight;
        const auto before = slotTypes(p);

        p.getRandomiser().getRandomGenerator().setSeed(1234);
        p.getRandomiser().structuralRandomiseAll();

        const auto after = slotTypes(p);
        for (int s = 0; s < 10; ++s)
            if (std::find(c.unlocked.begin(), c.unlocked.end(), s) == c.unlocked.end())
            {
                EXPECT_EQ(after[static_cast<size_t>(s)], before[static_cast<size_t>(s)]) << "locked slot " << s;
            }
        for (const auto& [slot, type] : c.expected)
        {
            EXPECT_EQ(after[static_cast<size_t>(slot)], type) << slot;
            // The type must also be in the tree's state, since that is what is saved and what undo
            // restores.
            EXPECT_EQ(static_cast<int>(p.getParameterTree().state.getProperty(juce::Identifier(slotTypePropertyId(slot)))), type);
        }
    }
}

// When no free type has any weight, the roll falls back to equal chances instead of leaving the
// slot unchanged. The test rebuilds that choice draw by draw.
TEST(WholeRandomisationStructural, AllWeightsZeroMakeFreeTypesEquallyLikely)
{
    for (const juce::int64 seed : {21, 5150, 99991})
    {
        SCOPED_TRACE(seed);
        ZorvVeskAudioProcessor p;
        // Locked: slots 0 and 5 (types 0 and 5); slot 8 holds a panner.
        lockSlot(p, 0);
        lockSlot(p, 5);
        p.getSlotActions().setSlotEffectType(8, pannerType, false);
        p.getRandomiser().getRandomisationProfile().allPresence.fill(0.0f);

        SeededPair seeded(p, seed);
        std::array<bool, 24> used{};
        // Types held by locked slots are taken from the start, and the panner is marked used
        // because it is never drawn.
        used[0] = used[5] = used[pannerType] = true;
        std::array<int, 10> expected = slotTypes(p);
        for (int s = 0; s < 10; ++s)
        {
            // Slots 0 and 5 are locked and slot 8 holds the panner, so none of them is rolled and
            // none uses a draw.
            if (s == 0 || s == 5 || s == 8)
                continue;
            std::vector<int> candidates;
            // Stopping at the time slicer, type 22, leaves out only the panner. The first rolled
            // slot therefore has 23 - 2 = 21 candidates, and each later one has one fewer.
            for (int t = 0; t <= timeSlicerType; ++t)
                if (!used[static_cast<size_t>(t)])
                    candidates.push_back(t);
            // Equal weights: the e-th unit interval of r × count picks the candidate.
            const float e = ZorvRandom::nextFloat(seeded.reference) * static_cast<float>(candidates.size());
            // With 21 candidates a draw of 0.4 gives 8.4, rounded up to 9, so index 8. Types 0 and
            // 5 are missing from the list, which makes that type 10. A draw of exactly 0 would
            // give index -1, and the clamp turns it into 0.
            const int index = juce::jlimit(0, static_cast<int>(candidates.size()) - 1, static_cast<int>(std::ceil(e)) - 1);
            expected[static_cast<size_t>(s)] = candidates[static_cast<size_t>(juce::jmax(0, index))];
            // Marking the type as used keeps later slots from drawing it, so the free slots end up
            // with distinct types.
            used[static_cast<size_t>(expected[static_cast<size_t>(s)])] = true;
        }

        p.getRandomiser().structuralRandomiseAll();
        // Only the types are compared. They match because the action draws them before anything
        // else; a draw placed ahead of them would change the result.
        EXPECT_EQ(slotTypes(p), expected);
    }
}

TEST(WholeRandomisationStructural, LockedDuplicatesStayAndAreNotDrawn)
{
    ZorvVeskAudioProcessor p;
    // Two locked slots share type 11. The roll has to accept that existing duplicate without
    // adding a third or replacing either one.
    p.getSlotActions().setSlotEffectType(3, 11, false);
    p.getSlotActions().setSlotEffectType(7, 11, false);
    lockSlot(p, 3);
    lockSlot(p, 7);
    auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
    presence.fill(0.0f);
    // With type 11 already taken, no free type has a weight, so the eight open slots fall back to
    // equal chances.
    presence[11] = 1.0f; // the only weight is on a type that locked slots hold
    p.getRandomiser().getRandomGenerator().setSeed(77);

    p.getRandomiser().structuralRandomiseAll();

    const auto types = slotTypes(p);
    EXPECT_EQ(types[3], 11);
    EXPECT_EQ(types[7], 11);
    std::array<int, 24> count{};
    for (int s = 0; s < 10; ++s)
    {
        ++count[static_cast<size_t>(types[static_cast<size_t>(s)])];
        if (s != 3 && s != 7)
        {
            EXPECT_NE(types[static_cast<size_t>(s)], 11) << s;
        }
        EXPECT_NE(types[static_cast<size_t>(s)], pannerType) << s;
    }
    for (int t = 0; t < 24; ++t)
        if (t != 11)
        {
            // Type 11 is left out because its two locked copies are expected. Any other type may
            // appear at most once.
            EXPECT_LE(count[static_cast<size_t>(t)], 1) << "type " << t << " drawn twice";
        }
}

TEST(WholeRandomisationStructural, DrawnTimeSlicerStartsOnTheHardEngine)
{
    // Covers both a slot that changes to the time slicer and one that already holds it and draws
    // it again. The engine must be reset in either case.
    for (const int startType : {5, timeSlicerType})
    {
        SCOPED_TRACE(startType);
        ZorvVeskAudioProcessor p;
        for (int s = 1; s < 10; ++s)
            lockSlot(p, s);
        p.getSlotActions().setSlotEffectType(0, startType, false);
        // The granular engine is chosen beforehand, even while the slot holds type 5, so the 0
        // expected below has to come from the action and not from a default.
        setPlain(p, slotParameterId(0, timeSlicerType, "engine"), 1.0f);
        auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
        presence.fill(0.0f);
        presence[timeSlicerType] = 1.0f;

        p.getRandomiser().structuralRandomiseAll();

        EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), timeSlicerType);
        EXPECT_EQ(plain(p, slotParameterId(0, timeSlicerType, "engine")), 0.0f);
    }
}

TEST(WholeRandomisationStructural, AllSlotsLockedChangeNoTypeAndNoOrder)
{
    ZorvVeskAudioProcessor p;
    // A start order other than the identity reveals a reset to the default order as well as a
    // shuffle.
    const EffectOrder start{3, 1, 4, 0, 5, 9, 2, 6, 8, 7};
    ASSERT_TRUE(p.getSlotActions().setEffectOrder(start, nullptr));
    for (int s = 0; s < 10; ++s)
        lockSlot(p, s);
    const auto before = slotTypes(p);
    p.getRandomiser().getRandomGenerator().setSeed(3);
    p.getRandomiser().structuralRandomiseAll();
    EXPECT_EQ(slotTypes(p), before);
    EXPECT_EQ(p.getSlotChain().getEffectOrder(), start);
}

TEST(WholeRandomisationStructural, IsOneNamedUndoStep)
{
    ZorvVeskAudioProcessor p;
    for (int s = 1; s < 10; ++s)
        lockSlot(p, s);
    auto& presence = p.getRandomiser().getRandomisationProfile().allPresence;
    presence.fill(0.0f);
    // One open slot and one weighted type leave a single possible outcome, so this case needs no
    // seed.
    presence[14] = 1.0f;
    zorv::test::expectSingleUndoStep(
        p, "Structural randomise all", [&p] { p.getRandomiser().structuralRandomiseAll(); },
        [&p] { return p.getSlotChain().getSlotEffectType(0) == 14; });
    // The helper has already undone the action, so slot 0 must be back at its starting type 0.
    EXPECT_EQ(p.getSlotChain().getSlotEffectType(0), 0);
}
