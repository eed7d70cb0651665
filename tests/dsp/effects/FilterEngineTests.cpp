#include "dsp/StateVariableFilter.h"
#include "dsp/effects/ApertureFilterEffect.h"
#include "dsp/effects/CombEffect.h"
#include "dsp/effects/VowelEffect.h"
#include "tests/support/EffectTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace zorv::test;
using ZorvSlotDSP::FilterEngine;
using ZorvSlotDSP::StateVariableFilter;

namespace
{
const FilterEngine& engineOf(const EffectTestRig& rig)
{
    switch (rig.getType())
    {
        case 1:
            return dynamic_cast<const ZorvSlotDSP::CombEffect&>(rig.getEffect()).getEngine();
        case 2:
            return dynamic_cast<const ZorvSlotDSP::VowelEffect&>(rig.getEffect()).getEngine();
        default:
            return dynamic_cast<const ZorvSlotDSP::ApertureFilterEffect&>(rig.getEffect()).getEngine();
    }
}

struct SilenceCase
{
    const char* name;
    int type;
    std::map<std::string, float> values;
};

class FilterSilence : public ::testing::TestWithParam<SilenceCase>
{
protected:
    void configure(EffectTestRig& rig) const
    {
        for (const auto& [id, value] : GetParam().values)
            rig.set(id.c_str(), value);
    }
};

void fill(juce::AudioBuffer<float>& buffer, const std::vector<float>& signal)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom(c, 0, signal.data(), buffer.getNumSamples());
}

void fillNegativeZero(juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), -0.0f, buffer.getNumSamples());
}

TEST_P(FilterSilence, FreshEffectLeavesASilentBufferUntouched)
{
    EffectTestRig rig(GetParam().type, {.noteNumber = 60.0f});
    configure(rig);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    rig.process(buffer);
    EXPECT_TRUE(buffer.hasBeenCleared());
}

// A buffer of negative zeros is sound to the silence test but runs the full path with exactly the
// numbers of a silent input, so it shows what the shortcut must reproduce.
TEST_P(FilterSilence, ShortcutMatchesTheFullPathAfterSound)
{
    EffectTestRig shortcut(GetParam().type, {.noteNumber = 60.0f});
    EffectTestRig full(GetParam().type, {.noteNumber = 60.0f});
    configure(shortcut);
    configure(full);
    const int block = 256;
    juce::AudioBuffer<float> a(2, block), b(2, block);
    const auto sound = lcgNoise(block, 0.7f);
    for (int i = 0; i < 8; ++i)
    {
        fill(a, sound);
        fill(b, sound);
        shortcut.process(a);
        full.process(b);
    }

    int firstUntouched = -1;
    for (int i = 0; i < 1200 && firstUntouched < 0; ++i)
    {
        a.clear();
        fillNegativeZero(b);
        shortcut.process(a);
        full.process(b);
        if (a.hasBeenCleared())
            firstUntouched = i;
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < block; ++s)
                ASSERT_NEAR(a.getSample(c, s), b.getSample(c, s), 1.0e-9f) << "silent block " << i;
    }
    ASSERT_GE(firstUntouched, 0) << "the shortcut never engaged";

    // Once engaged it stays engaged while the input is silent.
    for (int i = 0; i < 20; ++i)
    {
        a.clear();
        fillNegativeZero(b);
        shortcut.process(a);
        full.process(b);
        EXPECT_TRUE(a.hasBeenCleared());
        EXPECT_LE(b.getMagnitude(0, block), 1.0e-9f);
    }

    // Sound afterwards: both continue from the same place.
    const auto later = lcgNoise(block, 0.5f, 777u);
    for (int i = 0; i < 4; ++i)
    {
        fill(a, later);
        fill(b, later);
        shortcut.process(a);
        full.process(b);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < block; ++s)
                ASSERT_NEAR(a.getSample(c, s), b.getSample(c, s), 1.0e-6f) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FilterSilence,
    ::testing::Values(
        SilenceCase { "lowpass12", 0, { { "mix", 1.0f }, { "cutoff", 800.0f }, { "resonance", 0.9f } } },
        SilenceCase { "highpass24", 0,
                      { { "mix", 1.0f }, { "type", 2.0f }, { "slope", 1.0f }, { "bias", -0.5f } } },
        SilenceCase { "notch24", 0, { { "mix", 0.6f }, { "type", 3.0f }, { "slope", 1.0f }, { "drive", 6.0f } } },
        SilenceCase { "bandpassEnvelope", 0,
                      { { "mix", 1.0f }, { "type", 1.0f }, { "envelope", 0.7f }, { "cutoff", 300.0f } } },
        SilenceCase { "vowel", 2, { { "mix", 1.0f }, { "resonance", 1.0f }, { "morph", 0.4f } } },
        SilenceCase { "comb", 1, { { "mix", 1.0f }, { "tune", 700.0f }, { "feedback", -0.9f }, { "bias", 0.4f } } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(FilterSilence, CombKeepsGlidingAndAdvancingThroughSilence)
{
    EffectTestRig shortcut(1, {.noteNumber = 60.0f});
    EffectTestRig full(1, {.noteNumber = 60.0f});
    for (auto* rig : { &shortcut, &full })
    {
        rig->set("mix", 1.0f);
        rig->set("feedback", 0.0f);
        rig->set("tune", 200.0f);
        rig->set("clickReduction", 100.0f);
    }
    const int block = 300;
    juce::AudioBuffer<float> a(2, block), b(2, block);
    a.clear();
    b.clear();
    shortcut.process(a);
    full.process(b);

    // Retune during silence: the delay glides towards the new period while nothing sounds.
    for (auto* rig : { &shortcut, &full })
        rig->set("tune", 1200.0f);
    for (int i = 0; i < 5; ++i)
    {
        a.clear();
        fillNegativeZero(b);
        shortcut.process(a);
        full.process(b);
        EXPECT_TRUE(a.hasBeenCleared());
    }
    EXPECT_EQ(engineOf(shortcut).getSmoothedCombDelay(), engineOf(full).getSmoothedCombDelay());
    EXPECT_EQ(engineOf(shortcut).getCombWritePosition(), engineOf(full).getCombWritePosition());
    EXPECT_EQ(engineOf(shortcut).getCombWritePosition(), 6 * block % engineOf(full).getCombLength());
    EXPECT_LT(engineOf(shortcut).getSmoothedCombDelay(), 48000.0f / 200.0f);

    const auto later = impulse(block, 0.3f);
    for (int i = 0; i < 3; ++i)
    {
        fill(a, i == 0 ? later : std::vector<float>(static_cast<size_t>(block), 0.0f));
        fill(b, i == 0 ? later : std::vector<float>(static_cast<size_t>(block), 0.0f));
        shortcut.process(a);
        full.process(b);
        for (int s = 0; s < block; ++s)
            ASSERT_EQ(a.getSample(0, s), b.getSample(0, s));
    }
}

TEST(FilterSilence, SilenceTestsOfTheFilterCore)
{
    StateVariableFilter filter;
    filter.prepare(48000.0);
    filter.setCutoffFrequency(1000.0f);
    EXPECT_TRUE(ZorvSlotDSP::isFilterSilent(filter));
    EXPECT_TRUE(ZorvSlotDSP::isFilterBelow(filter, 1.0e-10f));
    EXPECT_FALSE(ZorvSlotDSP::isFilterBelow(filter, 0.0f)); // 0 > |0| is false

    filter.processSample(1, -0.0f);
    EXPECT_TRUE(ZorvSlotDSP::isFilterSilent(filter)) << "a zero input keeps positive-zero states";

    filter.processSample(1, 1.0e-6f);
    EXPECT_FALSE(ZorvSlotDSP::isFilterSilent(filter));
    EXPECT_FALSE(ZorvSlotDSP::isFilterBelow(filter, 1.0e-10f));
    EXPECT_TRUE(ZorvSlotDSP::isFilterBelow(filter, 1.0f));

    // The exact threshold is not below it.
    const float largest = std::max({ std::abs(filter.getState1()[1]), std::abs(filter.getState2()[1]) });
    EXPECT_FALSE(ZorvSlotDSP::isFilterBelow(filter, largest));
    EXPECT_TRUE(ZorvSlotDSP::isFilterBelow(filter, std::nextafter(largest, 1.0f)));

    filter.processSample(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(ZorvSlotDSP::isFilterBelow(filter, 1.0e30f));
    filter.reset();
    EXPECT_TRUE(ZorvSlotDSP::isFilterSilent(filter));
}

TEST(FilterSilence, FilterCoreMatchesTheFrameworkFilter)
{
    juce::dsp::StateVariableTPTFilter<float> reference;
    reference.prepare({ 44100.0, 64, 2 });
    StateVariableFilter core;
    core.prepare(44100.0);
    const auto signal = lcgNoise(2000, 0.9f);
    const StateVariableFilter::Type types[] = { StateVariableFilter::Type::lowpass,
                                                StateVariableFilter::Type::bandpass,
                                                StateVariableFilter::Type::highpass };
    const juce::dsp::StateVariableTPTFilterType referenceTypes[] = { juce::dsp::StateVariableTPTFilterType::lowpass,
                                                                     juce::dsp::StateVariableTPTFilterType::bandpass,
                                                                     juce::dsp::StateVariableTPTFilterType::highpass };
    for (int t = 0; t < 3; ++t)
    {
        core.setType(types[t]);
        reference.setType(referenceTypes[t]);
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const float cutoff = 200.0f + 15.0f * static_cast<float>(i % 700); // retuned every sample
            const float resonance = 0.1f + 0.001f * static_cast<float>(i % 900);
            core.setCutoffFrequency(cutoff);
            core.setResonance(resonance);
            reference.setCutoffFrequency(cutoff);
            reference.setResonance(resonance);
            const int channel = static_cast<int>(i % 2);
            ASSERT_EQ(core.processSample(channel, signal[i]), reference.processSample(channel, signal[i]))
                << "type " << t << " sample " << i;
        }
    }
}
} // namespace

// At mix 0 the filters (and a comb that rings only briefly) rest, cleared; raising the mix
// brings the wet back from that state with its share ramped in, so the output neither steps
// nor differs from a fresh start afterwards.
TEST(FilterMixRest, RaisingTheMixFromZeroRampsTheWetInFromAClearedState)
{
    struct RestCase
    {
        const char* name;
        int type;
        std::map<std::string, float> values;
    };
    const std::vector<RestCase> cases {
        {"aperture low-pass", 0, {{"cutoff", 900.0f}, {"resonance", 0.8f}}},
        {"aperture notch, 24 dB", 0, {{"type", 3.0f}, {"slope", 1.0f}, {"drive", 12.0f}}},
        {"vowel", 2, {{"resonance", 1.0f}, {"morph", 0.6f}}},
        {"comb with a short ring", 1, {{"feedback", 0.55f}, {"tune", 440.0f}}},
    };
    const auto before = lcgNoise(4096, 0.5f, 3u);
    const auto after = lcgNoise(2048, 0.5f, 4u);
    for (const auto& c : cases)
    {
        EffectTestRig rested(c.type, EffectTestRig::Options {});
        EffectTestRig fresh(c.type, EffectTestRig::Options {});
        for (auto* rig : {&rested, &fresh})
            for (const auto& [id, value] : c.values)
                rig->set(id.c_str(), value);

        rested.set("mix", 0.0f);
        EXPECT_EQ(rested.run({before, before}, 256)[0], before) << c.name;
        EXPECT_TRUE(engineOf(rested).isWetResting()) << c.name;

        const int rampLength = engineOf(rested).getWetRampLength();
        EXPECT_GE(rampLength, static_cast<int>(48000.0 * FilterEngine::wetRampSeconds)) << c.name;
        rested.set("mix", 1.0f);
        fresh.set("mix", 1.0f);
        const auto out = rested.run({after, after}, 256)[0];
        const auto reference = fresh.run({after, after}, 256)[0];
        // A fresh filter at mix 1 starts with a step from the dry signal; the rested one does not.
        float freshStep = 0.0f, restedStep = 0.0f;
        for (size_t i = 0; i < 8; ++i)
        {
            freshStep = std::max(freshStep, std::abs(reference[i] - after[i]));
            restedStep = std::max(restedStep, std::abs(out[i] - after[i]));
        }
        EXPECT_GT(freshStep, 0.02f) << c.name;
        EXPECT_LT(restedStep, 0.1f * freshStep) << c.name;
        for (int i = 0; i < static_cast<int>(after.size()); ++i)
        {
            const auto k = static_cast<size_t>(i);
            const float share = std::min(1.0f, static_cast<float>(i + 1) / static_cast<float>(rampLength));
            ASSERT_NEAR(out[k] - after[k], share * (reference[k] - after[k]), 1.0e-6f) << c.name << " sample " << i;
        }
        EXPECT_FALSE(engineOf(rested).isWetResting()) << c.name;
    }
}
