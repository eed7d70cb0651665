#include "dsp/effects/PhaserEffect.h"

namespace ZorvSlotDSP
{
PhaserEffect::PhaserEffect() = default;
PhaserEffect::~PhaserEffect() = default;

void PhaserEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void PhaserEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void PhaserEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
