#include "dsp/SafetyLimiter.h"

#include "dsp/DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// The framework's ballistics constant: none below a microsecond.
float ballisticsConstant(double expFactor, float timeMs) noexcept
{
    return timeMs < 1.0e-3f ? 0.0f : static_cast<float>(std::exp(expFactor / timeMs));
}
} // namespace

void SafetyLimiter::Stage::set(double factor, float stageThresholdDb, float ratio, float attackMs,
                               float releaseTimeMs) noexcept
{
    threshold = juce::Decibels::decibelsToGain(stageThresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    exponent = 1.0f / ratio - 1.0f;
    attack = ballisticsConstant(factor, attackMs);
    release = ballisticsConstant(factor, releaseTimeMs);
}

void SafetyLimiter::prepare(double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    const auto channels = static_cast<std::size_t>(std::max(numChannels, 1));
    first.envelope.assign(channels, 0.0f);
    second.envelope.assign(channels, 0.0f);
    update();
    reset();
}

void SafetyLimiter::reset() noexcept
{
    std::fill(first.envelope.begin(), first.envelope.end(), 0.0f);
    std::fill(second.envelope.begin(), second.envelope.end(), 0.0f);
    makeUp.reset(sampleRate, 0.001);
}

void SafetyLimiter::setThreshold(float newThresholdDb) noexcept
{
    if (juce::exactlyEqual(newThresholdDb, thresholdDb))
        return;
    thresholdDb = newThresholdDb;
    update();
}

void SafetyLimiter::setRelease(float newReleaseMs) noexcept
{
    if (juce::exactlyEqual(newReleaseMs, releaseMs))
        return;
    releaseMs = newReleaseMs;
    update();
}

void SafetyLimiter::update() noexcept
{
    first.set(expFactor, -10.0f, 4.0f, 2.0f, 200.0f);
    second.set(expFactor, thresholdDb, 1000.0f, 0.001f, releaseMs);
    // The first stage's make-up gain and the inverse of the threshold.
    constexpr float firstRatioInverse = 1.0f / 4.0f;
    auto gain = static_cast<float>(std::pow(10.0, 10.0 * (1.0 - firstRatioInverse) / 40.0));
    gain *= juce::Decibels::decibelsToGain(-thresholdDb, -100.0f);
    makeUp.setTargetValue(gain);
}

void SafetyLimiter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), static_cast<int>(first.envelope.size()));
    if (numSamples < 1 || numChannels < 1)
        return;

    // Silence into a limiter at rest leaves it at rest and comes out as it went in: only the
    // make-up ramp moves, as it would sample by sample.
    const auto atRest = [numChannels](const Stage& stage) noexcept {
        return std::all_of(stage.envelope.begin(), stage.envelope.begin() + numChannels,
                           [](float e) { return juce::exactlyEqual(e, 0.0f); });
    };
    bool silent = atRest(first) && atRest(second);
    for (int channel = 0; silent && channel < numChannels; ++channel)
        silent = isSilent(buffer.getReadPointer(channel), numSamples);
    if (silent)
    {
        for (int i = 0; i < numSamples && makeUp.isSmoothing(); ++i)
            makeUp.getNextValue();
        return;
    }

    // A compressor stage on one sample: peak ballistics, then the gain above the threshold. The
    // first stage's exponent is -3/4, whose power two square roots give in double: its float
    // is the correctly rounded one, as the library's powf gives too save for a rare last bit.
    const auto compress = [](const Stage& stage, float& envelope, float x, bool quarterRatio) noexcept {
        const float level = std::abs(x);
        const float constant = level > envelope ? stage.attack : stage.release;
        envelope = level + constant * (envelope - level);
        if (envelope < stage.threshold)
            return x;
        const float ratio = envelope * stage.thresholdInverse;
        float gain;
        if (quarterRatio)
        {
            const double root = std::sqrt(static_cast<double>(ratio));
            gain = static_cast<float>(1.0 / (root * std::sqrt(root)));
        }
        else
        {
            gain = std::pow(ratio, stage.exponent);
        }
        return gain * x;
    };

    // The make-up ramp gives its target once it has run out, so one value per sample serves
    // whether or not it is moving.
    if (numChannels == 2)
    {
        // The usual stereo case with both channels side by side: their chains are independent.
        float* left = buffer.getWritePointer(0);
        float* right = buffer.getWritePointer(1);
        float envelopeLeft1 = first.envelope[0], envelopeLeft2 = second.envelope[0];
        float envelopeRight1 = first.envelope[1], envelopeRight2 = second.envelope[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = makeUp.getNextValue();
            left[i] = compress(second, envelopeLeft2, compress(first, envelopeLeft1, left[i], true), false) * gain;
            right[i] = compress(second, envelopeRight2, compress(first, envelopeRight1, right[i], true), false) * gain;
        }
        first.envelope[0] = envelopeLeft1;
        second.envelope[0] = envelopeLeft2;
        first.envelope[1] = envelopeRight1;
        second.envelope[1] = envelopeRight2;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = makeUp.getNextValue();
            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto& sample = buffer.getWritePointer(channel)[i];
                sample = compress(second, second.envelope[static_cast<std::size_t>(channel)],
                                  compress(first, first.envelope[static_cast<std::size_t>(channel)], sample, true),
                                  false)
                         * gain;
            }
        }
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        juce::FloatVectorOperations::clip(samples, samples, -1.0f, 1.0f, numSamples);
    }
}
} // namespace ZorvSlotDSP
