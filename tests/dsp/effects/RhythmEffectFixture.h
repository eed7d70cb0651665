/*
 * Gives tests one effect wired to a real processor's parameter tree, with modulation offsets that
 * they control by hand. EffectRig creates, binds, prepares and resets the effect in its
 * constructor; a test then calls set, takes a context and passes both a buffer and that context to
 * processInBlocks. The context points into the rig, so it must not outlive it.
 */
#pragma once

#include <gtest/gtest.h>

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "dsp/ModulationEngine.h"
#include "processor/PluginProcessor.h"
#include "processor/SlotParameterIds.h"

#include <memory>

namespace zorv::test
{
// A modulation engine whose destination offsets a test writes directly.
class OffsetModulation : public ModulationEngine
{
public:
    // A negative destination turns into a huge index, which the checked at() rejects rather than
    // writing out of bounds.
    void setOffset(int destination, float offset) { offsets.at(static_cast<size_t>(destination)) = offset; }
};

// One effect of a type, bound to slot `slot` of a real processor's parameter tree and prepared.
struct EffectRig
{
    EffectRig(int effectType, double sampleRate = 48000.0, int blockSize = 512, int slotIndex = 0)
        : type(effectType), slot(slotIndex), processor(std::make_unique<ZorvVeskAudioProcessor>()),
          modulation(std::make_unique<OffsetModulation>()), effect(ZorvSlotDSP::createSlotEffect(effectType))
    {
        effect->bindParameters(processor->getParameterTree(), slot);
        effect->prepare(sampleRate, blockSize);
        effect->reset();
    }

    void set(const char* id, float value)
    {
        // The parameter id is built from slot, type and name, so the same short name reaches a
        // different parameter in another slot or effect type.
        auto* parameter = processor->getParameterTree().getParameter(slotParameterId(slot, type, id));
        // A fatal assertion leaves only this function; the calling test carries on with the
        // parameter unchanged.
        ASSERT_NE(parameter, nullptr) << id;
        // JUCE expects a normalised 0 to 1 value here, so the plain value is converted first.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    ZorvSlotDSP::EffectProcessContext context(bool playing = true, double tempo = 120.0)
    {
        ZorvSlotDSP::EffectProcessContext c;
        c.tree = &processor->getParameterTree();
        c.modulation = modulation.get();
        c.slot = slot;
        c.tempoBpm = tempo;
        c.playing = playing;
        c.effect = effect.get();
        return c;
    }

    // Runs `buffer` through the effect in blocks of `blockSize` with the same context.
    void processInBlocks(juce::AudioBuffer<float>& buffer, const ZorvSlotDSP::EffectProcessContext& c, int blockSize)
    {
        // The step is blockSize, so it must be at least 1. For 1000 samples in blocks of 512 the
        // passes cover 512 and 488.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin(blockSize, buffer.getNumSamples() - start);
            // The view shares the buffer's memory, so the effect's output replaces the input in
            // place.
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            effect->process(view, c);
        }
    }

    int type;
    int slot;
    // Members are destroyed in reverse order, so the effect goes before the processor whose
    // parameter tree it was bound to. Keep it declared last.
    std::unique_ptr<ZorvVeskAudioProcessor> processor;
    std::unique_ptr<OffsetModulation> modulation;
    ZorvSlotDSP::EffectPtr effect;
};
} // namespace zorv::test
