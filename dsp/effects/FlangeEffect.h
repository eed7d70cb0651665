#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Stereo flanger: a swept short delay per channel, a one-pole tone filter in the wet and
// feedback path, free or tempo-synced sine sweep.
class FlangeEffect final : public EffectOfType<EffectType::flange>
{
    struct Param
    {
        enum : int
        {
            mix, timing, division, rate, baseDelay, depth, feedback, stereo, tone,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "timing", "division", "rate", "baseDelay", "depth", "feedback", "stereo", "tone"};

public:
    FlangeEffect();
    ~FlangeEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    StereoDelayLine delayLine;
    double sampleRate = 48000.0;
    double phase = 0.0;
    float toneMemory[2] = { 0.0f, 0.0f };
    SweepRate sweepRate;
};
} // namespace ZorvSlotDSP
