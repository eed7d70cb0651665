#pragma once

#include "dsp/Effect.h"
#include "dsp/LegacyDelayEngine.h"

namespace ZorvSlotDSP
{
// Type 8: feedback delay with tone, ping-pong, freeze, pitched repeats, bucket-brigade
// character and a repeat gate.
class LegacyDelay final : public EffectOfType<EffectType::afterimageDelay>
{
public:
    LegacyDelay();
    ~LegacyDelay() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static DelayParams readParams(const EffectProcessContext& context);

    LegacyDelayEngine& getEngine() noexcept { return engine; }
    bool isStartUpActive() const noexcept { return startUpActive; }

private:
    double sampleRate = 48000.0;
    LegacyDelayEngine engine;

    // After a reset the dry signal stays alone until the first echo can arrive.
    bool startUpActive = true;
    int muteCountdown = -1;
    float fadeLevel = 0.0f;
};
} // namespace ZorvSlotDSP
