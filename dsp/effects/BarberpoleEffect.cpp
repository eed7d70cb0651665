/*
 * Passes the input through two all-pass chains whose corner frequencies follow one ramp half a
 * cycle apart, then crossfades them so that a chain has no weight when its ramp jumps. Parameters
 * are read once per block, while coefficients and filter states move on per sample. Phase, stage
 * states and last outputs carry over between blocks, so the sweep and the feedback run on without
 * a seam. The phase reached at the end of a block is published through an atomic for the display.
 */
#include "dsp/effects/BarberpoleEffect.h"

#include "dsp/DspHelpers.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// The ramp starts here: with spread and depth both at 1 it climbs three octaves, from 80 Hz
// towards 640 Hz, before it wraps.
constexpr double baseFrequencyHz = 80.0;
constexpr double minimumFrequencyHz = 20.0;
} // namespace

BarberpoleEffect::BarberpoleEffect()
{
    declareParameters(parameterIds);
}
BarberpoleEffect::~BarberpoleEffect() = default;

double BarberpoleEffect::maximumFrequencyHz(double rate) noexcept
{
    // A fixed 19 kHz ceiling passes Nyquist below about 38 kHz, where tan() turns negative and
    // the all-pass coefficient leaves the unit circle.
    return juce::jmax(minimumFrequencyHz, juce::jmin(19000.0, 0.45 * juce::jmax(rate, 1.0)));
}

void BarberpoleEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    // Kept at 1 or above because process divides by it.
    sampleRate = juce::jmax(newSampleRate, 1.0);
    clearState();
}

void BarberpoleEffect::reset()
{
    clearState();
}

void BarberpoleEffect::clearState() noexcept
{
    phase = 0.0;
    // Clears all sixteen slots per channel, including those above the current stage count, which
    // process does not touch.
    for (auto& chain : stageStates)
        for (auto& channel : chain)
            channel.fill(0.0f);
    for (auto& chain : lastOutputs)
        chain.fill(0.0f);
    sweepRate.reset();
    // Relaxed order is enough, since the value stands alone and announces no other data.
    displayPhase.store(0.0f, std::memory_order_relaxed);
}

float BarberpoleEffect::getDisplayPhase() const
{
    return displayPhase.load(std::memory_order_relaxed);
}

void BarberpoleEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    // Channels beyond the second pass through unchanged, because state exists for two.
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    if (numSamples <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const float mix = param(Param::mix).modulated(context);
    const float depth = param(Param::depth).modulated(context);
    const float spread = param(Param::spread).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);
    const bool synced = param(Param::timing).on();
    const int division = juce::jlimit(0, 17, param(Param::division).asInt());
    const float freeRate = param(Param::rate).modulated(context);
    // The upper bound keeps the stage index inside the state arrays; the rounding lets a modulated
    // value move in whole stages.
    const int stages = juce::jlimit(4, maxStages, roundHalfEven(param(Param::stages).modulated(context)));
    const double direction = param(Param::direction).modulated(context) >= 0.5f ? 1.0 : -1.0;

    const float targetRate = synced ? syncedCycleRateHz(barberpoleDivisionBeats(division), context.tempoBpm) : freeRate;
    const float smoothedRate = sweepRate.next(targetRate, sampleRate, numSamples);

    // Cycles per sample: 0.5 Hz at 48 kHz gives about 0.0000104, and a negative direction runs the
    // ramp downwards.
    const double phaseIncrement = direction * static_cast<double>(smoothedRate) / sampleRate;
    const double sweepOctaves = 3.0 * static_cast<double>(spread) * static_cast<double>(depth);
    const double maxFrequency = maximumFrequencyHz(sampleRate);
    const double piOverRate = juce::MathConstants<double>::pi / sampleRate;

    // Turns a ramp position into a first-order all-pass coefficient through the tangent of the
    // bilinear transform. At 48 kHz, 80 Hz gives t of about 0.0052 and a coefficient of about
    // 0.99; higher frequencies lower it.
    auto coefficientAt = [&](double rampPhase)
    {
        const double f = juce::jlimit(minimumFrequencyHz, maxFrequency, baseFrequencyHz * std::exp2(rampPhase * sweepOctaves));
        const auto t = static_cast<float>(std::tan(piOverRate * f));
        return (1.0f - t) / (1.0f + t);
    };

    // Silent input into chains whose stages and feedback are all bitwise zero gives silence;
    // only the sweep moves on, exactly as the full path would move it.
    bool settled = true;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        settled = settled && isSilent(buffer.getReadPointer(ch), numSamples);
        for (size_t chain = 0; chain < 2; ++chain)
            settled = settled && isSilent(stageStates[chain][static_cast<size_t>(ch)].data(), stages)
                      && isSilent(&lastOutputs[chain][static_cast<size_t>(ch)], 1);
    }

    for (int i = 0; i < numSamples && ! settled; ++i)
    {
        // Raised cosine: 0 at phase 0, where chain A wraps, and 1 at phase 0.5, where chain B
        // wraps. The two weights add up to 1.
        const auto weightA = static_cast<float>(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * phase));
        // Half a cycle ahead and wrapped, so a phase of 0.75 gives 0.25.
        const double phaseB = phase + 0.5 - std::floor(phase + 0.5);
        const std::array<float, 2> coefficients{ coefficientAt(phase), coefficientAt(phaseB) };

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = buffer.getWritePointer(ch);
            const float x = samples[i];
            std::array<float, 2> chainOut{};

            for (size_t chain = 0; chain < 2; ++chain)
            {
                const float a = coefficients[chain];
                auto& states = stageStates[chain][static_cast<size_t>(ch)];
                // Feedback takes the chain's output from the previous sample, which avoids a loop
                // without delay.
                float v = x + feedback * lastOutputs[chain][static_cast<size_t>(ch)];

                for (size_t s = 0; s < static_cast<size_t>(stages); ++s)
                {
                    // One state serves the whole stage. The output has to be computed first,
                    // because the new state needs both the input and that output.
                    const float y = states[s] - a * v;
                    states[s] = v + a * y;
                    v = y;
                }

                lastOutputs[chain][static_cast<size_t>(ch)] = v;
                chainOut[chain] = v;
            }

            const float wet = (1.0f - weightA) * chainOut[1] + weightA * chainOut[0];
            samples[i] = x + (wet - x) * mix;
        }
        advancePhase(phaseIncrement);
    }
    // Stepping sample by sample repeats the rounding of the full path, which one multiplication
    // would not.
    for (int i = 0; i < numSamples && settled; ++i)
        advancePhase(phaseIncrement);

    // A phase just below 1 must not round up to 1 in float.
    const auto shownPhase = static_cast<float>(phase);
    displayPhase.store(shownPhase < 1.0f ? shownPhase : 0.0f, std::memory_order_relaxed);
}

void BarberpoleEffect::advancePhase(double phaseIncrement) noexcept
{
    phase += phaseIncrement;
    phase -= std::floor(phase);
    if (phase < 0.0)
        phase += 1.0;
    // A tiny negative phase such as -1e-20 becomes exactly 1 once floor is subtracted, so it is
    // folded to 0 to keep the range at 0 up to but not including 1.
    if (phase >= 1.0)
        phase = 0.0;
}
} // namespace ZorvSlotDSP
