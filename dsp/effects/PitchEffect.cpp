/*
 * Shifts pitch with one of two engines, a delay-line shifter or a phase vocoder, and mixes the
 * result with the dry signal. process() picks the engine from the algorithm parameter, clears both
 * on a change, and feeds each output sample back into the next input. Only the vocoder path sends
 * the dry signal through dryDelay, to line it up with the late wet signal.
 */
#include "dsp/effects/PitchEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{

float flushTiny(float v) noexcept
{
    return std::abs(v) < 1.0e-15f ? 0.0f : v;
}
} // namespace

PitchEffect::PitchEffect()
{
    declareParameters(parameterIds);
}
PitchEffect::~PitchEffect() = default;

void PitchEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    shifter.prepare(sampleRate, 180.0f);
    dryDelay.prepare(sampleRate, 200.0f);
    restartEngines();
}

void PitchEffect::reset()
{
    restartEngines();
}

// Setting the algorithm to -1, which the clamped parameter can never equal, makes the next
// process() call take its engine-change branch.
void PitchEffect::restartEngines() noexcept
{
    shifter.reset();
    vocoder.clear();
    dryDelay.restart();
    feedbackLeft = 0.0f;
    feedbackRight = 0.0f;
    currentAlgorithm = -1;
}

void PitchEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const int algorithm = juce::jlimit(0, 1, param(Param::algorithm).asInt());
    const float mix = param(Param::mix).modulated(context);
    const float pitch = param(Param::pitch).modulated(context);
    const float fine = param(Param::fine).modulated(context);
    const float windowMs = param(Param::window).modulated(context);
    const float stereo = param(Param::stereo).modulated(context);
    const float feedback = juce::jlimit(0.0f, 0.8f, param(Param::feedback).modulated(context));

    if (algorithm != currentAlgorithm)
    {
        // Each engine restarts from silence when chosen.
        shifter.reset();
        vocoder.clear();
        dryDelay.restart();
        feedbackLeft = 0.0f;
        feedbackRight = 0.0f;
        currentAlgorithm = algorithm;
    }

    // Fine is in hundredths of a semitone: pitch 7 with fine 50 gives 7.5.
    const float semitones = pitch + fine / 100.0f;
    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    if (algorithm == 0)
    {
        // With this engine stereo changes level, not pitch: 600 gives gains of 1.5 left and 0.5
        // right. The gains are applied ahead of the feedback, so they build up over repeated
        // passes.
        const bool offset = std::abs(stereo) > 0.001f;
        const float gainLeft = 1.0f + stereo / 1200.0f;
        const float gainRight = 1.0f - stereo / 1200.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float xL = left[i];
            // Mono input feeds both sides of the engine; the right result is computed but not
            // written out.
            const float xR = right != nullptr ? right[i] : xL;
            float yL = 0.0f, yR = 0.0f;
            shifter.process(xL + feedback * feedbackLeft, xR + feedback * feedbackRight, semitones, windowMs, yL, yR);
            if (offset)
            {
                yL *= gainLeft;
                yR *= gainRight;
            }
            feedbackLeft = flushTiny(yL);
            feedbackRight = flushTiny(yR);
            left[i] = xL + (yL - xL) * mix;
            if (right != nullptr)
                right[i] = xR + (yR - xR) * mix;
        }
        return;
    }

    // Here stereo detunes the sides in opposite directions. With 7 semitones and stereo 100, left
    // shifts by 8 (ratio 1.587) and right by 6 (ratio 1.414).
    const float ratioLeft = std::pow(2.0f, (semitones + stereo / 100.0f) / 12.0f);
    const float ratioRight = std::pow(2.0f, (semitones - stereo / 100.0f) / 12.0f);
    constexpr auto latency = static_cast<double>(vocoderLatencySamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;
        // Both reads come before the push; changing that order would change which past sample the
        // dry path meets.
        const float dL = dryDelay.read(0, latency);
        const float dR = dryDelay.read(1, latency);
        dryDelay.push(xL, xR);

        float yL = vocoder.processSample(0, xL + feedback * feedbackLeft, ratioLeft);
        float yR = vocoder.processSample(1, xR + feedback * feedbackRight, ratioRight);
        // A NaN or infinity is replaced before it can reach the output or the feedback values.
        if (!std::isfinite(yL))
            yL = 0.0f;
        if (!std::isfinite(yR))
            yR = 0.0f;

        // tanh keeps the loop bounded; skipped per sample while there is no feedback.
        if (feedback > 0.0f || i == numSamples - 1)
        {
            feedbackLeft = flushTiny(std::tanh(yL));
            feedbackRight = flushTiny(std::tanh(yR));
        }

        left[i] = dL + (yL - dL) * mix;
        if (right != nullptr)
            right[i] = dR + (yR - dR) * mix;
    }
}
} // namespace ZorvSlotDSP
