/*
 * Declares an effect whose working data outlives a call: a frequency shifter state, an oscillator
 * phase, a two-channel dry store and a smoothed set of controls. A whole buffer enters through
 * process, while processChunk takes a start, a count and the target controls for one stretch of
 * it.
 */
#pragma once

#include "dsp/Effect.h"

#include <array>
#include "dsp/FrequencyShifterCore.h"

#include <vector>

namespace ZorvSlotDSP
{
// Spectral Doppler: a frequency shift swinging around a base value with a free-running motion
// oscillator, a rotating stereo image, a width control and a focus gain.
class DopplerEffect final : public EffectOfType<EffectType::spectralDoppler>
{
    struct Param
    {
        enum : int
        {
            mix, doppler, rate, depth, width, focus, stereo, feedback, orbit,
            numParams
        };
    };
    // Entries follow the Param enumerators by position, so doppler (1) names the second string.
    // Too few strings would still compile and leave null pointers at the end.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "doppler", "rate", "depth", "width", "focus", "stereo", "feedback", "orbit"};

public:
    DopplerEffect();
    ~DopplerEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    int getChunkCapacity() const noexcept { return dryCapacity; }

private:
    struct Controls
    {
        float mix = 0.0f;
        float doppler = 0.0f;
        float rate = 0.0f;
        float depth = 0.0f;
        float width = 1.0f;
        float focus = 0.8f;
        float stereo = 0.0f;
        float feedback = 0.0f;
        float orbit = 0.0f;
    };

    void processChunk(juce::AudioBuffer<float>& buffer, int start, int count, const Controls& target, bool inputCleared) noexcept;
    void zeroDryCopy() noexcept;

    double sampleRate = 48000.0;
    FrequencyShifterState shifter;
    double phase = 0.0;
    std::vector<float> dry[2];
    int dryCapacity = 0;
    // Starts true because the dry vectors start empty.
    bool dryKnownZero = true;
    Controls smoothed;
};
} // namespace ZorvSlotDSP
