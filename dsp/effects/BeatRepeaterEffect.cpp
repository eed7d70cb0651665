/*
 * Records a stretch of input into the bank that is not playing, then switches to it and loops it
 * over the dry signal. At the start of a block process works out the unit length and decides
 * whether startCapture should open a new recording; the sample loop then records, swaps banks when
 * the capture ends, and reads the loop. A capture may span many blocks, so its counters are
 * members. The banks get their memory in prepare, and resetting clears the playback state but
 * leaves the random sequence running.
 */
#include "dsp/effects/BeatRepeaterEffect.h"
#include "model/NoteDivisions.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// Matches the capturedCount test in process, so a fully recorded unit of the smallest size can
// still loop.
constexpr int minimumUnitSamples = 8;
} // namespace

BeatRepeaterEffect::BeatRepeaterEffect()
{
    declareParameters(parameterIds);
}
BeatRepeaterEffect::~BeatRepeaterEffect() = default;

int BeatRepeaterEffect::capacityForSampleRate(double rate) noexcept
{
    // Room for 6.05 seconds, about 290,400 samples per channel at 48 kHz.
    return juce::jmax(32, static_cast<int>(std::ceil(juce::jmax(rate, 1.0) * 6.05)));
}

void BeatRepeaterEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    capacity = capacityForSampleRate(sampleRate);

    // Memory is allocated here, so the sample loop can store without allocating.
    for (auto& bank : captureBuffers)
        for (auto& channel : bank)
            channel.assign(static_cast<size_t>(capacity), 0.0f);

    clearState();
}

void BeatRepeaterEffect::reset()
{
    clearState();
}

void BeatRepeaterEffect::clearState() noexcept
{
    captureBuffer = 1;
    playBuffer = 0;
    capturedCount = 0;
    captureCounter = 0;
    unitLength = 8;
    captureLength = 1.0;
    captureSpan = 1.0;
    beat = 1;
    shortCapture = false;
    loopLength = 8;
    playPosition = 0.0;
    reversed = false;
    capturing = false;
    looping = false;
    // These three values lie outside what process can produce, so the first playing block after a
    // reset sees a change and starts a capture.
    lastBeat = -1;
    lastCaptureCode = 99;
    lastUnitLength = -1;
}

// Lengths count in units, not samples: a captureBeats of 4 means four times unitLength. This sets
// up the capture window, while the recording itself happens in process.
void BeatRepeaterEffect::startCapture(double captureBeats, int beatNumber, int unitCandidate) noexcept
{
    captureLength = juce::jlimit(1.0 / 16.0, 16.0, captureBeats);
    beat = juce::jlimit(1, 16, beatNumber);
    shortCapture = captureLength < 1.0;
    if (shortCapture)
    {
        // Less than one unit is recorded, so there is no later unit to choose and the window
        // starts at once.
        beat = 1;
        captureSpan = captureLength;
    }
    else
    {
        // The capture must last long enough to reach the chosen unit: a length of 4 with beat 7 is
        // stretched to 7 units.
        captureSpan = juce::jmax(captureLength, static_cast<double>(beat));
    }

    unitLength = juce::jmax(minimumUnitSamples, juce::jmin(capacity, unitCandidate));
    // Writing to the other bank keeps the current loop intact until the swap.
    captureBuffer = 1 - playBuffer;
    capturedCount = 0;
    captureCounter = 0;
    capturing = true;
}

void BeatRepeaterEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // While the transport is stopped the input passes through and all state freezes, so a loop or
    // capture goes on from the same place later.
    if (! context.playing || numSamples <= 0 || numChannels <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const float mix = juce::jlimit(0.0f, 1.0f, param(Param::mix).modulated(context));
    const bool synced = param(Param::timing).asInt() != 0;
    const float lengthMs = param(Param::length).value();
    const int division = juce::jlimit(0, 5, roundHalfEven(param(Param::division).modulated(context)));
    const int captureCode = juce::jlimit(-3, 16, roundHalfEven(param(Param::repeats).modulated(context)));
    const int beatNumber = juce::jlimit(1, 16, roundHalfEven(param(Param::beat).modulated(context)));
    const float probability = juce::jlimit(0.0f, 1.0f, param(Param::probability).modulated(context));
    const float pitch = param(Param::pitch).modulated(context);
    const float reverseChance = juce::jlimit(0.0f, 1.0f, param(Param::reverse).modulated(context));
    const float gate = juce::jlimit(0.05f, 1.0f, param(Param::gate).modulated(context));

    // A missing or negative tempo counts as 120 BPM, where a one-beat unit lasts 0.5 s, or 24,000
    // samples at 48 kHz.
    const double bpm = context.tempoBpm > 0.0 ? juce::jlimit(20.0, 400.0, context.tempoBpm) : 120.0;
    const double unitSeconds = synced ? 60.0 / bpm * divisionBeats(NoteDivisions::shortUnits, division)
                                      : juce::jlimit(0.008, 1.0, static_cast<double>(lengthMs) * 0.001);
    const auto unitSamples = std::llround(unitSeconds * sampleRate);
    // The cap is applied in 64 bits, before the narrowing to int.
    const int unitCandidate = unitSamples < minimumUnitSamples
                                  ? minimumUnitSamples
                                  : static_cast<int>(juce::jmin(static_cast<long long>(capacity), unitSamples));

    const bool hit = context.noteOn || context.transient;

    // A probability of 1 passes without a draw, which leaves the random sequence where it was.
    auto rollPasses = [&]
    {
        if (probability >= 1.0f)
            return true;
        return probability > random.next();
    };

    // A changed setting restarts the capture at once, even in the middle of a running one, and
    // takes no roll.
    if (beatNumber != lastBeat || captureCode != lastCaptureCode || unitCandidate != lastUnitLength)
    {
        startCapture(divisionCodeBeats(captureCode), beatNumber, unitCandidate);
        lastBeat = beatNumber;
        lastCaptureCode = captureCode;
        lastUnitLength = unitCandidate;
    }
    else if (! capturing && ! looping)
    {
        // Reached when the last capture ended with too few samples to loop, so another attempt
        // begins.
        startCapture(divisionCodeBeats(captureCode), beatNumber, unitCandidate);
    }
    else if (hit && ! capturing && rollPasses())
    {
        // The tests run in this order so that a random number is drawn just for hits that could
        // start a capture.
        startCapture(divisionCodeBeats(captureCode), beatNumber, unitCandidate);
    }

    std::int64_t windowStart = 0;
    std::int64_t windowLength = 0;
    std::int64_t captureEnd = 0;
    if (shortCapture)
    {
        // A quarter of a 12,000-sample unit gives a window of 3,000 samples, and the capture ends
        // with the window.
        windowLength = juce::jmax(static_cast<std::int64_t>(std::llround(unitLength * captureLength)), std::int64_t { 8 });
        captureEnd = windowLength;
    }
    else
    {
        // With a unit of 12,000, beat 3 and a span of 4, samples 24,000 to 35,999 are recorded,
        // but the loop waits until 48,000 samples have passed.
        windowStart = static_cast<std::int64_t>(unitLength) * (beat - 1);
        windowLength = unitLength;
        captureEnd = std::llround(unitLength * captureSpan);
    }

    // Twelve semitones double the read speed, and minus twelve halve it.
    const double speed = std::exp2(static_cast<double>(pitch) / 12.0);
    // Without prepare() the buffers are empty: nothing is stored and no loop starts.
    const int storeLimit = juce::jmin(capacity, static_cast<int>(captureBuffers[0][0].size()),
                                      static_cast<int>(captureBuffers[1][0].size()));

    auto* left = buffer.getWritePointer(0);
    auto* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        // A mono input fills both channels of the bank.
        const float inR = right != nullptr ? right[i] : inL;

        if (capturing)
        {
            if (captureCounter >= windowStart && captureCounter < windowStart + windowLength && capturedCount < storeLimit)
            {
                auto& bank = captureBuffers[static_cast<size_t>(captureBuffer)];
                bank[0][static_cast<size_t>(capturedCount)] = inL;
                bank[1][static_cast<size_t>(capturedCount)] = inR;
                ++capturedCount;
            }

            ++captureCounter;
            if (captureCounter >= captureEnd)
            {
                capturing = false;
                // The swap happens here, in mid-block if need be. Direction is drawn once per new
                // loop and holds until the next one; a capture that is too short leaves the old
                // loop playing.
                if (capturedCount > 7)
                {
                    loopLength = juce::jmin(unitLength, capturedCount);
                    playBuffer = captureBuffer;
                    looping = true;
                    playPosition = 0.0;
                    reversed = random.next() < reverseChance;
                }
            }
        }

        // Until a loop exists the wet signal equals the input, so the mix setting has no audible
        // effect.
        float wetL = inL;
        float wetR = inR;
        if (looping && loopLength >= 2)
        {
            const auto length = static_cast<double>(loopLength);
            // Subtracting the length keeps the fractional position, so a pitched loop does not
            // drift at the seam.
            while (playPosition >= length)
                playPosition -= length;
            while (playPosition < 0.0)
                playPosition += length;

            const int index = juce::jlimit(0, loopLength - 1, static_cast<int>(std::floor(playPosition)));
            // With a gate of 0.5 and a loop of 12,000 samples, positions up to 6,000 sound and the
            // rest are silent.
            if (playPosition / length > static_cast<double>(gate))
            {
                wetL = 0.0f;
                wetR = 0.0f;
            }
            else
            {
                const auto& bank = captureBuffers[static_cast<size_t>(playBuffer)];
                // Mirrors the index for reverse play: in a loop of 100 samples, index 0 reads
                // sample 99.
                const auto at = static_cast<size_t>(reversed ? loopLength - 1 - index : index);
                wetL = bank[0][at];
                wetR = bank[1][at];
            }
            playPosition += speed;
        }

        left[i] = inL + (wetL - inL) * mix;
        if (right != nullptr)
            right[i] = inR + (wetR - inR) * mix;
    }
}
} // namespace ZorvSlotDSP
