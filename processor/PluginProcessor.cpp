#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/ParameterLayout.h"

float readRawParameter(const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    if (auto* raw = tree.getRawParameterValue(parameterId))
        return raw->load(std::memory_order_relaxed);
    return 0.0f;
}

ZorvVeskAudioProcessor::ZorvVeskAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, &undoManager, juce::Identifier("ZorvVeskState"), createParameterLayout())
{
    setInitialStateProperties();

    cacheParameterPointers();
    buildParameterIndex();
}

ZorvVeskAudioProcessor::~ZorvVeskAudioProcessor() = default;

const juce::String ZorvVeskAudioProcessor::getName() const
{
    return "ZorvVesk Zuri";
}

// A VST3 program list whose only program has no name fails conformance checks and shows
// a blank entry in hosts, so the one program is called "Default".
const juce::String ZorvVeskAudioProcessor::getProgramName(int)
{
    return "Default";
}

void ZorvVeskAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = juce::jmax(sampleRate, 1.0);
    const auto maxBlock = juce::jmax(maximumExpectedSamplesPerBlock, 1);

    const auto channels = static_cast<juce::uint32>(juce::jmax(1, getTotalNumOutputChannels()));
    limiter.prepare({currentSampleRate, static_cast<juce::uint32>(maxBlock), channels});
    limiter.reset();
    limiter.setRelease(45.0f);
    limiter.reset();

    inputLevelFollower = 0.0f;
    transientEnvelope = 0.0f;
    transientHoldSamples = 0;
    wasPlaying = false;
    lastPosition.valid = false;
    stopFadeRemaining = 0;
}

void ZorvVeskAudioProcessor::releaseResources()
{
    limiter.reset();
}

void ZorvVeskAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    juce::ignoreUnused(midi);
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* ZorvVeskAudioProcessor::createEditor()
{
    return new ZorvVeskAudioProcessorEditor(*this);
}

void ZorvVeskAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ignoreUnused(destData);
}

void ZorvVeskAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    juce::ignoreUnused(data, sizeInBytes);
}

bool ZorvVeskAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

ZorvVeskAudioProcessor::EditorSize ZorvVeskAudioProcessor::getEditorSize() const
{
    return {editorWidth.load(), editorHeight.load()};
}

void ZorvVeskAudioProcessor::setEditorSize(int width, int height)
{
    editorWidth.store(juce::jlimit(minEditorWidth, maxEditorWidth, width));
    editorHeight.store(juce::jlimit(minEditorHeight, maxEditorHeight, height));
}
