/*
 * Makes a pitched resonance by feeding audio through a delay line one period of the tuned
 * frequency long. For each sample process() glides the delay length, reads the line with
 * interpolation, low-passes the value and writes it back with the input through a tanh. The
 * undamped reading plus the input forms the output, which is saturated and mixed a chunk at a
 * time. prepare() must size the lines first, since process() leaves the buffer untouched while
 * they are empty.
 */
#include "dsp/effects/ResonatorEffect.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// The loop has no silence clean-up, so its decaying tail is flushed long before denormals.
inline float flushTiny(float value) noexcept
{
    return std::abs(value) < 1.0e-15f ? 0.0f : value;
}
} // namespace

ResonatorEffect::ResonatorEffect()
{
    declareParameters(parameterIds);
}
ResonatorEffect::~ResonatorEffect() = default;

void ResonatorEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = std::max(newSampleRate, 1.0);
    // A quarter second plus a margin: 12008 samples at 48 kHz, while the longest delay, at 22 Hz,
    // is about 2182.
    const auto length = static_cast<std::size_t>(std::ceil(sampleRate * 0.25)) + 8;
    for (auto& line : delayBuffers)
        line.assign(length, 0.0f);
    reset();
}

void ResonatorEffect::reset()
{
    for (auto& line : delayBuffers)
        std::fill(line.begin(), line.end(), 0.0f);
    writePosition = 0;
    dampingState = {};
    smoothedDelay = 0.0f;
    // Makes the next processed block jump straight to its delay instead of gliding up from zero.
    delayInitialised = false;
}

void ResonatorEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const float mix = param(Param::mix).modulated(context);
    const float rawTune = param(Param::tune).value();
    const float tune = param(Param::tune).modulated(context);
    const float decay = param(Param::decay).modulated(context);
    const float damping = param(Param::damping).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);
    const float clickReduction = param(Param::clickReduction).value();

    const float wet = std::clamp(mix, 0.0f, 1.0f);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), 2);
    const int length = static_cast<int>(delayBuffers[0].size());
    // Leaves before any state is touched, so a fully dry block freezes the resonance rather than
    // letting it decay.
    if (wet <= 0.0001f || length < 1 || numSamples < 1 || numChannels < 1)
        return;

    // A low dialled tune lets modulation reach down to it; higher tunings stop at 35 Hz.
    const float floorHz = std::clamp(rawTune, 22.0f, 35.0f);
    const float frequency = std::clamp(std::max(tune, floorHz), floorHz, 8000.0f);
    // 440 Hz at 48 kHz gives a delay of 109.09 samples; the fraction is kept for the interpolated
    // read.
    const auto targetDelay = static_cast<float>(sampleRate / frequency);
    if (! delayInitialised)
    {
        smoothedDelay = targetDelay;
        delayInitialised = true;
    }

    // Squaring gives finer control over short glides: 50 becomes 0.5 and then 20 ms, a step of
    // about 0.00104 per sample at 48 kHz. Zero gives a glide of 1, an immediate jump.
    const float glideAmount = std::clamp(clickReduction * 0.01f, 0.0f, 1.0f);
    const double glideMs = 80.0 * glideAmount * glideAmount;
    const float glide = glideMs <= 0.001 ? 1.0f
                                         : static_cast<float>(1.0 - std::exp(-1.0 / (glideMs * sampleRate * 0.001)));

    const auto decayFactor = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * decay, 1.0)));
    // Capped below 1 so the linear loop gain cannot sustain or grow the signal by itself.
    const float loopGain = std::clamp(decayFactor * feedback, 0.0f, 0.985f);
    const float dampingCoefficient = std::clamp(damping * 0.98f, 0.0f, 0.999f);

    std::array<float*, 2> channels { buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr };

    // The output saturation feeds no state: it runs over a chunk at a time.
    constexpr int chunkLength = 128;
    std::array<std::array<float, chunkLength>, 2> outputs;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min(chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            if (glide >= 0.999999f)
                smoothedDelay = targetDelay;
            else
                smoothedDelay += (targetDelay - smoothedDelay) * glide;

            std::array<float, 2> written {};
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto c = static_cast<std::size_t>(channel);
                const auto& line = delayBuffers[c];
                const int lineLength = static_cast<int>(line.size());
                float v = 0.0f;
                if (lineLength >= 2)
                {
                    // Reads behind the write position and wraps. With the write position at 10, a
                    // delay of 109.09 and 12008 samples, it lands at 11908.91, so 0.91 of the next
                    // sample is blended in.
                    double position = static_cast<double>(writePosition) - static_cast<double>(smoothedDelay);
                    while (position < 0.0)
                        position += lineLength;
                    while (position >= lineLength)
                        position -= lineLength;
                    const int index0 = std::min(static_cast<int>(position), lineLength - 1);
                    const int index1 = index0 + 1 < lineLength ? index0 + 1 : 0;
                    const auto fraction = static_cast<float>(position - index0);
                    const float a = line[static_cast<std::size_t>(index0)];
                    v = a + (line[static_cast<std::size_t>(index1)] - a) * fraction;
                }

                auto& state = dampingState[c];
                // One-pole low-pass: a damping of 0.5 keeps 0.49 of the old state and takes 0.51
                // of the new reading.
                state = flushTiny(dampingCoefficient * state + (1.0f - dampingCoefficient) * v);
                const float x = channels[c][start + i];
                written[c] = state * loopGain + x;
                outputs[c][static_cast<std::size_t>(i)] = 0.9f * v + x;
            }
            // Both channels' loop saturations at once.
            fast::tanh(written[0], written[1]);
            // Written after the read, and both channels share the position, so it advances once
            // per sample, after both lines are filled.
            for (std::size_t c = 0; c < static_cast<std::size_t>(numChannels); ++c)
                delayBuffers[c][static_cast<std::size_t>(writePosition)] = flushTiny(written[c]);
            if (++writePosition >= length)
                writePosition = 0;
        }

        for (std::size_t c = 0; c < static_cast<std::size_t>(numChannels); ++c)
            saturateAndMix(outputs[c].data(), channels[c] + start, n, wet);
    }
}
} // namespace ZorvSlotDSP
