#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace zorv::test
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sineWave(double frequencyHz, double sampleRate, int count, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * pi * frequencyHz * i / sampleRate + phase));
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
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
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
} // namespace zorv::test
