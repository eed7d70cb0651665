/*
 * Passes the slot's filter settings to the engine, which does the filtering and is prepared and
 * reset through here. The settings are gathered anew for each block, so a change takes effect with
 * the next one.
 */
#include "dsp/effects/ApertureFilterEffect.h"


namespace ZorvSlotDSP
{
ApertureFilterEffect::ApertureFilterEffect()
{
    declareParameters(parameterIds);
}
ApertureFilterEffect::~ApertureFilterEffect() = default;

void ApertureFilterEffect::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void ApertureFilterEffect::reset()
{
    engine.reset();
}

void ApertureFilterEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FilterEngineParams params;
    params.mode = param(Param::type).asInt();
    params.cutoff = param(Param::cutoff).modulated(context);
    params.resonance = param(Param::resonance).modulated(context);
    params.drive = param(Param::drive).modulated(context);
    params.mix = param(Param::mix).modulated(context);
    // Bias, key tracking and envelope are read without the context, so the block's modulation does
    // not reach them, unlike cutoff, resonance, drive and mix.
    params.bias = param(Param::bias).value();
    params.keyTrack = param(Param::keyTrack).value();
    params.envelope = param(Param::envelope).value();
    params.slope = param(Param::slope).asInt();
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
