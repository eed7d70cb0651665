/*
 * Drives a single effect through a real processor's parameter tree and checks what comes out. The
 * rig creates the effect, binds it to a slot and hands it a fresh context for each block, built
 * from the rig's public fields. Parameter calls turn a short id into the full id of the slot and
 * type before they reach the tree. Free functions make repeatable signals, measure gain through a
 * rig and look for bad samples.
 */
#include "tests/support/EffectTestHelpers.h"

#include "dsp/EffectFactory.h"
#include "dsp/SlotParameterReaders.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv::test
{
void TestModulationEngine::setOffset(int destination, float offset)
{
    // The unsigned cast checks both ends at once: -1 turns into a huge number and fails the test.
    // An index out of range is ignored without a failure.
    if (static_cast<unsigned>(destination) < static_cast<unsigned>(numModulationDestinations))
        offsets[static_cast<size_t>(destination)] = offset;
}

void TestModulationEngine::setSlotActivation(int slot, float activation, bool modulated)
{
    // Slots run from 0 to 9; others are ignored.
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

EffectTestRig::EffectTestRig(int effectType) : EffectTestRig(effectType, Options {.prepared = false})
{
}

EffectTestRig::EffectTestRig(int effectType, const Options& options)
    : processor(std::make_unique<ZorvVeskAudioProcessor>()), type(effectType), slot(options.slot)
{
    // Needs the processor, type and slot from the initialiser list, since the effect is bound to
    // that processor's tree.
    recreateEffect();
    tempoBpm = options.tempoBpm;
    noteNumber = options.noteNumber;
    sampleRate = options.sampleRate;
    maximumBlockSize = options.maximumBlockSize;
    if (options.prepared)
        prepare(options.sampleRate, options.maximumBlockSize);
}

void EffectTestRig::recreateEffect()
{
    effect = ZorvSlotDSP::createSlotEffect(type);
    effect->bindParameters(getTree(), slot);
}

void EffectTestRig::prepare(double newSampleRate, int newMaximumBlockSize)
{
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;
    effect->prepare(newSampleRate, newMaximumBlockSize);
    // Reset follows prepare, so each preparation starts the effect without history from earlier
    // blocks.
    effect->reset();
}

juce::RangedAudioParameter* EffectTestRig::findParameter(const char* id) const
{
    const auto& fullId = slotParameterId(slot, type, id);
    // An empty full id means that no such parameter exists for this slot and type, and gives null
    // like an id the tree does not know.
    return fullId.isEmpty() ? nullptr : processor->getParameterTree().getParameter(fullId);
}

float EffectTestRig::setParameter(const char* id, float rawValue)
{
    auto* parameter = findParameter(id);
    if (parameter == nullptr)
        return 0.0f;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(rawValue));
    // Read back from the tree, so the caller sees the value after the range has clamped and
    // snapped it, not the one it asked for.
    return getParameter(id);
}

float EffectTestRig::set(const char* id, float rawValue)
{
    // Checked first because setParameter answers 0 for a missing id, which a test could not tell
    // from a real 0. The failure is non-fatal, so the test goes on.
    if (! hasParameter(id))
    {
        ADD_FAILURE() << "type " << type << " has no parameter " << id;
        return 0.0f;
    }
    return setParameter(id, rawValue);
}

void EffectTestRig::setParameterNormalised(const char* id, float normalised)
{
    // Values outside 0 to 1 are clamped, and a missing parameter is skipped silently.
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
    // Walks the catalogue of the type; getDefaultValue is already normalised, so it needs no
    // conversion. Specs without a parameter in this slot are passed over.
    for (const auto& spec : effectParameterSpecs(type))
        if (auto* parameter = findParameter(spec.id))
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

void EffectTestRig::modulate(int genericNumber, float offset)
{
    // The generic number is local to a slot, so it is first mapped to the engine-wide destination
    // of the rig's slot.
    modulation.setOffset(ZorvSlotDSP::slotDestinationForNumber(slot, genericNumber), offset);
}

ZorvSlotDSP::EffectProcessContext EffectTestRig::makeContext() const
{
    ZorvSlotDSP::EffectProcessContext context;
    // The context points into the rig, to its tree, modulation engine and effect, so it must not
    // outlive the rig or a call to recreateEffect.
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
    // A block size of 0 or less would never advance the loop.
    blockSize = juce::jmax(1, blockSize);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin(blockSize, buffer.getNumSamples() - start);
        // The view refers to the caller's samples without copying them, so the effect works in
        // place. A buffer of 1000 samples in blocks of 512 gives views of 512 and 488.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process(view);
        // Advanced after the block, so each block sees the position of its first sample. At 48000
        // Hz and 120 bpm, 480 samples last 0.01 s and add 0.02 quarter notes.
        if (playing)
            positionQuarterNotes += static_cast<double>(n) / sampleRate * tempoBpm / 60.0;
        // A restart is an event of one block: the first block sees it and later ones do not.
        restarted = false;
    }
}

Channels EffectTestRig::run(const Channels& input, int blockSize)
{
    const auto channels = static_cast<int>(input.size());
    // The first channel sets the length for all, so the others must be as long. No channels gives
    // an empty result.
    const auto length = channels > 0 ? static_cast<int>(input[0].size()) : 0;
    juce::AudioBuffer<float> buffer(channels, length);
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data(), length);
    processInBlocks(buffer, blockSize);
    Channels output(input);
    for (int c = 0; c < channels; ++c)
        std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + length, output[static_cast<size_t>(c)].begin());
    return output;
}

double measuredGain(EffectTestRig& rig, double hz, double seconds)
{
    const int total = static_cast<int>(seconds * rig.getSampleRate());
    const float amplitude = 0.25f;
    const auto sine = sineWave(hz, rig.getSampleRate(), total, amplitude);
    const auto out = rig.run({sine, sine});
    // Only the second half is measured, to let the effect settle first. Half a second at 48000 Hz
    // makes 24000 samples, of which the last 12000 of the left channel count.
    const size_t window = static_cast<size_t>(total / 2);
    return toneAmplitude(out[0], static_cast<size_t>(total) - window, window, hz, rig.getSampleRate()) / amplitude;
}

void fillNoise(juce::AudioBuffer<float>& buffer, std::uint32_t seed, float amplitude)
{
    // Zero is a fixed point of the xorshift steps below and would give the same sample for ever,
    // so seed 0 is replaced. The state carries on from channel to channel, which makes the
    // channels differ.
    auto state = seed != 0 ? seed : 0x9E3779B9u;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Maps the 32-bit state to the range from -amplitude to +amplitude; a state of
            // 2147483648 gives 0.
            data[i] = amplitude * (static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f);
        }
    }
}

void fillImpulses(juce::AudioBuffer<float>& buffer, int spacing, float amplitude)
{
    buffer.clear();
    spacing = juce::jmax(1, spacing);
    // Each channel has its first impulse at sample 0, so 10 samples with spacing 4 are hit at 0, 4
    // and 8.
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
    // Channels are searched one after another, so a late fault in channel 0 is reported before an
    // early one in channel 1.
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
            // Exact zero has its own class and passes; only non-zero values too small for a normal
            // float count here.
            if (kind == FP_SUBNORMAL)
                return {false, ch, i, v, "denormal"};
        }
    }
    return {};
}
} // namespace zorv::test
