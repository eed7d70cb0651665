#pragma once

#include "tests/support/ExactlyEqual.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Test signals and measurements over plain sample vectors, shared by the effect tests.
namespace zorv::test
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

inline std::vector<float> sineWave(double frequencyHz, double sampleRate, int count, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * pi * frequencyHz * i / sampleRate + phase));
    return out;
}

inline Signal impulse(int count, float amplitude = 1.0f)
{
    Signal out(static_cast<size_t>(count), 0.0f);
    out[0] = amplitude;
    return out;
}

// x[n] = n: a linearly interpolated read of it at delay d returns n - d exactly, so the
// output reveals the instantaneous delay.
inline Signal ramp(int count)
{
    Signal out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(i);
    return out;
}

// Two noise generators: tests tuned on one keep it, since its exact samples shape their margins.
// A linear congruential sequence...
inline Signal lcgNoise(int count, float amplitude, std::uint32_t seed = 12345u)
{
    Signal out(static_cast<size_t>(count));
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// ...and JUCE's generator.
inline Signal randomNoise(int count, float amplitude, juce::int64 seed)
{
    juce::Random random(seed);
    Signal out(static_cast<size_t>(count));
    for (auto& v : out)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

// Hann-windowed single-bin DFT amplitude of samples[start, start + count): a sine of
// amplitude a at exactly that frequency reads about a.
inline double toneAmplitude(const std::vector<float>& samples, size_t start, size_t count, double frequencyHz, double sampleRate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(count - 1));
        const double angle = 2.0 * pi * frequencyHz * static_cast<double>(i) / sampleRate;
        re += w * samples[start + i] * std::cos(angle);
        im -= w * samples[start + i] * std::sin(angle);
        windowSum += w;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

// Hann-windowed power spectrum of samples[start, start + 2^order): bin k is k * rate / 2^order Hz.
inline std::vector<double> powerSpectrum(const std::vector<float>& samples, size_t start, int order)
{
    const size_t n = size_t{1} << order;
    if (start + n > samples.size())
        throw std::out_of_range("spectrum window beyond the signal");
    std::vector<float> data(2 * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        data[i] = samples[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n)));
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data(), true);
    std::vector<double> power(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        power[k] = static_cast<double>(data[k]) * data[k];
    return power;
}

// Peak frequency, refined by a parabola through the peak bin and its neighbours.
inline double dominantFrequency(const std::vector<float>& samples, size_t start, int order, double sampleRate)
{
    const auto power = powerSpectrum(samples, start, order);
    size_t peak = 1;
    for (size_t k = 1; k + 1 < power.size(); ++k)
        if (power[k] > power[peak])
            peak = k;
    const double a = std::log(power[peak - 1] + 1e-30), b = std::log(power[peak] + 1e-30), c = std::log(power[peak + 1] + 1e-30);
    const double denominator = a - 2.0 * b + c;
    const double offset = ! exactlyEqual(denominator, 0.0) ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(size_t{1} << order);
}

// Share of the spectrum's power that lies between lowHz and highHz.
inline double powerShare(const std::vector<float>& samples, size_t start, int order, double sampleRate, double lowHz, double highHz)
{
    const auto power = powerSpectrum(samples, start, order);
    const double binHz = sampleRate / static_cast<double>(size_t{1} << order);
    double inside = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        total += power[k];
        const double f = static_cast<double>(k) * binHz;
        if (f >= lowHz && f <= highHz)
            inside += power[k];
    }
    return total > 0.0 ? inside / total : 0.0;
}

// Power-weighted mean frequency between lowHz and highHz.
inline double spectralCentroid(const std::vector<float>& samples, size_t start, int order, double sampleRate, double lowHz, double highHz)
{
    const auto power = powerSpectrum(samples, start, order);
    const double binHz = sampleRate / static_cast<double>(size_t{1} << order);
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        if (f >= lowHz && f <= highHz)
        {
            weighted += f * power[k];
            total += power[k];
        }
    }
    return total > 0.0 ? weighted / total : 0.0;
}

inline double rms(const std::vector<float>& samples, size_t start, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[start + i]) * samples[start + i];
    return std::sqrt(sum / static_cast<double>(count));
}
// Fourier coefficient of x[start, start + count) at hz, scaled so that a sine of amplitude A
// over whole cycles gives magnitude A.
inline std::complex<double> toneAt(const Signal& x, double hz, double rate, int start, int count)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = 2.0 * pi * hz * (start + i) / rate;
        sum += static_cast<double>(x[static_cast<size_t>(start + i)]) * std::complex<double>(std::cos(w), -std::sin(w));
    }
    return sum * (2.0 / count);
}

// Transfer function value at hz of an impulse response (input impulse of the given amplitude).
inline std::complex<double> responseAt(const Signal& response, float impulseAmplitude, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        const double w = 2.0 * pi * hz * static_cast<double>(i) / rate;
        sum += static_cast<double>(response[i]) * std::complex<double>(std::cos(w), -std::sin(w));
    }
    return sum / static_cast<double>(impulseAmplitude);
}

// z^-1 on the unit circle at a frequency.
inline std::complex<double> unitDelay(double hz, double rate)
{
    return std::polar(1.0, -twoPi * hz / rate);
}

inline double toDb(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-12));
}

// Frequency of a sine from its upward zero crossings, refined by linear interpolation.
inline double zeroCrossingFrequency(const Signal& x, size_t start, size_t end, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = start + 1; i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

inline bool allFinite(const Signal& x)
{
    for (const float v : x)
        if (! std::isfinite(v))
            return false;
    return true;
}

inline bool isCleanSample(float v)
{
    return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL;
}

// No NaN, infinity or denormal in any channel.
inline bool allClean(const Channels& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (! isCleanSample(v))
                return false;
    return true;
}

inline float peakOf(const Channels& channels)
{
    float peak = 0.0f;
    for (const auto& c : channels)
        for (float v : c)
            peak = std::max(peak, std::abs(v));
    return peak;
}
} // namespace zorv::test
