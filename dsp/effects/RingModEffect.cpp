/*
 * Multiplies each channel by a carrier oscillator and mixes the product with the dry signal.
 * process() derives the carrier frequency from the dialled value and the current note, then
 * advances each channel's phase sample by sample. Silent channels skip the audio work but still
 * advance phase and noise, so the carrier continues as if it had been running. Other channels fill
 * a chunk of carrier values and then apply it.
 */
#include "dsp/effects/RingModEffect.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// The order matters: process() treats any number below triangle or above sampleAndHold as a sine.
enum Waveform
{
    sine = 0,
    triangle,
    square,
    sawUp,
    sawDown,
    pulse25,
    pulse75,
    rectifiedSine,
    noise,
    sampleAndHold
};

// An xorshift generator, whose state must not be zero, because zero would reproduce itself for
// ever. The low 24 bits are scaled so that 0 gives -1 and 16777215 gives 1.
float nextNoise(std::uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<double>(state & 0xFFFFFFu) / 8388607.5 - 1.0);
}

// Expects p in 0..1. The triangle runs from -1 at 0 through 0 at 0.25 to 1 at 0.5; the rectified
// sine is stretched from 0..1 to -1..1.
float carrierValue(int shape, double p) noexcept
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    switch (shape)
    {
        case triangle:
            return static_cast<float>(1.0 - 4.0 * std::abs(p - 0.5));
        case square:
            return p < 0.5 ? 1.0f : -1.0f;
        case sawUp:
            return static_cast<float>(2.0 * p - 1.0);
        case sawDown:
            return static_cast<float>(1.0 - 2.0 * p);
        case pulse25:
            return p < 0.25 ? 1.0f : -1.0f;
        case pulse75:
            return p < 0.75 ? 1.0f : -1.0f;
        case rectifiedSine:
            return 2.0f * std::abs(fast::sin(twoPi * p)) - 1.0f;
        default:
            return fast::sin(twoPi * p);
    }
}
} // namespace

RingModEffect::RingModEffect()
{
    declareParameters(parameterIds);
}
RingModEffect::~RingModEffect() = default;

void RingModEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = std::max(newSampleRate, 1.0);
    reset();
}

void RingModEffect::reset()
{
    phase = {};
    // Fixed seeds make the noise sequence repeat after each reset.
    noiseState = { leftNoiseSeed, rightNoiseSeed };
    // Sample-and-hold uses these levels until the phase first wraps.
    heldLevel = { 0.37f, -0.41f };
}

void RingModEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const float mix = param(Param::mix).modulated(context);
    const float carrier = param(Param::carrier).modulated(context);
    const float waveform = param(Param::waveform).modulated(context);
    const float noteTrack = param(Param::noteTrack).value();
    const float stereoPhase = param(Param::stereoPhase).value();

    const float wet = std::clamp(mix, 0.0f, 1.0f);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), 2);
    if (wet <= 0.0001f || numSamples < 1 || numChannels < 1)
        return;

    const int shape = roundHalfToEven(waveform);
    // Note 69 gives 440 Hz and note 81 gives 880 Hz. With noteTrack 0.5, a carrier of 200 Hz and
    // note 69 the blend is 320 Hz.
    const float noteHz = 440.0f * std::exp2((context.noteNumber - 69.0f) / 12.0f);
    float frequency = noteHz * noteTrack + (1.0f - noteTrack) * carrier;
    // Kept below Nyquist: the upper limit is 20000 Hz at 48 kHz and 14400 Hz at 32 kHz. The phase
    // step is thus at most about 0.45 of a cycle, which the wrap test below relies on.
    frequency = frequency < 0.1f ? 0.1f : std::min(frequency, static_cast<float>(std::min(0.45 * sampleRate, 20000.0)));
    const double increment = frequency / sampleRate;
    const double rightOffset = stereoPhase / 360.0;

    std::array<float*, 2> channels { buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr };

    // Silence times any carrier is silence; a silent channel only moves its oscillator (and its
    // noise draws) on, sample by sample as below.
    bool silent[2] { false, false };
    for (int channel = 0; channel < numChannels; ++channel)
        silent[channel] = isSilent(channels[static_cast<std::size_t>(channel)], numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (! silent[channel])
            continue;
        const auto c = static_cast<std::size_t>(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const double previous = phase[c];
            const double advanced = previous + increment;
            phase[c] = advanced - std::floor(advanced);
            // The phase falls only when it wraps, as when 0.99 plus 0.02 becomes 0.01, so
            // sample-and-hold draws once per cycle. The draws must match those of the audible path
            // or the noise sequence would shift.
            if (shape == noise || (shape == sampleAndHold && previous > phase[c]))
            {
                const float drawn = nextNoise(noiseState[c]);
                if (shape == sampleAndHold)
                    heldLevel[c] = drawn;
            }
        }
    }

    // The channels' oscillators are independent: each channel runs alone, a chunk at a time,
    // its sine carrier for the whole chunk at once.
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const bool drawn = shape == noise || shape == sampleAndHold;
    // Covers out-of-range shape numbers too, as the default case of carrierValue() does.
    const bool sineCarrier = shape < triangle || shape > sampleAndHold;
    constexpr int chunkLength = 128;
    std::array<double, chunkLength> phases;
    std::array<float, chunkLength> carriers;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (silent[channel])
            continue;
        const auto c = static_cast<std::size_t>(channel);
        float* samples = channels[c];
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const auto n = static_cast<std::size_t>(std::min(chunkLength, numSamples - start));
            for (std::size_t i = 0; i < n; ++i)
            {
                const double previous = phase[c];
                const double advanced = previous + increment;
                phase[c] = advanced - std::floor(advanced);
                if (shape == noise)
                {
                    carriers[i] = nextNoise(noiseState[c]);
                }
                else if (shape == sampleAndHold)
                {
                    if (previous > phase[c])
                        heldLevel[c] = nextNoise(noiseState[c]);
                    carriers[i] = heldLevel[c];
                }
                else
                {
                    // The offset is added to the value read, not to the stored phase, so changing
                    // it does not disturb the oscillator. 90 degrees moves the right carrier by
                    // 0.25 of a cycle.
                    double p = phase[c] + (channel == 1 ? rightOffset : 0.0);
                    p -= std::floor(p);
                    phases[i] = p;
                }
            }
            if (sineCarrier)
                for (std::size_t i = 0; i < n; ++i)
                    carriers[i] = fast::sin(twoPi * phases[i]);
            else if (! drawn)
                for (std::size_t i = 0; i < n; ++i)
                    carriers[i] = carrierValue(shape, phases[i]);

            float* x = samples + start;
            // At wet 1 only the product remains; at wet 0.5 a carrier of -1 cancels the dry half
            // and gives zero.
            for (std::size_t i = 0; i < n; ++i)
                x[i] = x[i] * carriers[i] * wet + (1.0f - wet) * x[i];
        }
    }
}
} // namespace ZorvSlotDSP
