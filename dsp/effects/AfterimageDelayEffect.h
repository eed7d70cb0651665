#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/AfterimageDelayEngine.h"

namespace ZorvSlotDSP
{
// Type 8: feedback delay with tone, ping-pong, freeze, pitched repeats, bucket-brigade
// character and a repeat gate.
class AfterimageDelayEffect final : public EffectOfType<EffectType::afterimageDelay>
{
    struct Param
    {
        enum : int
        {
            mix, feedback, tone, pingPong, freeze, timing, time, division, stereoOffset, diffusion, bbd, bbdAge, bbdClock, bbdStages, pitch, pitchWindow, gateEnabled, gateMode, gateRepeats, gateTime, gateRelease, gateCutoff,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "feedback", "tone", "pingPong", "freeze", "timing", "time", "division", "stereoOffset", "diffusion", "bbd", "bbdAge", "bbdClock", "bbdStages", "pitch", "pitchWindow", "gateEnabled", "gateMode", "gateRepeats", "gateTime", "gateRelease", "gateCutoff"};

public:
    AfterimageDelayEffect();
    ~AfterimageDelayEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    DelayParams readParams(const EffectProcessContext& context) const;

    AfterimageDelayEngine& getEngine() noexcept { return engine; }
    bool isStartUpActive() const noexcept { return startUpActive; }

private:
    double sampleRate = 48000.0;
    AfterimageDelayEngine engine;

    // After a reset the dry signal stays alone until the first echo can arrive.
    bool startUpActive = true;
    int muteCountdown = -1;
    float fadeLevel = 0.0f;
};
} // namespace ZorvSlotDSP
