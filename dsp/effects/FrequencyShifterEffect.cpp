/*
 * Gathers the slot's parameters once per block and hands them, with the persistent state, to the
 * shared FrequencyShifterCore, which works on the buffer. Both prepare and reset clear that state,
 * so nothing carries over a restart.
 */
#include "dsp/effects/FrequencyShifterEffect.h"


namespace ZorvSlotDSP
{
namespace
{
}

FrequencyShifterEffect::FrequencyShifterEffect()
{
    declareParameters(parameterIds);
}
FrequencyShifterEffect::~FrequencyShifterEffect() = default;

void FrequencyShifterEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    // Kept at 1 or more, so the rate stored in the state is never zero or negative.
    state.sampleRate = juce::jmax(newSampleRate, 1.0);
    state.clear();
}

void FrequencyShifterEffect::reset()
{
    state.clear();
}

void FrequencyShifterEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FrequencyShifterParams params;
    params.wet = param(Param::mix).modulated(context);
    params.shift = param(Param::shift).modulated(context);
    // Read through value(), which takes no context, unlike the four modulated controls.
    params.fine = param(Param::fine).value();
    params.feedback = param(Param::feedback).modulated(context);
    params.stereo = param(Param::stereo).modulated(context);
    FrequencyShifterCore(state, buffer, params);
}
} // namespace ZorvSlotDSP
