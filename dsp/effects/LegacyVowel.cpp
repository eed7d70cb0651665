/*
 * Runs a filter engine in one fixed mode, with modulated settings gathered anew for each block.
 * The engine holds the signal state, so prepare and reset just forward to it.
 */
#include "dsp/effects/LegacyVowel.h"


namespace ZorvSlotDSP
{
LegacyVowel::LegacyVowel()
{
    declareParameters(parameterIds);
}
LegacyVowel::~LegacyVowel() = default;

void LegacyVowel::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void LegacyVowel::reset()
{
    engine.reset();
}

void LegacyVowel::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    LegacyFilterParams params;
    // The mode is a constant here rather than a slot setting; the note number goes to the engine
    // separately.
    params.mode = 5;
    params.mix = param(Param::mix).modulated(context);
    params.morph = param(Param::morph).modulated(context);
    params.spread = param(Param::spread).modulated(context);
    params.resonance = param(Param::resonance).modulated(context);
    params.drive = param(Param::drive).modulated(context);
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
