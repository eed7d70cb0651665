/*
 * Sweeps a short delay per channel with a sine and low-passes what it reads; the filtered signal
 * is both the wet output and the feedback into the line. The delays for up to 64 samples are
 * worked out first, which shows whether the chunk can use the faster unchecked reads. The phase,
 * the tone memory, the smoothed rate and the line carry over between blocks, and reset puts them
 * all back to their start.
 */
#include "dsp/effects/FlangeEffect.h"

#include "dsp/DspHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace ZorvSlotDSP
{
namespace
{
constexpr float maximumDelayMs = 30.0f;
} // namespace

FlangeEffect::FlangeEffect()
{
    declareParameters(parameterIds);
}
FlangeEffect::~FlangeEffect() = default;

void FlangeEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    delayLine.prepare(sampleRate, maximumDelayMs);
    reset();
}

void FlangeEffect::reset()
{
    delayLine.restart();
    phase = 0.0;
    toneMemory[0] = toneMemory[1] = 0.0f;
    sweepRate.reset();
}

void FlangeEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const auto block = stereoBlockOf(buffer);
    if (block.isEmpty())
        return;
    const int numSamples = block.numSamples;

    const float mix = param(Param::mix).modulated(context);
    const bool synced = param(Param::timing).on();
    // The clamp keeps the index handed to sweepDivisionBeats within 0 to 7.
    const int division = juce::jlimit(0, 7, param(Param::division).asInt());
    const float freeRate = param(Param::rate).modulated(context);
    const float baseDelayMs = param(Param::baseDelay).modulated(context);
    const float depthMs = param(Param::depth).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);
    const float stereo = param(Param::stereo).modulated(context);
    const float toneHz = param(Param::tone).modulated(context);

    const float targetRate = synced ? syncedCycleRateHz(sweepDivisionBeats(division), context.tempoBpm) : freeRate;
    // Advanced once per block by the block's length, and before the silent exit, so the rate keeps
    // gliding through silence too.
    const float smoothedRate = sweepRate.next(targetRate, sampleRate, numSamples);

    const double rate = sampleRate;
    const double phaseIncrement = static_cast<double>(smoothedRate) / rate;
    // One-pole coefficient: the share of the old value kept per sample. At 48 kHz a tone of 7640
    // Hz gives about exp(-1), or 0.37; a tone of 0 Hz gives 1, which would freeze the filter at
    // its memory.
    const float t = std::exp(-juce::MathConstants<float>::twoPi * toneHz / static_cast<float>(rate));
    const double msToSamples = 0.001 * rate;
    // Full stereo puts the right sweep half a cycle from the left, so one channel is at its
    // longest delay while the other is at its shortest.
    const double rightPhaseOffset = static_cast<double>(stereo) * 0.5;
    const bool hasCapacity = delayLine.getCapacity() > 0;

    float* const left = block.left;
    float* const right = block.right;

    // Maps the sine from -1..1 to 0..1, so depth only adds to the base delay. A base of 1 ms and a
    // depth of 4 ms sweep from 1 to 5 ms, or 48 to 240 samples at 48 kHz.
    auto delayAt = [&](double sweepPhase)
    {
        const float sweep = std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(wrapCycle(sweepPhase)));
        const double ms = (static_cast<double>(sweep) * 0.5 + 0.5) * depthMs + baseDelayMs;
        return juce::jmax(0.0, ms * msToSamples);
    };

    // With a silent tone filter the sweep moves on through a silent block as the loop below would.
    if (isSilent(toneMemory, 2) && delayLine.takeSilentBlock(left, right, numSamples))
    {
        phase = advanceCycle(phase, phaseIncrement, numSamples);
        return;
    }

    // A chunk through the line and the tone filter, compiled twice: without read()'s checks for a
    // chunk whose delays all lie inside a full line, with them otherwise.
    auto runChunk = [&](auto insideFullLine, int start, int n, const double* delaysLeft, const double* delaysRight)
    {
        // The flag travels in the argument's type, not its value, which lets it be a compile-time
        // constant here.
        constexpr bool unchecked = decltype(insideFullLine)::value;
        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;
            const float xL = left[i];
            const float xR = right != nullptr ? right[i] : xL;

            const float vL = unchecked ? delayLine.readFull(0, delaysLeft[j]) : delayLine.read(0, delaysLeft[j]);
            toneMemory[0] = flushTinyState(t * toneMemory[0] + (1.0f - t) * vL);
            const float vR = unchecked ? delayLine.readFull(1, delaysRight[j]) : delayLine.read(1, delaysRight[j]);
            toneMemory[1] = flushTinyState(t * toneMemory[1] + (1.0f - t) * vR);

            // The unchecked case needs no capacity test, because a delay of zero or more that is
            // below the capacity proves the capacity is above zero.
            if (unchecked || hasCapacity)
                delayLine.push(toneMemory[0] * feedback + xL, toneMemory[1] * feedback + xR);

            left[i] = xL + (toneMemory[0] - xL) * mix;
            if (right != nullptr)
                right[i] = xR + (toneMemory[1] - xR) * mix;
        }
    };

    // The delays depend on the phase alone: a chunk of them first, then the loop through the
    // line, which feeds back sample by sample.
    constexpr int chunkLength = 64;
    std::array<double, chunkLength> delaysLeft, delaysRight;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // The last chunk may be shorter: 150 samples run as 64, 64 and 22.
        const int n = std::min(chunkLength, numSamples - start);
        const auto capacity = static_cast<double>(delayLine.getCapacity());
        // Decided at the start of the chunk, so a line that fills up partway keeps the checked
        // reads until the next one. A single delay at or past the capacity also sends the whole
        // chunk through them.
        bool withinLine = delayLine.isFull();
        for (int i = 0; i < n; ++i)
        {
            const double dL = delayAt(phase), dR = delayAt(phase + rightPhaseOffset);
            delaysLeft[static_cast<std::size_t>(i)] = dL;
            delaysRight[static_cast<std::size_t>(i)] = dR;
            withinLine = withinLine && dL < capacity && dR < capacity;
            // The phase moves here and not in runChunk, so it advances once per sample whichever
            // variant runs.
            phase = wrapCycle(phase + phaseIncrement);
        }
        if (withinLine)
            runChunk(std::true_type{}, start, n, delaysLeft.data(), delaysRight.data());
        else
            runChunk(std::false_type{}, start, n, delaysLeft.data(), delaysRight.data());
    }
}
} // namespace ZorvSlotDSP
