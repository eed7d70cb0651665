/*
 * Declares the slot effect that reports type id 6 and implements the prepare, reset and process
 * calls of the Effect interface.
 */
#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
class LegacyShift final : public Effect
{
public:
    LegacyShift();
    ~LegacyShift() override;

    int typeId() const override { return 6; }
    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    double sampleRate = 48000.0;
};
} // namespace ZorvSlotDSP
