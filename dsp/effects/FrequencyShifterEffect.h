/*
 * Wraps the shared frequency shifter as a slot effect: the class adds parameter names and owns the
 * state that must last from one block to the next.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/FrequencyShifterCore.h"

namespace ZorvSlotDSP
{
// Type 6: phasor frequency shifter with stereo divergence and saturated feedback.
class FrequencyShifterEffect final : public EffectOfType<EffectType::frequencyShifter>
{
    struct Param
    {
        enum : int
        {
            mix, shift, fine, feedback, stereo,
            numParams
        };
    };
    // Must keep the order of Param, whose enumerators serve as indices.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "shift", "fine", "feedback", "stereo"};

public:
    FrequencyShifterEffect();
    ~FrequencyShifterEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Refers to the live state, not a copy, so what it shows changes as blocks are processed.
    const FrequencyShifterState& getShifterState() const noexcept { return state; }

private:
    FrequencyShifterState state;
};
} // namespace ZorvSlotDSP
