/*
 * Declares the interface and running state of a ring modulator: a pair each of carrier phases,
 * noise generator states and held levels, kept in members so they can carry over from one process
 * call to the next.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include <cstdint>

namespace ZorvSlotDSP
{
// Ring modulator with ten carrier shapes, optional note tracking and a right-channel phase offset.
class RingModEffect final : public EffectOfType<EffectType::ringMod>
{
    struct Param
    {
        enum : int
        {
            mix, carrier, waveform, noteTrack, stereoPhase,
            numParams
        };
    };
    // Ids stand in the order of Param's enumerators; an enumerator added without an id would leave
    // a null pointer at the end.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "carrier", "waveform", "noteTrack", "stereoPhase"};

public:
    RingModEffect();
    ~RingModEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static constexpr std::uint32_t leftNoiseSeed = 0x13579BDFu;
    static constexpr std::uint32_t rightNoiseSeed = 0x2468ACE1u;

private:
    double sampleRate = 48000.0;
    std::array<double, 2> phase {};
    std::array<std::uint32_t, 2> noiseState { leftNoiseSeed, rightNoiseSeed };
    std::array<float, 2> heldLevel {};
};
} // namespace ZorvSlotDSP
