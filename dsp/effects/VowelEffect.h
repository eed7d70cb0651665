/*
 * Wraps one FilterEngine as an effect with five parameters, whose enum order must match the id
 * list because the enumerators serve as indices.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/FilterEngine.h"

namespace ZorvSlotDSP
{
class VowelEffect final : public EffectOfType<EffectType::vowel>
{
    struct Param
    {
        enum : int
        {
            mix, morph, spread, resonance, drive,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "morph", "spread", "resonance", "drive"};

public:
    VowelEffect();
    ~VowelEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Read-only access; the reference is valid only as long as this effect lives.
    const FilterEngine& getEngine() const noexcept { return engine; }

private:
    FilterEngine engine;
};
} // namespace ZorvSlotDSP
