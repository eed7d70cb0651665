#include "dsp/effects/BarberpoleEffect.h"

namespace ZorvSlotDSP
{
BarberpoleEffect::BarberpoleEffect() = default;
BarberpoleEffect::~BarberpoleEffect() = default;

void BarberpoleEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void BarberpoleEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void BarberpoleEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
