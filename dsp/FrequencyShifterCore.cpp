#include "dsp/FrequencyShifterCore.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <array>
#include <cmath>

namespace ZorvSlotDSP
{
void FrequencyShifterCore(FrequencyShifterState& state, juce::AudioBuffer<float>& buffer,
                          const FrequencyShifterParams& params) noexcept
{
    const float wet = juce::jlimit(0.0f, 1.0f, params.wet);
    if (! (wet > 0.0001f))
        return;

    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const double rate = juce::jmax(state.sampleRate, 1.0);
    const double divergence = static_cast<double>(params.stereo) * 45.0;
    const double base = static_cast<double>(params.shift) + static_cast<double>(params.fine);
    const double increment[2] { (base + divergence) / rate, (base - divergence) / rate };
    const float h = juce::jlimit(0.0f, 0.95f, params.feedback);
    const float dryShare = 1.0f - wet;
    constexpr int chunkLength = 128;
    std::array<double, chunkLength> angles;
    std::array<float, chunkLength> sines, cosines;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = buffer.getWritePointer(ch);
        double phase = state.phase[ch];
        float previous = state.previous[ch];
        float feedbackState = state.feedbackState[ch];

        // Silence into a settled channel stays silence (and the memories stay zero): only the
        // oscillator moves on, step by step as below.
        if (isSilent(samples, numSamples) && isSilent(&previous, 1) && isSilent(&feedbackState, 1))
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const double advanced = phase + increment[ch];
                phase = advanced - std::floor(advanced);
                if (phase >= 1.0)
                    phase = 0.0;
            }
            state.phase[ch] = phase;
            continue;
        }

        // The oscillator runs ahead over a chunk, its sines and cosines together (the
        // compiler runs those on several samples at once), then the loop with its memories.
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int n = juce::jmin(chunkLength, numSamples - start);
            for (int i = 0; i < n; ++i)
            {
                const double advanced = phase + increment[ch];
                phase = advanced - std::floor(advanced);
                if (phase >= 1.0) // floor rounding of tiny negative values
                    phase = 0.0;
                angles[static_cast<size_t>(i)] = juce::MathConstants<double>::twoPi * phase;
            }
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                fast::sinCos(angles[i], sines[i], cosines[i]);

            for (int i = 0; i < n; ++i)
            {
                const float x = samples[start + i];
                const float fed = x + h * feedbackState;
                const float y = cosines[static_cast<size_t>(i)] * fed - sines[static_cast<size_t>(i)] * previous;
                previous = fed;

                if (h > 0.0f || start + i == numSamples - 1)
                {
                    feedbackState = fast::tanh(y);
                    // A decaying loop would otherwise pass through denormals.
                    if (std::abs(feedbackState) < 1.0e-30f)
                        feedbackState = 0.0f;
                }

                samples[start + i] = dryShare * x + wet * y;
            }
        }

        // Tiny memories would decay into denormals through the feedback loop.
        if (std::abs(feedbackState) < 1.0e-20f || ! std::isfinite(feedbackState))
            feedbackState = 0.0f;
        if (std::abs(previous) < 1.0e-20f || ! std::isfinite(previous))
            previous = 0.0f;

        state.phase[ch] = phase;
        state.previous[ch] = previous;
        state.feedbackState[ch] = feedbackState;
    }
}
} // namespace ZorvSlotDSP
