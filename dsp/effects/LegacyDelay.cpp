#include "dsp/effects/LegacyDelay.h"

namespace ZorvSlotDSP
{
LegacyDelay::LegacyDelay() = default;
LegacyDelay::~LegacyDelay() = default;

void LegacyDelay::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyDelay::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyDelay::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
