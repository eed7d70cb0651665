#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectTestHelpers.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Every registered effect type against the contract the slot chain relies on: finite output at
// every rate and block size, with any input and any parameter setting, and no heap traffic
// inside process.
namespace
{
using zorv::test::EffectTestRig;
using zorv::test::lcgNoise;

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

// Settings that push a type hard (high resonance or feedback, full drive); types without a row
// run their defaults. Every type also runs its mix at the top.
const std::vector<std::pair<const char*, float>>& hardSettings(int type)
{
    static const std::map<int, std::vector<std::pair<const char*, float>>> rows {
        {0, {{"resonance", 1.0f}, {"drive", 24.0f}, {"slope", 1.0f}, {"type", 3.0f}}},
        {1, {{"feedback", 0.985f}, {"damping", 0.0f}, {"tune", 1000.0f}}},
        {2, {{"resonance", 1.0f}, {"drive", 24.0f}, {"morph", 0.6f}}},
        {3, {{"amount", 1.0f}, {"downsample", 0.7f}, {"clipLevel", 0.05f}}},
        {4, {{"carrier", 900.0f}, {"waveform", 7.0f}}},
        {5, {{"feedback", 0.985f}, {"decay", 4.0f}, {"damping", 0.0f}}},
    };
    static const std::vector<std::pair<const char*, float>> none;
    const auto found = rows.find(type);
    return found != rows.end() ? found->second : none;
}

const EffectParameterSpec* findSpec(int type, const char* id)
{
    for (const auto& spec : effectParameterSpecs(type))
        if (std::string(spec.id) == id)
            return &spec;
    return nullptr;
}

void applyHardSettings(EffectTestRig& rig)
{
    if (const auto* mix = findSpec(rig.getType(), "mix"))
        rig.set(mix->id, mix->maximum);
    for (const auto& [id, value] : hardSettings(rig.getType()))
        rig.set(id, value);
}

// A prepared rig at 48 kHz and 512 samples under the type's hard settings; these checks were
// tuned with middle C held.
std::unique_ptr<EffectTestRig> makeHardRig(int type)
{
    auto rig = std::make_unique<EffectTestRig>(type, EffectTestRig::Options {.noteNumber = 60.0f});
    applyHardSettings(*rig);
    return rig;
}

// Both channels of a 512-sample buffer carry the same full-scale noise.
void fillLoud(juce::AudioBuffer<float>& buffer)
{
    const auto signal = lcgNoise(512, 1.0f);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, signal.data(), 512);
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

    // Hard settings made before the effect exists, then whole signals in 256-sample blocks.
    const auto hard = makeHardRig(type);
    hard->recreateEffect();
    const auto out = hard->run({lcgNoise(1024, 0.7f), lcgNoise(1024, 0.7f, 9u)}, 256);
    EXPECT_TRUE(zorv::test::allFinite(out[0]) && zorv::test::allFinite(out[1])) << "hard settings";
}

TEST_P(EffectConformance, MixAtZeroLeavesTheSignalAsItWas)
{
    const int type = GetParam();
    ASSERT_NE(findSpec(type, "mix"), nullptr);
    const auto rig = makeHardRig(type);
    rig->set("mix", 0.0f);
    const auto signal = lcgNoise(2048, 0.8f);
    const auto out = rig->run({signal, signal}, 256);
    EXPECT_EQ(out[0], signal);
    EXPECT_EQ(out[1], signal);
}

// Sound, then silence, so both the full path and the silent path run; no flush-to-zero mode.
TEST_P(EffectConformance, HardSettingsThroughSoundAndSilenceAllocateNothingAndStayClean)
{
    const auto rig = makeHardRig(GetParam());
    juce::AudioBuffer<float> buffer(2, 512);
    bool clean = true;
    for (int block = 0; block < 40; ++block)
    {
        if (block < 20)
            fillLoud(buffer);
        else
            buffer.clear();
        zorv::test::AllocationGuard guard;
        rig->process(buffer);
        EXPECT_TRUE(guard.clean()) << "block " << block;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                clean = clean && zorv::test::isCleanSample(buffer.getSample(c, i));
    }
    EXPECT_TRUE(clean);
}

// The slot chain may give a type change an effect of the same type that has played before,
// prepared and reset again: it must sound exactly like a new one, tempo-synced or not.
TEST_P(EffectConformance, PreparedAgainAfterPlayingItSoundsLikeANewEffect)
{
    for (const bool playing : {false, true})
    {
        const auto rig = makeHardRig(GetParam());
        rig->playing = playing;
        rig->positionValid = playing;
        rig->noteOn = true;
        const auto probe = lcgNoise(6000, 0.7f);
        const auto fresh = rig->run({probe, probe}, 512);

        // Another history, at another rate and block size in between.
        rig->prepare(96000.0, 128);
        rig->reset();
        rig->run({lcgNoise(9000, 1.0f), lcgNoise(9000, 0.3f)}, 128);
        rig->prepare(48000.0, 512);
        rig->reset();
        rig->positionQuarterNotes = 0.0;
        const auto again = rig->run({probe, probe}, 512);
        EXPECT_EQ(again[0], fresh[0]) << (playing ? "playing" : "stopped");
        EXPECT_EQ(again[1], fresh[1]) << (playing ? "playing" : "stopped");
    }
}

// Checks that hold for most types only; each suite below names the types it leaves out.
class TailConformance : public EffectConformance
{
};
class MonoConformance : public EffectConformance
{
};

// Without the host's denormal flushing a long tail must still end in true zeros.
TEST_P(TailConformance, LongSilentTailUnderHardSettingsEndsInExactZeros)
{
    const auto rig = makeHardRig(GetParam());
    juce::AudioBuffer<float> buffer(2, 512);
    fillLoud(buffer);
    rig->process(buffer);

    float lastPeak = 1.0f;
    bool denormal = false;
    for (int block = 0; block < 1500; ++block) // 16 s
    {
        buffer.clear();
        rig->process(buffer);
        lastPeak = buffer.getMagnitude(0, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                denormal = denormal || std::fpclassify(buffer.getSample(c, i)) == FP_SUBNORMAL;
    }
    EXPECT_FALSE(denormal);
    EXPECT_EQ(lastPeak, 0.0f);
}

TEST_P(MonoConformance, MonoBufferIsProcessedLikeTheLeftOfAStereoOne)
{
    const int type = GetParam();
    const auto mono = makeHardRig(type);
    const auto stereo = makeHardRig(type);
    // Ring Mod's right channel carries the stereo phase offset; keep it out of the comparison.
    if (type == EffectType::ringMod)
        stereo->set("stereoPhase", 0.0f);
    const auto left = lcgNoise(4096, 0.5f, 1u);
    const auto right = lcgNoise(4096, 0.5f, 2u);
    EXPECT_EQ(mono->run({left}, 256)[0], stereo->run({left, right}, 256)[0]);
}

TEST_P(EffectConformance, EmptyBufferAndThirdChannelPassUntouched)
{
    const auto rig = makeHardRig(GetParam());
    juce::AudioBuffer<float> empty(2, 0);
    rig->process(empty);

    const auto signal = lcgNoise(1024, 0.5f);
    const auto out = rig->run({signal, signal, signal}, 256);
    EXPECT_EQ(out[2], signal);
}

std::string typeName(const ::testing::TestParamInfo<int>& info)
{
    return std::to_string(info.param) + "_" + effectTypeId(info.param);
}

std::vector<int> allTypesExcept(std::initializer_list<int> left)
{
    std::vector<int> types;
    for (int type = 0; type < numEffectTypes; ++type)
        if (std::find(left.begin(), left.end(), type) == left.end())
            types.push_back(type);
    return types;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, EffectConformance, ::testing::Range(0, numEffectTypes), typeName);
// The Afterimage Delay's default feedback still rings at about 4e-25 after 16 s instead of reaching zero.
INSTANTIATE_TEST_SUITE_P(TypesWithAClosingTail, TailConformance,
                         ::testing::ValuesIn(allTypesExcept({EffectType::afterimageDelay})), typeName);
// Nullspace Reverb, Doubler and Hyperprism Chorus feed the right input into the left output;
// Spectral Doppler's mono output differs from its stereo left even with both channels alike.
INSTANTIATE_TEST_SUITE_P(TypesWithAnIndependentLeft, MonoConformance,
                         ::testing::ValuesIn(allTypesExcept({EffectType::nullspaceReverb, EffectType::doubler,
                                                             EffectType::hyperprismChorus,
                                                             EffectType::spectralDoppler})),
                         typeName);
} // namespace
