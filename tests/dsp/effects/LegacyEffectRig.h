/*
 * Drives one slot effect offline, so a test can set parameters, push a signal through in blocks
 * and measure the result. The effect reads its settings from the rig's own processor tree, and
 * each process call gets a fresh context pointing back into the rig. The free functions cover both
 * ends of a test: some make input signals, the others turn output samples into a level, a complex
 * gain or a pass/fail answer. Nothing in run resets the effect, so delay lines and filters carry
 * over from one run to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "dsp/SlotParameterReaders.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "tests/support/EffectTestHelpers.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace zorv::test
{
// One effect of a type, bound to slot 0 of a processor's tree and prepared; parameters are set by
// short id like a user would.
class LegacyEffectRig
{
public:
    explicit LegacyEffectRig(int effectType, double rate = 48000.0, int maximumBlock = 512)
        : type(effectType), sampleRate(rate)
    {
        effect = ZorvSlotDSP::createSlotEffect(type);
        effect->bindParameters(tree, slot);
        effect->prepare(rate, maximumBlock);
        effect->reset();
    }

    // The value the parameter holds after its range snapped it.
    float set(const char* id, float value)
    {
        auto* parameter = tree.getParameter(slotParameterId(slot, type, id));
        EXPECT_NE(parameter, nullptr) << id;
        // EXPECT_NE records the failure but lets the function go on, so this check keeps the null
        // pointer from being used below.
        if (parameter == nullptr)
            return 0.0f;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        // Work out expected results from this return value, not from the argument, since the two
        // can differ.
        return tree.getRawParameterValue(slotParameterId(slot, type, id))->load();
    }

    // The context holds raw pointers into this rig and must not outlive it. Building it per call
    // means a noteNumber changed between blocks reaches the next one.
    ZorvSlotDSP::EffectProcessContext context() const
    {
        ZorvSlotDSP::EffectProcessContext c;
        c.tree = &tree;
        c.slot = slot;
        c.noteNumber = noteNumber;
        c.effect = effect.get();
        c.modulation = &modulation;
        return c;
    }

    void process(juce::AudioBuffer<float>& buffer) { effect->process(buffer, context()); }

    // Offset (normalised) of the slot destination of a generic modulation number.
    void modulate(int genericNumber, float offset)
    {
        modulation.setOffset(ZorvSlotDSP::slotDestinationForNumber(slot, genericNumber), offset);
    }

    // Runs a whole signal through in blocks of blockSize; returns the processed copy.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& input, int blockSize = 256)
    {
        // The input needs at least one channel, and its channels must be at least as long as the
        // first, which sets the length.
        const int channels = static_cast<int>(input.size());
        const int length = static_cast<int>(input[0].size());
        std::vector<std::vector<float>> output = input;
        juce::AudioBuffer<float> buffer(channels, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min(blockSize, length - start);
            // Shrinks the last block without reallocating: 1000 samples in blocks of 256 go
            // through as 256, 256, 256 and 232.
            buffer.setSize(channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + start, n);
            process(buffer);
            for (int c = 0; c < channels; ++c)
                std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + n,
                          output[static_cast<size_t>(c)].data() + start);
        }
        return output;
    }

    std::vector<float> runMono(const std::vector<float>& input, int blockSize = 256)
    {
        return run({ input }, blockSize)[0];
    }

    ZorvVeskAudioProcessor processor;
    // Bound to the processor declared just above, so that order must stay. The effect comes later
    // and is therefore destroyed before the tree it is bound to.
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();
    TestModulationEngine modulation;
    ZorvSlotDSP::EffectPtr effect;
    int type = 0;
    int slot = 0;
    double sampleRate = 48000.0;
    float noteNumber = 60.0f;
};

constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine(double hz, double rate, int length, float amplitude = 1.0f)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * pi * hz * i / rate));
    return out;
}

inline std::vector<float> impulse(int length, float amplitude)
{
    // The length must be at least 1, because the first sample is written unconditionally.
    std::vector<float> out(static_cast<size_t>(length), 0.0f);
    out[0] = amplitude;
    return out;
}

inline std::vector<float> noise(int length, float amplitude, std::uint32_t seed = 12345u)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (auto& v : out)
    {
        // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same sequence on every
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and map to [-1, 1): 12582912 / 8388608 - 1 = 0.5.
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// Fourier coefficient of x[start, start + count) at hz, scaled so that a sine of amplitude A
// over whole cycles gives magnitude A.
inline std::complex<double> toneAt(const std::vector<float>& x, double hz, double rate, int start, int count)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // Phase counts from sample 0 of x, not from start, so results from different windows can
        // be compared in phase.
        const double w = 2.0 * pi * hz * (start + i) / rate;
        sum += static_cast<double>(x[static_cast<size_t>(start + i)]) * std::complex<double>(std::cos(w), -std::sin(w));
    }
    // A sine correlates to half its amplitude, hence the 2. At 48000 Hz a 1000 Hz cycle is 48
    // samples, so a count of 4800 holds 100 whole cycles.
    return sum * (2.0 / count);
}

// Transfer function value at hz of an impulse response (input impulse of the given amplitude).
inline std::complex<double> responseAt(const std::vector<float>& response, float impulseAmplitude, double hz,
                                       double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        const double w = 2.0 * pi * hz * static_cast<double>(i) / rate;
        sum += static_cast<double>(response[i]) * std::complex<double>(std::cos(w), -std::sin(w));
    }
    // No factor 2 here: the plain sum over an impulse response is already its transfer function.
    // The response must have died away by the end of the vector, or the cut-off tail is missing
    // from the result.
    return sum / static_cast<double>(impulseAmplitude);
}

inline double toDb(double gain)
{
    // The floor turns a gain of 0 into -240 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(gain, 1.0e-12));
}

inline bool allFinite(const std::vector<float>& x)
{
    for (const float v : x)
        if (! std::isfinite(v))
            return false;
    return true;
}
} // namespace zorv::test
