#include "dsp/effects/WavefolderEffect.h"

namespace ZorvSlotDSP
{
WavefolderEffect::WavefolderEffect() = default;
WavefolderEffect::~WavefolderEffect() = default;

void WavefolderEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void WavefolderEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void WavefolderEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
