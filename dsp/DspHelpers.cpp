/*
 * Backs the delay effects with a two-channel circular delay line, plus block-level helpers for
 * smoothing, tempo maths, silence tests and saturation. The line keeps one write position and two
 * counters: how much has been written, and how long the latest run of zero pushes is. Comparing
 * the counters lets a caller skip a silent block without scanning the stored audio. prepare()
 * allocates and has to come first, because a line with zero capacity ignores pushes and reads as
 * 0.
 */
#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"
#include "model/NoteDivisions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZorvSlotDSP
{
namespace
{
} // namespace

void StereoDelayLine::prepare(double newSampleRate, float maximumDelayMs)
{
    sampleRate = juce::jmax(newSampleRate, 1.0);
    // The 8 extra samples leave room beyond the longest delay: 10 ms at 48000 Hz needs 480, so the
    // capacity becomes 488.
    const auto wanted = std::ceil(static_cast<double>(juce::jmax(maximumDelayMs, 0.0f)) * sampleRate * 0.001) + 8.0;
    // Limited while still a double, because converting an out-of-range double to int is undefined.
    capacity = static_cast<int>(juce::jmin(wanted, static_cast<double>(std::numeric_limits<int>::max() / 2)));

    for (auto& channel : channels)
        channel.assign(static_cast<size_t>(capacity), 0.0f);

    writePosition = 0;
    filled = 0;
    silentRun = 0;
}

// Old samples stay in memory, so this costs the same for any capacity. With filled at 0, read()
// returns 0 until new pushes cover the requested delay.
void StereoDelayLine::restart() noexcept
{
    writePosition = 0;
    filled = 0;
    silentRun = 0;
}

bool StereoDelayLine::takeSilentBlock(const float* left, const float* right, int numSamples) noexcept
{
    // The counter test comes first as it is cheap; the input is scanned only when the line already
    // reads as silence. A null right channel means mono and does not block the shortcut.
    if (!readsSilence() || !isSilent(left, numSamples) || (right != nullptr && !isSilent(right, numSamples)))
        return false;
    pushSilence(numSamples);
    return true;
}

void StereoDelayLine::pushSilence(int count) noexcept
{
    if (capacity <= 0 || count <= 0)
        return;
    int position = writePosition;
    // Zeroing one full capacity is enough, however large count is. With capacity 488, position 480
    // and count 20, the first run clears 8 samples to the end and the second clears 12 from the
    // start.
    for (int remaining = juce::jmin(count, capacity); remaining > 0;)
    {
        const int run = juce::jmin(remaining, capacity - position);
        for (auto& channel : channels)
            std::fill_n(channel.begin() + position, run, 0.0f);
        position = position + run >= capacity ? 0 : position + run;
        remaining -= run;
    }
    // Advances by the whole count, not the clipped one, so the position matches single pushes; the
    // 64-bit sum cannot overflow.
    writePosition = static_cast<int>((static_cast<long long>(writePosition) + count) % capacity);
    filled = static_cast<int>(juce::jmin(static_cast<long long>(filled) + count, static_cast<long long>(capacity)));
    silentRun = static_cast<int>(juce::jmin(static_cast<long long>(silentRun) + count, static_cast<long long>(capacity)));
}

float smoothTowards(float current, float target, double sampleRate, int numSamples, double timeConstantSeconds) noexcept
{
    const auto samples = static_cast<double>(juce::jmax(numSamples, 1));
    // Scaling the decay by block length makes the glide independent of block size while the target
    // holds. At 48000 Hz with 0.02 s, 480 samples leave exp(-0.5), about 61% of the gap.
    const auto decay = std::exp(-samples / (juce::jmax(timeConstantSeconds, 0.0001) * juce::jmax(sampleRate, 1.0)));
    return target + static_cast<float>(static_cast<double>(current - target) * decay);
}

float syncedCycleRateHz(double beats, double tempoBpm) noexcept
{
    // 120 BPM is 2 beats per second, so a cycle of 0.5 beats gives 4 Hz. The lower limits prevent
    // division by zero.
    return static_cast<float>(juce::jmax(tempoBpm, 1.0) / 60.0 / juce::jmax(beats, 0.000001));
}

float SweepRate::next(float target, double sampleRate, int numSamples) noexcept
{
    current = initialised ? smoothTowards(current, target, sampleRate, numSamples, 0.02) : target;
    initialised = true;
    return current;
}

StereoBlock stereoBlockOf(juce::AudioBuffer<float>& buffer) noexcept
{
    StereoBlock block;
    block.numChannels = juce::jmin(buffer.getNumChannels(), 2);
    block.numSamples = buffer.getNumSamples();
    // An empty block returns with both pointers still null, so check isEmpty() before using them.
    if (block.isEmpty())
        return block;
    block.left = buffer.getWritePointer(0);
    block.right = block.numChannels > 1 ? buffer.getWritePointer(1) : nullptr;
    return block;
}

double noteDivisionBeats(int index) noexcept
{
    return divisionBeats(NoteDivisions::granular, index);
}

double barberpoleDivisionBeats(int index) noexcept
{
    return divisionBeats(NoteDivisions::barberpole, index);
}

double tranceGateDivisionBeats(int index) noexcept
{
    return divisionBeats(NoteDivisions::tranceGate, index);
}

double sweepDivisionBeats(int index) noexcept
{
    return divisionBeats(NoteDivisions::sweep, index);
}

// Codes from 1 up are whole beats, capped at 16; zero and negative codes halve from 0.5 down to
// 0.0625.
double divisionCodeBeats(int code) noexcept
{
    if (code <= -3)
        return 0.0625;
    if (code == -2)
        return 0.125;
    if (code == -1)
        return 0.25;
    if (code == 0)
        return 0.5;
    return static_cast<double>(juce::jmin(code, 16));
}

bool isBelow(const float* samples, int count, float threshold) noexcept
{
    if (samples == nullptr)
        return true;
    bool below = true;
    // A NaN fails the comparison, and the && keeps that failure to the end.
    for (int i = 0; i < count; ++i)
        below = below && (std::abs(samples[i]) < threshold);
    return below;
}

bool isSilent(const float* samples, int count) noexcept
{
    if (count < 1)
        return true;
    if (samples == nullptr)
        return true;

    // Merging raw bit patterns leaves a nonzero result if any sample has a bit set, which is why
    // -0.0 counts as sound. memcpy reads the floats as integers without breaking aliasing rules.
    std::uint32_t any = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        std::uint32_t words[8];
        std::memcpy(words, samples + i, sizeof(words));
        any |= words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7];
        if (any != 0)
            return false;
    }
    for (; i < count; ++i)
    {
        std::uint32_t word;
        std::memcpy(&word, samples + i, sizeof(word));
        any |= word;
    }
    return any == 0;
}

bool isBufferSilent(const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    if (numChannels <= 0)
        return true;

    // Asking for more channels than the buffer has checks just the existing ones.
    const auto channels = juce::jmin(numChannels, buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        if (!isSilent(buffer.getReadPointer(ch), buffer.getNumSamples()))
            return false;
    return true;
}

void saturateAndMix(float* wet, float* dry, int count, float mix, bool flushDenormals) noexcept
{
    fast::tanh(wet, wet, count);
    for (int i = 0; i < count; ++i)
        dry[i] = wet[i] * mix + (1.0f - mix) * dry[i];
    // Values below the smallest normal float become 0, so later arithmetic on them avoids slow
    // denormal handling.
    if (flushDenormals)
        for (int i = 0; i < count; ++i)
            dry[i] = std::abs(dry[i]) < std::numeric_limits<float>::min() ? 0.0f : dry[i];
}
} // namespace ZorvSlotDSP
