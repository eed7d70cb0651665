/*
 * Checks the building blocks that randomisation rests on: single random draws, lookups of which
 * parameters and destinations may be randomised, lock queries and the profile's starting values.
 * The draw tests run a juce::Random beside a second generator with the same seed, so both value
 * and number of steps consumed must agree or later comparisons drift apart. The lookup and lock
 * tests build a processor, change parameters through setPlain and then query, so earlier changes
 * in a test stay in force for its later checks.
 */
#include <gtest/gtest.h>

#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraws.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"

#include <cmath>
#include <cstdint>

namespace
{
// The generator's definition, independent of juce::Random: a 48-bit linear congruential step.
struct ReferenceGenerator
{
    // Holds the seed unmasked at first; the first step reduces it to 48 bits.
    std::uint64_t s;
    std::uint32_t step()
    {
        // The product may wrap at 64 bits without harm, because the mask keeps just the low 48
        // bits and those are unaffected by the wrap.
        s = (s * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        // Hands out the upper 32 of the 48 bits; the low 16 stay behind in the state and influence
        // later steps.
        return static_cast<std::uint32_t>(s >> 16);
    }
};

// Writes to the same parameter tree that the lookup tests pass to the functions under test, so a
// change shows in the next query.
void setPlain(ZorvVeskAudioProcessor& p, const juce::String& id, float value)
{
    setParameterNotifyingHost(p.getParameterTree(), id, value);
}
} // namespace

TEST(RandomDraws, FollowTheGeneratorDefinition)
{
    juce::Random random(12345);
    ReferenceGenerator reference{12345};
    for (int i = 0; i < 200; ++i)
    {
        // Each of the three draws in a round must consume exactly one step. An extra or missing
        // step would shift the reference and fail the comparisons that follow.
        const float f = ZorvRandom::nextFloat(random);
        EXPECT_EQ(f, std::min(static_cast<float>(reference.step()) / 4294967296.0f, ZorvRandom::largestBelowOne));
        const int n = ZorvRandom::nextInt(random, 7 + i);
        // Maps a 32-bit step into 0..n-1 by multiplying and keeping the upper half: a step of
        // 0x80000000 with n = 7 gives 3.5, cut to 3.
        EXPECT_EQ(n, static_cast<int>((static_cast<std::uint64_t>(reference.step()) * static_cast<std::uint64_t>(7 + i)) >> 32));
        // The boolean is bit 30 of the step, not the lowest or the highest bit.
        EXPECT_EQ(ZorvRandom::nextBool(random), (reference.step() & 0x40000000u) != 0);
    }
}

TEST(RandomDraws, FloatNeverReachesOne)
{
    // A state whose next step yields 0xFFFFFFFF in the upper bits would round to 1.0f without the cap.
    EXPECT_LT(ZorvRandom::largestBelowOne, 1.0f);
    // Pins the cap to the float directly below 1, so it alters no draw that was already below 1.
    EXPECT_EQ(std::nextafter(1.0f, 0.0f), ZorvRandom::largestBelowOne);
    // A float has 24 significant bits, so 0xFFFFFFFF rounds up to 2^32 and the quotient is exactly
    // 1.
    EXPECT_EQ(static_cast<float>(0xFFFFFFFFu) / 4294967296.0f, 1.0f);
}

TEST(RandomDraws, BiasedRandomExponents)
{
    struct Case
    {
        float bias;
        float effective;
    };
    // The effective bias is limited to -1..1, so 3 acts as 1 and -2 as -1, and a tiny bias such as
    // 5e-5 counts as none.
    const Case cases[] = {{0.0f, 0.0f}, {5e-5f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {-0.5f, -0.5f}, {-2.0f, -1.0f}};
    for (const auto& c : cases)
    {
        // Two generators with one seed: b reveals the uniform draw that biasedRandom takes from a.
        juce::Random a(99), b(99);
        const float u = std::clamp(ZorvRandom::nextFloat(b), 1.0e-6f, 0.999999f);
        float expected = u;
        // With u = 0.5, a bias of 1 gives 0.5^(1/5), about 0.87; a bias of -1 mirrors that to
        // about 0.13.
        if (c.effective > 0.0f)
            expected = std::pow(u, 1.0f / (1.0f + 4.0f * c.effective));
        else if (c.effective < 0.0f)
            expected = 1.0f - std::pow(1.0f - u, 1.0f / (1.0f - 4.0f * c.effective));
        EXPECT_FLOAT_EQ(ZorvRandom::biasedRandom(a, c.bias), expected) << c.bias;
    }
    // A positive bias moves the mean toward 1.
    juce::Random r(7);
    double sum = 0.0;
    for (int i = 0; i < 4000; ++i)
        sum += ZorvRandom::biasedRandom(r, 1.0f);
    // The seed is fixed, so the result repeats from run to run; the tolerance is about nine
    // standard errors of a mean over 4000 draws.
    EXPECT_NEAR(sum / 4000.0, 5.0 / 6.0, 0.02); // mean of u^(1/5)
}

TEST(RandomDraws, ShuffleDrawsFromTheEndAndSkipsShortLists)
{
    std::array<int, 5> list{0, 1, 2, 3, 4};
    juce::Random random(4242);
    ReferenceGenerator reference{4242};
    std::array<int, 5> expected = list;
    // Walks from the last index down to 1 and swaps with a partner in 0..i, the element itself
    // included. Five elements therefore take four draws, the first with a range of 5.
    for (int i = 4; i >= 1; --i)
        std::swap(expected[static_cast<size_t>(i)],
                  expected[static_cast<size_t>((static_cast<std::uint64_t>(reference.step()) * static_cast<std::uint64_t>(i + 1)) >> 32)]);
    ZorvRandom::shuffle(random, list);
    EXPECT_EQ(list, expected);

    std::array<int, 1> single{3};
    // The untouched twin shows that shuffling one element takes no draw: both generators must
    // still give the same next number.
    juce::Random untouched(1), copy(1);
    ZorvRandom::shuffle(untouched, single);
    EXPECT_EQ(untouched.nextInt(), copy.nextInt());
}

TEST(RandomisationLookups, RatchetCountFloorAndOthers)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    // Only the matching combination has a floor here. Another parameter, an id that belongs to a
    // different type, and an unknown id each give zero.
    EXPECT_NEAR(randomFloorForSlotParameter(tree, 2, 7, slotParameterId(2, 7, "count")), 1.0f / 15.0f, 1e-6f);
    EXPECT_EQ(randomFloorForSlotParameter(tree, 2, 7, slotParameterId(2, 7, "mix")), 0.0f);
    EXPECT_EQ(randomFloorForSlotParameter(tree, 2, 8, slotParameterId(2, 7, "count")), 0.0f);
    EXPECT_EQ(randomFloorForSlotParameter(tree, 2, 7, "noSuchParameter"), 0.0f);
}

TEST(RandomisationLookups, RandomisableIdsFollowEngineAndGlitchFlag)
{
    ZorvVeskAudioProcessor p;
    auto& tree = p.getParameterTree();
    const int slot = 4;

    // Type 23 offers nothing to randomise, so callers must cope with an empty list.
    EXPECT_TRUE(randomisableSlotParameterIds(tree, slot, 23, false).isEmpty());

    // With engine at 1 the list for type 22 is empty whatever the flag says, and asking about type
    // 21 in the same slot is still answered with false.
    setPlain(p, slotParameterId(slot, 22, "engine"), 1.0f);
    EXPECT_TRUE(isTimeSlicerGranular(tree, slot, 22));
    EXPECT_FALSE(isTimeSlicerGranular(tree, slot, 21));
    EXPECT_TRUE(randomisableSlotParameterIds(tree, slot, 22, false).isEmpty());
    EXPECT_TRUE(randomisableSlotParameterIds(tree, slot, 22, true).isEmpty());

    setPlain(p, slotParameterId(slot, 22, "engine"), 0.0f);
    EXPECT_FALSE(isTimeSlicerGranular(tree, slot, 22));
    juce::StringArray glitch;
    // Builds the expectation from the parameter table, so an id that is absent or not randomisable
    // drops out. The order matters, because the string arrays are compared element by element.
    for (const auto* id : {"decelAccel", "pitch", "jitter", "probability"})
        if (const auto* spec = findEffectParameterSpec(22, id); spec != nullptr && spec->randomisable)
            glitch.add(slotParameterId(slot, 22, id));
    // Guards against two empty lists passing as equal.
    EXPECT_FALSE(glitch.isEmpty());
    EXPECT_EQ(randomisableSlotParameterIds(tree, slot, 22, true), glitch);

    // The flag only restricts the Time Slicer; others list every randomisable record in order.
    for (int type : {0, 7, 18, 22})
    {
        juce::StringArray expected;
        for (const auto& spec : effectParameterSpecs(type))
            if (spec.randomisable)
                expected.add(slotParameterId(slot, type, spec.id));
        EXPECT_EQ(randomisableSlotParameterIds(tree, slot, type, false), expected) << type;
        if (type != 22)
        {
            EXPECT_EQ(randomisableSlotParameterIds(tree, slot, type, true), expected) << type;
        }
    }
}

TEST(RandomisationLookups, FreezeAndMatrixExclusions)
{
    // Index is the slot, value the effect type in it. Slot 7 holds type 23 instead of 7, which is
    // what the cases for that slot depend on.
    std::array<int, 10> types{0, 1, 2, 3, 4, 5, 6, 23, 8, 9};
    struct Case
    {
        int destination;
        bool freeze;
        bool excluded;
    };
    // Index 70 is excluded in slot 7 but allowed in slot 5, so the answer depends on the type in
    // the slot as well as on the destination.
    const Case cases[] = {
        {slotDestinationId(0, 47), true, true},
        {slotDestinationId(9, 47), true, true},
        {slotDestinationId(7, 70), false, true},  // extra destination of a panner slot
        {slotDestinationId(7, 1), false, true},
        {slotDestinationId(7, 65), false, true},  // activation of a panner slot
        {slotDestinationId(5, 70), false, false},
        {slotDestinationId(5, 66), false, false},
        {0, false, false},
        {12, false, false},                       // legacy
        {794, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(isFreezeDestination(c.destination), c.freeze) << c.destination;
        EXPECT_EQ(isMatrixRandomExcluded(types, c.destination), c.excluded) << c.destination;
    }
    EXPECT_EQ(slotDestinationId(7, 70), 761);
    EXPECT_EQ(slotDestinationId(0, 47), 101);
    // The same destination 761 changes its answer with the type in slot 7: allowed for 5, excluded
    // for 22.
    types[7] = 5;
    EXPECT_FALSE(isMatrixRandomExcluded(types, 761));
    types[7] = 22;
    EXPECT_TRUE(isMatrixRandomExcluded(types, 761));
    for (int d = 704; d <= 794; ++d)
        EXPECT_FALSE(isFreezeDestination(d)) << d;
}

TEST(RandomLocks, QueriesReadTheirParameters)
{
    ZorvVeskAudioProcessor p;
    EXPECT_FALSE(p.getRandomLocks().isSlotRandomLocked(3));
    setPlain(p, slotLockParameterId(3), 1.0f);
    EXPECT_TRUE(p.getRandomLocks().isSlotRandomLocked(3));
    EXPECT_FALSE(p.getRandomLocks().isSlotRandomLocked(4));
    setPlain(p, slotLockParameterId(9), 1.0f);
    EXPECT_TRUE(p.getRandomLocks().isSlotRandomLocked(42)); // clamped to slot 9

    // Parameter names count from one and queries from zero, so mod05Lock answers for route 4.
    setPlain(p, "mod05Lock", 1.0f);
    EXPECT_TRUE(p.getRandomLocks().isMatrixRouteLocked(4));
    EXPECT_FALSE(p.getRandomLocks().isMatrixRouteLocked(5));
    // Route 20 is still free here; the page lock set next is what locks it.
    EXPECT_FALSE(p.getRandomLocks().isMatrixRouteLocked(20));
    setPlain(p, "matrixPage2Lock", 1.0f);
    EXPECT_TRUE(p.getRandomLocks().isMatrixPageLocked(1));
    EXPECT_FALSE(p.getRandomLocks().isMatrixPageLocked(0));
    // The second page covers routes 16 to 31. They report locked without locks of their own, and
    // route 15 marks the border.
    for (int r = 16; r < 32; ++r)
        EXPECT_TRUE(p.getRandomLocks().isMatrixRouteLocked(r)) << r;
    EXPECT_FALSE(p.getRandomLocks().isMatrixRouteLocked(15));

    setPlain(p, "stepSeq2Lock", 1.0f);
    setPlain(p, "displaceLock", 1.0f);
    // Two lock parameters are set, and exactly sources 6 and 10 of the eleven may report it.
    for (int m = 0; m <= 10; ++m)
        EXPECT_EQ(p.getRandomLocks().isModulationSourceLocked(m), m == 6 || m == 10) << m;
}

TEST(RandomisationProfile, DefaultsAndAllAmounts)
{
    RandomisationProfile profile;
    EXPECT_EQ(profile.orderBias[3], -0.25f);
    EXPECT_EQ(profile.orderBias[4], 0.0f);
    EXPECT_EQ(profile.allAmount[7], 1.0f);
    EXPECT_EQ(profile.allPresence[3], 0.2f);
    EXPECT_EQ(profile.allPresence[22], 0.15f);
    EXPECT_EQ(profile.nudgeAmounts[22], 0.12f);
    EXPECT_EQ(profile.randomiseAmounts[23], 0.0f);
    EXPECT_EQ(profile.headerRandom[10], 1.0f);
    EXPECT_EQ(profile.matrixRandomRight, 1.0f);

    profile.orderBias[5] = 0.7f;
    // Amounts are limited to 0..1, so 1.3 becomes 1. Type 23 stays at zero and the order bias is
    // left as it was.
    profile.setAllAmounts(1.3f);
    for (size_t t = 0; t < 24; ++t)
    {
        const float expected = t == 23 ? 0.0f : 1.0f;
        EXPECT_EQ(profile.allAmount[t], expected);
        EXPECT_EQ(profile.allPresence[t], expected);
        EXPECT_EQ(profile.nudgeAmounts[t], expected);
        EXPECT_EQ(profile.randomiseAmounts[t], expected);
    }
    EXPECT_EQ(profile.orderBias[5], 0.7f);
    EXPECT_EQ(profile.orderBias[3], -0.25f);
    profile.setAllAmounts(-1.0f);
    EXPECT_EQ(profile.modsLeft[0], 0.0f);
    EXPECT_EQ(profile.matrixScrambleLeft, 0.0f);
}
