/*
 * A stereo reverb: both inputs are summed to one mono signal, which feeds for each output channel
 * a bank of parallel damped combs and then all-passes in series. The two channels differ only in
 * delay lengths, and wet gains cross-mix them before the dry signal is added. Parameter changes
 * set targets that the processing calls approach one step per frame, so sample, block and skip
 * calls all move the same ramps and delay positions and can be interleaved. The remaining methods
 * measure or erase the tail, letting a caller decide when skipping can stand in for processing.
 */
#include "dsp/FreeverbCore.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <bit>
#include <cstdint>

namespace ZorvSlotDSP
{
namespace
{
// Scaled to the running rate with integer division: at 48000 Hz, 1116 becomes 1214 samples on the
// first channel and, with the spread added first, 1239 on the second.
constexpr int combTunings[] {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}; // at 44100 Hz
constexpr int allPassTunings[] {556, 441, 341, 225};
constexpr int stereoSpread = 23;

// Compares bit patterns, so negative zero, NaN and denormals all count as content, whatever the
// processor's floating-point mode does with denormals in a comparison.
bool wordsZero(const std::vector<float>& values) noexcept
{
    for (float v : values)
        if (std::bit_cast<std::uint32_t>(v) != 0u)
            return false;
    return true;
}

constexpr int blockChunk = 128;
constexpr size_t combsPerRun = 4;

// Four combs over a chunk: their damping memories are four independent recursions, which the
// processor runs side by side. out[i] gets each comb's output added in comb order.
template <typename Comb>
void runCombs(Comb* group, const float* input, const float* damps, const float* feedbacks, float* out, int n) noexcept
{
    std::array<float*, combsPerRun> buffers;
    std::array<int, combsPerRun> positions, sizes;
    std::array<float, combsPerRun> lasts;
    // Each comb's state is held in locals for the whole chunk and stored again after the loop;
    // without that write-back the next chunk would resume from stale positions and damping
    // memories.
    for (size_t k = 0; k < combsPerRun; ++k)
    {
        buffers[k] = group[k].buffer.data();
        positions[k] = group[k].position;
        sizes[k] = group[k].size;
        lasts[k] = group[k].last;
    }
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    {
        const float damp = damps[i], feedbackLevel = feedbacks[i];
        // Starts from what earlier groups left in out, so the caller must zero it before the first
        // group. Adding in comb order gives the same float rounding as processStereoSample().
        float sum = out[i];
        for (size_t k = 0; k < combsPerRun; ++k)
        {
            float* const slot = buffers[k] + positions[k];
            const float output = *slot;
            // One-pole low-pass inside the feedback loop. With output 0.5, last 0.1 and damp 0.2
            // it gives 0.42; at feedback 0.84 and input 0.01 the slot then stores 0.3628.
            float last = (output * (1.0f - damp)) + (lasts[k] * damp);
            JUCE_UNDENORMALISE(last);
            lasts[k] = last;
            float temp = input[i] + (last * feedbackLevel);
            JUCE_UNDENORMALISE(temp);
            *slot = temp;
            if (++positions[k] >= sizes[k])
                positions[k] = 0;
            // The sum takes the delayed value before damping, so an input is first heard one full
            // comb length later.
            sum += output;
        }
        out[i] = sum;
    }
    for (size_t k = 0; k < combsPerRun; ++k)
    {
        group[k].position = positions[k];
        group[k].last = lasts[k];
    }
}

// Runs in place: out is both input and result. With input 0.2 and a buffered 0.4, the buffer
// stores 0.4 and out becomes 0.2. Each all-pass needs the finished output of the one before it.
template <typename AllPass>
void runAllPass(AllPass& allPass, float* out, int n) noexcept
{
    float* const buffer = allPass.buffer.data();
    int position = allPass.position;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    {
        const float buffered = buffer[position];
        float temp = out[i] + (buffered * 0.5f);
        JUCE_UNDENORMALISE(temp);
        buffer[position] = temp;
        if (++position >= allPass.size)
            position = 0;
        out[i] = buffered - out[i];
    }
    allPass.position = position;
}

// n steps of a linear ramp, taken one by one so that the result matches n reads exactly.
void skipSteps(juce::SmoothedValue<float>& value, int numSamples) noexcept
{
    // Once the ramp has ended, further reads would return the target unchanged, so a long skip
    // costs no more steps than the ramp has left.
    for (int i = 0; i < numSamples && value.isSmoothing(); ++i)
        value.getNextValue();
}
} // namespace

FreeverbCore::FreeverbCore()
{
    // Targets come first because the ramp resets in setSampleRate() jump straight to them, so a
    // new reverb starts without a fade.
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void FreeverbCore::setParameters(const Parameters& newParameters) noexcept
{
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue(newParameters.dryLevel * 2.0f);
    // Width splits the wet level between a channel's own output and the opposite one. A wetLevel
    // of 0.4 gives wet 1.2; width 0.5 then yields 0.9 and 0.3, width 1 yields 1.2 and 0, and width
    // 0 yields 0.6 for both.
    wetGain1.setTargetValue(0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - newParameters.width));
    // Not ramped: freezing cuts the reverb's input from the next processed sample, while damping
    // and feedback still glide.
    gain = newParameters.freezeMode >= 0.5f ? 0.0f : 0.015f;
    // Must be stored before updateDamping(), which reads the member and not the argument.
    parameters = newParameters;
    updateDamping();
}

void FreeverbCore::updateDamping() noexcept
{
    if (parameters.freezeMode >= 0.5f)
    {
        // No damping and unity feedback make each comb recirculate its content without decay.
        damping.setTargetValue(0.0f);
        feedback.setTargetValue(1.0f);
    }
    else
    {
        damping.setTargetValue(parameters.damping * 0.4f);
        // Room size 0.5 gives feedback 0.84 and size 1 gives 0.98, so sizes from 0 to 1 keep the
        // loop gain below one and the tail decays.
        feedback.setTargetValue(parameters.roomSize * 0.28f + 0.7f);
    }
}

// Resizes and zeroes the delay lines, so it discards any tail and may allocate memory.
void FreeverbCore::setSampleRate(double sampleRate)
{
    const int rate = static_cast<int>(sampleRate);
    for (size_t i = 0; i < numCombs; ++i)
    {
        const int sizes[] {(rate * combTunings[i]) / 44100, (rate * (combTunings[i] + stereoSpread)) / 44100};
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& comb = combs[c][i];
            // At least one sample, so that position 0 is valid and the modulo in skip() never
            // divides by zero.
            comb.size = juce::jmax(sizes[c], 1);
            comb.buffer.assign(static_cast<size_t>(comb.size), 0.0f);
            comb.position = 0;
            comb.last = 0.0f;
        }
    }
    for (size_t i = 0; i < numAllPasses; ++i)
    {
        const int sizes[] {(rate * allPassTunings[i]) / 44100, (rate * (allPassTunings[i] + stereoSpread)) / 44100};
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& allPass = allPasses[c][i];
            allPass.size = juce::jmax(sizes[c], 1);
            allPass.buffer.assign(static_cast<size_t>(allPass.size), 0.0f);
            allPass.position = 0;
        }
    }

    constexpr double smoothTime = 0.01;
    // A reset also snaps the ramp to its current target. Later changes take 10 ms, which is 480
    // steps at 48000 Hz.
    damping.reset(sampleRate, smoothTime);
    feedback.reset(sampleRate, smoothTime);
    dryGain.reset(sampleRate, smoothTime);
    wetGain1.reset(sampleRate, smoothTime);
    wetGain2.reset(sampleRate, smoothTime);
}

// Leaves the parameter ramps where they are; only delay contents, positions and damping memories
// restart.
void FreeverbCore::clear() noexcept
{
    for (auto& channel : combs)
        for (auto& comb : channel)
        {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.position = 0;
            comb.last = 0.0f;
        }
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
        {
            std::fill(allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
            allPass.position = 0;
        }
}

// Keep the arithmetic and its order in step with processStereoBlock(), which computes the same
// result in chunks.
void FreeverbCore::processStereoSample(float& left, float& right) noexcept
{
    const float input = (left + right) * gain;
    float outs[numChannels] {0.0f, 0.0f};
    const float damp = damping.getNextValue();
    const float feedbackLevel = feedback.getNextValue();

    for (size_t c = 0; c < numChannels; ++c)
    {
        float out = 0.0f;
        for (auto& comb : combs[c])
        {
            const float output = comb.buffer[static_cast<size_t>(comb.position)];
            comb.last = (output * (1.0f - damp)) + (comb.last * damp);
            JUCE_UNDENORMALISE(comb.last);
            float temp = input + (comb.last * feedbackLevel);
            JUCE_UNDENORMALISE(temp);
            comb.buffer[static_cast<size_t>(comb.position)] = temp;
            // A compare, not a division: this runs 16 times a sample.
            if (++comb.position >= comb.size)
                comb.position = 0;
            out += output;
        }
        for (auto& allPass : allPasses[c])
        {
            const float buffered = allPass.buffer[static_cast<size_t>(allPass.position)];
            float temp = out + (buffered * 0.5f);
            JUCE_UNDENORMALISE(temp);
            allPass.buffer[static_cast<size_t>(allPass.position)] = temp;
            if (++allPass.position >= allPass.size)
                allPass.position = 0;
            out = buffered - out;
        }
        outs[c] = out;
    }

    const float dry = dryGain.getNextValue();
    const float wet1 = wetGain1.getNextValue();
    const float wet2 = wetGain2.getNextValue();
    const float inLeft = left, inRight = right;
    left = outs[0] * wet1 + outs[1] * wet2 + inLeft * dry;
    right = outs[1] * wet1 + outs[0] * wet2 + inRight * dry;
}

void FreeverbCore::processStereoBlock(float* left, float* right, int numSamples) noexcept
{
    // A remainder would make the last group reach past the end of the comb array.
    static_assert(numCombs % combsPerRun == 0);
    std::array<float, blockChunk> input, damps, feedbacks;
    std::array<std::array<float, blockChunk>, numChannels> outs;
    for (int start = 0; start < numSamples; start += blockChunk)
    {
        // The last chunk may be shorter: 300 samples run as 128, 128 and 44.
        const int n = juce::jmin(blockChunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        {
            input[i] = (l[i] + r[i]) * gain;
            // Read once per frame and kept for both channels; reading inside the channel loop
            // would advance the ramps twice as fast.
            damps[i] = damping.getNextValue();
            feedbacks[i] = feedback.getNextValue();
        }
        for (size_t c = 0; c < numChannels; ++c)
        {
            float* const out = outs[c].data();
            std::fill(out, out + n, 0.0f);
            for (size_t first = 0; first < numCombs; first += combsPerRun)
                runCombs(combs[c].data() + first, input.data(), damps.data(), feedbacks.data(), out, n);
            for (auto& allPass : allPasses[c])
                runAllPass(allPass, out, n);
        }
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();
            const float inLeft = l[i], inRight = r[i];
            l[i] = outs[0][i] * wet1 + outs[1][i] * wet2 + inLeft * dry;
            r[i] = outs[1][i] * wet1 + outs[0][i] * wet2 + inRight * dry;
        }
    }
}

// Moves positions and ramps as if numSamples frames had been processed, without touching audio,
// buffers or damping memories. It matches real processing only for silent input with all of that
// state at zero.
void FreeverbCore::skip(int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // The wider type keeps the sum from overflowing. Position 1000 in a comb of 1116 skipped by
    // 512 lands on 396, as stepwise wrapping would.
    for (auto& channel : combs)
        for (auto& comb : channel)
            comb.position = static_cast<int>((static_cast<long long>(comb.position) + numSamples) % comb.size);
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            allPass.position = static_cast<int>((static_cast<long long>(allPass.position) + numSamples) % allPass.size);

    skipSteps(damping, numSamples);
    skipSteps(feedback, numSamples);
    skipSteps(dryGain, numSamples);
    skipSteps(wetGain1, numSamples);
    skipSteps(wetGain2, numSamples);
}

// Covers the delay lines only; the combs' damping memories need dampingStatesSilent() as well.
bool FreeverbCore::buffersSilent() const noexcept
{
    for (const auto& channel : combs)
        for (const auto& comb : channel)
            if (! wordsZero(comb.buffer))
                return false;
    for (const auto& channel : allPasses)
        for (const auto& allPass : channel)
            if (! wordsZero(allPass.buffer))
                return false;
    return true;
}

bool FreeverbCore::dampingStatesSilent() const noexcept
{
    for (const auto& channel : combs)
        for (const auto& comb : channel)
            if (std::bit_cast<std::uint32_t>(comb.last) != 0u)
                return false;
    return true;
}

float FreeverbCore::roundingFloor() const noexcept
{
    // Frozen content never decays, so only exact zeros may count as finished.
    if (parameters.freezeMode >= 0.5f)
        return 0.0f;
    // The rounding step of JUCE_UNDENORMALISE (the spacing of floats near 0.1) and the
    // largest value that the feedback cannot bring down by half a step, with a margin.
    constexpr float step = 1.0f / 134217728.0f; // 2^-27
    // The larger of the two covers a ramp in either direction. At 0.84 the floor is 8.25 steps,
    // about 6.1e-8; the 1.0e-3 limit caps it at 1002 steps when feedback is close to one.
    const float feedbackLevel = juce::jmax(feedback.getTargetValue(), feedback.getCurrentValue());
    return (1.0f / juce::jmax(1.0f - feedbackLevel, 1.0e-3f) + 2.0f) * step;
}

bool FreeverbCore::dampingStatesAtRoundingFloor() const noexcept
{
    const float floor = roundingFloor();
    // The negated comparison makes NaN fail the test, where a plain greater-than would let it pass
    // as quiet.
    for (const auto& channel : combs)
        for (const auto& comb : channel)
            if (! (std::abs(comb.last) <= floor))
                return false;
    return true;
}

bool FreeverbCore::combsAtRoundingFloor() const noexcept
{
    const float floor = roundingFloor();
    // The few damping memories are tested first, so a sounding tail is usually rejected without
    // scanning the long buffers. All-pass buffers are not examined here.
    if (! dampingStatesAtRoundingFloor())
        return false;
    for (const auto& channel : combs)
        for (const auto& comb : channel)
            for (float v : comb.buffer)
                if (! (std::abs(v) <= floor))
                    return false;
    return true;
}

// Unlike clear(), keeps every position, so the delay lines stay where continuous running would
// have put them.
void FreeverbCore::clearTail() noexcept
{
    for (auto& channel : combs)
        for (auto& comb : channel)
        {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.last = 0.0f;
        }
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            std::fill(allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
}
} // namespace ZorvSlotDSP
