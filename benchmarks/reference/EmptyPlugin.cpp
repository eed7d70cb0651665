// The floor under the host rows of the at-rest tool: a plug-in made of the framework and nothing
// else, with a stereo bus that passes its input and an editor of the product's opening size that
// paints one colour. Built only on request (target ZorvIdleReference_VST3); never shipped.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class EmptyEditor final : public juce::AudioProcessorEditor
{
public:
    explicit EmptyEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p) { setSize(1560, 1006); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

class EmptyProcessor final : public juce::AudioProcessor
{
public:
    EmptyProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Empty"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new EmptyEditor(*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyProcessor();
}
