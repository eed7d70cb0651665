/*
 * Runs audio through a chain of first-order all-pass stages whose break frequency follows a sine
 * sweep, and blends the result with the dry signal. For each block process() reads the parameters,
 * smooths the sweep rate and cuts the block into chunks of up to 64 samples. For each chunk it
 * steps the phase shared by both channels, has sweepCoefficients() turn the phases into filter
 * coefficients, then runs the chains in SSE lanes or in a scalar loop. Filter states, feedback
 * memory and phase carry over between chunks and blocks until reset() clears them.
 */
#include "dsp/effects/PhaserEffect.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ZorvSlotDSP
{
namespace
{
// Lower limit of the swept frequency and also the least value sweepCeilingHz() returns, so the
// clamp range cannot turn inside out at very low sample rates.
constexpr double sweepFloorHz = 30.0;
// Sizes the stack arrays in process() and sweepCoefficients(), so no call may ask for more
// coefficients than this.
constexpr int chunkLength = 64;

// 2^y for the sweep's |y| <= 3: fast::exp2's series, summed in a tree rather than one term
// after another, so that far fewer of its steps wait for the one before.
constexpr double exp2Coefficients[] = { 1.0, 1.0, 1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0,
                                        1.0 / 5040.0, 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0,
                                        1.0 / 39916800.0, 1.0 / 479001600.0 };

// Splits y into a whole number n and a remainder of at most one half, sums the series for the
// remainder and puts n straight into the exponent bits. For y = 1.3, n is 1, r is 0.3 ln 2 =
// 0.208, p is 1.231 and the result 2.462.
double sweepExp2(double y) noexcept
{
    constexpr double roundMagic = 6755399441055744.0; // 1.5 * 2^52
    // At this magnitude a double has no fraction bits, so the addition rounds y to the nearest
    // integer and leaves it in the low mantissa bits. Compiler options that reassociate
    // floating-point maths could cancel the two steps and break the split.
    const double shifted = y + roundMagic;
    const double n = shifted - roundMagic;
    const double r = (y - n) * 0.69314718055994530942;
    const auto& c = exp2Coefficients;
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double low = (c[0] + c[1] * r) + (c[2] + c[3] * r) * r2 + ((c[4] + c[5] * r) + (c[6] + c[7] * r) * r2) * r4;
    const double high = (c[8] + c[9] * r) + (c[10] + c[11] * r) * r2 + c[12] * r4;
    const double p = low + high * r8;
    // The two bit patterns differ by exactly n. A negative n wraps as unsigned and comes right
    // once the exponent bias 1023 is added: n = -1 gives 1022, the exponent of 0.5.
    const auto whole = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(roundMagic);
    return p * std::bit_cast<double>((whole + 1023u) << 52);
}

#if ZORV_FAST_MATH_SSE2
// sweepExp2() on two lanes, operation for operation.
__m128d sweepExp2(__m128d y) noexcept
{
    const __m128d roundMagic = _mm_set1_pd(6755399441055744.0);
    const __m128d shifted = _mm_add_pd(y, roundMagic);
    const __m128d n = _mm_sub_pd(shifted, roundMagic);
    const __m128d r = _mm_mul_pd(_mm_sub_pd(y, n), _mm_set1_pd(0.69314718055994530942));
    const auto& c = exp2Coefficients;
    const auto term = [r](double c0, double c1) { return _mm_add_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), r)); };
    const __m128d r2 = _mm_mul_pd(r, r), r4 = _mm_mul_pd(r2, r2), r8 = _mm_mul_pd(r4, r4);
    const __m128d low = _mm_add_pd(_mm_add_pd(term(c[0], c[1]), _mm_mul_pd(term(c[2], c[3]), r2)),
                                   _mm_mul_pd(_mm_add_pd(term(c[4], c[5]), _mm_mul_pd(term(c[6], c[7]), r2)), r4));
    const __m128d high = _mm_add_pd(_mm_add_pd(term(c[8], c[9]), _mm_mul_pd(term(c[10], c[11]), r2)),
                                    _mm_mul_pd(_mm_set1_pd(c[12]), r4));
    const __m128d p = _mm_add_pd(low, _mm_mul_pd(high, r8));
    const __m128i whole = _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(roundMagic));
    return _mm_mul_pd(p, _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(whole, _mm_set1_epi64x(1023)), 52)));
}
#endif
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

// Evaluates one coefficient with the standard library functions, while process() uses the faster
// sweepCoefficients(). At phase 0.25, centre 1000 Hz and depth 1 the sine is 1, so the frequency
// is 1000 * 2^3 = 8000 Hz; at 48 kHz g is tan(pi / 6) = 0.577 and the coefficient 0.268.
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

// Starts the sweep at the centre frequency, since sin(0) is 0, and empties the chains so that no
// old tail sounds after a restart.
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
    // Rounded to a whole stage and held to 2..12, because the count indexes the state arrays: 4.4
    // runs 4 stages and 20 runs 12.
    const int stages = juce::jlimit(2, maximumStages,
                                    static_cast<int>(std::nearbyint(param(Param::stages).modulated(context))));

    const float targetRate = synced ? syncedCycleRateHz(sweepDivisionBeats(division), context.tempoBpm) : freeRate;
    // Advanced once per block and ahead of the silence check, so the rate keeps gliding through
    // silent blocks and is constant within a block.
    const float smoothedRate = sweepRate.next(targetRate, sampleRate, numSamples);

    const double phaseIncrement = static_cast<double>(smoothedRate) / sampleRate;
    // A stereo value of 1 sets the right sweep half a cycle from the left; at exactly 0 both
    // channels can share one set of coefficients.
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
    // Left uninitialised: each chunk fills the first n entries and reads no further.
    std::array<double, chunkLength> phases;
    std::array<std::array<float, chunkLength>, 2> coefficients;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // A block of 150 samples runs as 64, 64 and 22.
        const int n = std::min(chunkLength, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            // The phase is stored before it is stepped, so the first sample of a block uses the
            // phase that the previous block ended on.
            phases[static_cast<std::size_t>(i)] = phase;
            phase = wrapCycle(phase + phaseIncrement);
        }
        sweepCoefficients(phases.data(), 0.0, coefficients[0].data(), n, centre, depth);
        if (twoCoefficients)
            sweepCoefficients(phases.data(), rightPhaseOffset, coefficients[1].data(), n, centre, depth);
        // Mono or a zero offset uses the left set for both entries, so the chain code can read two
        // coefficient pointers in either case.
        const auto& rightCoefficients = twoCoefficients ? coefficients[1] : coefficients[0];

        // Both channels in one loop: their chains are independent, so the two run side by side.
        const float* coefficientsOf[2] = { coefficients[0].data(), rightCoefficients.data() };
        float* samplesOf[2] = { buffer.getWritePointer(0) + start,
                                numChannels > 1 ? buffer.getWritePointer(1) + start : nullptr };
#if ZORV_FAST_MATH_SSE2
        runChainsSideBySide(samplesOf, coefficientsOf, n, stages, feedback, mix);
#else
        for (int i = 0; i < n; ++i)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* samples = samplesOf[channel];
                const float a = coefficientsOf[channel][i];
                float* state = allPassState[channel];
                const float x = samples[i];
                // The feedback is the chain's output from the previous sample, which gives the
                // loop its one-sample delay.
                float u = x + feedback * feedbackMemory[channel];
                for (int s = 0; s < stages; ++s)
                {
                    // The output needs the old state, so it is taken before the state is
                    // overwritten. With a = 0.5, an empty state and input 1, y is -0.5 and the
                    // state becomes 0.75; if a zero follows, y is 0.75.
                    const float y = state[s] - u * a;
                    state[s] = flushTinyState(y * a + u);
                    u = y;
                }
                // Flushed before it is both stored and mixed, so the value heard is the value fed
                // back.
                u = flushTinyState(u);
                feedbackMemory[channel] = u;
                samples[i] = x + (u - x) * mix;
            }
        }
#endif
    }
}

#if ZORV_FAST_MATH_SSE2
namespace
{
// flushTinyState() on each lane.
inline __m128 flushTinyStates(__m128 value) noexcept
{
    // Clears the sign bit, leaving the absolute value. NaN fails both comparisons and infinity the
    // second, so those lanes become zero along with the tiny ones and cannot lodge in the
    // recursive state.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), value);
    const __m128 kept = _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(1.0e-15f)),
                                   _mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    return _mm_and_ps(value, kept);
}
} // namespace

// Loads the filter states and feedback memory into registers, runs count samples and stores them
// back, so consecutive chunks join without a seam. The stage count must not exceed maximumStages,
// the length of the local array, and the left sample pointer must not be null.
void PhaserEffect::runChainsSideBySide(float* const* samplesOf, const float* const* coefficientsOf, int count,
                                       int stages, float feedback, float mix) noexcept
{
    // The left chain in the first lane, the right in the second: the same operations as one
    // channel at a time, so each lane's results are the scalar ones. A mono block leaves the
    // second lane's state as it was.
    __m128 state[maximumStages];
    for (int s = 0; s < stages; ++s)
        state[s] = _mm_setr_ps(allPassState[0][s], allPassState[1][s], 0.0f, 0.0f);
    __m128 memory = _mm_setr_ps(feedbackMemory[0], feedbackMemory[1], 0.0f, 0.0f);
    const __m128 feedbackGain = _mm_set1_ps(feedback);
    const __m128 mixGain = _mm_set1_ps(mix);
    float* left = samplesOf[0];
    float* right = samplesOf[1];
    for (int i = 0; i < count; ++i)
    {
        const __m128 a = _mm_setr_ps(coefficientsOf[0][i], coefficientsOf[1][i], 0.0f, 0.0f);
        // In mono the right lane is still computed, fed with zeros, which avoids a second version
        // of the loop.
        const __m128 x = _mm_setr_ps(left[i], right != nullptr ? right[i] : 0.0f, 0.0f, 0.0f);
        __m128 u = _mm_add_ps(x, _mm_mul_ps(feedbackGain, memory));
        for (int s = 0; s < stages; ++s)
        {
            auto& z = state[s];
            const __m128 y = _mm_sub_ps(z, _mm_mul_ps(u, a));
            z = flushTinyStates(_mm_add_ps(_mm_mul_ps(y, a), u));
            u = y;
        }
        // Holds this sample's chain output, used at once for the mix and again as feedback for the
        // next sample.
        memory = flushTinyStates(u);
        const __m128 out = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(memory, x), mixGain));
        left[i] = _mm_cvtss_f32(out);
        if (right != nullptr)
            right[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    }
    const int lanes = right != nullptr ? 2 : 1;
    // _mm_store_ps requires a target aligned to 16 bytes.
    alignas(16) float values[4];
    for (int s = 0; s < stages; ++s)
    {
        _mm_store_ps(values, state[s]);
        for (int lane = 0; lane < lanes; ++lane)
            allPassState[lane][s] = values[lane];
    }
    _mm_store_ps(values, memory);
    for (int lane = 0; lane < lanes; ++lane)
        feedbackMemory[lane] = values[lane];
}
#endif

void PhaserEffect::sweepCoefficients(const double* phases, double offset, float* coefficients, int count,
                                     float centreHz, float depth) const noexcept
{
    // allPassCoefficient() with sin and exp2 of FastMath; (1 - tan w) / (1 + tan w) is tan(pi / 4 - w).
    const double ceiling = sweepCeilingHz(sampleRate);
    const double radiansPerHz = juce::MathConstants<double>::pi / sampleRate;
    constexpr double quarterPi = 0.78539816339744830962;
    std::array<float, chunkLength> turns;
    // The offset is added before wrapping, so phase 0.75 with offset 0.5 becomes 0.25. Narrowing
    // to float here follows allPassCoefficient(), which also forms its angle in float.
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
        const __m128d hz = _mm_mul_pd(_mm_set1_pd(static_cast<double>(centreHz)), sweepExp2(exponent));
        const __m128d clamped = _mm_max_pd(_mm_set1_pd(sweepFloorHz), _mm_min_pd(hz, _mm_set1_pd(ceiling)));
        // The frequency is at most 0.45 of an audio sample rate, so r stays between about -0.63
        // and 0.785 and needs no range reduction before the sine and cosine. For 8000 Hz at 48
        // kHz, r is pi / 12 and the quotient 0.268.
        const __m128d r = _mm_sub_pd(_mm_set1_pd(quarterPi), _mm_mul_pd(_mm_set1_pd(radiansPerHz), clamped));
        const __m128 a = _mm_cvtpd_ps(_mm_div_pd(fast::detail::sinReduced(r), fast::detail::cosReduced(r)));
        coefficients[i] = _mm_cvtss_f32(a);
        coefficients[i + 1] = _mm_cvtss_f32(_mm_shuffle_ps(a, a, 1));
    }
#endif
    // Takes the last sample of an odd count after the pairs, or the whole chunk when SSE2 is not
    // in use.
    for (; i < count; ++i)
    {
        const float sweep = fast::sin(static_cast<double>(turns[static_cast<std::size_t>(i)]));
        const double hz = static_cast<double>(centreHz) * sweepExp2(static_cast<double>(sweep) * depth * 3.0);
        const double clamped = juce::jlimit(sweepFloorHz, ceiling, hz);
        const double r = quarterPi - radiansPerHz * clamped;
        coefficients[i] = static_cast<float>(fast::detail::sinReduced(r) / fast::detail::cosReduced(r));
    }
}
} // namespace ZorvSlotDSP
