#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace ZorvSlotDSP
{
// The framework reverb's design and equations (eight damped combs and four all-passes per
// channel, five linearly smoothed gains), with its state open so that silence can be
// detected and skipped.
class FreeverbCore
{
public:
    using Parameters = juce::Reverb::Parameters;

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numChannels = 2;

    FreeverbCore();

    void setParameters(const Parameters& newParameters) noexcept;
    const Parameters& getParameters() const noexcept { return parameters; }

    // Sizes the delay buffers; allocates.
    void setSampleRate(double sampleRate);

    // Buffers, damping memories and positions to zero.
    void clear() noexcept;

    void processStereoSample(float& left, float& right) noexcept;
    // The same values as numSamples calls of processStereoSample, for inputs known beforehand:
    // each comb and all-pass runs over a chunk at a time.
    void processStereoBlock(float* left, float* right, int numSamples) noexcept;

    // Advances n samples of silence on an already silent reverb: positions move on, the
    // smoothed gains take n steps, nothing is written.
    void skip(int numSamples) noexcept;

    // Every comb and all-pass buffer word is bitwise zero.
    bool buffersSilent() const noexcept;
    // Every comb damping memory is bitwise zero.
    bool dampingStatesSilent() const noexcept;
    // The undenormalising rounding holds a decayed tail in a tiny limit cycle instead of
    // letting it reach zero. True when every comb buffer word (and, for the damping states
    // alone, every damping memory) is within the few rounding steps where the comb feedback
    // can no longer shrink it; never in freeze mode, whose tail is meant to sustain.
    bool combsAtRoundingFloor() const noexcept;
    bool dampingStatesAtRoundingFloor() const noexcept;
    // Buffers and damping memories to zero; positions and smoothed gains stay.
    void clearTail() noexcept;

    int getCombLength(int channel, int index) const noexcept { return combs[channelIndex(channel)][static_cast<size_t>(index)].size; }
    int getCombPosition(int channel, int index) const noexcept { return combs[channelIndex(channel)][static_cast<size_t>(index)].position; }
    int getAllPassPosition(int channel, int index) const noexcept { return allPasses[channelIndex(channel)][static_cast<size_t>(index)].position; }
    float getCurrentFeedback() const noexcept { return feedback.getCurrentValue(); }

private:
    struct Comb
    {
        std::vector<float> buffer;
        int size = 0;
        int position = 0;
        float last = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int size = 0;
        int position = 0;
    };

    static size_t channelIndex(int channel) noexcept { return channel > 0 ? 1u : 0u; }
    float roundingFloor() const noexcept;
    void updateDamping() noexcept;

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Comb, numCombs>, numChannels> combs;
    std::array<std::array<AllPass, numAllPasses>, numChannels> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};

// Moves a silent reverb on by n samples without sound.
inline void skipReverb(FreeverbCore& reverb, int numSamples) noexcept
{
    reverb.skip(numSamples);
}
} // namespace ZorvSlotDSP
