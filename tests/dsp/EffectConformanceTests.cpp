#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"

#include <random>
#include <string>

// Every registered effect type against the contract the slot chain relies on: finite output at
// every rate and block size, with any input and any parameter setting, and no heap traffic
// inside process.
namespace
{
using zorv::test::EffectTestRig;

enum class InputKind
{
    noise,
    silence,
    impulses,
    fullScale
};

void fillInput(juce::AudioBuffer<float>& buffer, InputKind kind, std::uint32_t seed)
{
    switch (kind)
    {
        case InputKind::noise:
            zorv::test::fillNoise(buffer, seed, 0.5f);
            break;
        case InputKind::silence:
            buffer.clear();
            break;
        case InputKind::impulses:
            zorv::test::fillImpulses(buffer, 97, 1.0f);
            break;
        case InputKind::fullScale:
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(ch, i, ((i / 37) & 1) != 0 ? 1.0f : -1.0f);
            break;
    }
}

std::string describe(const zorv::test::SampleCheck& check)
{
    return std::string(check.problem) + " at channel " + std::to_string(check.channel) + " sample "
           + std::to_string(check.index);
}

class EffectConformance : public ::testing::TestWithParam<int>
{
protected:
    // One block through the effect; reports heap traffic and bad samples.
    void runBlock(EffectTestRig& rig, juce::AudioBuffer<float>& buffer, const std::string& where)
    {
        size_t allocations = 0;
        size_t frees = 0;
        {
            zorv::test::AllocationGuard guard;
            rig.process(buffer);
            allocations = guard.allocations();
            frees = guard.frees();
        }
        EXPECT_EQ(allocations, 0u) << where;
        EXPECT_EQ(frees, 0u) << where;

        const auto check = zorv::test::checkSamples(buffer);
        EXPECT_TRUE(check.ok) << where << ": " << describe(check);
        if (!check.ok)
            failures++;
    }

    int failures = 0;
};

TEST_P(EffectConformance, StaysFiniteAndAllocationFreeAcrossRatesBlocksInputsAndSettings)
{
    const int type = GetParam();
    EffectTestRig rig(type);
    ASSERT_EQ(rig.getEffect().typeId(), type);

    const auto& specs = effectParameterSpecs(type);
    std::mt19937 random(0x5A17u + static_cast<unsigned>(type));

    constexpr double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    constexpr InputKind inputs[] = {InputKind::noise, InputKind::silence, InputKind::impulses, InputKind::fullScale};
    constexpr int maximumBlock = 512;
    constexpr int settingsPerRate = 6;
    constexpr int blocksPerSetting = 6;

    juce::ScopedNoDenormals noDenormals; // as the audio callback runs every effect

    for (const auto rate : rates)
    {
        rig.prepare(rate, maximumBlock);
        juce::AudioBuffer<float> storage(2, maximumBlock);

        for (int setting = 0; setting < settingsPerRate && failures < 5; ++setting)
        {
            // The first two settings put every parameter at its bottom, then at its top.
            for (const auto& spec : specs)
            {
                const float normalised = setting == 0   ? 0.0f
                                         : setting == 1 ? 1.0f
                                                        : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
                rig.setParameterNormalised(spec.id, normalised);
            }

            rig.tempoBpm = std::uniform_real_distribution<double>(20.0, 300.0)(random);
            rig.playing = (setting % 3) != 2;
            rig.restarted = setting == 0;
            rig.positionValid = setting != 4;
            rig.noteNumber = static_cast<float>(random() % 128u);

            for (int block = 0; block < blocksPerSetting; ++block)
            {
                const int channels = ((setting + block) % 4) == 3 ? 1 : 2;
                const int n = std::uniform_int_distribution<int>(1, maximumBlock)(random);
                const auto kind = inputs[static_cast<size_t>((setting + block) % 4)];
                juce::AudioBuffer<float> buffer(storage.getArrayOfWritePointers(), channels, n);
                fillInput(buffer, kind, random());
                rig.noteOn = (block % 2) == 0;
                rig.transient = (block % 3) == 0;

                runBlock(rig, buffer,
                         std::string(effectTypeId(type)) + " at " + std::to_string(static_cast<int>(rate))
                             + " Hz, setting " + std::to_string(setting) + ", block " + std::to_string(block)
                             + " (" + std::to_string(channels) + " x " + std::to_string(n) + ")");

                if (rig.playing)
                    rig.positionQuarterNotes += n / rate * rig.tempoBpm / 60.0;
                rig.restarted = false;
            }
        }
    }
}

// Tails decaying into silence are where denormals appear; this runs without the flush-to-zero
// mode the audio callback sets, so the effect's own output is what is judged.
TEST_P(EffectConformance, DecaysIntoSilenceWithoutDenormals)
{
    const int type = GetParam();
    EffectTestRig rig(type);
    rig.prepare(48000.0, 512);
    rig.setAllParametersToDefaults();
    for (const auto& spec : effectParameterSpecs(type))
        if (std::string(spec.id) == "mix")
            rig.setParameter(spec.id, spec.maximum);

    juce::AudioBuffer<float> buffer(2, 512);
    zorv::test::fillNoise(buffer, 77u, 0.8f);
    runBlock(rig, buffer, std::string(effectTypeId(type)) + " loud block");

    for (int block = 0; block < 200 && failures == 0; ++block)
    {
        buffer.clear();
        runBlock(rig, buffer, std::string(effectTypeId(type)) + " silent block " + std::to_string(block));
    }
}

TEST_P(EffectConformance, UnpreparedEffectProcessesSafely)
{
    const int type = GetParam();
    EffectTestRig rig(type);
    for (const auto& spec : effectParameterSpecs(type))
        if (std::string(spec.id) == "mix")
            rig.setParameter(spec.id, spec.maximum);

    juce::ScopedNoDenormals noDenormals;
    for (const int n : {1, 64, 512, 4096})
    {
        juce::AudioBuffer<float> buffer(2, n);
        zorv::test::fillNoise(buffer, static_cast<std::uint32_t>(n), 0.5f);
        runBlock(rig, buffer, std::string(effectTypeId(type)) + " unprepared, " + std::to_string(n) + " samples");
    }
}

std::string typeName(const ::testing::TestParamInfo<int>& info)
{
    return std::to_string(info.param) + "_" + effectTypeId(info.param);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, EffectConformance, ::testing::Range(0, numEffectTypes), typeName);
} // namespace
