/*
 * Checks the slot chain by filling its ten slots with stub effects that write one known constant,
 * so an output sample shows directly which effect was heard and with what weight. The fixture's
 * tests work on a chain whose bypass switches and modulation engine belong to the test. They cover
 * preparation, type changes with their crossfade, activation ramps, slot order and the lifetime of
 * replaced effects. The last two tests use the chain inside a full processor, one for the gain
 * parameters and one with a second thread processing during changes. Whether an effect is
 * installed before or after prepare matters throughout, since only the latter starts a crossfade.
 */
#include <gtest/gtest.h>

#include "dsp/EffectFactory.h"
#include "dsp/SlotChain.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using ZorvSlotDSP::EffectPtr;
using zorv::test::TestModulationEngine;

namespace
{
// Writes a constant into every channel it is given and records how it was called.
class ConstantEffect final : public ZorvSlotDSP::Effect
{
public:
    ConstantEffect(int typeToReport, float valueToWrite) : type(typeToReport), value(valueToWrite) {}

    int typeId() const override { return type; }
    void prepare(double, int) override { ++prepares; }
    void reset() override { ++resets; }
    void process(juce::AudioBuffer<float>& buffer, const ZorvSlotDSP::EffectProcessContext& context) override
    {
        ++processes;
        lastChannels = buffer.getNumChannels();
        lastSlot = context.slot;
        // Latches: one call with a foreign effect pointer leaves it false for good, so a test can
        // check it once after many blocks.
        sawItselfInContext = sawItselfInContext && context.effect == this;
        // The vector is hooked up only by the order test. Because push_back can allocate, an
        // effect with this set does not belong under an allocation guard.
        if (order != nullptr)
            order->push_back(context.slot);
        // Overwrites the input instead of mixing with it, so whatever the buffer held before has
        // no influence on the wet signal. Channels past the second stay as they were.
        for (int ch = 0; ch < juce::jmin(2, buffer.getNumChannels()); ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), value, buffer.getNumSamples());
    }
    // These three answers differ from what the chain reports for an empty slot (-1, -1 and 0). The
    // level repeats the step it was asked for, which makes the chain's clamping of that argument
    // visible.
    int getDisplayStep() const override { return 7; }
    float getDisplayStepLevel(int step) const override { return static_cast<float>(step); }
    float getDisplayPhase() const override { return 0.25f; }

    int type;
    float value;
    int prepares = 0;
    int resets = 0;
    int processes = 0;
    int lastChannels = -1;
    int lastSlot = -1;
    bool sawItselfInContext = true;
    std::vector<int>* order = nullptr;
};

// Returns the concrete type, so a test can keep its own handle on the counters while the chain
// shares ownership of the same object.
std::shared_ptr<ConstantEffect> makeConstant(int type, float value)
{
    return std::make_shared<ConstantEffect>(type, value);
}

// A chain without a tree: bypass switches are plain atomics owned by the test.
class SlotChainFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::array<std::atomic<float>*, numEffectSlots> pointers{};
        for (size_t s = 0; s < pointers.size(); ++s)
            pointers[s] = &bypass[s];
        chain.setParameterTree(nullptr, pointers);
    }

    void fillWith(const std::vector<std::shared_ptr<ConstantEffect>>& effects)
    {
        // Indexes without a bounds check, so the vector must hold at least one effect per slot.
        for (int s = 0; s < numEffectSlots; ++s)
            chain.installEffect(s, effects[static_cast<size_t>(s)]);
    }

    ZorvSlotDSP::EffectProcessContext context()
    {
        // Only the modulation engine is set. Slot and effect are left for the chain to fill in for
        // each effect it runs, which lastSlot and sawItselfInContext then verify.
        ZorvSlotDSP::EffectProcessContext c;
        c.modulation = &engine;
        return c;
    }

    void run(int slot, juce::AudioBuffer<float>& buffer) { chain.processSlot(slot, buffer, context()); }

    // Declared before the chain and therefore destroyed after it: the chain reads the switches
    // through the raw pointers handed over in SetUp. They start at zero, so no slot is bypassed at
    // first.
    std::array<std::atomic<float>, numEffectSlots> bypass{};
    TestModulationEngine engine;
    SlotChain chain;
};
} // namespace

TEST_F(SlotChainFixture, PrepareSetsCrossfadeAndActivationRampFromTheRate)
{
    struct Case
    {
        double rate;
        int crossfade;
        int ramp;
    };
    // 20 ms crossfade with a 32-sample floor; 15 ms ramp.
    const Case cases[] = {{48000.0, 960, 720}, {44100.0, 882, 661}, {1000.0, 32, 15}, {0.0, 32, 0}};
    // Fractions are dropped, not rounded: 44100 * 0.015 is 661.5 and gives a ramp of 661. At 1000
    // Hz, 20 ms would be 20 samples, so the floor of 32 applies. The ramp has no such floor.
    for (const auto& c : cases)
    {
        chain.prepare(c.rate, 256);
        EXPECT_EQ(chain.getCrossfadeLength(), c.crossfade) << c.rate;
        EXPECT_EQ(chain.getActivationRampLength(), c.ramp) << c.rate;
        EXPECT_TRUE(chain.isPrepared());
    }
    // The last case prepared with a rate of 0, which the chain replaces by 1. That is why its ramp
    // came out as 0 samples: 1 * 0.015 truncates to nothing.
    EXPECT_DOUBLE_EQ(chain.getSampleRate(), 1.0);
}

TEST_F(SlotChainFixture, PrepareFillsEmptySlotsWithTheirOwnTypeAndPreparesEveryEffect)
{
    auto kept = makeConstant(5, 0.5f);
    // Installed ahead of prepare, so it must survive prepare in slot 2 while the other nine slots
    // are given an effect whose type equals their slot index.
    chain.installEffect(2, kept);
    EXPECT_EQ(kept->prepares, 0) << "not prepared before the chain is";
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(2), 0) << "no crossfade before prepare";

    chain.prepare(48000.0, 128);
    EXPECT_EQ(kept->prepares, 1);
    for (int s = 0; s < numEffectSlots; ++s)
    {
        ASSERT_NE(chain.getSlotEffect(s), nullptr);
        EXPECT_EQ(chain.getSlotEffectType(s), s == 2 ? 5 : s);
        EXPECT_EQ(chain.getSlotEffect(s)->typeId(), s == 2 ? 5 : s);
    }
}

TEST_F(SlotChainFixture, TypeChangesIgnoreRepeatsAndClampTheType)
{
    chain.prepare(48000.0, 64);
    const auto before = chain.getSlotEffect(3);
    chain.setSlotEffectType(3, 3);
    EXPECT_EQ(chain.getSlotEffect(3), before) << "same type: no new effect";
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(3), 0) << "same type: no crossfade";

    // Types run from 0 to 23, so 99 becomes 23 and -4 becomes 0. The clamped value is what the
    // slot reports and what the effect is built as.
    chain.setSlotEffectType(3, 99);
    EXPECT_EQ(chain.getSlotEffectType(3), 23);
    EXPECT_EQ(chain.getSlotEffect(3)->typeId(), 23);
    EXPECT_EQ(chain.getOutgoingEffect(3), before);
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(3), 960);

    chain.setSlotEffectType(3, -4);
    EXPECT_EQ(chain.getSlotEffectType(3), 0);

    chain.setSlotEffectType(10, 1); // ignored
    chain.setSlotEffectType(-1, 1);
    // Setters and getters treat a bad slot differently. A change for slot 10 or -1 is dropped, so
    // slots 9 and 0 keep their types, whereas reading slot 42 answers for slot 9.
    EXPECT_EQ(chain.getSlotEffectType(9), 9);
    EXPECT_EQ(chain.getSlotEffectType(0), 0);
    EXPECT_EQ(chain.getSlotEffectType(42), 9) << "getters clamp the slot";
}

TEST_F(SlotChainFixture, CrossfadeRunsFromTheOutgoingToTheNewEffectOverItsLength)
{
    constexpr float oldValue = -0.5f;
    constexpr float newValue = 1.5f;
    chain.installEffect(0, makeConstant(1, oldValue));
    chain.prepare(48000.0, 512);
    auto incoming = makeConstant(2, newValue);
    // Coming after prepare, this install starts the crossfade. The one above came before it and
    // took the slot without a fade, which makes the old value the pure starting point.
    chain.installEffect(0, incoming);
    const int length = chain.getCrossfadeLength();
    ASSERT_EQ(length, 960);

    // Uneven blocks so the law is checked across block boundaries.
    std::vector<float> output;
    // The lengths add up to 1123. The first three blocks cover 923 samples, so the fade of 960
    // ends 37 samples into the fourth, and the remaining 163 samples must be the new effect alone.
    for (const int n : {100, 512, 311, 200})
    {
        juce::AudioBuffer<float> buffer(2, n);
        buffer.clear();
        run(0, buffer);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_FLOAT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
            output.push_back(buffer.getSample(0, i));
        }
    }

    ASSERT_EQ(output.size(), 1123u);
    EXPECT_FLOAT_EQ(output[0], oldValue) << "the first sample is the outgoing effect's";
    for (size_t t = 0; t < output.size(); ++t)
    {
        // The share of the new effect is t / 960: 0 at the first sample, 0.5 at sample 480 (output
        // -0.5 + 2 * 0.5 = 0.5), and 1 only from sample 960 on, not at 959.
        const float share = t < static_cast<size_t>(length) ? static_cast<float>(t) / static_cast<float>(length) : 1.0f;
        ASSERT_NEAR(output[t], oldValue + (newValue - oldValue) * share, 1.0e-5f) << "sample " << t;
    }
    EXPECT_FLOAT_EQ(output[960], newValue);
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(0), 0);
    EXPECT_TRUE(incoming->sawItselfInContext);
}

TEST_F(SlotChainFixture, MonoCrossfadeGivesTheOutgoingEffectOnlyTheCopiedChannel)
{
    auto outgoing = makeConstant(1, 0.25f);
    chain.installEffect(4, outgoing);
    chain.prepare(48000.0, 64);
    chain.installEffect(4, makeConstant(2, 0.75f));

    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    run(4, mono);
    EXPECT_EQ(outgoing->lastChannels, 1);
    EXPECT_EQ(outgoing->lastSlot, 4);
    EXPECT_TRUE(outgoing->sawItselfInContext) << "the outgoing effect runs with its own context";
    EXPECT_FLOAT_EQ(mono.getSample(0, 0), 0.25f);
    // 48 of 960 samples is a share of 0.05, so the expected value is 0.25 + 0.5 * 0.05 = 0.275.
    EXPECT_NEAR(mono.getSample(0, 48), 0.25f + 0.5f * 48.0f / 960.0f, 1.0e-6f);
}

TEST_F(SlotChainFixture, ABlockLongerThanTheCrossfadeBufferDropsTheCrossfade)
{
    chain.installEffect(1, makeConstant(1, 0.0f));
    chain.prepare(48000.0, 512);
    chain.installEffect(1, makeConstant(2, 1.0f));

    const int tooLong = SlotChain::minimumCrossfadeSamples + 1;
    juce::AudioBuffer<float> buffer(2, tooLong);
    buffer.clear();
    run(1, buffer);
    // Sample 0 tells the two outcomes apart: a running crossfade would start on the outgoing
    // effect's 0.0.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 1.0f) << "the new effect is heard at once";
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(1), 0);
}

TEST_F(SlotChainFixture, BypassSnapsOffAndReleaseRampsBackIn)
{
    chain.installEffect(6, makeConstant(1, 1.0f));
    chain.prepare(48000.0, 1024);
    ASSERT_EQ(chain.getActivationRampLength(), 720);

    bypass[6].store(1.0f);
    juce::AudioBuffer<float> buffer(2, 1024);
    zorv::test::fillNoise(buffer, 5u, 0.3f);
    // Processing works in place, so the input has to be copied first. Noise is used because a
    // leftover of the effect's constant 1.0 would stand out against it.
    juce::AudioBuffer<float> input(buffer);
    run(6, buffer);
    for (int i = 0; i < 1024; i += 97)
        EXPECT_FLOAT_EQ(buffer.getSample(0, i), input.getSample(0, i)) << "bypassed: untouched";
    EXPECT_FLOAT_EQ(chain.getSlotActivationLevel(6), 0.0f);

    // Released: from the dry signal (silence here) to the effect's 1.0 over 720 samples.
    bypass[6].store(0.0f);
    buffer.clear();
    run(6, buffer);
    // The ramp steps before it is applied, so sample 0 already has 1/720, sample 359 has 360/720 =
    // 0.5 and sample 719 reaches 1. The crossfade differs here: its first sample has a share of 0.
    for (const int i : {0, 1, 359, 718})
        EXPECT_NEAR(buffer.getSample(0, i), static_cast<float>(i + 1) / 720.0f, 1.0e-5f) << i;
    EXPECT_FLOAT_EQ(buffer.getSample(0, 719), 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 1000), 1.0f);

    // Switching the bypass on again is immediate, not ramped.
    bypass[6].store(0.5f);
    buffer.clear();
    run(6, buffer);
    // A switch value of 0.5 already counts as bypassed. The first sample has to be dry at once; a
    // ramp down from full activation would leave it close to 1.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.0f);
}

TEST_F(SlotChainFixture, ModulatedActivationOverridesTheBypassSwitch)
{
    chain.installEffect(2, makeConstant(1, 1.0f));
    chain.prepare(48000.0, 2048);
    bypass[2].store(1.0f);

    juce::AudioBuffer<float> buffer(2, 2048);
    buffer.clear();
    run(2, buffer); // bypassed: the activation snaps to 0
    EXPECT_FLOAT_EQ(buffer.getSample(0, 100), 0.0f);

    engine.setSlotActivation(2, 0.5f, true);
    buffer.clear();
    run(2, buffer);
    // The ramp always takes 720 samples whatever the distance, so its slope depends on the target.
    // Halfway to 0.5, at sample 359, the level is 0.25. The bypass switch is still on at this
    // point and has no say.
    EXPECT_NEAR(buffer.getSample(0, 359), 0.5f * 360.0f / 720.0f, 1.0e-5f) << "ramps towards the routed level";
    EXPECT_FLOAT_EQ(buffer.getSample(0, 2000), 0.5f) << "blend of dry silence and the effect at 0.5";

    // Out-of-range activations are clamped.
    engine.setSlotActivation(2, 7.0f, true);
    buffer.clear();
    run(2, buffer);
    // Read at the end of the block because the level first ramps from 0.5 up to the clamped 1.0.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 2047), 1.0f);
}

TEST_F(SlotChainFixture, AResetRequestIsConsumedOnce)
{
    auto outgoing = makeConstant(1, 0.0f);
    chain.installEffect(8, outgoing);
    chain.prepare(48000.0, 64);
    auto current = makeConstant(2, 0.0f);
    chain.installEffect(8, current);
    // Baselines are taken after both installs and prepare, so a reset made during those steps is
    // not mistaken for a requested one.
    const int currentBefore = current->resets;
    const int outgoingBefore = outgoing->resets;

    chain.requestSlotReset(8);
    chain.requestSlotReset(8);
    chain.requestSlotReset(12); // ignored
    juce::AudioBuffer<float> buffer(2, 64);
    // The first run serves both requests with a single reset. It reaches the outgoing effect as
    // well, which is still sounding 64 samples into a fade of 960. The second run finds nothing
    // pending.
    run(8, buffer);
    run(8, buffer);
    EXPECT_EQ(current->resets, currentBefore + 1);
    EXPECT_EQ(outgoing->resets, outgoingBefore + 1);
}

TEST_F(SlotChainFixture, EffectOrderFlipsAndRefusesNonPermutations)
{
    std::vector<int> visits;
    std::vector<std::shared_ptr<ConstantEffect>> effects;
    for (int s = 0; s < numEffectSlots; ++s)
    {
        effects.push_back(makeConstant(s, 0.0f));
        effects.back()->order = &visits;
    }
    fillWith(effects);
    chain.prepare(48000.0, 32);
    EXPECT_EQ(chain.getEffectOrder(), makeIdentityOrder());

    // Needed only as the source of a parameter tree; the chain under test is still the fixture's.
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    juce::AudioBuffer<float> buffer(2, 32);

    const EffectOrder reversed{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_TRUE(chain.setEffectOrder(reversed));
    chain.processChain(buffer, tree, engine, context());
    EXPECT_EQ(visits, std::vector<int>(reversed.begin(), reversed.end()));

    // One order for each way to fail: a slot listed twice, an index past the last slot and a
    // negative index. A refusal must leave the previous order in force.
    const EffectOrder refused[] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10},
                                   {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const auto& order : refused)
    {
        EXPECT_FALSE(chain.setEffectOrder(order));
        EXPECT_EQ(chain.getEffectOrder(), reversed);
    }
}

TEST_F(SlotChainFixture, DisplayTapsReadTheCurrentEffectAndClampTheirArguments)
{
    EXPECT_EQ(chain.getSlotDisplayStep(3), -1) << "empty slot";
    EXPECT_FLOAT_EQ(chain.getSlotDisplayStepLevel(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(chain.getSlotDisplayPhase(3), 0.0f);

    chain.installEffect(3, makeConstant(18, 0.0f));
    EXPECT_EQ(chain.getSlotDisplayStep(3), 7);
    // Steps are clamped to 0..15 before the effect is asked, so 40 arrives as 15 and -2 as 0.
    EXPECT_FLOAT_EQ(chain.getSlotDisplayStepLevel(3, 40), 15.0f);
    EXPECT_FLOAT_EQ(chain.getSlotDisplayStepLevel(3, -2), 0.0f);
    EXPECT_FLOAT_EQ(chain.getSlotDisplayPhase(3), 0.25f);
    EXPECT_EQ(chain.getSlotDisplayStep(-7), -1) << "slot clamped to 0, which is empty";
}

TEST_F(SlotChainFixture, ReplacedEffectsAreFreedOnlyOnceNoOtherHolderRemains)
{
    chain.prepare(48000.0, 64);
    // A weak pointer watches the effect's lifetime without counting as a holder, which would
    // itself keep the effect from being freed.
    std::weak_ptr<ZorvSlotDSP::Effect> first = chain.getSlotEffect(5);
    auto heldByAudio = chain.getSlotEffect(5); // a copy the audio thread still has

    chain.setSlotEffectType(5, 1);  // first becomes outgoing
    chain.setSlotEffectType(5, 2);  // first is replaced as outgoing
    chain.releaseRetiredEffects();
    EXPECT_FALSE(first.expired()) << "a copy is still in use";
    EXPECT_EQ(chain.getNumRetiredEffects(), 1);

    // Dropping the last outside copy only decrements a count: the memory goes on the next drain.
    heldByAudio.reset();
    EXPECT_FALSE(first.expired());
    chain.releaseRetiredEffects();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(chain.getNumRetiredEffects(), 0);
}

// A restore builds its new effects ahead on other threads; the slots take them on their type
// change and come out as a change one slot at a time leaves them.
TEST_F(SlotChainFixture, EffectsBuiltAheadAreTakenOnTheTypeChangeAndReuseAnIdleOutgoingEffect)
{
    chain.prepare(48000.0, 256);
    const std::weak_ptr<ZorvSlotDSP::Effect> firstOfTwo = chain.getSlotEffect(2);
    const std::weak_ptr<ZorvSlotDSP::Effect> firstOfFive = chain.getSlotEffect(5);
    const std::weak_ptr<ZorvSlotDSP::Effect> firstOfSeven = chain.getSlotEffect(7);
    chain.setSlotEffectType(2, 16); // slot 2's outgoing: a type 2
    chain.setSlotEffectType(5, 21); // slot 5's outgoing: a type 5
    chain.setSlotEffectType(7, 8);  // slot 7's outgoing: a type 7, still held elsewhere
    const auto heldByAudio = chain.getOutgoingEffect(7);
    const auto sixteen = chain.getSlotEffect(2);

    std::array<int, numEffectSlots> types{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    types[5] = 3; // slot 5 takes a type its outgoing is not
    chain.buildEffectsAhead(types);
    // Slots 0, 1, 3, 4, 6, 8 and 9 already have the requested type, so nothing changes there. Slot
    // 2 returns to type 2, slot 5 goes from 21 to 3 and slot 7 from 8 to 7.
    for (int s = 0; s < numEffectSlots; ++s)
        chain.setSlotEffectType(s, types[static_cast<size_t>(s)]);
    chain.setSlotEffectType(4, 11); // a change nobody built ahead
    chain.dropEffectsBuiltAhead();

    const std::array<int, numEffectSlots> expected{0, 1, 2, 3, 11, 3, 6, 7, 8, 9};
    for (int s = 0; s < numEffectSlots; ++s)
    {
        EXPECT_EQ(chain.getSlotEffectType(s), expected[static_cast<size_t>(s)]) << "slot " << s;
        EXPECT_EQ(chain.getSlotEffect(s)->typeId(), expected[static_cast<size_t>(s)]) << "slot " << s;
    }
    EXPECT_EQ(chain.getSlotEffect(2), firstOfTwo.lock()) << "the idle outgoing effect of the type came back";
    // The two effects of slot 2 swap roles: the former outgoing one plays again and type 16 fades
    // out.
    EXPECT_EQ(chain.getOutgoingEffect(2), sixteen);
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(2), 960);
    EXPECT_NE(chain.getSlotEffect(7), heldByAudio) << "one still held elsewhere is never prepared again";
    EXPECT_EQ(chain.getSlotEffect(7)->typeId(), 7);
    EXPECT_EQ(chain.getOutgoingEffect(7)->typeId(), 8);
    EXPECT_EQ(chain.getOutgoingEffect(5)->typeId(), 21);

    // Slot 5's old outgoing effect is freed on another thread; the one held goes with its holder.
    for (int wait = 0; wait < 500 && !firstOfFive.expired(); ++wait)
        juce::Thread::sleep(2);
    EXPECT_TRUE(firstOfFive.expired());
    EXPECT_FALSE(firstOfSeven.expired());

    // Every slot plays what it took, crossfade included, without touching the heap.
    juce::AudioBuffer<float> buffer(2, 256);
    zorv::test::AllocationGuard guard;
    // Six blocks of 256 are 1536 samples, so the fades of 960 both run and finish under the guard.
    for (int block = 0; block < 6; ++block)
    {
        zorv::test::fillNoise(buffer, static_cast<std::uint32_t>(block + 1), 0.5f);
        for (int s = 0; s < numEffectSlots; ++s)
            run(s, buffer);
    }
    EXPECT_TRUE(guard.clean());
    EXPECT_EQ(chain.getCrossfadeSamplesLeft(2), 0);
}

TEST_F(SlotChainFixture, AnUnpreparedChainBuildsNothingAheadAndUntakenBuildsAreDropped)
{
    chain.buildEffectsAhead({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    chain.dropEffectsBuiltAhead();
    EXPECT_TRUE(chain.getSlotEffect(0) == nullptr) << "nothing published by a build ahead";

    chain.prepare(48000.0, 256);
    const auto zero = chain.getSlotEffect(0);
    chain.buildEffectsAhead({16, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    chain.dropEffectsBuiltAhead(); // the restore ended without the change
    EXPECT_EQ(chain.getSlotEffect(0), zero);
    EXPECT_EQ(chain.getSlotEffectType(0), 0);
    chain.setSlotEffectType(0, 16);
    EXPECT_EQ(chain.getSlotEffect(0)->typeId(), 16);
    EXPECT_EQ(chain.getOutgoingEffect(0), zero);
}

TEST_F(SlotChainFixture, ProcessingNeverAllocatesOrFreesEvenAcrossTypeChanges)
{
    chain.prepare(48000.0, 256);
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    juce::AudioBuffer<float> buffer(2, 256);
    zorv::test::fillNoise(buffer, 3u, 0.5f);

    // Runs outside the guard on purpose, because filling the cache may allocate.
    chain.processChain(buffer, tree, engine, context()); // fills the engine's pointer cache
    for (int round = 0; round < 4; ++round)
    {
        // Types 10 to 13 never match the slot's own 0 to 3, so each round is a real change. The
        // two guarded passes cover 512 samples and so stay inside the 960-sample crossfade.
        chain.setSlotEffectType(round, 10 + round);
        engine.setSlotActivation(round, 0.5f, round % 2 == 0);
        bypass[static_cast<size_t>(9 - round)].store(round % 2 == 0 ? 1.0f : 0.0f);
        chain.requestSlotReset(round + 4);

        zorv::test::AllocationGuard guard;
        chain.processChain(buffer, tree, engine, context());
        chain.processChain(buffer, tree, engine, context());
        EXPECT_TRUE(guard.clean()) << "round " << round << ": " << guard.allocations() << " allocations, "
                                   << guard.frees() << " frees";
    }
}

TEST(SlotChainGain, InputAndOutputGainFollowTheDecibelRule)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    auto& chain = processor.getSlotChain();
    chain.prepare(48000.0, 16);
    // With every slot bypassed the effects add nothing, leaving the two gains as the only change
    // to the signal.
    for (int s = 0; s < numEffectSlots; ++s)
        tree.getParameter(slotBypassParameterId(s))->setValueNotifyingHost(1.0f);

    TestModulationEngine engine;
    auto* input = tree.getParameter("inputDb");
    auto* output = tree.getParameter("outputDb");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    struct Case
    {
        float inputDb;
        float outputDb;
        float factor;
    };
    // The factor is 10^((input + output) / 20): -6 dB gives 10^-0.3, about 0.501, and +6 with -6
    // cancels to 1. An input of -100 dB is expected to be silence.
    const Case cases[] = {{-6.0f, 0.0f, std::pow(10.0f, -0.3f)}, {6.0f, -6.0f, 1.0f}, {-100.0f, 0.0f, 0.0f}};
    int checked = 0;
    for (const auto& c : cases)
    {
        input->setValueNotifyingHost(input->convertTo0to1(c.inputDb));
        output->setValueNotifyingHost(output->convertTo0to1(c.outputDb));
        const auto in = tree.getRawParameterValue("inputDb")->load();
        const auto out = tree.getRawParameterValue("outputDb")->load();
        if (std::abs(in - c.inputDb) > 1.0e-3f || std::abs(out - c.outputDb) > 1.0e-3f)
            continue; // the layout's range does not reach this case

        juce::AudioBuffer<float> buffer(2, 16);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 16);
        ZorvSlotDSP::EffectProcessContext context;
        chain.processChain(buffer, tree, engine, context);
        EXPECT_NEAR(buffer.getSample(1, 9), 0.5f * c.factor, 1.0e-5f) << c.inputDb << " / " << c.outputDb;
        ++checked;
    }
    // Keeps the skip above from emptying the test: at least two cases must lie within the
    // parameters' ranges.
    EXPECT_GE(checked, 2);
}

// A message thread swaps types and orders while an audio thread processes: the audio thread
// never allocates or frees, and every block runs each slot exactly once.
TEST(SlotChainStress, SwapsAndReordersWhileProcessing)
{
    ZorvVeskAudioProcessor processor;
    processor.prepareToPlay(48000.0, 128);
    auto& chain = processor.getSlotChain();
    auto& tree = processor.getParameterTree();
    auto& engine = processor.getModulationEngine();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> badBlocks{0};
    std::atomic<size_t> audioAllocations{0};
    std::atomic<size_t> audioFrees{0};
    std::atomic<bool> audioFinite{true};

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 128);
        ZorvSlotDSP::EffectProcessContext context;
        std::array<std::uint32_t, numEffectSlots> before{};
        std::uint32_t seed = 1;
        // Created after the buffer, so the thread's own setup is not counted.
        zorv::test::AllocationGuard guard;
        while (!stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* data = buffer.getWritePointer(ch);
                for (int i = 0; i < 128; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // Generates noise without touching the heap. The shift leaves 23 bits, so the
                    // integer runs from -2^22 to 2^22 - 1 and the sample from -0.5 to just under
                    // 0.5.
                    data[i] = static_cast<float>(static_cast<int>(seed >> 9) - (1 << 22)) / static_cast<float>(1 << 23);
                }
            }
            for (int s = 0; s < numEffectSlots; ++s)
                before[static_cast<size_t>(s)] = chain.getSlotProcessCount(s);

            chain.processChain(buffer, tree, engine, context);

            // Compares counts before and after the block. A slot that was skipped gives 0 and one
            // that ran twice gives 2; the break counts such a block once however many slots are
            // off.
            for (int s = 0; s < numEffectSlots; ++s)
                if (chain.getSlotProcessCount(s) - before[static_cast<size_t>(s)] != 1u)
                {
                    badBlocks.fetch_add(1);
                    break;
                }
            if (!zorv::test::checkSamples(buffer).ok)
                audioFinite.store(false);
            blocks.fetch_add(1);
        }
        // Copied out on this thread because the guard ends with the lambda's scope.
        audioAllocations.store(guard.allocations());
        audioFrees.store(guard.frees());
    });

    std::mt19937 random(2024);
    const EffectOrder identity = makeIdentityOrder();
    EffectOrder reversed{};
    // Half of one order joined to half of the other would read 0 1 2 3 4 4 3 2 1 0, running five
    // slots twice and five not at all, which the per-slot counts would catch.
    for (int i = 0; i < numEffectSlots; ++i)
        reversed[static_cast<size_t>(i)] = numEffectSlots - 1 - i;

    for (int i = 0; i < 3000; ++i)
    {
        chain.setSlotEffectType(static_cast<int>(random() % 10u), static_cast<int>(random() % 24u));

        // Alternating two orders back to back is what would expose a torn publication.
        chain.setEffectOrder(i % 2 == 0 ? reversed : identity);
        EffectOrder shuffled = identity;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        chain.setEffectOrder(shuffled);
        // Must be refused while audio runs; if it were accepted, slot 0 would run ten times in a
        // block.
        if (i % 7 == 0)
            chain.setEffectOrder({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        if (i % 5 == 0)
            chain.requestSlotReset(static_cast<int>(random() % 10u));
        if (i % 50 == 0)
            std::this_thread::yield();
    }

    // Let the audio thread run some blocks after the last swap.
    const int target = blocks.load() + 20;
    // Twenty blocks of 128 are 2560 samples, enough for the last 960-sample crossfade to finish
    // before the thread is stopped.
    while (blocks.load() < target)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    // Called after the join, when the audio thread can no longer hold a copy of an effect, so this
    // drain has to empty the retired list.
    chain.releaseRetiredEffects();

    EXPECT_GT(blocks.load(), 20);
    EXPECT_EQ(badBlocks.load(), 0);
    EXPECT_EQ(audioAllocations.load(), 0u);
    EXPECT_EQ(audioFrees.load(), 0u);
    EXPECT_TRUE(audioFinite.load());
    EXPECT_TRUE(isPermutationOrder(chain.getEffectOrder()));
    EXPECT_EQ(chain.getNumRetiredEffects(), 0);
}
