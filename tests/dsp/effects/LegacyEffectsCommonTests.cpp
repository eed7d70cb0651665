/*
 * Holds effect types 0 to 5 to rules that need no knowledge of how each one sounds, such as exact
 * dry output at mix 0, no allocation while processing, and tails that end in true zeros. Each test
 * walks the same table of extreme settings and builds new rigs for each entry, so no state passes
 * from one type to the next. The type number is streamed into the failure messages, because one
 * test body covers them all.
 */
#include "tests/support/EffectTestHelpers.h"
#include "tests/support/AllocationGuard.h"

#include <map>
#include <string>

using namespace zorv::test;

namespace
{
struct TypeSetup
{
    int type;
    std::map<std::string, float> values; // loud, busy settings
};

// Settings that push each type hard: high resonance or feedback, full drive, full mix.
const std::vector<TypeSetup>& setups()
{
    // Built once, on first use. Values are in the parameters' own units, and the "type" key in the
    // first entry is a parameter id of that effect, not the effect type number before it.
    static const std::vector<TypeSetup> list {
        { 0, { { "mix", 1.0f }, { "resonance", 1.0f }, { "drive", 24.0f }, { "slope", 1.0f }, { "type", 3.0f } } },
        { 1, { { "mix", 1.0f }, { "feedback", 0.985f }, { "damping", 0.0f }, { "tune", 1000.0f } } },
        { 2, { { "mix", 1.0f }, { "resonance", 1.0f }, { "drive", 24.0f }, { "morph", 0.6f } } },
        { 3, { { "mix", 1.0f }, { "amount", 1.0f }, { "downsample", 0.7f }, { "clipLevel", 0.05f } } },
        { 4, { { "mix", 1.0f }, { "carrier", 900.0f }, { "waveform", 7.0f } } },
        { 5, { { "mix", 1.0f }, { "feedback", 0.985f }, { "decay", 4.0f }, { "damping", 0.0f } } },
    };
    return list;
}

void apply(EffectTestRig& rig, const TypeSetup& setup)
{
    // The map hands out ids in alphabetical order, not in the order written in the table, so no
    // setting may rely on another being made first.
    for (const auto& [id, value] : setup.values)
        rig.set(id.c_str(), value);
}

TEST(LegacyEffects, MixZeroLeavesTheBufferAsItWas)
{
    for (const auto& setup : setups())
    {
        EffectTestRig rig(setup.type, {.noteNumber = 60.0f});
        apply(rig, setup);
        // Must follow apply, which sets the mix to 1 for each type in the table.
        rig.set("mix", 0.0f);
        const auto signal = lcgNoise(2048, 0.8f);
        const auto out = rig.run({ signal, signal }, 256);
        // Vector equality is exact, so even a rounding error from multiplying the dry signal would
        // fail.
        EXPECT_EQ(out[0], signal) << "type " << setup.type;
        EXPECT_EQ(out[1], signal) << "type " << setup.type;
    }
}

TEST(LegacyEffects, ProcessingAllocatesNothingAndGivesNoNanOrDenormal)
{
    for (const auto& setup : setups())
    {
        EffectTestRig rig(setup.type, {.sampleRate = 48000.0, .maximumBlockSize = 512, .noteNumber = 60.0f});
        apply(rig, setup);
        juce::AudioBuffer<float> buffer(2, 512);
        const auto signal = lcgNoise(512, 1.0f);
        // Gathered into one flag so that a bad type reports once, not for each of its 40960
        // samples.
        bool finite = true;
        for (int block = 0; block < 40; ++block)
        {
            // Sound, then silence, so both the full path and the silent path run.
            for (int c = 0; c < 2; ++c)
            {
                if (block < 20)
                    buffer.copyFrom(c, 0, signal.data(), 512);
                else
                    buffer.clear(c, 0, 512);
            }
            // Created after the buffer is filled, so only process runs between here and the check.
            AllocationGuard guard;
            rig.process(buffer);
            EXPECT_TRUE(guard.clean()) << "type " << setup.type << " block " << block;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    finite = finite && std::isfinite(buffer.getSample(c, i))
                             && std::fpclassify(buffer.getSample(c, i)) != FP_SUBNORMAL;
        }
        EXPECT_TRUE(finite) << "type " << setup.type;
    }
}

TEST(LegacyEffects, LongSilentTailDecaysToExactZeroWithoutDenormals)
{
    // Without the host's denormal flushing: a tail must still end in true zeros.
    for (const auto& setup : setups())
    {
        EffectTestRig rig(setup.type, {.sampleRate = 48000.0, .maximumBlockSize = 512, .noteNumber = 60.0f});
        apply(rig, setup);
        juce::AudioBuffer<float> buffer(2, 512);
        const auto signal = lcgNoise(512, 1.0f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, signal.data(), 512);
        rig.process(buffer);

        // Overwritten on each block, so only the last block has to be silent; the denormal flag
        // instead gathers over the whole tail. Starting at 1 means the test cannot pass without a
        // measurement.
        float lastPeak = 1.0f;
        bool denormal = false;
        for (int block = 0; block < 1500; ++block) // 16 s
        {
            buffer.clear();
            rig.process(buffer);
            lastPeak = buffer.getMagnitude(0, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    denormal = denormal || std::fpclassify(buffer.getSample(c, i)) == FP_SUBNORMAL;
        }
        EXPECT_FALSE(denormal) << "type " << setup.type;
        EXPECT_EQ(lastPeak, 0.0f) << "type " << setup.type;
    }
}

TEST(LegacyEffects, MonoBufferIsProcessedLikeTheLeftOfAStereoOne)
{
    for (const auto& setup : setups())
    {
        EffectTestRig mono(setup.type, {.noteNumber = 60.0f});
        EffectTestRig stereo(setup.type, {.noteNumber = 60.0f});
        apply(mono, setup);
        apply(stereo, setup);
        // Ring Mod's right channel carries the stereo phase offset; keep it out of the comparison.
        if (setup.type == 4)
            stereo.set("stereoPhase", 0.0f);
        // The two seeds give different channels, so anything leaking from right to left would
        // break the equality below.
        const auto left = lcgNoise(4096, 0.5f, 1u);
        const auto right = lcgNoise(4096, 0.5f, 2u);
        EXPECT_EQ(mono.run({ left }, 256)[0], stereo.run({ left, right }, 256)[0]) << "type " << setup.type;
    }
}

TEST(LegacyEffects, UnpreparedEffectsProcessSafely)
{
    for (const auto& setup : setups())
    {
        EffectTestRig rig(setup.type, {.noteNumber = 60.0f});
        apply(rig, setup);
        rig.recreateEffect();
        // Only finite output is asked for here, since the test makes no claim about what the
        // effect should sound like in this state.
        const auto out = rig.run({ lcgNoise(1024, 0.7f), lcgNoise(1024, 0.7f, 9u) }, 256);
        EXPECT_TRUE(allFinite(out[0]) && allFinite(out[1])) << "type " << setup.type;
    }
}

TEST(LegacyEffects, EmptyAndThreeChannelBuffers)
{
    for (const auto& setup : setups())
    {
        EffectTestRig rig(setup.type, {.noteNumber = 60.0f});
        apply(rig, setup);
        juce::AudioBuffer<float> empty(2, 0);
        // Nothing is checked directly, but the same rig goes on to process real blocks, so an
        // empty block must also leave it usable.
        rig.process(empty);

        const auto signal = lcgNoise(1024, 0.5f);
        const auto out = rig.run({ signal, signal, signal }, 256);
        // The third channel must come back bit for bit, even with the mix at 1. The first two are
        // not compared.
        EXPECT_EQ(out[2], signal) << "type " << setup.type;
    }
}
} // namespace
