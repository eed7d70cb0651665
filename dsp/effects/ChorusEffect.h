#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Multi-voice chorus from one stereo delay line: voices spread in LFO phase, fanned in depth,
// alternating channels, fed back; the LFO reaches audio rates.
class ChorusEffect final : public EffectOfType<EffectType::hyperprismChorus>
{
    struct Param
    {
        enum : int
        {
            mix, rate, delay, depth, spread, prism, feedback, width, voices,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "rate", "delay", "depth", "spread", "prism", "feedback", "width", "voices"};

public:
    static constexpr int minimumVoices = 2;
    static constexpr int maximumVoices = 6;

    ChorusEffect();
    ~ChorusEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    StereoDelayLine delayLine;
    double sampleRate = 48000.0;
    double phase = 0.0;
};
} // namespace ZorvSlotDSP
