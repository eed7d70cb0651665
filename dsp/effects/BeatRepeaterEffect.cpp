#include "dsp/effects/BeatRepeaterEffect.h"

namespace ZorvSlotDSP
{
BeatRepeaterEffect::BeatRepeaterEffect() = default;
BeatRepeaterEffect::~BeatRepeaterEffect() = default;

void BeatRepeaterEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void BeatRepeaterEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void BeatRepeaterEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
