#pragma once

#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Triangular folding stages, offset removal, a one-pole tone low-pass and a fixed level cut.
class WavefolderEffect final : public EffectOfType<EffectType::wavefolder>
{
    struct Param
    {
        enum : int
        {
            mix, drive, folds, stages, threshold, symmetry, bias, tone, gainReduction,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "drive", "folds", "stages", "threshold", "symmetry", "bias", "tone", "gainReduction"};

public:
    static constexpr int minimumStages = 1;
    static constexpr int maximumStages = 8;

    WavefolderEffect();
    ~WavefolderEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // The static fold curve: magnitudes from T to 2T pass, 2T to 4T fold down to 0, period 4T;
    // symmetry is added after every stage.
    static float wavefold(float x, float bias, float symmetry, float drive, float folds, float threshold, int stages) noexcept;

private:
    double sampleRate = 48000.0;
    float lowPassMemory[2] = { 0.0f, 0.0f };
};
} // namespace ZorvSlotDSP
