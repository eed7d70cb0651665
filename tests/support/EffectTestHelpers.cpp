#include "tests/support/EffectTestHelpers.h"

#include "dsp/EffectFactory.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"

#include <cmath>

namespace zorv::test
{
void TestModulationEngine::setOffset(int destination, float offset)
{
    if (static_cast<unsigned>(destination) < static_cast<unsigned>(numModulationDestinations))
        offsets[static_cast<size_t>(destination)] = offset;
}

void TestModulationEngine::setSlotActivation(int slot, float activation, bool modulated)
{
    if (static_cast<unsigned>(slot) < 10u)
    {
        slotActivation[static_cast<size_t>(slot)] = activation;
        slotActivationModulated[static_cast<size_t>(slot)] = modulated;
    }
}

void TestModulationEngine::setSourceValue(int source, float value)
{
    if (static_cast<unsigned>(source) < static_cast<unsigned>(numModulationSources))
        sourceValues[static_cast<size_t>(source)] = value;
}

EffectTestRig::EffectTestRig(int effectType, int effectSlot)
    : processor(std::make_unique<ZorvVeskAudioProcessor>()), type(effectType), slot(effectSlot)
{
    recreateEffect();
}

void EffectTestRig::recreateEffect()
{
    effect = ZorvSlotDSP::createSlotEffect(type);
    effect->bindParameters(getTree(), slot);
}

void EffectTestRig::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    effect->prepare(newSampleRate, maximumBlockSize);
    effect->reset();
}

juce::RangedAudioParameter* EffectTestRig::findParameter(const char* id) const
{
    const auto& fullId = slotParameterId(slot, type, id);
    return fullId.isEmpty() ? nullptr : processor->getParameterTree().getParameter(fullId);
}

float EffectTestRig::setParameter(const char* id, float rawValue)
{
    auto* parameter = findParameter(id);
    if (parameter == nullptr)
        return 0.0f;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(rawValue));
    return getParameter(id);
}

void EffectTestRig::setParameterNormalised(const char* id, float normalised)
{
    if (auto* parameter = findParameter(id))
        parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
}

float EffectTestRig::getParameter(const char* id) const
{
    const auto& fullId = slotParameterId(slot, type, id);
    if (fullId.isEmpty())
        return 0.0f;
    auto* raw = processor->getParameterTree().getRawParameterValue(fullId);
    return raw != nullptr ? raw->load() : 0.0f;
}

void EffectTestRig::setAllParametersToDefaults()
{
    for (const auto& spec : effectParameterSpecs(type))
        if (auto* parameter = findParameter(spec.id))
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

ZorvSlotDSP::EffectProcessContext EffectTestRig::makeContext() const
{
    ZorvSlotDSP::EffectProcessContext context;
    context.tree = &processor->getParameterTree();
    context.modulation = &modulation;
    context.slot = slot;
    context.tempoBpm = tempoBpm;
    context.noteNumber = noteNumber;
    context.noteOn = noteOn;
    context.transient = transient;
    context.playing = playing;
    context.restarted = restarted;
    context.position.quarterNotes = positionQuarterNotes;
    context.position.valid = positionValid;
    context.effect = effect.get();
    return context;
}

void EffectTestRig::process(juce::AudioBuffer<float>& buffer)
{
    effect->process(buffer, makeContext());
}

void EffectTestRig::processInBlocks(juce::AudioBuffer<float>& buffer, int blockSize)
{
    blockSize = juce::jmax(1, blockSize);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process(view);
        if (playing)
            positionQuarterNotes += static_cast<double>(n) / sampleRate * tempoBpm / 60.0;
        restarted = false;
    }
}

void fillNoise(juce::AudioBuffer<float>& buffer, std::uint32_t seed, float amplitude)
{
    auto state = seed != 0 ? seed : 0x9E3779B9u;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            data[i] = amplitude * (static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f);
        }
    }
}

void fillImpulses(juce::AudioBuffer<float>& buffer, int spacing, float amplitude)
{
    buffer.clear();
    spacing = juce::jmax(1, spacing);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); i += spacing)
            buffer.setSample(ch, i, amplitude);
}

void fillSine(juce::AudioBuffer<float>& buffer, double frequencyHz, double rate, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i,
                             amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequencyHz
                                                                     * static_cast<double>(i) / rate)));
}

SampleCheck checkSamples(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = data[i];
            const auto kind = std::fpclassify(v);
            if (kind == FP_NAN)
                return {false, ch, i, v, "NaN"};
            if (kind == FP_INFINITE)
                return {false, ch, i, v, "infinity"};
            if (kind == FP_SUBNORMAL)
                return {false, ch, i, v, "denormal"};
        }
    }
    return {};
}
} // namespace zorv::test
