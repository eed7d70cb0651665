/*
 * Translates the parameters of each block into FilterEngineParams with a fixed mode of 4 and
 * passes them, the buffer and the note number to the engine it owns, which does the audio work.
 */
#include "dsp/effects/CombEffect.h"


#include <algorithm>

namespace ZorvSlotDSP
{
CombEffect::CombEffect()
{
    declareParameters(parameterIds);
}
CombEffect::~CombEffect() = default;

void CombEffect::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void CombEffect::reset()
{
    engine.reset();
}

void CombEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FilterEngineParams params;
    params.mode = 4;
    params.mix = param(Param::mix).modulated(context);
    // A low dialled tune lets modulation reach down to it; higher tunings stop at 35 Hz.
    params.tuneFloor = std::clamp(param(Param::tune).value(), 22.0f, 35.0f);
    // Dialled to 28, tune can be modulated down to 28; dialled to 400, it stops at 35.
    params.tune = std::max(param(Param::tune).modulated(context), params.tuneFloor);
    params.feedback = param(Param::feedback).modulated(context);
    params.damping = param(Param::damping).modulated(context);
    // These three are taken as dialled, so modulation does not move them within process.
    params.clickReduction = param(Param::clickReduction).value();
    params.bias = param(Param::bias).value();
    params.keyTrack = param(Param::keyTrack).value();
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
