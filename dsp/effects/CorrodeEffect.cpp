/*
 * Smooths each channel with a one-pole low-pass, takes a value from it at intervals, clips and
 * quantises that value, and holds it until the next one is due. The settings are worked out once
 * per block and shared by both channels. Each channel runs on local copies of its state, which are
 * written back at the end so that a hold can continue across blocks.
 */
#include "dsp/effects/CorrodeEffect.h"


#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
CorrodeEffect::CorrodeEffect()
{
    declareParameters(parameterIds);
}
CorrodeEffect::~CorrodeEffect() = default;

void CorrodeEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    // The band limit and hold lengths are tuned for rates of 8 kHz and up.
    sampleRate = std::max(newSampleRate, 8000.0);
    reset();
}

void CorrodeEffect::reset()
{
    heldValue = {};
    filterState = {};
    holdCountdown = {};
}

void CorrodeEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const float clipParameter = param(Param::clipLevel).modulated(context);
    const float downsample = param(Param::downsample).modulated(context);
    const float bandLimit = param(Param::bandLimit).modulated(context);
    const float mix = param(Param::mix).modulated(context);
    const float amount = param(Param::amount).modulated(context);

    const float wet = std::clamp(mix, 0.0f, 1.0f);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), 2);
    // Leaving early keeps filter and hold state as they were, so they resume from there once the
    // mix rises.
    if (wet <= 0.0001f || numSamples < 1 || numChannels < 1)
        return;

    // The lower bound also keeps the later division by clip away from zero.
    const float clip = std::clamp(clipParameter, 0.08f, 1.0f);
    // Extra samples to hold: 0 takes a new value every sample, 0.5 gives 25 and 1 gives 63, which
    // means one value per 64 samples.
    const int holdLength = static_cast<int>(std::round(std::pow(std::clamp(downsample, 0.0f, 1.0f), 1.35f) * 63.0f));
    const int reduction = static_cast<int>(std::round(std::clamp(amount, 0.0f, 1.0f) * 20.0f));
    // An amount of 0 keeps 24 bits and 1 leaves 4 bits, which makes 8 steps on each side of zero.
    const int bits = std::clamp(24 - reduction, 4, 24);
    const double steps = std::ldexp(1.0, bits - 1);

    const double cornerHz = bandLimit < 80.0f ? 80.0 : std::min(static_cast<double>(bandLimit), 0.48 * sampleRate);
    // One-pole smoothing factor: a corner of 1 kHz at 48 kHz gives about 0.12.
    const auto coefficient =
        static_cast<float>(1.0 - std::exp(-2.0 * juce::MathConstants<double>::pi * cornerHz / sampleRate));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = static_cast<std::size_t>(channel);
        auto* samples = buffer.getWritePointer(channel);
        float state = filterState[c];
        float held = heldValue[c];
        int countdown = holdCountdown[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            state += (x - state) * coefficient;
            if (std::abs(state) < 1.0e-20f)
                state = 0.0f; // far below the finest step: keep the state out of denormals
            // A countdown of zero after a reset makes the first sample take a fresh value.
            if (countdown <= 0)
            {
                const float v = std::clamp(state, -clip, clip);
                // Dividing by clip stretches the clipped range to full scale. With clip 0.5 and 8
                // steps, 0.3 becomes 0.6, then 4.8 steps, rounded to 5, which gives 0.625.
                held = static_cast<float>(std::round(static_cast<double>(v / clip) * steps) / steps);
                countdown = holdLength + 1;
            }
            --countdown;
            samples[i] = (1.0f - wet) * x + wet * held;
        }

        filterState[c] = state;
        heldValue[c] = held;
        holdCountdown[c] = countdown;
    }
}
} // namespace ZorvSlotDSP
