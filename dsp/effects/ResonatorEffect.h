/*
 * Declares the resonator, which keeps a delay line and a damping filter state per channel, with
 * one write position and one gliding delay length shared by both.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include <vector>

namespace ZorvSlotDSP
{
// Tuned, damped and saturated feedback delay, one period of the tuned frequency long.
class ResonatorEffect final : public EffectOfType<EffectType::resonator>
{
    struct Param
    {
        enum : int
        {
            mix, tune, decay, damping, feedback, clickReduction,
            numParams
        };
    };
    // Must keep the order of Param, since the enum supplies the positions and the array length.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "tune", "decay", "damping", "feedback", "clickReduction"};

public:
    ResonatorEffect();
    ~ResonatorEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    float getSmoothedDelay() const noexcept { return smoothedDelay; }
    int getBufferLength() const noexcept { return static_cast<int>(delayBuffers[0].size()); }

private:
    double sampleRate = 48000.0;
    std::array<std::vector<float>, 2> delayBuffers;
    int writePosition = 0;
    std::array<float, 2> dampingState {};
    // Length in samples, fractional while gliding; it means nothing until delayInitialised is set
    // by the first block that is actually processed.
    float smoothedDelay = 0.0f;
    bool delayInitialised = false;
};
} // namespace ZorvSlotDSP
