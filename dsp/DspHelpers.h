#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <bit>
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
    // The same as count pushes of two positive zeros.
    void pushSilence(int count) noexcept;
    float read(int channel, double delaySamples) const noexcept;
    // read() of a full line at a delay from 0 up to below the capacity: the same result without
    // the checks those two conditions make redundant.
    float readFull(int channel, double delaySamples) const noexcept;
    bool isFull() const noexcept { return capacity > 0 && filled >= capacity; }
    // True when every sample a read can reach is bitwise zero, so every read gives +0.
    bool readsSilence() const noexcept { return silentRun >= filled; }
    // Silence into a line that holds only zeros stays silence: the line takes the block's zeros
    // and the caller only moves its oscillators on. False, and nothing taken, otherwise.
    bool takeSilentBlock(const float* left, const float* right, int numSamples) noexcept;

    int getCapacity() const noexcept { return capacity; }
    int getFilledCount() const noexcept { return filled; }
    int getWritePosition() const noexcept { return writePosition; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 48000.0;
    int capacity = 0;
    int writePosition = 0;
    int filled = 0;
    int silentRun = 0; // latest pushes whose two words were both zero, at most the capacity
    std::vector<float> channels[2];
};

// Defined here so that the per-sample callers inline them.
inline void StereoDelayLine::push(float left, float right) noexcept
{
    if (capacity <= 0)
        return;

    channels[0][static_cast<size_t>(writePosition)] = left;
    channels[1][static_cast<size_t>(writePosition)] = right;

    if (++writePosition >= capacity)
        writePosition = 0;

    filled = juce::jmin(filled + 1, capacity);
    const bool zeros = (std::bit_cast<std::uint32_t>(left) | std::bit_cast<std::uint32_t>(right)) == 0u;
    silentRun = zeros ? juce::jmin(silentRun + 1, capacity) : 0;
}

inline float StereoDelayLine::read(int channel, double delaySamples) const noexcept
{
    if (capacity < 1 || filled == 0)
        return 0.0f;

    // A non-finite or negative delay reads the newest position rather than garbage.
    double delay = std::isfinite(delaySamples) && delaySamples > 0.0 ? delaySamples : 0.0;

    if (filled < capacity && (delay < 1.0 || std::ceil(delay) > static_cast<double>(filled)))
        return 0.0f;

    const auto cap = static_cast<double>(capacity);
    // Within one length of the line fmod returns its argument exactly; skip the call there.
    double position = static_cast<double>(writePosition) - delay;
    if (! (position > -cap && position < cap))
        position = std::fmod(position, cap);
    if (position < 0.0)
        position += cap;
    if (position >= cap || position < 0.0)
        position = 0.0;

    const auto& samples = channels[channel <= 0 ? 0 : 1];
    const auto i = juce::jmin(static_cast<int>(position), capacity - 1);
    const auto next = i + 1 >= capacity ? 0 : i + 1;
    const auto fraction = static_cast<float>(position - static_cast<double>(i));
    const auto a = samples[static_cast<size_t>(i)];
    return a + (samples[static_cast<size_t>(next)] - a) * fraction;
}

inline float StereoDelayLine::readFull(int channel, double delaySamples) const noexcept
{
    const auto cap = static_cast<double>(capacity);
    double position = static_cast<double>(writePosition) - delaySamples;
    if (position < 0.0)
        position += cap;
    if (position >= cap)
        position = 0.0;
    const auto& samples = channels[channel <= 0 ? 0 : 1];
    const auto i = juce::jmin(static_cast<int>(position), capacity - 1);
    const auto next = i + 1 >= capacity ? 0 : i + 1;
    const auto fraction = static_cast<float>(position - static_cast<double>(i));
    const auto a = samples[static_cast<size_t>(i)];
    return a + (samples[static_cast<size_t>(next)] - a) * fraction;
}

float smoothTowards(float current, float target, double sampleRate, int numSamples, double timeConstantSeconds) noexcept;
float syncedCycleRateHz(double beats, double tempoBpm) noexcept;

// A sweep rate eased towards its target block by block; the first block after a reset takes
// the target at once.
class SweepRate
{
public:
    float next(float target, double sampleRate, int numSamples) noexcept;
    void reset() noexcept
    {
        current = 0.0f;
        initialised = false;
    }

private:
    float current = 0.0f;
    bool initialised = false;
};

// The first two channels of a block; right is null for a mono block.
struct StereoBlock
{
    int numChannels = 0;
    int numSamples = 0;
    float* left = nullptr;
    float* right = nullptr;

    bool isEmpty() const noexcept { return numChannels <= 0 || numSamples <= 0; }
};
StereoBlock stereoBlockOf(juce::AudioBuffer<float>& buffer) noexcept;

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

// A parameter's choice or count as an integer: halves round to even, as the parameter's own text
// does; a non-finite value reads as 0 and a huge one stays in the integers.
inline int roundHalfEven(float value) noexcept
{
    if (! std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e6f, 1.0e6f, value)));
}

// Phase in cycles, folded into [0, 1).
inline double wrapCycle(double value) noexcept
{
    return value - std::floor(value);
}

// The phase numSamples steps of wrapCycle(phase + increment) end on, step by step as a sample
// loop takes them.
inline double advanceCycle(double phase, double increment, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        phase = wrapCycle(phase + increment);
    return phase;
}

// Silence means bitwise zero: -0.0 and denormals count as sound.
bool isSilent(const float* samples, int count) noexcept;
// True when every value v of the count has threshold > |v| (a NaN gives false).
bool isBelow(const float* samples, int count, float threshold) noexcept;
bool isBufferSilent(const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

// In place: dry[i] becomes tanh(wet[i]) * mix + (1 - mix) * dry[i], saturating a whole chunk at
// once (wet is overwritten); with flushDenormals a denormal result becomes 0.
void saturateAndMix(float* wet, float* dry, int count, float mix, bool flushDenormals = false) noexcept;
} // namespace ZorvSlotDSP
