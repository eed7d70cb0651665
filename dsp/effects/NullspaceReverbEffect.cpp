/*
 * Presents a reverb engine as a slot effect whose settings are looked up through declared
 * parameters. The constructor declares them, and process then reads them into a ReverbParams for
 * each block and passes it to the engine with tempo and trigger. Signal state stays in the engine,
 * to which prepare and reset forward.
 */
#include "dsp/effects/NullspaceReverbEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
NullspaceReverbEffect::NullspaceReverbEffect()
{
    declareParameters(parameterIds);
}
NullspaceReverbEffect::~NullspaceReverbEffect() = default;

void NullspaceReverbEffect::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void NullspaceReverbEffect::reset()
{
    engine.reset();
}

// Settings read with modulated include the context's modulation, while value, asInt and on take no
// context and give the setting without it.
ReverbParams NullspaceReverbEffect::readParams(const EffectProcessContext& context) const
{
    ReverbParams p;
    p.mix = param(Param::mix).modulated(context);
    p.algorithm = param(Param::algorithm).asInt();
    p.preDelay = param(Param::preDelay).modulated(context);
    p.size = param(Param::size).modulated(context);
    p.decay = param(Param::decay).modulated(context);
    p.damping = param(Param::damping).modulated(context);
    p.width = param(Param::width).modulated(context);
    p.lowCut = param(Param::lowCut).value();
    p.highCut = param(Param::highCut).value();
    p.motionRate = param(Param::motionRate).modulated(context);
    p.motionDepth = param(Param::motionDepth).modulated(context);
    p.gravity = param(Param::gravity).modulated(context);
    p.gravityFeedback = param(Param::gravityFeedback).modulated(context);
    // Modulated switches turn on at 0.5 and above, so modulation can flip them within a
    // block-by-block reading.
    p.freeze = param(Param::freeze).modulated(context) >= 0.5f;
    p.gateEnabled = param(Param::gateEnabled).modulated(context) >= 0.5f;
    p.gateSync = param(Param::gateTiming).on();
    p.gateLength = param(Param::gateLength).modulated(context);
    // Modulation can land between two divisions, so the result is rounded to a whole number.
    p.gateDivision = roundHalfEven(param(Param::gateDivision).modulated(context));
    p.gateHold = param(Param::gateHold).modulated(context);
    p.gateRelease = param(Param::gateRelease).value();
    p.gateThreshold = param(Param::gateThreshold).modulated(context);
    p.gateRetrigger = param(Param::gateRetrigger).asInt();
    p.gateCurve = param(Param::gateCurve).modulated(context);
    return p;
}

void NullspaceReverbEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    // A note start or a transient triggers the engine alike.
    engine.process(buffer, readParams(context), context.tempoBpm, context.noteOn || context.transient);
}
} // namespace ZorvSlotDSP
