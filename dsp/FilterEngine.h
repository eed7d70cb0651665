#pragma once

#include "dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace ZorvSlotDSP
{
// One block's settings of the shared filter engine; fields a calling effect does not set keep
// these values.
struct FilterEngineParams
{
    int mode = 0; // 0 low-pass, 1 band-pass, 2 high-pass, 3 notch, 4 comb, 5 vowel
    float cutoff = 15000.0f;
    float resonance = 0.25f;
    float drive = 3.0f;
    float mix = 1.0f;
    float bias = 0.0f;
    float keyTrack = 0.0f;
    float envelope = 0.0f;
    int slope = 0;
    float tune = 440.0f;
    float tuneFloor = 35.0f;
    float damping = 0.45f;
    float feedback = 0.55f;
    float clickReduction = 50.0f;
    float morph = 0.25f;
    float spread = 1.0f;
};

// Formant frequencies F1..F4 (Hz) of the five vowel shapes the morph walks through.
inline constexpr std::array<std::array<float, 4>, 5> vowelFormantTable { {
    { 800.0f, 1150.0f, 2900.0f, 3900.0f },
    { 400.0f, 1700.0f, 2600.0f, 3200.0f },
    { 350.0f, 2000.0f, 2850.0f, 3600.0f },
    { 450.0f, 800.0f, 2830.0f, 3800.0f },
    { 325.0f, 700.0f, 2530.0f, 3500.0f },
} };

// Driven state-variable filter pair, damped feedback comb and four-formant vowel filter shared by
// the Aperture Filter, Comb and Vowel effects.
class FilterEngine
{
public:
    FilterEngine() = default;

    void prepare(double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void process(juce::AudioBuffer<float>& buffer, const FilterEngineParams& params, float noteNumber) noexcept;

    // Read-only views for tests and displays.
    double getSampleRate() const noexcept { return sampleRate; }
    const StateVariableFilter& getFilterA() const noexcept { return filterA; }
    const StateVariableFilter& getFilterB() const noexcept { return filterB; }
    const StateVariableFilter& getFormant(int index) const noexcept;
    float getEnvelope() const noexcept { return envelope; }
    // True while the filters (or a comb with a short ring) rest at mix 0, cleared and skipped,
    // and until the wet has ramped back in.
    bool isWetResting() const noexcept { return wetResting; }
    // The shortest ramp of the wet share back in from a rest at mix 0, and the current one
    // (the comb's lasts its ring).
    static constexpr double wetRampSeconds = 0.02;
    int getWetRampLength() const noexcept { return wetRampLength; }
    float getSmoothedCombDelay() const noexcept { return smoothedDelay; }
    int getCombWritePosition() const noexcept { return combWritePosition; }
    int getCombLength() const noexcept { return static_cast<int>(combBuffers[0].size()); }

private:
    void processFilterPair(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int mode, int slope,
                           float driveGain, float bias, float mix) noexcept;
    // saturateAndMix() for the chunk of a block that starts at offset, with the mix ramped in
    // while a ramp from a rest runs.
    void mixIn(float* wet, float* dry, int count, int offset, float mix, bool flushDenormals) const noexcept;
    void advanceWetRamp(int numSamples) noexcept;
    void processVowel(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float driveGain, float bias,
                      float mix, float weight1, float weight2, float norm) noexcept;
    void processComb(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float driveGain, float bias,
                     float mix, float resonance, float targetDelay, float glide, float feedback,
                     float damping) noexcept;
    float advanceSmoothedDelay(float targetDelay, float glide) noexcept;
    bool combHoldsOnlyZeros() const noexcept;

    double sampleRate = 48000.0;
    StateVariableFilter filterA, filterB;
    std::array<StateVariableFilter, 4> formants; // C, D, E, F
    std::array<std::vector<float>, 2> combBuffers;
    int combWritePosition = 0;
    std::array<float, 2> combFeedbackState {};
    float smoothedDelay = 0.0f;
    bool delayInitialised = false;
    float envelope = 0.0f;
    bool combSilent = false;
    bool wetResting = false;
    int wetRampDone = 0;     // samples of the ramp in taken before this block
    int wetRampLength = 960; // samples
};
} // namespace ZorvSlotDSP
