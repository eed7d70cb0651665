#include "dsp/effects/ShufflerEffect.h"

namespace ZorvSlotDSP
{
ShufflerEffect::ShufflerEffect() = default;
ShufflerEffect::~ShufflerEffect() = default;

void ShufflerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void ShufflerEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void ShufflerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
