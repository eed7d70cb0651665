#pragma once

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace zorv::test::fx
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double twoPi = 6.283185307179586476925286766559;

// One effect bound to slot 0 of a real processor's parameter tree, prepared at a chosen rate.
struct DelayFxRig
{
    explicit DelayFxRig(int type, double rate = 48000.0, int maxBlock = 512)
        : effectType(type), sampleRate(rate), blockSize(maxBlock), tree(processor.getParameterTree())
    {
        effect = ZorvSlotDSP::createSlotEffect(type);
        effect->bindParameters(tree, 0);
        effect->prepare(rate, maxBlock);
        effect->reset();
        context.tree = &tree;
        context.slot = 0;
        context.tempoBpm = 120.0;
        context.effect = effect.get();
    }

    // The same effect bound but never prepared: it has no history to read.
    struct Unprepared
    {
    };
    DelayFxRig(int type, Unprepared) : DelayFxRig(type)
    {
        effect = ZorvSlotDSP::createSlotEffect(type);
        effect->bindParameters(tree, 0);
        context.effect = effect.get();
    }

    // Eight blocks of a stereo impulse through the prepared effect, with the allocation guard armed.
    bool processAllocatesNothing()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        zorv::test::AllocationGuard guard;
        for (int i = 0; i < 8; ++i)
            effect->process(buffer, context);
        return guard.clean();
    }

    void set(const char* id, float value)
    {
        auto* parameter = tree.getParameter(slotParameterId(0, effectType, id));
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    // The stored (snapped) value of a parameter.
    float value(const char* id)
    {
        auto* raw = tree.getRawParameterValue(slotParameterId(0, effectType, id));
        return raw != nullptr ? raw->load() : std::nanf("");
    }

    // Runs the channels through in blocks of the rig's block size; returns the result.
    Channels run(const Channels& input)
    {
        const int channels = static_cast<int>(input.size());
        const int total = static_cast<int>(input[0].size());
        Channels output(input);
        juce::AudioBuffer<float> block(channels, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min(blockSize, total - start);
            block.setSize(channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                block.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + start, n);
            effect->process(block, context);
            for (int c = 0; c < channels; ++c)
                std::copy(block.getReadPointer(c), block.getReadPointer(c) + n,
                          output[static_cast<size_t>(c)].begin() + start);
        }
        return output;
    }

    int effectType;
    double sampleRate;
    int blockSize;
    ZorvVeskAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree;
    ZorvSlotDSP::EffectPtr effect;
    ZorvSlotDSP::EffectProcessContext context;
};

inline Signal sineSignal(double hz, double rate, int count, float amplitude = 0.5f)
{
    Signal out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(twoPi * hz * i / rate));
    return out;
}

inline Signal impulseSignal(int count, float amplitude = 1.0f)
{
    Signal out(static_cast<size_t>(count), 0.0f);
    out[0] = amplitude;
    return out;
}

// x[n] = n: a linearly interpolated read of it at delay d returns n - d exactly, so the
// output reveals the instantaneous delay.
inline Signal rampSignal(int count)
{
    Signal out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(i);
    return out;
}

inline Signal noiseSignal(int count, float amplitude, juce::int64 seed)
{
    juce::Random random(seed);
    Signal out(static_cast<size_t>(count));
    for (auto& v : out)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

// Hann-windowed single-bin DFT amplitude of x[start, start + count) at a frequency.
inline double toneAmplitudeAt(const Signal& x, size_t start, size_t count, double hz, double rate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(twoPi * static_cast<double>(i) / static_cast<double>(count - 1));
        const double angle = twoPi * hz * static_cast<double>(i) / rate;
        re += w * x[start + i] * std::cos(angle);
        im -= w * x[start + i] * std::sin(angle);
        windowSum += w;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

// Steady-state gain of a sine through the rig: output amplitude / input amplitude.
inline double measuredGain(DelayFxRig& rig, double hz, double seconds = 0.5)
{
    const int total = static_cast<int>(seconds * rig.sampleRate);
    const float amplitude = 0.25f;
    const auto sine = sineSignal(hz, rig.sampleRate, total, amplitude);
    const auto out = rig.run({ sine, sine });
    const size_t window = static_cast<size_t>(total / 2);
    return toneAmplitudeAt(out[0], static_cast<size_t>(total) - window, window, hz, rig.sampleRate) / amplitude;
}

// z^-1 on the unit circle at a frequency.
inline std::complex<double> unitDelay(double hz, double rate)
{
    return std::polar(1.0, -twoPi * hz / rate);
}

inline bool isCleanSample(float v)
{
    return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL;
}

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
} // namespace zorv::test::fx
