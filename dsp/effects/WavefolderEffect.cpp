/*
 * Distorts up to two channels by folding peaks back through several stages. For each sample,
 * process runs wavefold, subtracts the curve's resting output, smooths the result with a one-pole
 * low-pass and blends it with the dry input. Only the filter memory carries over between blocks,
 * one value per channel.
 */
#include "dsp/effects/WavefolderEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float tinyState = 1.0e-15f;
constexpr float reductionDecibels[] = { -6.0f, -12.0f, -18.0f, -24.0f };

// Filter memory never carries denormals, and a non-finite input cannot poison it for good.
inline float flushTiny(float value) noexcept
{
    return (std::abs(value) < tinyState || ! std::isfinite(value)) ? 0.0f : value;
}
} // namespace

WavefolderEffect::WavefolderEffect()
{
    declareParameters(parameterIds);
}
WavefolderEffect::~WavefolderEffect() = default;

// The threshold must be above zero because it is a divisor; process keeps it at 0.1 or more. Bias
// enters before the gain, so drive and folds scale it too.
float WavefolderEffect::wavefold(float x, float bias, float symmetry, float drive, float folds, float threshold, int stages) noexcept
{
    float y = (bias * 0.5f + x) * drive * (folds * 0.5f + 0.5f);
    for (int s = 0; s < stages; ++s)
    {
        const float magnitude = std::abs(y);
        if (magnitude > threshold)
        {
            // With threshold 0.5 and magnitude 1.25, m and r are 2.5 and the folded magnitude is
            // 0.75. The sign is put back afterwards, so both polarities fold alike.
            const float m = (magnitude - threshold) / threshold + 1.0f;
            const float r = m - 4.0f * std::floor(m * 0.25f);
            const float folded = (2.0f - std::abs(2.0f - r) - 1.0f) * threshold + threshold;
            y = std::copysign(folded, y);
        }
        y = y + symmetry * 0.25f;
    }
    return y;
}

void WavefolderEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    reset();
}

void WavefolderEffect::reset()
{
    lowPassMemory[0] = lowPassMemory[1] = 0.0f;
}

void WavefolderEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const float mix = param(Param::mix).modulated(context);
    const float drive = param(Param::drive).modulated(context);
    const float folds = param(Param::folds).modulated(context);
    // Clamped after rounding, so modulation cannot push the loop count outside 1 to 8.
    const int stages = juce::jlimit(minimumStages, maximumStages,
                                    static_cast<int>(std::nearbyint(param(Param::stages).modulated(context))));
    const float threshold = juce::jlimit(0.1f, 1.0f, param(Param::threshold).modulated(context));
    const float symmetry = param(Param::symmetry).modulated(context);
    const float bias = param(Param::bias).modulated(context);
    const float toneHz = param(Param::tone).modulated(context);
    // The clamp keeps the index inside the four-entry table.
    const int reduction = juce::jlimit(0, 3, static_cast<int>(std::nearbyint(param(Param::gainReduction).value())));

    const float level = juce::Decibels::decibelsToGain(reductionDecibels[reduction], -100.0f);
    // Share of the old memory kept per sample: a tone of 1000 Hz at 48000 Hz gives about 0.877. A
    // higher tone keeps less and sounds brighter.
    const float k = std::exp(-juce::MathConstants<float>::twoPi * toneHz / static_cast<float>(sampleRate));
    // What silence becomes; removed so that silence stays silence.
    const float offset = wavefold(0.0f, bias, symmetry, drive, folds, threshold, stages);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer(channel);
        float memory = lowPassMemory[channel];
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float y = wavefold(x, bias, symmetry, drive, folds, threshold, stages);
            memory = flushTiny((y - offset) * (1.0f - k) + k * memory);
            // The level cut touches only the wet part, so a mix of 0 returns the input unchanged.
            samples[i] = x + (memory * level - x) * mix;
        }
        lowPassMemory[channel] = memory;
    }
}
} // namespace ZorvSlotDSP
