#include "dsp/effects/LegacyCorrode.h"

namespace ZorvSlotDSP
{
LegacyCorrode::LegacyCorrode() = default;
LegacyCorrode::~LegacyCorrode() = default;

void LegacyCorrode::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyCorrode::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyCorrode::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
