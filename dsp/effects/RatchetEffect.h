/*
 * Declares an effect that owns a RatchetEngine and describes the parameters that drive it.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/RatchetEngine.h"

namespace ZorvSlotDSP
{
// Type 7: answers an audio attack or a note-on with a burst of pitched, panned repeats.
class RatchetEffect final : public EffectOfType<EffectType::ratchet>
{
    struct Param
    {
        enum : int
        {
            mix, count, countMultiplier, timing, rate, division, curve, pitch, pan, probability, trigger, threshold,
            numParams
        };
    };
    // Entries stand in the order of Param, whose numParams sizes the array. A new parameter must
    // go into both at the same place; an id left out would leave a null pointer at the end.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "count", "countMultiplier", "timing", "rate", "division", "curve", "pitch", "pan", "probability", "trigger", "threshold"};

public:
    RatchetEffect();
    ~RatchetEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Hands out a reference to the member, valid only while this effect lives.
    RatchetEngine& getEngine() noexcept { return engine; }

    RatchetParams readParams(const EffectProcessContext& context) const;

private:
    double sampleRate = 48000.0;
    RatchetEngine engine;
};
} // namespace ZorvSlotDSP
