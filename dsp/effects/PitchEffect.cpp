#include "dsp/effects/PitchEffect.h"

namespace ZorvSlotDSP
{
PitchEffect::PitchEffect() = default;
PitchEffect::~PitchEffect() = default;

void PitchEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void PitchEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void PitchEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
