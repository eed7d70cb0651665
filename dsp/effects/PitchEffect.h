#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>
#include "dsp/PitchShiftDelayLine.h"
#include "dsp/SpectralPitchShifter.h"

namespace ZorvSlotDSP
{
// Pitch Shifter: a crossfading delay-line shifter ("TIME DOMAIN") or a phase vocoder
// ("FFT VOCODER", 1024 samples late, with its dry path delayed to match).
class PitchEffect final : public EffectOfType<EffectType::pitchShifter>
{
    struct Param
    {
        enum : int
        {
            algorithm, mix, pitch, fine, window, stereo, feedback,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"algorithm", "mix", "pitch", "fine", "window", "stereo", "feedback"};

public:
    PitchEffect();
    ~PitchEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static constexpr int vocoderLatencySamples = SpectralPitchShifter::latencySamples;

private:
    void restartEngines() noexcept;

    PitchShiftDelayLine shifter;
    SpectralPitchShifter vocoder;
    StereoDelayLine dryDelay;
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    double sampleRate = 48000.0;
    int currentAlgorithm = -1;
};
} // namespace ZorvSlotDSP
