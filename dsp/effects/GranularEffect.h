/*
 * Declares the grain pool, the stereo line and the freeze loop that work together in process. The
 * pool has a fixed size, so starting a grain needs no allocation; the getters expose counts and
 * lengths without changing anything.
 */
#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Granular Delay: enveloped grains read from a 37-second stereo line, each pitched and moving
// at its own speed, with feedback into the line and a freeze that loops its last stretch.
class GranularEffect final : public EffectOfType<EffectType::granularDelay>
{
    struct Param
    {
        enum : int
        {
            mix, timing, division, delay, attack, grainHold, grainSpacing, waveSpacing, pitch, density, rate, feedback, freeze,
            numParams
        };
    };
    // Positions must match Param, since the enumerators index the parameters.
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "timing", "division", "delay", "attack", "grainHold", "grainSpacing", "waveSpacing", "pitch", "density", "rate", "feedback", "freeze"};

public:
    GranularEffect();
    ~GranularEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static constexpr int maximumGrains = 12;
    static constexpr float lineMilliseconds = 37000.0f;

    int getActiveGrainCount() const noexcept;
    int getLoopLength() const noexcept { return loopLength; }
    int getLineCapacity() const noexcept { return line.getCapacity(); }

private:
    // Delays are in samples behind the write position, and may be fractional. Age counts samples
    // played and runs up to length; attackLength divides the envelope, so it must stay at least 1.
    struct Grain
    {
        bool active = false;
        int age = 0;
        double delayLeft = 0.0;
        double delayRight = 0.0;
        double step = 1.0;
        int length = 1;
        int attackLength = 1;
    };

    // Clears grains, countdown and freeze but leaves the line alone; prepare and reset deal with
    // the line before calling it.
    void restart() noexcept;
    float readFrozen(int channel, double delay) const noexcept;

    double sampleRate = 48000.0;
    StereoDelayLine line;
    std::array<Grain, maximumGrains> grains{};
    int spawnCountdown = 0;
    bool frozen = false;
    // In samples, and nonzero only while frozen.
    int loopLength = 0;
    double loopOffset = 0.0;
};
} // namespace ZorvSlotDSP
