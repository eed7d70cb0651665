#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace ZorvSlotDSP
{
// Tempo-driven 16-step volume gate with per-step levels and trigger probabilities.
class TranceGateEffect final : public EffectOfType<EffectType::tranceGate>
{
public:
    static constexpr int numSteps = 16;

    TranceGateEffect();
    ~TranceGateEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Read by the editor on the message thread.
    int getDisplayStep() const override;
    float getDisplayStepLevel(int step) const override;

private:
    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();

    void clearState() noexcept;
    void drawPattern(int patternLength, bool binary) noexcept;
    int gateSpan(const std::array<float, numSteps>& levels, int index, int patternLength, bool nextGateMode) const noexcept;

    double sampleRate = 48000.0;
    double position = 0.0;
    float gateGain = 1.0f;
    std::array<float, numSteps> drawnPattern{};
    std::array<float, numSteps> parameterPattern{};
    std::array<float, numSteps> probabilities{};
    bool drawnPatternValid = false;
    int currentStep = -1;
    std::int64_t lastCycle = none;
    std::int64_t lastStep = none;
    double gateStart = -2.0;
    int gateSpanSteps = 1;
    float gateLevel = 0.0f;
    int lastAutoMode = 0;
    Lcg48 random{ fourCharSeed('T', 'R', 'G', 'T') };

    std::atomic<int> displayStep{ -1 };
    std::array<std::atomic<float>, numSteps> displayLevels{};
};
} // namespace ZorvSlotDSP
