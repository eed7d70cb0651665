#include "dsp/effects/DoublerEffect.h"

namespace ZorvSlotDSP
{
DoublerEffect::DoublerEffect() = default;
DoublerEffect::~DoublerEffect() = default;

void DoublerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void DoublerEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void DoublerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
