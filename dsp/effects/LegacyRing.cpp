#include "dsp/effects/LegacyRing.h"

namespace ZorvSlotDSP
{
LegacyRing::LegacyRing() = default;
LegacyRing::~LegacyRing() = default;

void LegacyRing::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyRing::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyRing::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
