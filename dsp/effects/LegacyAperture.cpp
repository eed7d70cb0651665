#include "dsp/effects/LegacyAperture.h"

namespace ZorvSlotDSP
{
LegacyAperture::LegacyAperture() = default;
LegacyAperture::~LegacyAperture() = default;

void LegacyAperture::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyAperture::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyAperture::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
