#include "dsp/effects/ChorusEffect.h"

namespace ZorvSlotDSP
{
ChorusEffect::ChorusEffect() = default;
ChorusEffect::~ChorusEffect() = default;

void ChorusEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void ChorusEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void ChorusEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
