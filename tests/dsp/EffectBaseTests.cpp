/*
 * Checks how effects are created by type number, bound to one slot's parameters in the processor's
 * tree, and asked for a parameter by its id text. A new effect is unbound and finds nothing;
 * bindParameters fills a list of bindings ordered by hash, from which both lookups answer.
 * findParameter also remembers answers by the address of the text, so text behind a used pointer
 * must stay unchanged, and binding again must drop what was remembered.
 */
#include <gtest/gtest.h>

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "model/EffectParameterCatalogue.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ZorvSlotDSP;

TEST(EffectBase, Fnv1aMatchesThePublishedVectors)
{
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    // Bytes are taken unsigned: a high byte must not sign-extend into the XOR.
    const char high[] = {static_cast<char>(0xFF), 0};
    // One round by hand: XOR the byte into the start value, then multiply modulo 2^64. Where char
    // is signed, a sign-extended 0xFF would flip the upper 56 bits as well.
    EXPECT_EQ(fnv1a64(high), (0xcbf29ce484222325ULL ^ 0xFFULL) * 0x100000001b3ULL);
}

TEST(EffectFactory, CreatesEachOfTheTwentyFourTypesAndApertureOutsideTheRange)
{
    std::set<const Effect*> distinct;
    // Keeps every effect alive during the loop; otherwise a freed address could be reused and two
    // effects would look like one in the set.
    std::vector<EffectPtr> keep;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        auto effect = createSlotEffect(type);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->typeId(), type);
        // The caller is the sole owner, so the factory holds no reference of its own. This has to
        // be checked before the copy into keep raises the count.
        EXPECT_EQ(effect.use_count(), 1);
        EXPECT_TRUE(effect->getBindings().empty()) << "a new effect is not bound";
        distinct.insert(effect.get());
        keep.push_back(effect);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(numEffectTypes));

    // Numbers outside the range give type 0 rather than null, so the result can be used without a
    // check.
    for (const int outside : {24, -1, 99, std::numeric_limits<int>::min()})
        EXPECT_EQ(createSlotEffect(outside)->typeId(), 0) << outside;
    EXPECT_EQ(makeApertureFilterEffect()->typeId(), 0);
}

TEST(EffectFactory, NewEffectsShowTheNeutralDisplayTaps)
{
    for (int type = 0; type < numEffectTypes; ++type)
    {
        // Neither bound nor processed, so these are the values a display reads before the first
        // block.
        auto effect = createSlotEffect(type);
        EXPECT_EQ(effect->getDisplayStep(), -1) << effectTypeId(type);
        EXPECT_FLOAT_EQ(effect->getDisplayPhase(), 0.0f) << effectTypeId(type);
        // The trance gate reports its pattern's level; every other type keeps the base value.
        if (type != 18)
        {
            EXPECT_FLOAT_EQ(effect->getDisplayStepLevel(3), -1.0f) << effectTypeId(type);
        }
    }
}

class EffectBindings : public ::testing::Test
{
protected:
    ZorvVeskAudioProcessor processor;
    // Must stay below processor: members are initialised in declaration order, and this reference
    // comes from it.
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
};

TEST_F(EffectBindings, BindEveryCatalogueEntryToTheSlotsTreeParameters)
{
    for (int type = 0; type < numEffectTypes; ++type)
    {
        auto effect = createSlotEffect(type);
        // A slot other than 0, so that ignoring the slot number would show.
        effect->bindParameters(tree, 3);
        const auto& specs = effectParameterSpecs(type);
        // Each string sits in its own heap object because growing the vector moves only the
        // pointers. Short strings stored directly could move, and a remembered address might then
        // hold other text.
        std::vector<std::unique_ptr<std::string>> copies;
        ASSERT_EQ(effect->getBindings().size(), specs.size()) << effectTypeId(type);

        // Equal neighbours are allowed, since two ids may share a hash.
        for (size_t i = 1; i < effect->getBindings().size(); ++i)
            EXPECT_LE(effect->getBindings()[i - 1].hash, effect->getBindings()[i].hash);

        for (const auto& spec : specs)
        {
            const auto* binding = effect->findParameterSorted(spec.id);
            ASSERT_NE(binding, nullptr) << effectTypeId(type) << "." << spec.id;
            EXPECT_STREQ(binding->id, spec.id);
            // Compares addresses, not values: parameters of other slots may well hold the same
            // number.
            EXPECT_EQ(binding->rawValue, tree.getRawParameterValue(slotParameterId(3, type, spec.id)));
            EXPECT_EQ(binding->parameter, tree.getParameter(slotParameterId(3, type, spec.id)));
            // The tree returns null for an unknown id, and two nulls would pass the comparison
            // above.
            EXPECT_NE(binding->rawValue, nullptr);
            // A copy of the text at another (stable) address finds the same binding.
            copies.push_back(std::make_unique<std::string>(spec.id));
            EXPECT_EQ(effect->findParameter(copies.back()->c_str()), binding);
        }
        EXPECT_EQ(effect->findParameterSorted("noSuchParameter"), nullptr);
        EXPECT_EQ(effect->findParameter("noSuchParameter"), nullptr);
    }
}

TEST_F(EffectBindings, RebindingToAnotherSlotForgetsCachedAddresses)
{
    auto effect = createSlotEffect(0);
    effect->bindParameters(tree, 2);
    // One fixed address serves both lookups, so an entry remembered for slot 2 would be found
    // again after the second bind if it were not dropped.
    static const char mixId[] = "mix";
    const auto* first = effect->findParameter(mixId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rawValue, tree.getRawParameterValue(slotParameterId(2, 0, "mix")));

    effect->bindParameters(tree, 7);
    const auto* second = effect->findParameter(mixId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rawValue, tree.getRawParameterValue(slotParameterId(7, 0, "mix")));
}

TEST_F(EffectBindings, LookupsBeyondTheCacheSizeStillResolve)
{
    auto effect = createSlotEffect(0);
    effect->bindParameters(tree, 0);
    // The reference answer comes from the sorted lookup, leaving the address cache empty for the
    // copies.
    const auto* expected = effect->findParameterSorted("cutoff");
    ASSERT_NE(expected, nullptr);

    // 300 distinct addresses holding the same text: 128 fill the cache, the rest go uncached.
    std::vector<std::array<char, 8>> copies(300);
    for (auto& copy : copies)
        std::strcpy(copy.data(), "cutoff");

    // The first round fills the cache; the second answers 128 addresses from it and has to search
    // again for the other 172.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < copies.size(); ++i)
            ASSERT_EQ(effect->findParameter(copies[i].data()), expected) << "copy " << i << " round " << round;

    // Remembered misses also keep answering correctly.
    EXPECT_EQ(effect->findParameter("notThere"), nullptr);
    // Equal literals usually share one address, so this second call can meet the remembered miss,
    // which must still mean null.
    EXPECT_EQ(effect->findParameter("notThere"), nullptr);
}

TEST(EffectBindingsUnbound, AnUnboundEffectFindsNothing)
{
    auto effect = createSlotEffect(5);
    EXPECT_EQ(effect->findParameter("mix"), nullptr);
    EXPECT_EQ(effect->findParameterSorted("mix"), nullptr);
    // A null id gets null back, and its text must not be read.
    EXPECT_EQ(effect->findParameter(nullptr), nullptr);
}
