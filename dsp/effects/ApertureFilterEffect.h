/*
 * Declares an effect that owns a FilterEngine and lets callers inspect it through a const
 * accessor, so outside code can read the engine but not change it through that path.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/FilterEngine.h"

namespace ZorvSlotDSP
{
class ApertureFilterEffect final : public EffectOfType<EffectType::apertureFilter>
{
    struct Param
    {
        enum : int
        {
            type, cutoff, resonance, drive, mix, bias, keyTrack, envelope, slope,
            numParams
        };
    };
    // Ids and enumerators pair up by position, so both lists must keep the same order; an id left
    // out would become a null pointer.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"type", "cutoff", "resonance", "drive", "mix", "bias", "keyTrack", "envelope", "slope"};

public:
    ApertureFilterEffect();
    ~ApertureFilterEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    const FilterEngine& getEngine() const noexcept { return engine; }

private:
    FilterEngine engine;
};
} // namespace ZorvSlotDSP
