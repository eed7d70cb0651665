/*
 * Declares a crusher that remembers its filter, held value and hold counter for two channels, so
 * that consecutive blocks join up.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Band-limited sample-and-hold bit crusher.
class CorrodeEffect final : public EffectOfType<EffectType::corrode>
{
    struct Param
    {
        enum : int
        {
            clipLevel, downsample, bandLimit, mix, amount,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"clipLevel", "downsample", "bandLimit", "mix", "amount"};

public:
    CorrodeEffect();
    ~CorrodeEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    // After prepare this is at least 8000, whatever rate was passed in.
    double sampleRate = 48000.0;
    // Last quantised value per channel, repeated until its countdown runs out.
    std::array<float, 2> heldValue {};
    std::array<float, 2> filterState {};
    // Samples left before a new value is taken; zero asks for one at once.
    std::array<int, 2> holdCountdown {};
};
} // namespace ZorvSlotDSP
