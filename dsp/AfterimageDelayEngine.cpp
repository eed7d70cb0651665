/*
 * A stereo feedback delay on two circular lines that share one write position. For each sample the
 * taps are read, crossed and low-passed, optionally coloured by a clocked sample-and-hold stage
 * and shifted in pitch, then fed back with the input through a tanh. The block's settings are
 * worked out first, and then one of three paths runs: a shortcut for silence, a batched path for a
 * plain delay, or the full loop. All three keep the write position and the counts of written and
 * silent samples in step, so a block may take another path than the one before. prepare() must run
 * before process(), which returns untouched while the lines have no length.
 */
#include "dsp/AfterimageDelayEngine.h"
#include "dsp/FastMath.h"
#include "model/NoteDivisions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// Used twice, as the lower limit of the tempo and in the size of the lines; the two must agree, or
// a slow synced delay would not fit.
constexpr double slowestTempo = 20.0;
constexpr double longestFreeSeconds = 2.0;
// A stereo offset (-0.5..0.5) times this lengthens one line and shortens the other.
constexpr double offsetScale = 0.45;

double limitedTempo(double tempoBpm) noexcept
{
    // A tempo of zero, below zero or NaN fails the comparison and counts as 120; others are held
    // within 20 to 400.
    return tempoBpm > 0.0 ? juce::jlimit(slowestTempo, 400.0, tempoBpm) : 120.0;
}

// The longest delay the parameters reach: the longest division at the slowest tempo (or the
// longest free time), lengthened by the widest stereo offset. The lines hold that and no more.
double longestDelaySeconds() noexcept
{
    double beats = 0.0;
    for (const auto& division : NoteDivisions::delay)
        beats = juce::jmax(beats, division.beats);
    // The widest offset adds 0.5 * 0.45 = 0.225, so the free limit of 2 s needs 2.45 s of line. A
    // division of four beats would need 3 s * 4 * 1.225 = 14.7 s.
    return juce::jmax(60.0 / slowestTempo * beats, longestFreeSeconds) * (1.0 + 0.5 * offsetScale);
}

// Keeps NaN and infinity out of the feedback loop, where one such sample would come back with
// every repeat.
float finiteOrZero(float value) noexcept
{
    return std::isfinite(value) ? value : 0.0f;
}

int rampSteps(double seconds, double sampleRate) noexcept
{
    return static_cast<int>(std::floor(seconds * sampleRate));
}
} // namespace

AfterimageDelayEngine::AfterimageDelayEngine() = default;

double AfterimageDelayEngine::divisionBeats(int index) noexcept
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::divisionBeats(NoteDivisions::delay, index);
}

double AfterimageDelayEngine::delaySeconds(const DelayParams& params, double tempoBpm) noexcept
{
    // Synced, one beat at 120 BPM gives 0.5 s. Free, the time is in milliseconds: 350 gives 0.35
    // s, held between 1 ms and 2 s.
    return params.sync ? 60.0 / limitedTempo(tempoBpm) * divisionBeats(params.division)
                       : juce::jlimit(0.001, longestFreeSeconds, static_cast<double>(params.time) * 0.001);
}

void AfterimageDelayEngine::prepare(double newSampleRate)
{
    sampleRate = juce::jmax(newSampleRate, 1.0);
    // The 8 extra samples leave room for process(), which limits its taps to length - 4 so that
    // they cannot wrap round onto the slot being written.
    length = static_cast<int>(std::ceil(longestDelaySeconds() * sampleRate)) + 8;
    bufferLeft.assign(static_cast<size_t>(length), 0.0f);
    bufferRight.assign(static_cast<size_t>(length), 0.0f);

    crossfadeCounter = 0;
    crossfadeLength = 0;
    delaysInitialised = false;
    // Only a placeholder: with delaysInitialised false the first block replaces it by the wanted
    // delays without a fade.
    currentLeft = currentRight = targetLeft = targetRight = 0.25 * sampleRate;

    pitchRamp.reset(rampSteps(0.085, sampleRate));
    blendRamp.reset(rampSteps(0.015, sampleRate));
    makeUpRamp.reset(rampSteps(0.025, sampleRate));
    mixRamp.reset(rampSteps(0.012, sampleRate));
    levelMatchRamp.reset(rampSteps(0.040, sampleRate));
    pitchRamp.setCurrentAndTargetValue(0.0f);

    mainShifter.prepare(sampleRate, 180.0f);
    octaveShifter.prepare(sampleRate, 180.0f);
    // Comes after the ramp lengths are set, since it puts the blend, mix, make-up and level match
    // ramps at their starting values.
    reset();
}

// Forgets the echoes without touching the lines: with filled at 0 readTap() returns zero until new
// samples are written. That makes it cheap enough to run in the middle of a block when the gate
// closes. The write position stays where it is.
void AfterimageDelayEngine::loopClear() noexcept
{
    filled = 0;
    toneLeft = toneRight = 0.0f;
    heldLeft = heldRight = smoothLeft = smoothRight = 0.0f;
    mainShifter.reset();
    octaveShifter.reset();
    dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0f;
    octaveInLeft = octaveInRight = octaveOutLeft = octaveOutRight = 0.0f;
    levelMatchRamp.setCurrentAndTargetValue(1.0f);
    bbdAverage = cleanAverage = 0.0f;
    levelMatching = false;
}

void AfterimageDelayEngine::reset() noexcept
{
    loopClear();
    gateLevel = 1.0f;
    writePosition = 0;
    clockCounter = 0;
    gateArmed = gateReleased = gateCleared = false;
    gateCounter = 0.0;
    bbdOnBefore = false;
    // Back to zero because the lines themselves are not wiped here: the shortcut has to write a
    // full lap of zeros before it may take them as empty.
    silentRun = 0;
    knownSilent = false;
    recheckCountdown = 0;
    crossfadeCounter = 0;
    crossfadeLength = 0;
    delaysInitialised = false;
    frozenBefore = false;
    blendRamp.setCurrentAndTargetValue(0.0f);
    mixRamp.setCurrentAndTargetValue(0.0f);
    makeUpRamp.setCurrentAndTargetValue(1.0f);
}

// Reads a delay in samples behind the write position, with linear interpolation between two
// neighbouring slots. Delay 1 is the sample written last.
float AfterimageDelayEngine::readTap(const std::vector<float>& channel, double delaySamples) const noexcept
{
    if (length < 1 || filled == 0)
        return 0.0f;

    const double delay = juce::jmax(delaySamples, 0.0);
    // Rounded up because interpolation also needs the older neighbour: with 100 samples written, a
    // delay of 100 is readable and 100.5 is not. Below 1 the newer neighbour would be the slot not
    // yet written. Once a whole lap is written the test falls away.
    if (filled < length && (delay < 1.0 || std::ceil(delay) > static_cast<double>(filled)))
        return 0.0f; // older than anything written since the last clear

    // With write position 10, delay 25 and length 100, the position -15 wraps to 85.
    double position = static_cast<double>(writePosition) - delay;
    while (position < 0.0)
        position += static_cast<double>(length);
    // A tiny negative position plus the length can round to exactly the length, one past the end;
    // this brings it back to 0.
    while (position >= static_cast<double>(length))
        position -= static_cast<double>(length);

    const int index = juce::jlimit(0, length - 1, static_cast<int>(position));
    const int next = index + 1 >= length ? 0 : index + 1;
    const float fraction = static_cast<float>(position - static_cast<double>(index));
    const float a = channel[static_cast<size_t>(index)];
    return a + (channel[static_cast<size_t>(next)] - a) * fraction;
}

// Writes one sample pair and keeps silentRun, the number of zero pairs written in a row up to now.
// It is capped at the length so that it compares directly with filled and with a full lap.
void AfterimageDelayEngine::writeLoop(int position, float left, float right) noexcept
{
    // Tiny loop values would otherwise decay through denormals.
    left = std::abs(left) < 1.0e-30f ? 0.0f : left;
    right = std::abs(right) < 1.0e-30f ? 0.0f : right;
    bufferLeft[static_cast<size_t>(position)] = left;
    bufferRight[static_cast<size_t>(position)] = right;
    silentRun = (left == 0.0f && right == 0.0f) ? juce::jmin(silentRun + 1, length) : 0;
}

// Moves the gate on by one sample: armed, it counts up to its limit; released, its level falls in
// a straight line to zero. Returns true just on the sample at which the closing gate emptied the
// loop, so that the caller can drop what it assumed about the line. Frozen or with the gate off,
// nothing moves.
bool AfterimageDelayEngine::stepGate(const DelayParams& params, double baseDelay, double releaseSamples) noexcept
{
    if (params.freeze || params.gateMode == 0)
        return false;

    if (gateArmed && ! gateReleased)
    {
        gateCounter += 1.0;
        // Mode 1 counts repeats of the delay without its stereo offset, plus a short tail so that
        // the last one is not cut at its start. At 48 kHz with a delay of 24000 samples and 4
        // repeats the limit is 96000 + min(1920, 2880) = 97920 samples. Other modes hold for a
        // time in milliseconds, at least 10.
        const double limit = params.gateMode == 1
                                 ? juce::jlimit(1, 32, params.gateRepeats) * baseDelay + juce::jmin(0.04 * sampleRate, 0.12 * baseDelay)
                                 : juce::jmax(static_cast<double>(params.gateTime), 10.0) * 0.001 * sampleRate;
        if (gateCounter >= limit)
            gateReleased = true;
    }

    if (gateReleased)
    {
        gateLevel = juce::jmax(gateLevel - static_cast<float>(1.0 / releaseSamples), 0.0f);
        if (gateLevel <= 0.0f)
        {
            // Both flags drop on this same sample, so process() already treats the gate as closed
            // when it works out the gains after this call.
            gateArmed = gateReleased = false;
            if (! gateCleared)
            {
                // The echoes are forgotten once the gate has closed.
                loopClear();
                gateCleared = true;
                return true;
            }
        }
    }
    return false;
}

// Works in place on one or two channels; further channels are left alone. Parameters are read once
// per block, and changes reach the sound through ramps or a crossfade.
void AfterimageDelayEngine::process(juce::AudioBuffer<float>& buffer, const DelayParams& params, double tempoBpm, bool trigger) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    if (length < 1 || numSamples < 1 || numChannels < 1)
        return;

    const float feedback = juce::jlimit(0.0f, 0.97f, params.feedback);
    const double maxDelay = static_cast<double>(length - 4);

    // Delay times.
    const double baseDelay = juce::jlimit(1.0, maxDelay, delaySeconds(params, tempoBpm) * sampleRate);
    // Offset 0.5 becomes 0.225: a delay of 24000 samples turns into 18600 on the left and 29400 on
    // the right.
    const double offset = juce::jlimit(-0.5, 0.5, static_cast<double>(params.stereoOffset)) * offsetScale;
    const double wantLeft = juce::jlimit(1.0, maxDelay, (1.0 - offset) * baseDelay);
    const double wantRight = juce::jlimit(1.0, maxDelay, (1.0 + offset) * baseDelay);

    if (! delaysInitialised)
    {
        currentLeft = targetLeft = wantLeft;
        currentRight = targetRight = wantRight;
        delaysInitialised = true;
    }
    else if (! params.freeze && crossfadeLength == 0
             && (std::abs(wantLeft - currentLeft) >= 0.5 || std::abs(wantRight - currentRight) >= 0.5))
    {
        // A fade begins only when none is running. A delay that keeps moving is thus followed in a
        // chain of fades, each heading for the value wanted when it began. Differences under half
        // a sample start none.
        targetLeft = wantLeft;
        targetRight = wantRight;
        crossfadeCounter = 0;
        // 35 ms, which is 1680 samples at 48 kHz.
        crossfadeLength = juce::jmax(64, static_cast<int>(0.035 * sampleRate));
    }

    // Character switching without a jump in level.
    if (bbdOnBefore && ! params.bbd)
    {
        levelMatching = true;
        // The clean signal starts at the level the coloured one had: averages of 0.05 and 0.1 give
        // a gain of 0.5. The gain never goes above 1, and the small floor prevents a division by
        // zero in silence.
        levelMatchRamp.setCurrentAndTargetValue(juce::jlimit(0.2f, 1.0f, bbdAverage / juce::jmax(cleanAverage, 0.00001f)));
    }
    else if (! bbdOnBefore && params.bbd)
    {
        levelMatching = false;
        levelMatchRamp.setCurrentAndTargetValue(1.0f);
        clockCounter = 0;
        // The hold and its smoother start from the present tone output, not from values left by an
        // earlier use, which would click.
        heldLeft = smoothLeft = toneLeft;
        heldRight = smoothRight = toneRight;
        dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0f;
    }
    // Updated after both comparisons above, which need the state of the block before.
    bbdOnBefore = params.bbd;

    // Gate arming and freeze transitions.
    if (! params.freeze)
    {
        if (frozenBefore)
        {
            // Leaving freeze, reading goes on from the frozen delay so that the tap does not jump.
            // A fade begun earlier in this block is dropped; the next block compares the wanted
            // delay with this one and fades there.
            currentLeft = frozenLeft;
            currentRight = frozenRight;
            crossfadeLength = 0;
            crossfadeCounter = 0;
        }

        if (trigger || params.gateMode == 0)
        {
            // With the gate on, a trigger restarts it from any state, counter and level included.
            // With the gate off this clears the flags at each block.
            gateArmed = trigger && params.gateMode != 0;
            gateReleased = false;
            if (gateArmed)
                gateCounter = 0.0;
            gateCleared = false;
            gateLevel = 1.0f;
        }
    }
    else
    {
        if (! frozenBefore)
        {
            // Freezing disarms the gate, so a gated delay needs a new trigger after the freeze
            // ends.
            gateArmed = gateReleased = gateCleared = false;
            gateCounter = 0.0;
            const bool fading = crossfadeLength > 0;
            // Whole samples need no interpolation, which would dull the frozen loop a little more
            // on every lap. In the middle of a fade the delay it was heading for is taken.
            frozenLeft = juce::jlimit(1.0, maxDelay, std::round(fading ? targetLeft : currentLeft));
            frozenRight = juce::jlimit(1.0, maxDelay, std::round(fading ? targetRight : currentRight));
        }
        gateLevel = 1.0f;
    }
    frozenBefore = params.freeze;

    // Tone, darker with the bucket brigade.
    double toneHz = params.tone < 80.0f ? 80.0 : juce::jmin(static_cast<double>(params.tone), 0.45 * sampleRate);
    if (params.bbd)
    {
        // Five stages and age 1 give 0.28 + 0.58 = 0.86, the limit: a tone of 5000 Hz falls to 700
        // Hz. The result does not go below 250 Hz.
        const double k = juce::jlimit(0, 5, params.bbdStages) / 5.0 * 0.28 + static_cast<double>(params.bbdAge) * 0.58;
        toneHz = juce::jmax((1.0 - juce::jlimit(0.0, 0.86, k)) * toneHz, 250.0);
    }
    // Coefficient of a one-pole low-pass: the share of the previous output that is kept. 1000 Hz
    // at 48 kHz gives about 0.877.
    const float toneCoefficient = static_cast<float>(std::exp(-juce::MathConstants<double>::twoPi * toneHz / sampleRate));

    // At least one sample, as stepGate() divides by it. The hard cutoff takes 1.5 ms, 72 samples
    // at 48 kHz.
    const double releaseSamples = juce::jmax(params.hardCutoff ? 0.0015 * sampleRate
                                                               : juce::jmax(static_cast<double>(params.gateRelease), 0.0) * 0.001 * sampleRate,
                                             1.0);
    // From 0 to 11: five stages and a full clock give 2.75 + 8 = 10.75, rounded to 11. The hold
    // takes a new value every clockPeriod + 1 samples, so 0 means at every sample.
    const int clockPeriod = static_cast<int>(std::nearbyint(juce::jlimit(0, 5, params.bbdStages) * 0.55
                                                            + juce::jlimit(0.0, 1.0, static_cast<double>(params.bbdClock)) * 8.0));

    mixRamp.setTargetValue(juce::jlimit(0.0f, 1.0f, params.mix));
    blendRamp.setTargetValue(params.bbd ? 1.0f : 0.0f);
    if (params.bbd)
    {
        // Nothing is added up to a feedback of 0.68, then the gain rises with the square: 0.825
        // gives w = 0.5 and a make-up of 1.2625, the highest feedback 2.05.
        const float w = juce::jlimit(0.0f, 1.0f, (feedback - 0.68f) / 0.29f);
        makeUpRamp.setTargetValue(1.0f + 1.05f * w * w);
    }
    else
    {
        makeUpRamp.setCurrentAndTargetValue(1.0f);
    }
    pitchRamp.setTargetValue(juce::jlimit(-12.0f, 12.0f, params.pitch));

    const float dcCoefficient = static_cast<float>(std::exp(-43.9823 / sampleRate));
    const float octaveCoefficient = static_cast<float>(std::exp(-879.646 / sampleRate));
    const float window = params.pitchWindow;

    // Silence shortcut: keeps the bookkeeping, skips the loop's signal work.
    bool shortcut = false;
    // The shortcut must wait until the bucket-brigade blend has fully faded, as its stage still
    // sounds until then.
    if (! params.bbd && ! blendRamp.isSmoothing() && blendRamp.getCurrentValue() == 0.0f)
    {
        heldLeft = heldRight = smoothLeft = smoothRight = 0.0f;
        dcInLeft = dcInRight = dcOutLeft = dcOutRight = 0.0f;
        octaveInLeft = octaveInRight = octaveOutLeft = octaveOutRight = 0.0f;

        // silentRun >= filled says that everything readable in the lines is zero. With the tone
        // memory at zero and a silent input, just the pitch shifters could still hold sound.
        if (! params.freeze && toneLeft == 0.0f && toneRight == 0.0f && silentRun >= filled
            && isBufferSilent(buffer, numChannels))
        {
            // Once found silent, the shifters are not asked again while the silence lasts. If they
            // were not silent, the next question waits 0.1 s: at 48 kHz with blocks of 512 samples
            // the count of 4800 is used up after ten blocks.
            if (knownSilent || (recheckCountdown < 1 && mainShifter.isSilent() && octaveShifter.isSilent()))
            {
                knownSilent = true;
                shortcut = silenceShortcutEnabled;
            }
            else if (recheckCountdown < 1)
            {
                recheckCountdown = static_cast<int>(0.1 * sampleRate);
            }
            else
            {
                recheckCountdown -= numSamples;
            }
        }
        else
        {
            // Any sound or freeze ends the known silence, so the shifters must be asked anew.
            knownSilent = false;
        }
    }
    else
    {
        knownSilent = false;
    }

    // The buffer is left as it came: silence in and an empty loop give silence out.
    if (shortcut)
    {
        // A ramp at rest does not move: only a moving one is stepped.
        for (int i = 0; i < numSamples && mixRamp.isSmoothing(); ++i)
            mixRamp.getNextValue();
        // With no sound left there is no level to match, so the gain returns to 1 at once without
        // being heard.
        levelMatching = false;
        levelMatchRamp.setCurrentAndTargetValue(1.0f);

        // With the gate idle and the repeat pitch at rest no sample differs from the next, so
        // the clocks move by the whole block; otherwise they are stepped sample by sample.
        const bool gateIdle = params.freeze || params.gateMode == 0 || (! gateArmed && ! gateReleased);
        if (gateIdle && ! pitchRamp.isSmoothing())
        {
            if (crossfadeLength > 0)
            {
                // Stops exactly at the fade's end: with 1600 of 1680 samples done, a block of 512
                // adds 80. The later samples of the block need no fade.
                crossfadeCounter += juce::jmin(numSamples, juce::jmax(crossfadeLength - crossfadeCounter, 1));
                if (crossfadeCounter >= crossfadeLength)
                {
                    currentLeft = targetLeft;
                    currentRight = targetRight;
                    crossfadeLength = 0;
                }
            }
            mainShifter.processSilence(numSamples, pitchRamp.getTargetValue(), window);
            // Once the last lap wrote nothing but zeros the whole line is zeros and stays so
            // without being written again: a line of seconds would otherwise stream through the
            // cache for nothing.
            const bool lineAllZero = silentRun >= length;
            for (int done = 0; done < numSamples;)
            {
                // Splits the block where the line ends: with length 1000, position 900 and 256
                // samples the pieces are 100 and 156.
                const int piece = juce::jmin(numSamples - done, length - writePosition);
                if (! lineAllZero)
                {
                    std::fill_n(bufferLeft.begin() + writePosition, piece, 0.0f);
                    std::fill_n(bufferRight.begin() + writePosition, piece, 0.0f);
                }
                writePosition = writePosition + piece >= length ? 0 : writePosition + piece;
                done += piece;
            }
            // Both counts grow by the same amount and share one cap, so silentRun >= filled still
            // holds for the next block.
            silentRun = juce::jmin(silentRun + numSamples, length);
            filled = juce::jmin(filled + numSamples, length);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            if (crossfadeLength > 0 && ++crossfadeCounter >= crossfadeLength)
            {
                currentLeft = targetLeft;
                currentRight = targetRight;
                crossfadeLength = 0;
            }
            mainShifter.processSilence(1, pitchRamp.getNextValue(), window);
            // Before the writes, so that after a clear this sample's zero is the first one counted
            // in the emptied loop.
            if (stepGate(params, baseDelay, releaseSamples))
                knownSilent = true;

            bufferLeft[static_cast<size_t>(writePosition)] = 0.0f;
            bufferRight[static_cast<size_t>(writePosition)] = 0.0f;
            silentRun = juce::jmin(silentRun + 1, length);
            filled = juce::jmin(filled + 1, length);
            writePosition = writePosition + 1 >= length ? 0 : writePosition + 1;
        }
        return;
    }

    float* left = buffer.getWritePointer(0);
    // With one channel the input feeds both lines, and the right line's output is not written.
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;
    const float diffusion = juce::jlimit(0.0f, 1.0f, params.diffusion) * 0.35f;
    const float age = params.bbdAge;
    // Drive of 1 to 3.6 into the saturation; it is divided out again afterwards, so quiet signals
    // keep their level.
    const float ageGain = juce::jlimit(0.0f, 1.0f, age) * 2.6f + 1.0f;
    // From 0.30 at clock 0 down to 0.08 at clock 1: the longer the hold, the softer its steps are
    // rounded.
    const float smoothing = (1.0f - juce::jlimit(0.0f, 1.0f, params.bbdClock)) * 0.22f + 0.08f;
    const double doubleWindowSamples = juce::jlimit(10.0, 180.0, static_cast<double>(window)) * 0.001 * sampleRate * 2.0;

    // While every tap lies within what was written since the last clear, a read is the
    // interpolation alone: readTap() without its checks. The count written only grows within a
    // block, until a gate clear empties the loop.
    const double shortestTap = std::min({ currentLeft, currentRight, targetLeft, targetRight, frozenLeft, frozenRight });
    // The fade targets are included since they become the current delays inside the block. The
    // frozen delays count even when not in use; at worst that sends reads through readTap(), which
    // is slower but gives the same value.
    const double longestTap = std::max({ currentLeft, currentRight, targetLeft, targetRight, frozenLeft, frozenRight });
    bool plainReads = filled > 0 && shortestTap >= 1.0
                      && (filled >= length || std::ceil(longestTap) <= static_cast<double>(filled));
    const auto lengthAsDouble = static_cast<double>(length);
    const auto read = [&](const std::vector<float>& channel, double delay) noexcept {
        if (! plainReads)
            return readTap(channel, delay);
        // One wrap is enough here, as the delays are limited to less than the length of the line.
        double position = static_cast<double>(writePosition) - delay;
        if (position < 0.0)
            position += lengthAsDouble;
        if (position >= lengthAsDouble)
            position -= lengthAsDouble;
        const int index = static_cast<int>(position);
        const int next = index + 1 >= length ? 0 : index + 1;
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const float a = channel[static_cast<size_t>(index)];
        return a + (channel[static_cast<size_t>(next)] - a) * fraction;
    };

    // The mix ramp feeds nothing else in the loop: its sine and cosine gains are worked out a
    // chunk ahead, several samples at once, and only once while the ramp rests.
    constexpr int gainChunk = 64;
    std::array<float, gainChunk> mixAngles, wetGains, dryGains;
    // Steps the mix ramp by n samples, so it must be called once per chunk and with the chunk's
    // true size. A mix of 0 gives wet 0 and dry 1; 0.5 gives about 0.707 for both, which keeps the
    // power even.
    const auto fillGains = [&](int n) noexcept {
        if (! mixRamp.isSmoothing())
        {
            float wet, dry;
            fast::sinCos(mixRamp.getTargetValue() * juce::MathConstants<float>::halfPi, wet, dry);
            std::fill_n(wetGains.begin(), n, wet);
            std::fill_n(dryGains.begin(), n, dry);
            return;
        }
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            mixAngles[k] = mixRamp.getNextValue() * juce::MathConstants<float>::halfPi;
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            fast::sinCos(mixAngles[k], wetGains[k], dryGains[k]);
    };

    // A plain delay: no freeze, crossfade, bucket brigade (nor its blend on the way out), level
    // matching, repeat pitch or gate. The loop below then runs without the stages that would do
    // nothing, with the very same arithmetic; the ramps at rest give their targets.
    const bool plainDelay = ! params.freeze && crossfadeLength == 0 && ! params.bbd && ! blendRamp.isSmoothing()
                            && juce::exactlyEqual(blendRamp.getTargetValue(), 0.0f) && ! levelMatching
                            && ! levelMatchRamp.isSmoothing() && ! pitchRamp.isSmoothing()
                            && PitchShiftDelayLine::passesThrough(pitchRamp.getTargetValue()) && params.gateMode == 0
                            && ! makeUpRamp.isSmoothing();
    if (plainDelay)
    {
        // The blend is zero on this path; it stays in the formulas so that they match those of the
        // full loop.
        const float u = 0.0f;
        const float matchGain = levelMatchRamp.getTargetValue();
        const float p = pitchRamp.getTargetValue();
        const float makeUp = makeUpRamp.getTargetValue();
        constexpr float unshifted = 0.08f;
        // Nothing written in a run of samples shorter than the shortest tap is read within the
        // run, so a run goes in three passes: taps, tone and what goes into the loop; the
        // saturation of all of it at once; then the writes and the output.
        const int tapRun = juce::jlimit(1, gainChunk, static_cast<int>(std::floor(juce::jmin(currentLeft, currentRight))) - 1);
        std::array<float, gainChunk> wetLeftRun, wetRightRun, writeLeftRun, writeRightRun, shifterLeftRun, shifterRightRun;
        for (int chunkStart = 0; chunkStart < numSamples; chunkStart += gainChunk)
        {
            const int chunkEnd = juce::jmin(chunkStart + gainChunk, numSamples);
            fillGains(chunkEnd - chunkStart);
            for (int runStart = chunkStart; runStart < chunkEnd; runStart += tapRun)
            {
                const int runLength = juce::jmin(tapRun, chunkEnd - runStart);
                // The first pass moves writePosition ahead of the real writes so that its reads
                // land correctly; the third pass writes from this saved start.
                const int runWritePosition = writePosition;
                for (int k = 0; k < runLength; ++k)
                {
                    const int i = runStart + k;
                    const float x0 = left[i];
                    const float x1 = right != nullptr ? right[i] : x0;
                    const float dL = read(bufferLeft, currentLeft);
                    const float dR = read(bufferRight, currentRight);

                    // Each side takes up to 35 % of the other, then the one-pole low-pass mixes in
                    // its own previous output.
                    const float P = ((1.0f - diffusion) * dL + diffusion * dR) * (1.0f - toneCoefficient) + toneCoefficient * toneLeft;
                    const float Q = ((1.0f - diffusion) * dR + diffusion * dL) * (1.0f - toneCoefficient) + toneCoefficient * toneRight;
                    // Tiny loop values would otherwise decay through denormals.
                    toneLeft = std::abs(P) < 1.0e-30f ? 0.0f : P;
                    toneRight = std::abs(Q) < 1.0e-30f ? 0.0f : Q;

                    wetLeftRun[static_cast<size_t>(k)] = u * smoothLeft + matchGain * (1.0f - u) * P;
                    wetRightRun[static_cast<size_t>(k)] = u * smoothRight + matchGain * (1.0f - u) * Q;
                    float V = u * smoothLeft + (1.0f - u) * P;
                    float U = u * smoothRight + (1.0f - u) * Q;
                    if (params.pingPong)
                        std::swap(V, U);

                    shifterLeftRun[static_cast<size_t>(k)] = V;
                    shifterRightRun[static_cast<size_t>(k)] = U;
                    // Looks redundant, but the full loop forms this same sum, and leaving it out
                    // could round differently.
                    const float fL = unshifted * V + (1.0f - unshifted) * V;
                    const float fR = unshifted * U + (1.0f - unshifted) * U;
                    float inL = x0, inR = x1;
                    if (params.pingPong)
                    {
                        // Ping-pong puts the input, mixed to mono, into the left line alone. The
                        // right line gets just the crossed repeats, so the echoes change sides.
                        inL = right != nullptr ? (x0 + x1) * 0.5f : x0;
                        inR = 0.0f;
                    }
                    writeLeftRun[static_cast<size_t>(k)] = makeUp * feedback * fL + inL;
                    writeRightRun[static_cast<size_t>(k)] = makeUp * feedback * fR + inR;
                    // The next sample's reads see the count written so far, as if written.
                    filled = juce::jmin(filled + 1, length);
                    writePosition = writePosition + 1 >= length ? 0 : writePosition + 1;
                }

                // The shifter passes the repeats through as they are, its line kept fed.
                mainShifter.feed(shifterLeftRun.data(), shifterRightRun.data(), runLength, p, window);
                // Saturated in place, before the third pass stores these values in the lines.
                fast::tanh(writeLeftRun.data(), writeLeftRun.data(), runLength);
                fast::tanh(writeRightRun.data(), writeRightRun.data(), runLength);

                int position = runWritePosition;
                for (int k = 0; k < runLength; ++k)
                {
                    const int i = runStart + k;
                    writeLoop(position, writeLeftRun[static_cast<size_t>(k)], writeRightRun[static_cast<size_t>(k)]);

                    const auto gainIndex = static_cast<size_t>(i - chunkStart);
                    const float wetGain = wetGains[gainIndex], dryGain = dryGains[gainIndex];
                    // The input is read again because the output takes its place just below; the
                    // first pass has finished with this run's input by now.
                    const float x0 = left[i];
                    const float x1 = right != nullptr ? right[i] : x0;
                    left[i] = wetGain * wetLeftRun[static_cast<size_t>(k)] + dryGain * x0;
                    if (right != nullptr)
                        right[i] = wetGain * wetRightRun[static_cast<size_t>(k)] + dryGain * x1;
                    position = position + 1 >= length ? 0 : position + 1;
                }
            }
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gainIndex = static_cast<size_t>(i % gainChunk);
        // A new chunk of gains every 64 samples; the last one may be shorter, and the ramp must
        // not be stepped past the block.
        if (gainIndex == 0)
            fillGains(juce::jmin(gainChunk, numSamples - i));

        const float x0 = left[i];
        const float x1 = right != nullptr ? right[i] : x0;

        // Taps.
        float dL, dR;
        if (params.freeze)
        {
            dL = read(bufferLeft, frozenLeft);
            dR = read(bufferRight, frozenRight);
        }
        else
        {
            dL = read(bufferLeft, currentLeft);
            dR = read(bufferRight, currentRight);
            if (crossfadeLength > 0)
            {
                // Counted from 1 so that the last step has t = 1: the mix then stands wholly on
                // the target when it becomes the current delay, and nothing jumps.
                const int j = crossfadeCounter + 1;
                const float t = static_cast<float>(j) / static_cast<float>(crossfadeLength);
                dL += (read(bufferLeft, targetLeft) - dL) * t;
                dR += (read(bufferRight, targetRight) - dR) * t;
                crossfadeCounter = j;
                if (j >= crossfadeLength)
                {
                    currentLeft = targetLeft;
                    currentRight = targetRight;
                    crossfadeLength = 0;
                }
            }
        }

        // Diffusion and tone.
        const float P = ((1.0f - diffusion) * dL + diffusion * dR) * (1.0f - toneCoefficient) + toneCoefficient * toneLeft;
        toneLeft = P;
        const float Q = ((1.0f - diffusion) * dR + diffusion * dL) * (1.0f - toneCoefficient) + toneCoefficient * toneRight;
        toneRight = Q;

        // Bucket-brigade stage: clocked sample-and-hold with noise and saturation.
        const float u = blendRamp.getNextValue();
        // Stays true after the character is switched off until its blend has run out.
        const bool character = params.bbd || u > 0.0f;
        if (character)
        {
            if (++clockCounter >= clockPeriod + 1)
            {
                clockCounter = 0;
                // The noise follows the signal: a floor of 0.03 in silence, and full strength once
                // the two levels add up to 0.2425.
                const float s = juce::jlimit(0.0f, 1.0f, 4.0f * (std::abs(P) + std::abs(Q)) + 0.03f);
                const float r = random.next();
                const float v = (2.0f * r - 1.0f) * age * 0.006f * s;
                // The noise enters the two sides with opposite signs.
                float saturatedLeft = P * ageGain + v, saturatedRight = Q * ageGain - v;
                fast::tanh(saturatedLeft, saturatedRight);
                heldLeft = saturatedLeft / ageGain;
                heldRight = saturatedRight / ageGain;
            }
            smoothLeft += (heldLeft - smoothLeft) * smoothing;
            smoothRight += (heldRight - smoothRight) * smoothing;
            // A non-finite value would stay in the smoother for good, so it restarts from the
            // clean signal.
            if (! std::isfinite(smoothLeft) || ! std::isfinite(smoothRight))
            {
                heldLeft = smoothLeft = toneLeft;
                heldRight = smoothRight = toneRight;
            }
            // Slow running averages of both versions' levels; their ratio gives the match gain
            // when the character is switched off.
            bbdAverage += ((std::abs(smoothLeft) + std::abs(smoothRight)) * 0.5f - bbdAverage) * 0.002f;
            cleanAverage += ((std::abs(P) + std::abs(Q)) * 0.5f - cleanAverage) * 0.002f;
        }

        if (levelMatching && ! params.bbd)
        {
            // Once the blend has run out bbdAverage stands still while this one goes on, so the
            // gain holds the level heard before the switch. It ends with a trigger or when the
            // echoes fall below 0.001, and then glides back to 1.
            cleanAverage += ((std::abs(P) + std::abs(Q)) * 0.5f - cleanAverage) * 0.002f;
            if (i % 32 == 0 && ! params.freeze)
            {
                if (trigger || cleanAverage < 0.001f)
                {
                    levelMatching = false;
                    levelMatchRamp.setTargetValue(1.0f);
                }
                else
                {
                    levelMatchRamp.setTargetValue(juce::jlimit(0.2f, 1.0f, bbdAverage / juce::jmax(cleanAverage, 0.00001f)));
                }
            }
        }
        const float matchGain = levelMatchRamp.getNextValue();

        const float wetLeft = u * smoothLeft + matchGain * (1.0f - u) * P;
        const float wetRight = u * smoothRight + matchGain * (1.0f - u) * Q;
        // The match gain is left out here: inside the loop it would be applied again at each
        // repeat.
        float V = u * smoothLeft + (1.0f - u) * P;
        float U = u * smoothRight + (1.0f - u) * Q;
        if (params.pingPong)
            std::swap(V, U);

        // Pitched repeats.
        const float p = pitchRamp.getNextValue();
        float W = V, C = U;
        mainShifter.process(V, U, p, window, W, C);
        // A bad value from the shifter is replaced by the unshifted signal, before it can enter
        // the loop.
        if (! std::isfinite(W) || ! std::isfinite(C))
        {
            W = V;
            C = U;
        }

        float unshifted = 0.08f;
        if (character)
        {
            // The second voice comes in over the first semitone of shift and with the blend, so
            // there is no step at zero pitch.
            const float e = juce::jmin(std::abs(p), 1.0f) * u;
            // The same note an octave to the other side: 7 becomes -5, and -5 becomes 7.
            const float octavePitch = p >= 0.0f ? p - 12.0f : p + 12.0f;
            if (e > 0.0f)
            {
                float oL = 0.0f, oR = 0.0f;
                octaveShifter.process(V, U, octavePitch, window, oL, oR);
                oL = finiteOrZero(oL);
                oR = finiteOrZero(oR);
                // A one-pole high-pass on the second voice, made from the change of its input
                // since the sample before.
                octaveOutLeft = octaveCoefficient * (octaveOutLeft + oL - octaveInLeft);
                octaveInLeft = oL;
                octaveOutRight = octaveCoefficient * (octaveOutRight + oR - octaveInRight);
                octaveInRight = oR;
                // At e = 1 the angle is 45 degrees and both voices get about 0.707, raised by the
                // lift of about 1.155.
                const float angle = e * juce::MathConstants<float>::pi * 0.25f;
                const float lift = 1.0f + 0.15470004f * e;
                float sine, cosine;
                fast::sinCos(angle, sine, cosine);
                W = lift * (sine * octaveOutLeft + cosine * W);
                C = lift * (sine * octaveOutRight + cosine * C);
            }
            else
            {
                // Fed with zeros while unused, so that its line and clock move on.
                float ignoredL = 0.0f, ignoredR = 0.0f;
                octaveShifter.process(0.0f, 0.0f, octavePitch, window, ignoredL, ignoredR);
            }
            // Share of the unshifted signal in the feedback. Two windows of 60 ms make 120 ms,
            // longer than a delay of 100 ms, so 0.65 is taken; a delay of 200 ms takes 0.15.
            unshifted = doubleWindowSamples > currentLeft ? 0.65f : 0.15f;
        }

        // Gate.
        if (stepGate(params, baseDelay, releaseSamples))
        {
            // The loop was just cleared; nothing of this sample's taps is kept, and the next
            // reads must see the empty loop.
            plainReads = false;
        }

        float h = 1.0f, inputEnable = 1.0f;
        if (! params.freeze && params.gateMode != 0)
        {
            // With the gate on but not triggered, input and echoes are both shut off; during
            // release the input still enters while the level falls.
            const bool open = gateArmed || gateReleased;
            h = open ? gateLevel : 0.0f;
            inputEnable = open ? 1.0f : 0.0f;
        }

        // Writing into the loop.
        float writeLeft, writeRight;
        if (params.freeze)
        {
            // Frozen, the raw tap is written back without input, feedback gain, tone or tanh, so
            // the loop does not wear down. The limit of 1.25 lies above what tanh lets in.
            const float a = finiteOrZero(juce::jlimit(-1.25f, 1.25f, dL));
            const float b = finiteOrZero(juce::jlimit(-1.25f, 1.25f, dR));
            writeLeft = params.pingPong ? b : a;
            writeRight = params.pingPong ? a : b;
        }
        else
        {
            float fL = unshifted * V + (1.0f - unshifted) * W;
            float fR = unshifted * U + (1.0f - unshifted) * C;
            if (params.bbd)
            {
                // A DC blocker: the change of the input plus most of the previous output. It keeps
                // an offset from building up over the repeats.
                const float yL = finiteOrZero(fL - dcInLeft + dcCoefficient * dcOutLeft);
                const float yR = finiteOrZero(fR - dcInRight + dcCoefficient * dcOutRight);
                dcInLeft = fL;
                dcInRight = fR;
                dcOutLeft = yL;
                dcOutRight = yR;
                fL = yL;
                fR = yR;
            }
            // Stepped here alone, so the make-up ramp stands still during a freeze.
            const float makeUp = makeUpRamp.getNextValue();
            float inL = x0, inR = x1;
            if (params.pingPong)
            {
                inL = right != nullptr ? (x0 + x1) * 0.5f : x0;
                inR = 0.0f;
            }
            // The highest feedback times the highest make-up is about 1.99; the tanh below holds
            // the loop within -1 to 1 all the same.
            writeLeft = makeUp * feedback * h * fL + inL * inputEnable;
            writeRight = makeUp * feedback * h * fR + inR * inputEnable;
            fast::tanh(writeLeft, writeRight);
        }

        // Tiny loop values would otherwise decay through denormals.
        if (std::abs(toneLeft) < 1.0e-30f)
            toneLeft = 0.0f;
        if (std::abs(toneRight) < 1.0e-30f)
            toneRight = 0.0f;

        writeLoop(writePosition, writeLeft, writeRight);
        filled = juce::jmin(filled + 1, length);

        const float wetGain = wetGains[gainIndex], dryGain = dryGains[gainIndex];
        // The gate acts on the echoes; the dry signal passes whatever its state.
        left[i] = wetGain * wetLeft * h + dryGain * x0;
        if (right != nullptr)
            right[i] = wetGain * wetRight * h + dryGain * x1;

        // Moved last, since the reads and the write of this sample all count from the same
        // position.
        writePosition = writePosition + 1 >= length ? 0 : writePosition + 1;
    }
}
} // namespace ZorvSlotDSP
