#include <gtest/gtest.h>

#include "dsp/ParameterMirror.h"
#include "processor/PluginProcessor.h"

#include <bit>
#include <cstdint>
#include <thread>

namespace
{
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void setPlain(juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* p = tree.getParameter(id);
    ASSERT_NE(p, nullptr) << id;
    p->setValueNotifyingHost(p->convertTo0to1(value));
}
} // namespace

// The copies must hold exactly what the tree holds, whoever changes it and however.
TEST(ParameterMirror, CopiesHoldExactlyTheTreeValues)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    const char* ids[] = {"lfo1Rate", "lfo1Shape", "lfo2Unipolar", "mod01Amount", "vesk"};
    std::atomic<float> copies[5];
    std::atomic<float> missing{5.0f};

    setPlain(tree, "lfo1Rate", 3.3f); // changed before the mirror exists
    ParameterMirror mirror;
    mirror.attach(tree);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(mirror.add(ids[i], copies[i])) << ids[i];
        EXPECT_EQ(bits(copies[i].load()), bits(tree.getRawParameterValue(ids[i])->load())) << ids[i];
    }
    EXPECT_FALSE(mirror.add("noSuchParameter", missing));
    EXPECT_EQ(missing.load(), 0.0f);

    // Changes through the host path and a whole state; then from another thread racing the
    // message thread.
    setPlain(tree, "lfo1Rate", 0.123456f);
    setPlain(tree, "mod01Amount", -0.37f);
    auto state = tree.copyState();
    setPlain(tree, "lfo1Shape", 4.0f);
    tree.replaceState(state);

    std::thread other([&tree] {
        for (int i = 0; i < 2000; ++i)
            tree.getParameter("vesk")->setValueNotifyingHost(static_cast<float>(i % 97) / 96.0f);
    });
    for (int i = 0; i < 2000; ++i)
        tree.getParameter("lfo2Unipolar")->setValueNotifyingHost(static_cast<float>(i & 1));
    other.join();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bits(copies[i].load()), bits(tree.getRawParameterValue(ids[i])->load())) << ids[i];
}

TEST(ParameterMirror, DetachesAndPolls)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    std::atomic<float> copy;
    {
        ParameterMirror mirror;
        mirror.attach(tree);
        ASSERT_TRUE(mirror.add("lfo3Rate", copy));
    }
    // A listener left behind would be called on freed memory here.
    setPlain(tree, "lfo3Rate", 7.0f);
    EXPECT_FLOAT_EQ(tree.getRawParameterValue("lfo3Rate")->load(), 7.0f);

    // Polling registers nothing: a copy moves only on refresh.
    ParameterMirror polling;
    polling.attachPolling(tree);
    ASSERT_TRUE(polling.add("lfo3Rate", copy));
    EXPECT_FLOAT_EQ(copy.load(), 7.0f);
    setPlain(tree, "lfo3Rate", 2.0f);
    EXPECT_FLOAT_EQ(copy.load(), 7.0f);
    polling.refresh();
    EXPECT_FLOAT_EQ(copy.load(), 2.0f);
}

// A prepared processor's engine reads the copies: a change after prepare, and a whole state
// restored after it, must reach the next block.
TEST(ParameterMirror, PreparedEngineFollowsChangesAndRestoredStates)
{
    ZorvVeskAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    auto& tree = processor.getParameterTree();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;

    auto rateAfterBlock = [&] {
        buffer.clear();
        processor.processBlock(buffer, midi);
        return processor.getModulationEngine().getModulatorRate(0);
    };

    setPlain(tree, "lfo1Mode", 0.0f);
    setPlain(tree, "lfo1Rate", 2.5f);
    EXPECT_NEAR(rateAfterBlock(), 2.5, 1e-4);

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    setPlain(tree, "lfo1Rate", 9.0f);
    EXPECT_NEAR(rateAfterBlock(), 9.0, 1e-4);

    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_NEAR(rateAfterBlock(), 2.5, 1e-4);

    // A second prepare keeps reading the same copies.
    processor.prepareToPlay(44100.0, 256);
    setPlain(tree, "lfo1Rate", 4.0f);
    EXPECT_NEAR(rateAfterBlock(), 4.0, 1e-4);
    processor.releaseResources();
}
