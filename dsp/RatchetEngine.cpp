/*
 * Records a segment of input from a trigger onwards and plays it back at a series of later onsets,
 * adding the repeats to the input before saturation. A trigger lays out the onset times and the
 * segment length and restarts both capture and play counter. The sample loop follows the level,
 * may trigger, fills the capture and then sums the repeats now sounding, which lie between two
 * indices that only move forward within a burst. Storage from prepare is needed first; without it,
 * process leaves the buffer as it is.
 */
#include "dsp/RatchetEngine.h"
#include "dsp/FastMath.h"
#include "model/NoteDivisions.h"

#include <cmath>

namespace ZorvSlotDSP
{
RatchetEngine::RatchetEngine() = default;

double RatchetEngine::divisionBeats(int index) noexcept
{
    return ::divisionBeats(NoteDivisions::ratchet, index);
}

double RatchetEngine::getOnsetTime(int index) const noexcept
{
    return onsetTimes[static_cast<size_t>(juce::jlimit(0, maxOnsets - 1, index))];
}

void RatchetEngine::prepare(double newSampleRate)
{
    sampleRate = juce::jmax(newSampleRate, 1.0);
    // At 48000 Hz this is 7208 samples. A segment takes at most 0.14 s, 6720 samples there, so it
    // fits.
    capacity = juce::jmax(static_cast<int>(std::ceil(0.15 * sampleRate)) + 8, 128);
    captureLeft.assign(static_cast<size_t>(capacity), 0.0f);
    captureRight.assign(static_cast<size_t>(capacity), 0.0f);
    clearState();
}

void RatchetEngine::reset() noexcept
{
    std::fill(captureLeft.begin(), captureLeft.end(), 0.0f);
    std::fill(captureRight.begin(), captureRight.end(), 0.0f);
    clearState();
}

void RatchetEngine::clearState() noexcept
{
    // The random generator is left out on purpose of this list: a reset does not restart the
    // sequence of probability rolls.
    capturedLength = 0;
    capturing = false;
    playing = false;
    playCounter = 0;
    onsetCount = 0;
    segmentLength = 0;
    firstUnfinished = 0;
    lastStarted = -1;
    onsetTimes.fill(0.0);
    follower = 0.0f;
    holdOff = 0;
}

void RatchetEngine::trigger(const RatchetParams& params, double tempoBpm) noexcept
{
    const float u = random.next();
    // A refused trigger has changed nothing but the random state, so a burst already running plays
    // on.
    if (u > juce::jlimit(0.0f, 1.0f, params.probability))
        return;

    // A tempo of zero, below zero or NaN counts as 120. A beat then lasts 0.5 s, and a division of
    // a quarter beat gives an interval of 0.125 s.
    const double tempo = tempoBpm > 0.0 ? juce::jlimit(20.0, 400.0, tempoBpm) : 120.0;
    const double intervalSeconds = params.sync ? 60.0 / tempo * divisionBeats(params.division)
                                               : juce::jlimit(0.005, 0.5, static_cast<double>(params.rate) * 0.001);

    const int count = juce::jlimit(1, 16, params.count);
    // The limit is the size of the onset arrays: 16 times 10 would ask for 160 repeats and gets
    // 128.
    const int n = juce::jlimit(1, maxOnsets, params.multiplier * count);
    const double m = juce::jlimit(-1.0, 1.0, static_cast<double>(params.curve));

    onsetTimes.fill(0.0);
    const double f = juce::jmax(intervalSeconds * sampleRate, 8.0);
    onsetTimes[0] = f;
    // The loop body needs n of at least 2, so n - 1 is never zero. With f = 1000, n = 5 and m = 1
    // the gaps are 1000, 841, 707 and 595, so the repeats speed up; a negative curve widens the
    // gaps instead.
    for (int k = 0; k + 1 < n; ++k)
        onsetTimes[static_cast<size_t>(k + 1)] = onsetTimes[static_cast<size_t>(k)]
                                                 + f * std::pow(2.0, -m * static_cast<double>(k) / static_cast<double>(n - 1));
    onsetCount = n;

    // At 48000 Hz an interval of 6000 samples gives a segment of 5400, and one of 12000 gives
    // 6720. Staying below the interval lets the capture finish before the first onset, unless the
    // floor of 64 applies.
    const int o = juce::jmin(static_cast<int>(0.9 * f), static_cast<int>(0.14 * sampleRate));
    segmentLength = o < 64 ? 64 : juce::jmin(o, juce::jmax(capacity - 1, 64));

    capturedLength = 0;
    capturing = true;
    playing = true;
    playCounter = 0;
    firstUnfinished = 0;
    lastStarted = -1;
    onsetsTabulated = false;
}

void RatchetEngine::tabulateOnsets(const RatchetParams& params) noexcept
{
    for (int k = 0; k < onsetCount; ++k)
    {
        // Four repeats have progress 0.25, 0.5, 0.75 and 1. At pitch 12 their rates are about
        // 1.19, 1.41, 1.68 and 2, so the last one gets the full pitch and pan; a single repeat
        // gets them at once.
        const double progress = onsetCount < 2 ? 1.0 : static_cast<double>(k + 1) / static_cast<double>(onsetCount);
        const auto index = static_cast<size_t>(k);
        onsetRates[index] = std::pow(2.0, progress * static_cast<double>(params.pitch) / 12.0);
        const float a = juce::jlimit(-1.0f, 1.0f, static_cast<float>(progress) * params.pan);
        // Equal-power panning: the squares of the two gains add up to 1, and the centre gives
        // 0.707 on both sides.
        onsetGainsLeft[index] = std::sqrt((1.0f - a) * 0.5f);
        onsetGainsRight[index] = std::sqrt((1.0f + a) * 0.5f);
    }
    onsetsTabulated = true;
}

void RatchetEngine::process(juce::AudioBuffer<float>& buffer, const RatchetParams& params, double tempoBpm,
                                  bool noteOn) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    if (captureLeft.empty() || numSamples < 1 || numChannels < 1)
        return;

    const float wet = juce::jlimit(0.0f, 1.0f, params.mix);
    const bool midiTriggers = params.trigger == 1 || params.trigger == 2;
    const bool audioTriggers = params.trigger == 0 || params.trigger == 2;

    // A note takes effect at the first sample of the block and does not wait for holdOff.
    if (noteOn && midiTriggers)
        trigger(params, tempoBpm);

    // At -100 dB or less the threshold is 0, which silence also reaches. The idle shortcut
    // therefore requires a threshold above 0, or it would skip such triggers.
    const float threshold = params.threshold <= -100.0f ? 0.0f : std::pow(10.0f, params.threshold / 20.0f);
    const bool inputSilent = isBufferSilent(buffer, numChannels);

    if (idleShortcutEnabled && ! capturing && ! playing && threshold > 0.0f && follower == 0.0f && inputSilent)
    {
        // The sample loop would have counted this down once per sample, stopping at zero.
        holdOff = juce::jmax(holdOff - numSamples, 0);
        return;
    }

    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    // The pitch and pan of this block.
    onsetsTabulated = false;
    // Saturation arguments of a chunk, saturated together once the chunk's state has run.
    constexpr int chunkLength = 128;
    std::array<float, chunkLength> outLeft, outRight;
    int chunkStart = 0;
    // At mix 0 the saturated bursts are not heard; captures and triggers above keep running.
    auto saturateChunk = [&](int end) noexcept
    {
        if (wet > 0.0f)
        {
            saturateAndMix(outLeft.data(), left + chunkStart, end - chunkStart, wet);
            if (right != nullptr)
                saturateAndMix(outRight.data(), right + chunkStart, end - chunkStart, wet);
        }
        chunkStart = end;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = left[i];
        const float y = right != nullptr ? right[i] : x;

        const float previous = follower;
        const float level = juce::jmax(std::abs(x), std::abs(y));
        // The follower rises at once and falls by 0.5 % per sample. The cut to an exact zero keeps
        // it out of the denormal range and lets the idle shortcut test for equality.
        follower = juce::jmax(previous * 0.995f, level);
        if (follower < 1.0e-30f)
            follower = 0.0f;
        if (holdOff > 0)
            --holdOff;

        // During a burst the follower must have dropped below 80 % of the threshold before a new
        // trigger: at threshold 0.1, below 0.08. Otherwise a sustained sound would keep restarting
        // the burst. Once nothing plays, the level alone is enough.
        if (audioTriggers && holdOff <= 0 && level >= threshold && (previous < 0.8f * threshold || ! playing))
        {
            trigger(params, tempoBpm);
            // This is set even when the roll refused the burst, so a loud passage is not rolled
            // for again on every sample; at 48000 Hz the pause is 1920 samples.
            holdOff = static_cast<int>(0.04 * sampleRate);
        }

        // This runs after the trigger check, so the sample that set off the burst is the first one
        // captured.
        if (capturing && capturedLength < segmentLength)
        {
            captureLeft[static_cast<size_t>(capturedLength)] = x;
            captureRight[static_cast<size_t>(capturedLength)] = y;
            ++capturedLength;
            if (capturedLength >= segmentLength)
                capturing = false;
        }

        float burstLeft = 0.0f, burstRight = 0.0f;
        if (playing)
        {
            const double counter = static_cast<double>(playCounter);
            while (lastStarted + 1 < onsetCount && counter >= onsetTimes[static_cast<size_t>(lastStarted + 1)])
                ++lastStarted;
            while (firstUnfinished < onsetCount
                   && counter >= onsetTimes[static_cast<size_t>(firstUnfinished)] + static_cast<double>(segmentLength))
                ++firstUnfinished;

            if (! onsetsTabulated)
                tabulateOnsets(params);
            // When the 64-sample floor makes the segment longer than the interval, an onset can
            // come before the capture is full. Repeats stay silent until then and join in at their
            // current position.
            const bool captureComplete = ! capturing && capturedLength >= segmentLength;
            for (int k = firstUnfinished; k <= lastStarted && captureComplete; ++k)
            {
                const double elapsed = counter - onsetTimes[static_cast<size_t>(k)];
                if (elapsed < 0.0 || elapsed >= static_cast<double>(segmentLength))
                    continue;

                const auto onset = static_cast<size_t>(k);
                const double position = elapsed * onsetRates[onset];
                // A raised pitch uses up the segment early: with 1000 samples and rate 2, the
                // repeat ends after about 500. A lowered pitch is cut off by the elapsed test
                // above before it reaches the end.
                if (position >= static_cast<double>(segmentLength - 1))
                    continue;

                const float gainLeft = onsetGainsLeft[onset];
                const float gainRight = onsetGainsRight[onset];

                const int lastValid = capturedLength - 1;
                const int index = juce::jmin(static_cast<int>(position), lastValid);
                const int next = juce::jmin(index + 1, lastValid);
                const float fraction = static_cast<float>(position - static_cast<double>(index));
                const float sampleLeft = captureLeft[static_cast<size_t>(index)]
                                         + (captureLeft[static_cast<size_t>(next)] - captureLeft[static_cast<size_t>(index)]) * fraction;
                const float sampleRight = captureRight[static_cast<size_t>(index)]
                                          + (captureRight[static_cast<size_t>(next)] - captureRight[static_cast<size_t>(index)]) * fraction;
                burstLeft += gainLeft * sampleLeft;
                burstRight += gainRight * sampleRight;
            }

            ++playCounter;
            if (static_cast<double>(playCounter)
                > onsetTimes[static_cast<size_t>(juce::jmax(onsetCount - 1, 0))] + static_cast<double>(segmentLength))
            {
                capturing = false;
                playing = false;
            }
        }

        outLeft[static_cast<size_t>(i - chunkStart)] = 0.72f * burstLeft + x;
        outRight[static_cast<size_t>(i - chunkStart)] = 0.72f * burstRight + y;
        if (i + 1 - chunkStart == chunkLength)
            saturateChunk(i + 1);
    }
    // This handles the last partial chunk. When the block is a multiple of 128 samples, the count
    // is 0.
    saturateChunk(numSamples);

    // A silent block drops the tail at 1e-10, well before the loop's own limit of 1e-30, so the
    // idle shortcut can take over sooner.
    if (inputSilent && std::abs(follower) < 1.0e-10f)
        follower = 0.0f;
}
} // namespace ZorvSlotDSP
