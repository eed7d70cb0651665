#include "dsp/effects/DopplerEffect.h"

namespace ZorvSlotDSP
{
DopplerEffect::DopplerEffect() = default;
DopplerEffect::~DopplerEffect() = default;

void DopplerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void DopplerEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void DopplerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
