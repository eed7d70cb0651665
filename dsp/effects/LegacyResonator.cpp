#include "dsp/effects/LegacyResonator.h"

namespace ZorvSlotDSP
{
LegacyResonator::LegacyResonator() = default;
LegacyResonator::~LegacyResonator() = default;

void LegacyResonator::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyResonator::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyResonator::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
