#include "dsp/effects/LegacyComb.h"

namespace ZorvSlotDSP
{
LegacyComb::LegacyComb() = default;
LegacyComb::~LegacyComb() = default;

void LegacyComb::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyComb::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyComb::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
