/*
 * Declares a thin effect around one LegacyFilterEngine, which it owns by value and exposes
 * read-only through getEngine for as long as the effect exists.
 */
#pragma once

#include "dsp/Effect.h"
#include "dsp/LegacyFilterEngine.h"

namespace ZorvSlotDSP
{
class LegacyAperture final : public EffectOfType<EffectType::apertureFilter>
{
public:
    LegacyAperture();
    ~LegacyAperture() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    const LegacyFilterEngine& getEngine() const noexcept { return engine; }

private:
    LegacyFilterEngine engine;
};
} // namespace ZorvSlotDSP
