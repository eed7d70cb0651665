#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Records the input into a 20-second history, cuts a tempo-synced buffer into equal slices and,
// at the start of each slice, decides by chance whether the slice plays another slice of the
// recent past, reversed, pitched or displaced.
class ShufflerEffect final : public EffectOfType<EffectType::bufferShuffler>
{
    struct Param
    {
        enum : int
        {
            mix, division, slices, shuffle, probability, reverse, jitter, pitch, gate,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "division", "slices", "shuffle", "probability", "reverse", "jitter", "pitch", "gate"};

public:
    static constexpr float historyMs = 20000.0f;
    static constexpr int minimumSliceSamples = 16;

    ShufflerEffect();
    ~ShufflerEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Samples per slice: the integer part of 60 / max(bpm, 1) * rate * beats / slices, at least 16.
    static int sliceLengthSamples(double tempoBpm, double sampleRate, double bufferBeats, int slices) noexcept;

private:
    void clearState() noexcept;

    double sampleRate = 48000.0;
    StereoDelayLine history;
    int sliceCounter = 0;
    int sourceOffset = 0;
    bool glitch = false;
    bool reversed = false;
    bool active = false;
    double pitchRatio = 1.0;
    double jitterOffset = 0.0;
    float shuffleAmount = 0.0f;
    Lcg48 random{ fourCharSeed('S', 'H', 'U', 'F') };
};
} // namespace ZorvSlotDSP
