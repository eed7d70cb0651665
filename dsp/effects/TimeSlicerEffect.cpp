#include "dsp/effects/TimeSlicerEffect.h"

namespace ZorvSlotDSP
{
TimeSlicerEffect::TimeSlicerEffect() = default;
TimeSlicerEffect::~TimeSlicerEffect() = default;

void TimeSlicerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void TimeSlicerEffect::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void TimeSlicerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
