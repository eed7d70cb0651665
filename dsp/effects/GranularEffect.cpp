#include "dsp/effects/GranularEffect.h"

namespace ZorvSlotDSP
{
GranularEffect::GranularEffect() = default;
GranularEffect::~GranularEffect() = default;

void GranularEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void GranularEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void GranularEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
