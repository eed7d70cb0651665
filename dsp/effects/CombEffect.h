/*
 * Declares a comb effect that holds its own FilterEngine and offers read-only access to it; the
 * parameter ids are declared beside the enum that indexes them.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/FilterEngine.h"

namespace ZorvSlotDSP
{
class CombEffect final : public EffectOfType<EffectType::comb>
{
    struct Param
    {
        enum : int
        {
            mix, tune, feedback, damping, clickReduction, bias, keyTrack,
            numParams
        };
    };
    // The order must match the enumerators above, or a parameter would be read under another's id.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "tune", "feedback", "damping", "clickReduction", "bias", "keyTrack"};

public:
    CombEffect();
    ~CombEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    const FilterEngine& getEngine() const noexcept { return engine; }

private:
    FilterEngine engine;
};
} // namespace ZorvSlotDSP
