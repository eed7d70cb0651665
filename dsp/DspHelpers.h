#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ZorvSlotDSP
{
// Two-channel float delay line; storage is sized only in prepare().
class StereoDelayLine
{
public:
    void prepare(double sampleRate, float maximumDelayMs);
    void restart() noexcept;
    void reset() noexcept { restart(); }
    void push(float left, float right) noexcept;
    float read(int channel, double delaySamples) const noexcept;

    int getCapacity() const noexcept { return capacity; }
    int getFilledCount() const noexcept { return filled; }
    int getWritePosition() const noexcept { return writePosition; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 48000.0;
    int capacity = 0;
    int writePosition = 0;
    int filled = 0;
    std::vector<float> channels[2];
};

float smoothTowards(float current, float target, double sampleRate, int numSamples, double timeConstantSeconds) noexcept;
float syncedCycleRateHz(double beats, double tempoBpm) noexcept;

double noteDivisionBeats(int index) noexcept;
double barberpoleDivisionBeats(int index) noexcept;
double tranceGateDivisionBeats(int index) noexcept;
double sweepDivisionBeats(int index) noexcept;
double divisionCodeBeats(int code) noexcept;

// The shared 48-bit linear congruential generator (multiplier 0x5DEECE66D, addend 11).
struct Lcg48
{
    std::uint64_t state = 0;

    explicit Lcg48(std::uint64_t seed = 0) noexcept : state(seed) {}

    // u in [0, 0.9999999]
    float next() noexcept
    {
        state = (state * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
        const double u = static_cast<double>(static_cast<std::uint32_t>(state >> 16)) * (1.0 / 4294967296.0);
        return static_cast<float>(u < 0.9999999 ? u : 0.9999999);
    }

    float nextBipolar() noexcept { return 2.0f * next() - 1.0f; }
};

// Four characters as a seed, the first in the most significant byte.
constexpr std::uint64_t fourCharSeed(char a, char b, char c, char d) noexcept
{
    return (static_cast<std::uint64_t>(static_cast<unsigned char>(a)) << 24)
           | (static_cast<std::uint64_t>(static_cast<unsigned char>(b)) << 16)
           | (static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << 8)
           | static_cast<std::uint64_t>(static_cast<unsigned char>(d));
}

// Feedback state never carries denormals, and a non-finite value cannot poison it for good.
inline float flushTinyState(float value) noexcept
{
    return (std::abs(value) < 1.0e-15f || !std::isfinite(value)) ? 0.0f : value;
}

// Phase in cycles, folded into [0, 1).
inline double wrapCycle(double value) noexcept
{
    return value - std::floor(value);
}

// Silence means bitwise zero: -0.0 and denormals count as sound.
bool isSilent(const float* samples, int count) noexcept;
// True when every value v of the count has threshold > |v| (a NaN gives false).
bool isBelow(const float* samples, int count, float threshold) noexcept;
bool isBufferSilent(const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
} // namespace ZorvSlotDSP
