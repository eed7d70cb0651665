/*
 * Runs one effect on a real processor's parameter tree and measures the pitch, level and
 * finiteness of what comes out. The constructor leaves the effect bound, prepared and reset, and
 * fills one context that later process calls share, so a field changed there, such as the tempo,
 * stays changed. Longer signals are cut into blocks and joined again for the measuring functions,
 * and effect state carries over between runs.
 */
#pragma once

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zorv::test
{
// One effect bound to slot 0 of a real processor's parameter tree, with a block context.
struct LegacyFxRig
{
    explicit LegacyFxRig(int type, double rate = 48000.0, int maxBlock = 512)
        : effectType(type), sampleRate(rate), tree(processor.getParameterTree())
    {
        effect = ZorvSlotDSP::createSlotEffect(type);
        effect->bindParameters(tree, 0);
        effect->prepare(rate, maxBlock);
        effect->reset();
        context.tree = &tree;
        context.slot = 0;
        context.tempoBpm = 120.0;
        // A raw pointer: if a test replaces the effect, it must set this again before processing.
        context.effect = effect.get();
    }

    void set(const char* id, float value)
    {
        auto* parameter = tree.getParameter(slotParameterId(0, effectType, id));
        // ASSERT_NE returns from set only, not from the calling test, and needs set to return
        // void.
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    template <typename Effect>
    Effect& as()
    {
        // The cast is unchecked, so Effect must be the class the factory made for effectType; any
        // other class is undefined behaviour.
        return *static_cast<Effect*>(effect.get());
    }

    void process(juce::AudioBuffer<float>& buffer) { effect->process(buffer, context); }

    // Runs a stereo (or mono) signal through in blocks; returns the processed channels.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& input, int blockSize)
    {
        const int channels = static_cast<int>(input.size());
        const int total = static_cast<int>(input[0].size());
        std::vector<std::vector<float>> output(input);
        juce::AudioBuffer<float> block(channels, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min(blockSize, total - start);
            // The last block may be shorter and keeps the allocation: 1000 samples in blocks of
            // 512 run as 512 and 488.
            block.setSize(channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                block.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + start, n);
            process(block);
            for (int c = 0; c < channels; ++c)
                std::copy(block.getReadPointer(c), block.getReadPointer(c) + n, output[static_cast<size_t>(c)].begin() + start);
        }
        return output;
    }

    int effectType;
    double sampleRate;
    // Must stay above tree, which is initialised from it; members are built in declaration order.
    ZorvVeskAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree;
    ZorvSlotDSP::EffectPtr effect;
    ZorvSlotDSP::EffectProcessContext context;
};

inline std::vector<float> sine(double hz, double rate, int count, float amplitude = 0.5f)
{
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return out;
}

// Frequency of a sine from its upward zero crossings, refined by linear interpolation.
inline double zeroCrossingFrequency(const std::vector<float>& x, size_t start, size_t end, double rate)
{
    // Crossing times are never negative, so -1 can mark that none has been found yet.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = start + 1; i < end; ++i)
    {
        // The uneven comparison counts a sample of exactly 0 once, and keeps the divisor below
        // from being 0.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // From -0.25 to 0.75 the fraction is -0.25 / -1.0 = 0.25, a quarter of a sample after
            // i - 1.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // The first crossing only opens the count, so 101 crossings over 4800 samples are 100 cycles,
    // or 1000 Hz at a rate of 48000. Fewer than two crossings give 0.
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

inline double rmsOf(const std::vector<float>& x, size_t start, size_t end)
{
    // The range must not be empty, since the sum is divided by its length. Over whole cycles a
    // sine of amplitude 0.5 gives about 0.354.
    double sum = 0.0;
    for (size_t i = start; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - start));
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite(v))
            return false;
    return true;
}
} // namespace zorv::test
