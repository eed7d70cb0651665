#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ZorvSlotDSP
{
// The output stage's brick-wall limiter: the framework's two-stage limiter (a 4:1 compressor at
// -10 dB with 2 ms attack and 200 ms release, then a 1000:1 compressor at the threshold with
// 1 µs attack, make-up gain ramped over 1 ms, a clip at ±1), computed with the framework's
// formulas operation for operation but for the first stage's power, so its output is the
// framework's to within the last bit of a float. Both stages, the make-up gain and the clip
// run in one pass over each sample instead of a call per sample and stage.
class SafetyLimiter
{
public:
    void prepare(double sampleRate, int numChannels);
    void reset() noexcept;

    // Threshold in dB and release in ms of the second stage; recomputed only when they change.
    void setThreshold(float thresholdDb) noexcept;
    void setRelease(float releaseMs) noexcept;

    void process(juce::AudioBuffer<float>& buffer) noexcept;

private:
    struct Stage
    {
        float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f; // exponent = 1 / ratio - 1
        float attack = 0.0f, release = 0.0f;
        std::vector<float> envelope; // one per channel

        void set(double expFactor, float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;
    };

    void update() noexcept;

    double sampleRate = 44100.0;
    double expFactor = 0.0;
    float thresholdDb = -10.0f, releaseMs = 100.0f;
    Stage first, second;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeUp;
};
} // namespace ZorvSlotDSP
