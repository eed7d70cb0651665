#include "dsp/effects/FlangeEffect.h"

namespace ZorvSlotDSP
{
FlangeEffect::FlangeEffect() = default;
FlangeEffect::~FlangeEffect() = default;

void FlangeEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void FlangeEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void FlangeEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
