#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// First-order all-pass chain per channel whose break frequency sweeps around a centre
// under a free or tempo-synced sine, with feedback from the chain's output.
class PhaserEffect final : public EffectOfType<EffectType::phaser>
{
    struct Param
    {
        enum : int
        {
            mix, timing, division, rate, centre, depth, feedback, stereo, stages,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "timing", "division", "rate", "centre", "depth", "feedback", "stereo", "stages"};

public:
    static constexpr int maximumStages = 12;

    PhaserEffect();
    ~PhaserEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Highest break frequency at a sample rate: 18 kHz, kept below Nyquist at low rates.
    static double sweepCeilingHz(double sampleRate) noexcept;
    // All-pass coefficient a = (1 - g) / (1 + g), g = tan(pi f / R), f the swept frequency.
    static float allPassCoefficient(double sweepPhase, float centreHz, float depth, double sampleRate) noexcept;

private:
    // The coefficients at the phases (each plus offset) for count samples.
    void sweepCoefficients(const double* phases, double offset, float* coefficients, int count, float centreHz,
                           float depth) const noexcept;
    // The all-pass chains of a stretch of samples, both channels at once (right may be null).
    void runChainsSideBySide(float* const* samplesOf, const float* const* coefficientsOf, int count, int stages,
                             float feedback, float mix) noexcept;

    double sampleRate = 48000.0;
    double phase = 0.0;
    float allPassState[2][16] = {};
    float feedbackMemory[2] = { 0.0f, 0.0f };
    SweepRate sweepRate;
};
} // namespace ZorvSlotDSP
