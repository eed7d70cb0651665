#pragma once

#include "dsp/Effect.h"
#include "dsp/LegacyReverbEngine.h"

namespace ZorvSlotDSP
{
// Type 9: reverb with swept pre-delay, pitch-shifted gravity feedback, wet cuts and a gate.
class LegacyReverb final : public EffectOfType<EffectType::nullspaceReverb>
{
public:
    LegacyReverb();
    ~LegacyReverb() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static ReverbParams readParams(const EffectProcessContext& context);

    LegacyReverbEngine& getEngine() noexcept { return engine; }

private:
    LegacyReverbEngine engine;
};
} // namespace ZorvSlotDSP
