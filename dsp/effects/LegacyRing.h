/*
 * Declares the slot effect that reports type id 4 and keeps the sample rate it is given, starting
 * from a 48 kHz default.
 */
#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
class LegacyRing final : public Effect
{
public:
    LegacyRing();
    ~LegacyRing() override;

    int typeId() const override { return 4; }
    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    double sampleRate = 48000.0;
};
} // namespace ZorvSlotDSP
