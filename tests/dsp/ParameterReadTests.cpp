/*
 * Checks how effects and the engine read parameter values, from the offset arithmetic up to the
 * pointer cache. Offsets planted in a test engine under numeric destinations are applied to a
 * value in the parameter's normalised range. The slot readers work out that destination from slot
 * and number, and take the plain value from an effect's binding or, without one, from the tree.
 * Tests on the fixture write straight into the tree's atomics, so a read sees the new value at
 * once. The last tests cover the cache that maps a key address to a tree's pointers.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "dsp/ModulationEngine.h"
#include "dsp/ParameterPointerCache.h"
#include "dsp/SlotParameterReaders.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"

#include <cmath>
#include <string>
#include <vector>

using namespace ZorvSlotDSP;
using zorv::test::TestModulationEngine;

TEST(ApplyModulationOffset, MovesInNormalisedSpaceAndStaysOnSteps)
{
    TestModulationEngine engine;
    juce::AudioParameterFloat linear({"lin", 1}, "Lin", juce::NormalisableRange<float>(0.0f, 10.0f), 4.0f);
    // Skew 0.5: normalised = sqrt(x / 100).
    juce::AudioParameterFloat skewed({"skew", 1}, "Skew", juce::NormalisableRange<float>(0.0f, 100.0f, 0.0f, 0.5f),
                                     25.0f);
    // Nine whole values lie 1/8 apart once normalised, so an offset below half a step (0.0625)
    // would round back to the starting value.
    juce::AudioParameterInt stepped({"int", 1}, "Int", 0, 8, 3);
    juce::AudioParameterChoice choice({"choice", 1}, "Choice", {"A", "B", "C", "D"}, 1);

    struct Case
    {
        // A reference, because the abstract parameter base cannot be held by value; the four
        // parameters above must outlive the table.
        juce::RangedAudioParameter& parameter;
        float value;
        int destination;
        float offset;
        float expected;
    };
    // Linear: 4/10 + 0.25 = 0.65, which maps back to 6.5. Skewed: sqrt(25/100) = 0.5, plus 0.25 is
    // 0.75, and 0.75 squared times 100 is 56.25, so the same offset moves a skewed value by a
    // different plain amount. Sums outside 0..1 stop at the end of the range.
    const Case cases[] = {
        {linear, 4.0f, 100, 0.25f, 6.5f},
        {linear, 4.0f, 100, 1.0f, 10.0f},
        {linear, 4.0f, 100, -1.0f, 0.0f},
        {linear, 15.0f, 100, 0.0f, 15.0f},  // a zero offset leaves even an out-of-range value alone
        {linear, 15.0f, 100, -0.1f, 9.0f},  // any offset snaps into the range first
        {linear, 4.0f, 794, 0.1f, 5.0f},    // the Vesk destination is an ordinary destination
        {linear, 4.0f, 0, 0.5f, 4.0f},      // destination 0 is off
        {linear, 4.0f, 795, 0.5f, 4.0f},    // beyond the last destination
        {linear, 4.0f, -3, 0.5f, 4.0f},
        {skewed, 25.0f, 300, 0.25f, 56.25f},
        {stepped, 3.0f, 200, 0.1f, 4.0f},   // 3/8 + 0.1 = 0.475 -> 3.8 -> step 4
        {stepped, 3.0f, 200, 1.0f, 8.0f},
        {choice, 1.0f, 400, 0.2f, 2.0f},    // 1/3 + 0.2 -> 1.6 -> item 2
        {choice, 1.0f, 400, -0.9f, 0.0f},
    };
    for (const auto& c : cases)
    {
        engine.setOffset(c.destination, c.offset);
        EXPECT_NEAR(applyModulationOffset(engine, c.value, c.parameter, c.destination), c.expected, 1.0e-4f)
            << c.parameter.getParameterID() << " value " << c.value << " destination " << c.destination << " offset "
            << c.offset;
        engine.setOffset(c.destination, 0.0f);
    }

    // NaN fails every ordered comparison, so a plain range check can let it through. Only a finite
    // result is required here, not a particular value.
    engine.setOffset(100, std::nanf(""));
    EXPECT_TRUE(std::isfinite(applyModulationOffset(engine, 4.0f, linear, 100)));
}

class SlotReaders : public ::testing::Test
{
protected:
    static constexpr int slot = 4;
    ZorvVeskAudioProcessor processor;
    // Initialised from processor, so it has to stay declared after it.
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    TestModulationEngine engine;
    // Type 0, the bound case of the tests. Declared after processor, it is destroyed before the
    // tree it was bound to.
    EffectPtr aperture = createSlotEffect(0);

    void SetUp() override { aperture->bindParameters(tree, slot); }

    // The context holds plain pointers to fixture members and owns nothing. A null effect is
    // allowed and sends the readers to the tree instead of a binding.
    EffectProcessContext contextFor(Effect* effect) const
    {
        EffectProcessContext c;
        c.tree = &tree;
        c.modulation = &engine;
        c.slot = slot;
        c.effect = effect;
        return c;
    }

    // Hands out the live atomic, so a store skips the parameter's range and notifies no listener;
    // that is how mix can hold -2.5 below. The id must exist for that type, since the pointer is
    // dereferenced unchecked.
    std::atomic<float>& raw(int type, const char* id) { return *tree.getRawParameterValue(slotParameterId(slot, type, id)); }
};

TEST_F(SlotReaders, IntegerReadsRoundHalvesToEvenAndBooleansSwitchAtOneHalf)
{
    auto& mix = raw(0, "mix");
    struct Case
    {
        float value;
        int rounded;
    };
    // 2.5 and -2.5 tell this rule from rounding halves away from zero, which would give 3 and -3.
    // 2.5001 and 2.4999 show that only exact halves go to the even neighbour.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {2.5001f, 3}, {2.4999f, 2}, {0.5f, 0}, {1.5f, 2}};
    // Bound and unbound reads must agree.
    for (Effect* effect : {aperture.get(), static_cast<Effect*>(nullptr)})
        for (const auto& c : cases)
        {
            mix.store(c.value);
            EXPECT_EQ(readSlotInt(contextFor(effect), 0, "mix"), c.rounded) << c.value;
        }

    // At 0.5 the boolean read is already true although the integer read gives 0, so one cannot be
    // built on the other.
    mix.store(0.5f);
    EXPECT_TRUE(readSlotBool(contextFor(aperture.get()), 0, "mix"));
    mix.store(0.4999f);
    EXPECT_FALSE(readSlotBool(contextFor(aperture.get()), 0, "mix"));
    EXPECT_FLOAT_EQ(readSlotParameter(contextFor(aperture.get()), 0, "mix"), 0.4999f);
}

TEST_F(SlotReaders, ModulatedReadsAddTheSlotDestinationsOffset)
{
    raw(0, "mix").store(0.2f);
    // Slots occupy 65 destinations each from 54 on, so number 1 of slot 4 is 54 + 260 + 1 = 315.
    const int mixDestination = 54 + 65 * slot + 1;
    engine.setOffset(mixDestination, 0.3f);

    for (Effect* effect : {aperture.get(), static_cast<Effect*>(nullptr)})
    {
        const auto context = contextFor(effect);
        EXPECT_NEAR(readModulatedSlotParameter(context, 0, "mix", 1), 0.5f, 1.0e-6f);
        EXPECT_FLOAT_EQ(readModulatedSlotParameter(context, 0, "mix", 0), 0.2f) << "number 0 is unmodulated";
        EXPECT_FLOAT_EQ(readSlotParameter(context, 0, "mix"), 0.2f) << "plain reads ignore modulation";
        // The offset of 0.3 is still set for number 1, yet an unknown name gives 0 and not 0.3.
        EXPECT_FLOAT_EQ(readModulatedSlotParameter(context, 0, "noSuchParameter", 1), 0.0f);
        EXPECT_FLOAT_EQ(readSlotParameter(context, 0, "noSuchParameter"), 0.0f);
    }

    // The same slot's other destinations and another slot's destination do not move it.
    engine.setOffset(mixDestination, 0.0f);
    engine.setOffset(54 + 65 * (slot + 1) + 1, 0.4f);
    engine.setOffset(54 + 65 * slot + 2, 0.4f);
    EXPECT_FLOAT_EQ(readModulatedSlotParameter(contextFor(aperture.get()), 0, "mix", 1), 0.2f);

    auto outOfRange = contextFor(nullptr);
    outOfRange.tree = nullptr;
    EXPECT_FLOAT_EQ(readModulatedSlotParameter(outOfRange, 0, "mix", 1), 0.0f) << "no binding and no tree";
}

TEST_F(SlotReaders, GenericNumbersMapToTheirDestinations)
{
    struct Case
    {
        int slot;
        int number;
        int destination;
    };
    // Numbers 1 to 64 lie inside the slot's own block. From 65 on, the cases fit 704 + 10 *
    // (number - 65) + slot: slot 9, number 73 gives 704 + 80 + 9 = 793. A slot or number out of
    // range gives 0, the destination that is off.
    const Case cases[] = {{0, 1, 55},  {9, 64, 54 + 585 + 64}, {3, 65, 707}, {3, 66, 717}, {0, 67, 724},
                          {9, 73, 793}, {2, 0, 0},             {2, 74, 0},   {10, 1, 0},   {-1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(slotDestinationForNumber(c.slot, c.number), c.destination) << c.slot << "/" << c.number;
}

TEST_F(SlotReaders, StepLengthTakesTheSumOfBothGateDestinations)
{
    auto gate = createSlotEffect(18);
    gate->bindParameters(tree, slot);
    auto* parameter = tree.getParameter(slotParameterId(slot, 18, "stepLength"));
    ASSERT_NE(parameter, nullptr);
    const auto& range = parameter->getNormalisableRange();
    raw(18, "stepLength").store(0.5f);

    const auto context = contextFor(gate.get());
    EXPECT_FLOAT_EQ(readStepLength(context, 18), 0.5f);

    engine.setOffset(54 + 65 * slot + 25, 0.1f);
    engine.setOffset(54 + 65 * slot + 50, 0.15f);
    // The two offsets are added first (0.1 + 0.15 = 0.25) and converted once; snapping after each
    // could end on a different step.
    const auto expected = range.snapToLegalValue(range.convertFrom0to1(range.convertTo0to1(0.5f) + 0.25f));
    EXPECT_NEAR(readStepLength(context, 18), expected, 1.0e-6f);

    // Offsets that cancel leave the raw value.
    engine.setOffset(54 + 65 * slot + 50, -0.1f);
    // 0.1 is still set at number 25, so the sum is exactly 0 and the value skips the conversion.
    EXPECT_FLOAT_EQ(readStepLength(context, 18), 0.5f);

    EXPECT_FLOAT_EQ(readStepLength(contextFor(aperture.get()), 0), 0.0f) << "a type without a step length";
}

TEST_F(SlotReaders, TreeFallbackAndCachedReadsAllocateNothing)
{
    // The identifier tables are built on first use; warm them up outside the guard.
    juce::ignoreUnused(slotParameterId(slot, 0, "mix"));
    // Never bound, so a read has an effect but no binding. It is created before the guard because
    // creating it allocates.
    auto unbound = createSlotEffect(0);
    static const char cutoffId[] = "cutoff";

    zorv::test::AllocationGuard guard;
    const auto fallback = readSlotParameter(contextFor(nullptr), 0, "cutoff");
    const auto viaUnbound = readModulatedSlotParameter(contextFor(unbound.get()), 0, cutoffId, 2);
    const auto viaBinding = readModulatedSlotParameter(contextFor(aperture.get()), 0, cutoffId, 2);
    const auto* rawValue = tree.getRawParameterValue(slotParameterId(slot, 0, "cutoff"));
    const auto* param = tree.getParameter(juce::StringRef("inputDb"));
    const auto gain = engine.getModulatedParameterValueCached(tree, "inputDb", 1);
    // Taken before the first expectation, as the test framework may allocate while reporting.
    const bool clean = guard.clean();

    EXPECT_TRUE(clean) << guard.allocations() << " allocations, " << guard.frees() << " frees";
    EXPECT_NE(rawValue, nullptr);
    EXPECT_NE(param, nullptr);
    EXPECT_FLOAT_EQ(fallback, rawValue->load());
    EXPECT_FLOAT_EQ(viaUnbound, fallback);
    EXPECT_FLOAT_EQ(viaBinding, fallback);
    // No offset is set in this test's engine, so the modulated read must equal the raw one.
    EXPECT_FLOAT_EQ(gain, readRawParameter(tree, "inputDb"));
}

TEST(ParameterPointerCache, RemembersHitsAndMissesAndEmptiesForAnotherTree)
{
    ZorvVeskAudioProcessor first;
    ZorvVeskAudioProcessor second;
    auto& treeA = first.getParameterTree();
    auto& treeB = second.getParameterTree();
    ParameterPointerCache cache;

    // The cache identifies a key by its address, not its text; a named array gives each lookup the
    // same address.
    static const char inputDb[] = "inputDb";
    static const char missing[] = "notAParameter";

    const auto& hit = cache.lookup(treeA, inputDb);
    EXPECT_EQ(hit.key, inputDb);
    EXPECT_EQ(hit.rawValue, treeA.getRawParameterValue("inputDb"));
    EXPECT_EQ(hit.parameter, treeA.getParameter("inputDb"));
    EXPECT_EQ(&cache.lookup(treeA, inputDb), &hit) << "the same entry serves the key again";

    // A miss takes an entry too, with null pointers, so the failed search is remembered; readRaw
    // turns the null into 0.
    const auto& miss = cache.lookup(treeA, missing);
    EXPECT_EQ(miss.rawValue, nullptr);
    EXPECT_EQ(miss.parameter, nullptr);
    EXPECT_EQ(&cache.lookup(treeA, missing), &miss);
    EXPECT_FLOAT_EQ(cache.readRaw(treeA, missing), 0.0f);

    // Looking up in another tree rebinds the cache, so the references hit and miss must not be
    // used from here on.
    const auto& other = cache.lookup(treeB, inputDb);
    EXPECT_EQ(cache.getTree(), &treeB);
    EXPECT_EQ(other.rawValue, treeB.getRawParameterValue("inputDb"));

    treeB.getParameter("inputDb")->setValueNotifyingHost(treeB.getParameter("inputDb")->convertTo0to1(-6.0f));
    EXPECT_NEAR(cache.readRaw(treeB, inputDb), -6.0f, 0.01f);
}

TEST(ParameterPointerCache, KeepsAnsweringWhenEveryEntryIsTaken)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    auto cache = std::make_unique<ParameterPointerCache>();

    // More distinct key addresses than entries, all naming the same parameter.
    std::vector<std::string> keys(static_cast<size_t>(ParameterPointerCache::numEntries) + 40, "outputDb");
    const auto* expected = tree.getRawParameterValue("outputDb");
    // Each string has its own buffer, and the vector is never resized, so the addresses stay
    // distinct and fixed. The first round fills the cache and leaves at least 40 keys without an
    // entry; the second asks again for keys with and without one.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(cache->lookup(tree, keys[i].c_str()).rawValue, expected) << "key " << i;
}
