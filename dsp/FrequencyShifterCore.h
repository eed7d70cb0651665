#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ZorvSlotDSP
{
// Per-user state of the phasor shifter; the sample rate is the user's own.
struct FrequencyShifterState
{
    double sampleRate = 48000.0;
    double phase[2] { 0.0, 0.0 };
    float previous[2] { 0.0f, 0.0f };
    float feedbackState[2] { 0.0f, 0.0f };

    // Phases and memories to 0; the sample rate is kept.
    void clear() noexcept
    {
        phase[0] = phase[1] = 0.0;
        previous[0] = previous[1] = 0.0f;
        feedbackState[0] = feedbackState[1] = 0.0f;
    }
};

// Filled by the caller once per block. The shift that turns the phasor is shift + fine;
// stereo spreads the channels by +-45 Hz each way (left up, right down for a positive value).
struct FrequencyShifterParams
{
    float wet = 0.0f;
    float shift = 0.0f;
    float fine = 0.0f;
    float feedback = 0.0f;
    float stereo = 0.0f;
};

// Shifts the first two channels of the buffer in place; wet at or below 0.0001 leaves it untouched.
void FrequencyShifterCore(FrequencyShifterState& state, juce::AudioBuffer<float>& buffer,
                          const FrequencyShifterParams& params) noexcept;
} // namespace ZorvSlotDSP
