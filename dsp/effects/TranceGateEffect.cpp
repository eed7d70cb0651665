#include "dsp/effects/TranceGateEffect.h"

namespace ZorvSlotDSP
{
TranceGateEffect::TranceGateEffect() = default;
TranceGateEffect::~TranceGateEffect() = default;

void TranceGateEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void TranceGateEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void TranceGateEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
