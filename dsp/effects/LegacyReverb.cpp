#include "dsp/effects/LegacyReverb.h"

namespace ZorvSlotDSP
{
LegacyReverb::LegacyReverb() = default;
LegacyReverb::~LegacyReverb() = default;

void LegacyReverb::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyReverb::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyReverb::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
