/*
 * Replaces slices of the incoming sound with delayed, reversed, repitched or displaced pieces of
 * its own recent past. process() counts samples through a slice; at count zero it draws the random
 * choices and stores them in members, and the rest of the slice plays from those, even across
 * blocks. The delay line is read before the current input is pushed, and it records the dry input
 * whether or not the slice is altered.
 */
#include "dsp/effects/ShufflerEffect.h"
#include "model/NoteDivisions.h"


#include <array>
#include <cmath>
#include <cstdint>

namespace ZorvSlotDSP
{
namespace
{
constexpr float threshold = 1.0e-4f;
// Keeps the floored length within int range for the cast.
constexpr double longestSlice = 1 << 30;
} // namespace

ShufflerEffect::ShufflerEffect()
{
    declareParameters(parameterIds);
}
ShufflerEffect::~ShufflerEffect() = default;

int ShufflerEffect::sliceLengthSamples(double tempoBpm, double rate, double beats, int slices) noexcept
{
    // An infinite or not-a-number tempo falls back to 120, and the floor of 1 keeps the divisor
    // above zero. For example 120 BPM, 48000 Hz, 4 beats and 16 slices give 0.5 * 48000 * 4 / 16 =
    // 6000 samples.
    const double bpm = std::isfinite(tempoBpm) ? juce::jmax(tempoBpm, 1.0) : 120.0;
    const double length = 60.0 / bpm * rate * beats / static_cast<double>(juce::jmax(slices, 1));
    // Written as a negated comparison so that a length that is not a number also ends up at the
    // minimum.
    if (!(length >= static_cast<double>(minimumSliceSamples)))
        return minimumSliceSamples;
    return static_cast<int>(juce::jmin(std::floor(length), longestSlice));
}

void ShufflerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    history.prepare(sampleRate, historyMs);
    clearState();
}

void ShufflerEffect::reset()
{
    history.restart();
    clearState();
}

// A zero counter makes the next sample start a slice and draw anew. The random generator is not
// reseeded, so its sequence runs on across resets.
void ShufflerEffect::clearState() noexcept
{
    sliceCounter = 0;
    sourceOffset = 0;
    glitch = false;
    reversed = false;
    active = false;
    pitchRatio = 1.0;
    jitterOffset = 0.0;
    shuffleAmount = 0.0f;
}

void ShufflerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const float mix = param(Param::mix).modulated(context);
    const int division = juce::jlimit(0, 3, roundHalfEven(param(Param::division).modulated(context)));
    const int slices = juce::jlimit(2, 32, roundHalfEven(param(Param::slices).modulated(context)));
    const float shuffle = juce::jlimit(0.0f, 1.0f, param(Param::shuffle).modulated(context));
    const float probability = param(Param::probability).modulated(context);
    const float reverseChance = param(Param::reverse).modulated(context);
    const float jitter = param(Param::jitter).modulated(context);
    const float pitchRange = param(Param::pitch).modulated(context);
    const float gate = param(Param::gate).modulated(context);

    const int sliceLength = sliceLengthSamples(context.tempoBpm, sampleRate,
                                               divisionBeats(NoteDivisions::buffers, division), slices);
    const auto length = static_cast<double>(sliceLength);
    const auto longestDelay = static_cast<double>(juce::jmax(1, history.getCapacity() - 2));

    auto* left = buffer.getWritePointer(0);
    auto* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        if (sliceCounter == 0)
        {
            // Five draws per slice, whatever the settings.
            glitch = probability > random.next();
            // Advances the generator; the slice is then taken from 32 bits of its state instead of
            // the returned float. Multiply and shift scale them to 0 to slices - 1: with 16
            // slices, 0x80000000 gives 8.
            random.next();
            const auto top = static_cast<std::uint64_t>(static_cast<std::uint32_t>(random.state >> 16));
            const auto slice = static_cast<int>((static_cast<std::uint64_t>(slices) * top) >> 32);
            reversed = reverseChance > random.next();
            // A draw of 0.75 with a range of 12 semitones gives 2^0.5, about 1.414.
            pitchRatio = std::exp2((2.0 * static_cast<double>(random.next()) - 1.0) * static_cast<double>(pitchRange) / 12.0);
            jitterOffset = (2.0 * static_cast<double>(random.next()) - 1.0) * static_cast<double>(jitter) * length * 0.08;

            shuffleAmount = shuffle;
            const bool shuffled = shuffleAmount > threshold;
            active = glitch || shuffled || reversed || std::abs(pitchRatio - 1.0) > threshold
                     || std::abs(jitterOffset) > threshold;
            sourceOffset = glitch || shuffled ? sliceLength * slice : sliceLength;
        }

        float wetL = inL;
        float wetR = inR;
        if (active)
        {
            const auto n = static_cast<double>(sliceCounter);
            const double played = reversed ? length - n * pitchRatio : n * pitchRatio;
            // Measured from the write position at the slice's start (the line's write position
            // has moved on by n since): a forward slice plays its source at the pitch ratio, a
            // reversed one plays it backwards at that ratio.
            const double delay = juce::jlimit(1.0, longestDelay,
                                              n + length + static_cast<double>(sourceOffset) - (jitterOffset + played));
            wetL = history.read(0, delay);
            wetR = history.read(1, delay);

            const bool pitched = std::abs(pitchRatio - 1.0) > threshold;
            const bool jittered = std::abs(jitterOffset) > threshold;
            // A slice altered by shuffle alone blends with the dry input by the shuffle amount;
            // with another change present it stays fully wet.
            if (!glitch && shuffleAmount > threshold && !reversed && !pitched && !jittered)
            {
                wetL = inL + (wetL - inL) * shuffleAmount;
                wetR = inR + (wetR - inR) * shuffleAmount;
            }

            // The gate is a fraction of the slice: at 0.5 a 6000-sample slice falls silent after
            // count 3000. Unaltered slices skip this.
            if (static_cast<float>(sliceCounter) / static_cast<float>(sliceLength) > gate)
            {
                wetL = 0.0f;
                wetR = 0.0f;
            }
        }

        history.push(inL, inR);

        left[i] = inL + (wetL - inL) * mix;
        if (right != nullptr)
            right[i] = inR + (wetR - inR) * mix;

        // The length is recomputed per block and can shrink below the counter, hence greater or
        // equal.
        if (++sliceCounter >= sliceLength)
            sliceCounter = 0;
    }
}
} // namespace ZorvSlotDSP
