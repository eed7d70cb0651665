#include "dsp/effects/LegacyVowel.h"

namespace ZorvSlotDSP
{
LegacyVowel::LegacyVowel() = default;
LegacyVowel::~LegacyVowel() = default;

void LegacyVowel::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void LegacyVowel::reset() {}

// Signal processing not built yet: audio passes through unchanged.
void LegacyVowel::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ignoreUnused(buffer, context);
}
} // namespace ZorvSlotDSP
