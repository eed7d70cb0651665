// The floor under the host rows of the at-rest tool: a plug-in made of the framework and nothing
// else, with a stereo bus that passes its input and an editor of the product's opening size that
// paints one colour. Built only on request (target ZorvIdleReference_VST3); never shipped.
#include "tools/InertProcessor.h"

namespace
{
class EmptyEditor final : public juce::AudioProcessorEditor
{
public:
    explicit EmptyEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p) { setSize(1560, 1006); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

class EmptyProcessor final : public InertProcessor
{
public:
    EmptyProcessor()
        : InertProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Empty"; }
    juce::AudioProcessorEditor* createEditor() override { return new EmptyEditor(*this); }
    bool hasEditor() const override { return true; }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyProcessor();
}
