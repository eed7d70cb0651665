#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor with nothing of its own: no sound, programs or state. The programs that need a
// processor only to hold something (a parameter tree, an editor) derive from it and name it.
class InertProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;
    using juce::AudioProcessor::processBlock;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
