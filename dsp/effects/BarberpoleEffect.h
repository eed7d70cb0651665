#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>
#include <atomic>

namespace ZorvSlotDSP
{
// Endless-sweep phaser: two all-pass chains ride one exponential ramp half a cycle apart and
// are crossfaded so that neither ramp's jump back is heard.
class BarberpoleEffect final : public EffectOfType<EffectType::barberpolePhaser>
{
    struct Param
    {
        enum : int
        {
            mix, depth, spread, feedback, timing, division, rate, stages, direction,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "depth", "spread", "feedback", "timing", "division", "rate", "stages", "direction"};

public:
    static constexpr int maxStages = 16;

    BarberpoleEffect();
    ~BarberpoleEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Read by the editor on the message thread.
    float getDisplayPhase() const override;

    // Highest all-pass frequency at a sample rate: 19 kHz, kept below Nyquist.
    static double maximumFrequencyHz(double sampleRate) noexcept;

private:
    void clearState() noexcept;
    void advancePhase(double phaseIncrement) noexcept;

    double sampleRate = 48000.0;
    double phase = 0.0;
    // [chain A/B][channel][stage]
    std::array<std::array<std::array<float, maxStages>, 2>, 2> stageStates{};
    // [chain A/B][channel]
    std::array<std::array<float, 2>, 2> lastOutputs{};
    SweepRate sweepRate;

    std::atomic<float> displayPhase{ 0.0f };
};
} // namespace ZorvSlotDSP
