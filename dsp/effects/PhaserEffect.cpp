#include "dsp/effects/PhaserEffect.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr double sweepFloorHz = 30.0;
constexpr int chunkLength = 64;
} // namespace

PhaserEffect::PhaserEffect()
{
    declareParameters(parameterIds);
}
PhaserEffect::~PhaserEffect() = default;

double PhaserEffect::sweepCeilingHz(double rate) noexcept
{
    // 18 kHz reaches Nyquist below 36 kHz, where tan() turns negative and the chain diverges.
    return juce::jmax(sweepFloorHz, juce::jmin(18000.0, 0.45 * rate));
}

float PhaserEffect::allPassCoefficient(double sweepPhase, float centreHz, float depth, double rate) noexcept
{
    const double safeRate = juce::jmax(rate, 1.0);
    const float sweep = std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(wrapCycle(sweepPhase)));
    const double hz = static_cast<double>(centreHz) * std::exp2(static_cast<double>(sweep) * depth * 3.0);
    const double clamped = juce::jlimit(sweepFloorHz, sweepCeilingHz(safeRate), hz);
    const double g = std::tan(juce::MathConstants<double>::pi * clamped / safeRate);
    return static_cast<float>((1.0 - g) / (1.0 + g));
}

void PhaserEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    reset();
}

void PhaserEffect::reset()
{
    phase = 0.0;
    for (auto& channel : allPassState)
        for (auto& z : channel)
            z = 0.0f;
    feedbackMemory[0] = feedbackMemory[1] = 0.0f;
    sweepRate.reset();
}

void PhaserEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const auto block = stereoBlockOf(buffer);
    if (block.isEmpty())
        return;
    const int numSamples = block.numSamples;
    const int numChannels = block.numChannels;

    const float mix = param(Param::mix).modulated(context);
    const bool synced = param(Param::timing).on();
    const int division = juce::jlimit(0, 7, param(Param::division).asInt());
    const float freeRate = param(Param::rate).modulated(context);
    const float centre = param(Param::centre).modulated(context);
    const float depth = param(Param::depth).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);
    const float stereo = param(Param::stereo).modulated(context);
    const int stages = juce::jlimit(2, maximumStages,
                                    static_cast<int>(std::nearbyint(param(Param::stages).modulated(context))));

    const float targetRate = synced ? syncedCycleRateHz(sweepDivisionBeats(division), context.tempoBpm) : freeRate;
    const float smoothedRate = sweepRate.next(targetRate, sampleRate, numSamples);

    const double phaseIncrement = static_cast<double>(smoothedRate) / sampleRate;
    const double rightPhaseOffset = static_cast<double>(stereo) * 0.5;
    const bool sharedCoefficient = juce::exactlyEqual(rightPhaseOffset, 0.0);

    // Silent input into a chain whose stages and feedback are all bitwise zero gives silence;
    // only the sweep moves on, exactly as the full path would move it.
    bool settled = true;
    for (int channel = 0; channel < numChannels; ++channel)
        settled = settled && isSilent(buffer.getReadPointer(channel), numSamples)
                  && isSilent(allPassState[channel], stages) && isSilent(&feedbackMemory[channel], 1);
    if (settled)
    {
        phase = advanceCycle(phase, phaseIncrement, numSamples);
        return;
    }

    // The coefficients depend on the phase alone: a chunk of them first, in loops without
    // library calls, then the chain, which feeds back sample by sample.
    const bool twoCoefficients = ! sharedCoefficient && numChannels > 1;
    std::array<double, chunkLength> phases;
    std::array<std::array<float, chunkLength>, 2> coefficients;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min(chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            phases[static_cast<std::size_t>(i)] = phase;
            phase = wrapCycle(phase + phaseIncrement);
        }
        sweepCoefficients(phases.data(), 0.0, coefficients[0].data(), n, centre, depth);
        if (twoCoefficients)
            sweepCoefficients(phases.data(), rightPhaseOffset, coefficients[1].data(), n, centre, depth);
        const auto& rightCoefficients = twoCoefficients ? coefficients[1] : coefficients[0];

        // Both channels in one loop: their chains are independent, so the two run side by side.
        const float* coefficientsOf[2] = { coefficients[0].data(), rightCoefficients.data() };
        float* samplesOf[2] = { buffer.getWritePointer(0) + start,
                                numChannels > 1 ? buffer.getWritePointer(1) + start : nullptr };
        for (int i = 0; i < n; ++i)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* samples = samplesOf[channel];
                const float a = coefficientsOf[channel][i];
                float* state = allPassState[channel];
                const float x = samples[i];
                float u = x + feedback * feedbackMemory[channel];
                for (int s = 0; s < stages; ++s)
                {
                    const float y = state[s] - u * a;
                    state[s] = flushTinyState(y * a + u);
                    u = y;
                }
                u = flushTinyState(u);
                feedbackMemory[channel] = u;
                samples[i] = x + (u - x) * mix;
            }
        }
    }
}

void PhaserEffect::sweepCoefficients(const double* phases, double offset, float* coefficients, int count,
                                     float centreHz, float depth) const noexcept
{
    // allPassCoefficient() step for step, with sin, exp2 and tan of FastMath.
    const double ceiling = sweepCeilingHz(sampleRate);
    const double radiansPerHz = juce::MathConstants<double>::pi / sampleRate;
    std::array<float, chunkLength> turns;
    for (int i = 0; i < count; ++i)
        turns[static_cast<std::size_t>(i)] = juce::MathConstants<float>::twoPi * static_cast<float>(wrapCycle(phases[i] + offset));
    int i = 0;
#if ZORV_FAST_MATH_SSE2
    // Two at a time: the same operations on two lanes, so each lane's result is the scalar one.
    for (; i + 1 < count; i += 2)
    {
        const __m128d sweep = fast::sin(_mm_cvtps_pd(
            _mm_set_ps(0.0f, 0.0f, turns[static_cast<std::size_t>(i) + 1], turns[static_cast<std::size_t>(i)])));
        const __m128d exponent = _mm_mul_pd(_mm_mul_pd(sweep, _mm_set1_pd(static_cast<double>(depth))), _mm_set1_pd(3.0));
        const __m128d hz = _mm_mul_pd(_mm_set1_pd(static_cast<double>(centreHz)), fast::exp2(exponent));
        const __m128d clamped = _mm_max_pd(_mm_set1_pd(sweepFloorHz), _mm_min_pd(hz, _mm_set1_pd(ceiling)));
        const __m128d g = fast::tanBelowQuarterTurn(_mm_mul_pd(_mm_set1_pd(radiansPerHz), clamped));
        const __m128d one = _mm_set1_pd(1.0);
        const __m128 a = _mm_cvtpd_ps(_mm_div_pd(_mm_sub_pd(one, g), _mm_add_pd(one, g)));
        coefficients[i] = _mm_cvtss_f32(a);
        coefficients[i + 1] = _mm_cvtss_f32(_mm_shuffle_ps(a, a, 1));
    }
#endif
    for (; i < count; ++i)
    {
        const float sweep = fast::sin(static_cast<double>(turns[static_cast<std::size_t>(i)]));
        const double hz = static_cast<double>(centreHz) * fast::exp2(static_cast<double>(sweep) * depth * 3.0);
        const double clamped = juce::jlimit(sweepFloorHz, ceiling, hz);
        const double g = fast::tanBelowQuarterTurn(radiansPerHz * clamped);
        coefficients[i] = static_cast<float>((1.0 - g) / (1.0 + g));
    }
}
} // namespace ZorvSlotDSP
