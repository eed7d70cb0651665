#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
class WavefolderEffect final : public Effect
{
public:
    WavefolderEffect();
    ~WavefolderEffect() override;

    int typeId() const override { return 15; }
    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    double sampleRate = 48000.0;
};
} // namespace ZorvSlotDSP
