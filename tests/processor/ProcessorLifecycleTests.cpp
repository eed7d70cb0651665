/*
 * Checks what a host relies on around the audio: the plugin's description, accepted bus layouts,
 * the stored editor size and repeated prepare and release. Each test builds its own processor, so
 * sizes or sample rates set in one cannot reach another.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input and one output bus, the same bus counts the processor
// reports.
juce::AudioProcessor::BusesLayout layout(const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(ProcessorLifecycle, DescribesItselfToTheHost)
{
    ZorvVeskAudioProcessor p;
    EXPECT_EQ(p.getName(), "ZorvVesk Zuri");
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 30.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // With a single program, selecting another index must leave the current one at 0.
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");

    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE(p.getBus(true, 0)->isEnabled());
}

// Input and output must match and be mono or stereo; equal sets alone are not enough, as 5.1 and
// disabled pairs are refused.
TEST(ProcessorLifecycle, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    ZorvVeskAudioProcessor p;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::disabled(), Set::disabled(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.isBusesLayoutSupported(layout(c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST(ProcessorLifecycle, EditorSizeIsEmptyUntilStoredThenClamped)
{
    ZorvVeskAudioProcessor p;
    EXPECT_EQ(p.getEditorSize().width, 0);
    EXPECT_EQ(p.getEditorSize().height, 0);

    struct Case
    {
        int w, h, expectW, expectH;
    };
    // Width is held to 915 to 2496 and height to 564 to 1520, each on its own: 100 x 5000 becomes
    // 915 x 1520.
    const Case cases[] = {
        {100, 5000, 915, 1520},
        {1500, 900, 1500, 900},
        {99999, -5, 2496, 564},
        {1220, 760, 1220, 760},
        {2200, 1500, 2200, 1500},
        // A small COMPACT window and a large RELAXED one stay as they were.
        {1000, 623, 1000, 623},
        {2496, 1504, 2496, 1504},
    };
    for (const auto& c : cases)
    {
        p.setEditorSize(c.w, c.h);
        EXPECT_EQ(p.getEditorSize().width, c.expectW) << c.w;
        EXPECT_EQ(p.getEditorSize().height, c.expectH) << c.h;
    }
}

TEST(ProcessorLifecycle, ReadRawParameterGivesZeroForUnknownIdentifiers)
{
    ZorvVeskAudioProcessor p;
    // An unknown name reads as 0, so a caller cannot tell it from a parameter that is at 0.
    EXPECT_EQ(readRawParameter(p.getParameterTree(), "noSuchParameter"), 0.0f);
}

TEST(ProcessorLifecycle, PreparesAndReleasesRepeatedly)
{
    ZorvVeskAudioProcessor p;
    // The rate of 0 sits between valid ones to show that the processor keeps a rate of at least 1,
    // still handles a block and can be prepared again afterwards.
    for (double rate : {44100.0, 48000.0, 0.0, 192000.0})
    {
        p.prepareToPlay(rate, 512);
        EXPECT_GE(p.getCurrentSampleRate(), 1.0);
        // Two channels and 512 samples match the default stereo buses and the prepared block size.
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        p.releaseResources();
    }
}
