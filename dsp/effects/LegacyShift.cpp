/*
 * Collects the slot's settings for each block and runs FrequencyShifterCore on the buffer with
 * them. The state object carries over from block to block, and both prepare and reset clear it.
 */
#include "dsp/effects/LegacyShift.h"


namespace ZorvSlotDSP
{
namespace
{
}

LegacyShift::LegacyShift()
{
    declareParameters(parameterIds);
}
LegacyShift::~LegacyShift() = default;

void LegacyShift::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    state.sampleRate = juce::jmax(newSampleRate, 1.0);
    state.clear();
}

void LegacyShift::reset()
{
    state.clear();
}

void LegacyShift::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FrequencyShifterParams params;
    params.wet = param(Param::mix).modulated(context);
    params.shift = param(Param::shift).modulated(context);
    // Fine is read as its plain value, while the other four settings include modulation.
    params.fine = param(Param::fine).value();
    params.feedback = param(Param::feedback).modulated(context);
    params.stereo = param(Param::stereo).modulated(context);
    FrequencyShifterCore(state, buffer, params);
}
} // namespace ZorvSlotDSP
