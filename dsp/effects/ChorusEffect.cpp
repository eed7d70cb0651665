/*
 * Averages two to six delayed copies of the input, each swept by a sine at its own phase, then
 * sets their stereo width and mixes them with the dry signal. For each sample the voices are read
 * first and the input plus feedback is pushed afterwards, so the voices hear earlier samples. The
 * delay line and one shared phase, counted in cycles, carry over between blocks. prepare sizes the
 * line before it resets the state.
 */
#include "dsp/effects/ChorusEffect.h"

#include "dsp/DspHelpers.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float maximumDelayMs = 110.0f;
// Longest voice delay as a fraction of the sample rate; with the odd voices' 1.5 % extra it
// stays inside the 110 ms line.
constexpr double longestDelaySeconds = 0.105;
// The longest stretched delay is 105 ms times 1.015, about 106.6 ms.
constexpr double oddVoiceStretch = 1.015;
} // namespace

ChorusEffect::ChorusEffect()
{
    declareParameters(parameterIds);
}
ChorusEffect::~ChorusEffect() = default;

void ChorusEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    delayLine.prepare(sampleRate, maximumDelayMs);
    reset();
}

void ChorusEffect::reset()
{
    delayLine.restart();
    phase = 0.0;
}

void ChorusEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const auto block = stereoBlockOf(buffer);
    if (block.isEmpty())
        return;
    const int numSamples = block.numSamples;

    const float mix = param(Param::mix).modulated(context);
    const float rate = param(Param::rate).modulated(context);
    const float delayMs = param(Param::delay).modulated(context);
    const float depthMs = param(Param::depth).modulated(context);
    const float spread = param(Param::spread).modulated(context);
    const float prism = param(Param::prism).modulated(context);
    // Staying inside 0.9 either way keeps the feedback gain below one per pass.
    const float feedback = juce::jlimit(-0.9f, 0.9f, param(Param::feedback).modulated(context));
    const float width = param(Param::width).modulated(context);
    // The upper limit also protects the fixed-size voice arrays below.
    const int voices = juce::jlimit(minimumVoices, maximumVoices,
                                    static_cast<int>(std::nearbyint(param(Param::voices).modulated(context))));

    const double msToSamples = 0.001 * sampleRate;
    const double longestDelay = longestDelaySeconds * sampleRate;
    const double phaseIncrement = static_cast<double>(rate) / sampleRate;
    const double voiceCount = static_cast<double>(voices);
    const auto voiceDivisor = static_cast<float>(voices);
    // A line without memory is not written to, though the rest of the loop still runs.
    const bool hasCapacity = delayLine.getCapacity() > 0;

    // Per-voice constants of the block: phase offset and depth fan.
    double voicePhaseOffset[maximumVoices];
    double voiceDepthMs[maximumVoices];
    for (int j = 0; j < voices; ++j)
    {
        // Four voices at full spread start at 0, 0.25, 0.5 and 0.75 of a cycle; zero spread moves
        // them together.
        voicePhaseOffset[j] = static_cast<double>(j) / voiceCount * spread;
        // Centred on 1, so the average depth stays the same: four voices at a prism of 1 get
        // factors 0.82, 0.94, 1.06 and 1.18.
        const double fan = (static_cast<double>(j) - (voiceCount - 1.0) * 0.5) * prism * 0.12 + 1.0;
        voiceDepthMs[j] = depthMs * fan;
    }

    float* const left = block.left;
    float* const right = block.right;

    // The sweep moves on through a silent block as the loop below would.
    if (delayLine.takeSilentBlock(left, right, numSamples))
    {
        // The phase must advance here too, or the sweep would stall during silence and resume at a
        // different point.
        phase = advanceCycle(phase, phaseIncrement, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;

        float leftSum = 0.0f;
        float rightSum = 0.0f;
        for (int j = 0; j < voices; ++j)
        {
            const auto voicePhase = static_cast<float>(wrapCycle(voicePhaseOffset[j] + phase));
            // Shifted to the range 0 to 1, so with a positive depth the sweep lengthens the delay
            // and the dialled delay is the shortest point.
            const float sweep = std::sin(juce::MathConstants<float>::twoPi * voicePhase) * 0.5f + 0.5f;
            double dA = (static_cast<double>(sweep) * voiceDepthMs[j] + delayMs) * msToSamples;
            // The current input is pushed after the reads, so a delay below one sample would ask
            // for something not yet stored.
            dA = dA < 1.0 ? 1.0 : juce::jmin(dA, longestDelay);

            // Odd voices cross channels and read slightly later on the right.
            const bool odd = (j & 1) != 0;
            const double dB = odd ? dA * oddVoiceStretch : dA;
            leftSum += delayLine.read(odd ? 1 : 0, dA);
            rightSum += delayLine.read(odd ? 0 : 1, dB);
        }

        // Dividing by the voice count keeps the level from rising as voices are added.
        const float wL = leftSum / voiceDivisor;
        const float wR = rightSum / voiceDivisor;

        // Feedback takes the averaged voices before the width stage, so width does not alter what
        // recirculates.
        if (hasCapacity)
            delayLine.push(flushTinyState(xL + wL * feedback), flushTinyState(xR + wR * feedback));

        // Width scales the difference between the channels: 0 makes the wet signal mono and 1
        // leaves it as it was.
        const float mid = (wL + wR) * 0.5f;
        const float side = (wL - wR) * 0.5f * width;

        left[i] = xL + (mid + side - xL) * mix;
        if (right != nullptr)
            right[i] = xR + (mid - side - xR) * mix;

        phase = wrapCycle(phase + phaseIncrement);
    }
}
} // namespace ZorvSlotDSP
