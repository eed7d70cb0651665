#include "dsp/effects/MultibandPannerEffect.h"

namespace ZorvSlotDSP
{
MultibandPannerEffect::MultibandPannerEffect() = default;
MultibandPannerEffect::~MultibandPannerEffect() = default;

void MultibandPannerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void MultibandPannerEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void MultibandPannerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
