/*
 * Lays out the parameters, running state and display values of the step gate. Parameters are
 * addressed by position, so the enum and the id list must stay in the same order. The plain
 * members belong to processing, while the display getters read only the atomics, which lets
 * another thread poll them.
 */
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
    // Each enumerator is an index into parameterIds. Steps occupy 9 to 24 and probabilities 25 to
    // 40, which makes 41 in total.
    struct Param
    {
        enum : int
        {
            mix, division, stepLength, smooth, depth, patternLength, autoRandomise, autoRandomiseBinary,
            gateLengthMode, firstStep, firstProbability = firstStep + 16, numParams = firstProbability + 16
        };
    };
    // A missing id would still compile and leave a null pointer at the end, so extend both lists
    // together.
    static constexpr std::array<const char*, Param::numParams> parameterIds{
        "mix", "division", "stepLength", "smooth", "depth", "patternLength", "autoRandomise", "autoRandomiseBinary",
        "gateLengthMode",
        "step01", "step02", "step03", "step04", "step05", "step06", "step07", "step08", "step09", "step10", "step11", "step12", "step13", "step14", "step15", "step16",
        "prob01", "prob02", "prob03", "prob04", "prob05", "prob06", "prob07", "prob08", "prob09", "prob10", "prob11", "prob12", "prob13", "prob14", "prob15", "prob16"};

public:
    static constexpr int numSteps = 16;
    // Guards the literal 16 in the enum against drifting from numSteps, which sizes the arrays.
    static_assert(Param::firstProbability - Param::firstStep == numSteps);

    TranceGateEffect();
    ~TranceGateEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Read by the editor on the message thread.
    int getDisplayStep() const override;
    float getDisplayStepLevel(int step) const override;

private:
    float stepLengthValue(const EffectProcessContext& context) const noexcept;
    // Marks that no step or cycle has been seen yet; it cannot be confused with 0, which is a real
    // one.
    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();

    void clearState() noexcept;
    void drawPattern(int patternLength, bool binary) noexcept;
    int gateSpan(const std::array<float, numSteps>& levels, int index, int patternLength, bool nextGateMode) const noexcept;

    double sampleRate = 48000.0;
    // Counted in steps: the whole part selects the step, the fraction is the place within it.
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
    // The seed is fixed, so every new instance starts from the same sequence.
    Lcg48 random{ fourCharSeed('T', 'R', 'G', 'T') };

    std::atomic<int> displayStep{ -1 };
    std::array<std::atomic<float>, numSteps> displayLevels{};
};
} // namespace ZorvSlotDSP
