#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Double tracking: each channel through a short, slowly drifting delay with feedback and a
// mid/side width control on the copies.
class DoublerEffect final : public EffectOfType<EffectType::doubler>
{
    struct Param
    {
        enum : int
        {
            mix, delay, detune, rate, depth, width, feedback,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "delay", "detune", "rate", "depth", "width", "feedback"};

public:
    DoublerEffect();
    ~DoublerEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    StereoDelayLine delayLine;
    double sampleRate = 48000.0;
    double phase = 0.0;
};
} // namespace ZorvSlotDSP
