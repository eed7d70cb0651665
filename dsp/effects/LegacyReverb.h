#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
class LegacyReverb final : public Effect
{
public:
    LegacyReverb();
    ~LegacyReverb() override;

    int typeId() const override { return 9; }
    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    double sampleRate = 48000.0;
};
} // namespace ZorvSlotDSP
