/*
 * Presents the filter engine as a vowel effect by passing it the effect's modulated parameters and
 * the current note with each block. All audio state lives in the engine, so prepare and reset
 * simply forward to it.
 */
#include "dsp/effects/VowelEffect.h"


namespace ZorvSlotDSP
{
VowelEffect::VowelEffect()
{
    declareParameters(parameterIds);
}
VowelEffect::~VowelEffect() = default;

void VowelEffect::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void VowelEffect::reset()
{
    engine.reset();
}

void VowelEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FilterEngineParams params;
    // Fixed here, so no parameter can switch the engine to another mode.
    params.mode = 5;
    params.mix = param(Param::mix).modulated(context);
    params.morph = param(Param::morph).modulated(context);
    params.spread = param(Param::spread).modulated(context);
    params.resonance = param(Param::resonance).modulated(context);
    params.drive = param(Param::drive).modulated(context);
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
