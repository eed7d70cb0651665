/*
 * Connects the effect's parameters to a RatchetEngine, which does the audio work. For each block
 * process() has readParams() collect the current values into a RatchetParams and passes them on
 * with the tempo and the note-on flag from the context.
 */
#include "dsp/effects/RatchetEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
RatchetEffect::RatchetEffect()
{
    declareParameters(parameterIds);
}
RatchetEffect::~RatchetEffect() = default;

void RatchetEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    engine.prepare(sampleRate);
}

void RatchetEffect::reset()
{
    engine.reset();
}

// Timing, count multiplier, trigger and threshold are read without modulation; the other values
// follow the context.
RatchetParams RatchetEffect::readParams(const EffectProcessContext& context) const
{
    RatchetParams p;
    p.mix = param(Param::mix).modulated(context);
    p.count = roundHalfEven(param(Param::count).modulated(context));

    // Maps the choice index to a factor: 0 gives 1, 1 gives 2, 2 gives 4 and 3 gives 8. An unknown
    // index falls back to 1.
    switch (param(Param::countMultiplier).asInt())
    {
        case 1: p.multiplier = 2; break;
        case 2: p.multiplier = 4; break;
        case 3: p.multiplier = 8; break;
        default: p.multiplier = 1; break;
    }

    p.sync = param(Param::timing).on();
    p.rate = param(Param::rate).modulated(context);
    p.division = roundHalfEven(param(Param::division).modulated(context));
    p.curve = param(Param::curve).modulated(context);
    p.pitch = param(Param::pitch).modulated(context);
    p.pan = param(Param::pan).modulated(context);
    p.probability = param(Param::probability).modulated(context);
    p.trigger = param(Param::trigger).asInt();
    p.threshold = param(Param::threshold).value();
    return p;
}

void RatchetEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    engine.process(buffer, readParams(context), context.tempoBpm, context.noteOn);
}
} // namespace ZorvSlotDSP
