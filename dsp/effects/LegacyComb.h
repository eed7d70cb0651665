/*
 * Declares a comb effect that derives straight from Effect and so reports its own type number.
 */
#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
class LegacyComb final : public Effect
{
public:
    LegacyComb();
    ~LegacyComb() override;

    // Must agree with the type constant that process uses for parameter lookups.
    int typeId() const override { return 1; }
    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

private:
    double sampleRate = 48000.0;
};
} // namespace ZorvSlotDSP
