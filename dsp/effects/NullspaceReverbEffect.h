/*
 * Declares a reverb effect that owns its engine and names its settings in a compile-time table.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/NullspaceReverbEngine.h"

namespace ZorvSlotDSP
{
// Type 9: reverb with swept pre-delay, pitch-shifted gravity feedback, wet cuts and a gate.
class NullspaceReverbEffect final : public EffectOfType<EffectType::nullspaceReverb>
{
    // The enumerators serve as positions in parameterIds, so both lists must keep the same order:
    // preDelay is 2 and so is its string. Being last, numParams equals the number of settings and
    // sizes the array. An extra string would not compile, but a missing one would leave a null
    // entry at the end.
    struct Param
    {
        enum : int
        {
            mix, algorithm, preDelay, size, decay, damping, width, lowCut, highCut, motionRate, motionDepth, gravity, gravityFeedback, freeze, gateEnabled, gateTiming, gateLength, gateDivision, gateHold, gateRelease, gateThreshold, gateRetrigger, gateCurve,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "algorithm", "preDelay", "size", "decay", "damping", "width", "lowCut", "highCut", "motionRate", "motionDepth", "gravity", "gravityFeedback", "freeze", "gateEnabled", "gateTiming", "gateLength", "gateDivision", "gateHold", "gateRelease", "gateThreshold", "gateRetrigger", "gateCurve"};

public:
    NullspaceReverbEffect();
    ~NullspaceReverbEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    ReverbParams readParams(const EffectProcessContext& context) const;

    // The reference stays valid only as long as this effect exists.
    NullspaceReverbEngine& getEngine() noexcept { return engine; }

private:
    NullspaceReverbEngine engine;
};
} // namespace ZorvSlotDSP
