#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZorvSlotDSP
{
// Captures one tempo-sized unit of the input and loops it (pitched, reversed, gated) while the
// transport plays; two capture buffers alternate so the old loop plays on during a capture.
class BeatRepeaterEffect final : public EffectOfType<EffectType::beatRepeater>
{
    struct Param
    {
        enum : int
        {
            mix, timing, length, division, repeats, beat, probability, pitch, reverse, gate,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "timing", "length", "division", "repeats", "beat", "probability", "pitch", "reverse", "gate"};

public:
    BeatRepeaterEffect();
    ~BeatRepeaterEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Samples per channel of each capture buffer at a sample rate.
    static int capacityForSampleRate(double sampleRate) noexcept;

private:
    void clearState() noexcept;
    void startCapture(double captureBeats, int beatNumber, int unitCandidate) noexcept;

    double sampleRate = 48000.0;
    int capacity = 0;
    // [buffer][channel]
    std::array<std::array<std::vector<float>, 2>, 2> captureBuffers;
    int captureBuffer = 1;
    int playBuffer = 0;
    int capturedCount = 0;
    std::int64_t captureCounter = 0;
    int unitLength = 8;
    double captureLength = 1.0;
    double captureSpan = 1.0;
    int beat = 1;
    bool shortCapture = false;
    int loopLength = 8;
    double playPosition = 0.0;
    bool reversed = false;
    bool capturing = false;
    bool looping = false;
    int lastBeat = -1;
    int lastCaptureCode = 99;
    int lastUnitLength = -1;
    Lcg48 random{ fourCharSeed('B', 'R', 'P', 'T') };
};
} // namespace ZorvSlotDSP
