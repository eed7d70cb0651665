/*
 * Plays up to twelve overlapping grains from a long delay line and mixes them with the input. Each
 * sample may start a grain, then sums the active ones under their envelopes and either records
 * input plus feedback or, while frozen, moves a loop offset instead. A grain keeps the delays,
 * step and length it started with, so control changes reach only later grains. Freezing stops all
 * writes to the line, and readFrozen then makes its last stretch repeat.
 */
#include "dsp/effects/GranularEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{

// Stops decaying feedback from sinking into subnormal numbers, which can be slow to compute. A NaN
// fails the comparison and passes through unchanged.
float flushTiny(float v) noexcept
{
    return std::abs(v) < 1.0e-15f ? 0.0f : v;
}
} // namespace

GranularEffect::GranularEffect()
{
    declareParameters(parameterIds);
}
GranularEffect::~GranularEffect() = default;

void GranularEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    line.prepare(sampleRate, lineMilliseconds);
    restart();
}

void GranularEffect::reset()
{
    line.restart();
    restart();
}

void GranularEffect::restart() noexcept
{
    for (auto& grain : grains)
        grain = Grain{};
    // A count of zero makes the very next sample start a grain.
    spawnCountdown = 0;
    frozen = false;
    loopLength = 0;
    loopOffset = 0.0;
}

int GranularEffect::getActiveGrainCount() const noexcept
{
    int count = 0;
    for (const auto& grain : grains)
        count += grain.active ? 1 : 0;
    return count;
}

// Folds a delay into the loop, giving a position from 1 up to but not including loopLength. With
// loopLength 128 the span is 127; delay 10 at offset 20 gives -11, which wraps to 116 and reads at
// 117. The growing offset shortens the delay, standing in for a write position that no longer
// moves.
float GranularEffect::readFrozen(int channel, double delay) const noexcept
{
    // Freezing a nearly empty line leaves no usable loop, so it plays silence; the test also keeps
    // the span from being zero in fmod.
    if (loopLength <= 2)
        return 0.0f;
    const double span = static_cast<double>(loopLength - 1);
    double r = std::fmod(delay - loopOffset - 1.0, span);
    if (r < 0.0)
        r += span;
    return line.read(channel, r + 1.0);
}

void GranularEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const float mix = param(Param::mix).modulated(context);
    const bool synced = param(Param::timing).on();
    // Modulation can land between divisions, so the value is rounded first and then held to 0 to
    // 23.
    const int division = juce::jlimit(0, 23, static_cast<int>(std::nearbyint(param(Param::division).modulated(context))));
    const float freeDelayMs = param(Param::delay).modulated(context);
    const float attackMs = param(Param::attack).modulated(context);
    const float holdMs = param(Param::grainHold).modulated(context);
    const float spacingMs = param(Param::grainSpacing).modulated(context);
    const float waveSpacingMs = param(Param::waveSpacing).modulated(context);
    const float pitch = param(Param::pitch).modulated(context);
    const float density = param(Param::density).modulated(context);
    const float speed = param(Param::rate).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);
    const bool freezeOn = param(Param::freeze).modulated(context) >= 0.5f;

    double bpm = context.tempoBpm;
    // A tempo of zero or below falls back to 120, where one beat lasts 500 ms; others are held to
    // 20 to 400.
    bpm = bpm > 0.0 ? juce::jlimit(20.0, 400.0, bpm) : 120.0;
    const double delayMs = synced ? 60.0 / bpm * noteDivisionBeats(division) * 1000.0 : static_cast<double>(freeDelayMs);

    // Runs only when the freeze state flips, so the loop keeps its length while frozen even if the
    // delay or hold controls move.
    if (freezeOn != frozen)
    {
        loopOffset = 0.0;
        if (freezeOn)
        {
            // Long enough for the delay, the right channel's extra spacing and the hold: 500, 100
            // and 200 ms at 48 kHz come to about 38408 samples. The recorded amount is the last
            // limit, so a loop can be shorter than 128.
            const double wanted = std::ceil((static_cast<double>(waveSpacingMs) + delayMs + static_cast<double>(holdMs)) * 0.001 * sampleRate) + 8.0;
            loopLength = static_cast<int>(juce::jmin(juce::jmax(wanted, 128.0), static_cast<double>(line.getFilledCount())));
        }
        else
        {
            loopLength = 0;
        }
        frozen = freezeOn;
    }

    const double maximumDelay = juce::jmax(static_cast<double>(line.getCapacity() - 2), 1.0);
    const double delaySamples = juce::jlimit(1.0, maximumDelay, delayMs * 0.001 * sampleRate);
    // Higher density packs grains closer: 100 ms at density 2 and 48 kHz is one every 2400
    // samples. The floor of 0.1 avoids a division by zero.
    const double spacingSamples = static_cast<double>(spacingMs) * 0.001 * sampleRate / static_cast<double>(juce::jmax(density, 0.1f));
    int spawnInterval = static_cast<int>(spacingSamples);
    if (spacingSamples < 2.0)
        spawnInterval = 1;

    const int grainLength = juce::jmax(8, static_cast<int>(static_cast<double>(holdMs) * 0.001 * sampleRate));
    const int attackLength = juce::jmax(1, static_cast<int>(static_cast<double>(attackMs) * 0.001 * sampleRate));
    const double rightDelay = juce::jlimit(1.0, maximumDelay, delaySamples + static_cast<double>(waveSpacingMs) * 0.001 * sampleRate);
    // Read speed relative to real time: 12 semitones up at a rate of 1 gives 2.
    const double step = std::pow(2.0, static_cast<double>(pitch) / 12.0) * static_cast<double>(speed);

    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        // Tests the count before the decrement, so an interval of N starts grains exactly N
        // samples apart. The count restarts even when all slots are busy, in which case that grain
        // is dropped.
        const int before = spawnCountdown--;
        if (before <= 1)
        {
            spawnCountdown = spawnInterval;
            for (auto& grain : grains)
            {
                if (grain.active)
                    continue;
                grain.active = true;
                grain.age = 0;
                grain.length = grainLength;
                grain.attackLength = attackLength;
                grain.delayLeft = delaySamples;
                grain.delayRight = rightDelay;
                grain.step = step;
                // A grain read faster than real time closes on the write position; it ends
                // where its delay would fall below one sample, with its release fitted to
                // that end, instead of wrapping to the oldest audio of the line.
                if (step > 1.0 && !frozen)
                {
                    // The channel nearer the write position sets the limit. A delay of 4801 at
                    // step 2 leaves room for 4801 reads, the last at a delay of exactly 1.
                    const double room = juce::jmin(delaySamples, rightDelay) - 1.0;
                    const double reads = std::floor(room / (step - 1.0)) + 1.0;
                    if (reads < static_cast<double>(grain.length))
                        grain.length = juce::jmax(1, static_cast<int>(reads));
                }
                break;
            }
        }

        float sumL = 0.0f, sumR = 0.0f, envelopeSum = 0.0f;
        for (auto& grain : grains)
        {
            if (!grain.active)
                continue;
            if (!frozen && (grain.delayLeft < 1.0 || grain.delayRight < 1.0))
            {
                // A grain begun while frozen may outrun the write position once recording resumes.
                grain.active = false;
                continue;
            }
            // Rises over attackLength and falls over the same length. With length 1000 and attack
            // 100, ages 50 and 950 give 0.5 and the middle holds 1; a grain shorter than two
            // attacks never reaches 1.
            const float envelope = juce::jlimit(0.0f, 1.0f,
                                                static_cast<float>(juce::jmin(grain.age, grain.length - grain.age))
                                                    / static_cast<float>(grain.attackLength));
            const float sampleL = frozen ? readFrozen(0, grain.delayLeft) : line.read(0, grain.delayLeft);
            const float sampleR = frozen ? readFrozen(1, grain.delayRight) : line.read(1, grain.delayRight);
            sumL += envelope * sampleL;
            sumR += envelope * sampleR;
            envelopeSum += envelope;

            // Each push already moves the line on by one sample, so a step of 1 leaves the delay
            // unchanged and a step of 2 shortens it by one.
            grain.delayLeft -= grain.step - 1.0;
            grain.delayRight -= grain.step - 1.0;
            if (++grain.age >= grain.length)
                grain.active = false;
        }

        // Scales down only overlaps above unity, such as 1 and 0.5 divided by 1.5, so a lone grain
        // keeps its fades.
        if (envelopeSum > 1.0f)
        {
            sumL /= envelopeSum;
            sumR /= envelopeSum;
        }

        if (frozen)
        {
            if (loopLength > 2)
            {
                // Wraps at loopLength - 1, the same span readFrozen uses; the two must agree or
                // the loop would jump.
                loopOffset += 1.0;
                if (loopOffset >= static_cast<double>(loopLength - 1))
                    loopOffset -= static_cast<double>(loopLength - 1);
            }
        }
        else
        {
            line.push(flushTiny(sumL * feedback + inL), flushTiny(sumR * feedback + inR));
        }

        left[i] = inL + (sumL - inL) * mix;
        if (right != nullptr)
            right[i] = inR + (sumR - inR) * mix;
    }
}
} // namespace ZorvSlotDSP
