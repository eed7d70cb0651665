#include "dsp/effects/LegacyRatchet.h"

namespace ZorvSlotDSP
{
LegacyRatchet::LegacyRatchet() = default;
LegacyRatchet::~LegacyRatchet() = default;

void LegacyRatchet::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyRatchet::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyRatchet::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
