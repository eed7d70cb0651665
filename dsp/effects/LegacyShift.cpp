#include "dsp/effects/LegacyShift.h"

namespace ZorvSlotDSP
{
LegacyShift::LegacyShift() = default;
LegacyShift::~LegacyShift() = default;

void LegacyShift::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyShift::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyShift::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
