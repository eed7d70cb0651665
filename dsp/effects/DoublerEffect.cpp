/*
 * Blends each channel with a copy read from a short delay line whose delay drifts on a sine. One
 * phase drives both channels, and it carries over from block to block. Controls are read once per
 * block; each sample then reads the line, pushes input plus feedback, and blends the copies into
 * the buffer.
 */
#include "dsp/effects/DoublerEffect.h"

#include "dsp/DspHelpers.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float maximumDelayMs = 80.0f;
// The right channel drifts this far (in cycles) from the left.
constexpr double rightDriftOffset = 0.47;
} // namespace

DoublerEffect::DoublerEffect()
{
    declareParameters(parameterIds);
}
DoublerEffect::~DoublerEffect() = default;

void DoublerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    // The floor of 1 keeps process from dividing by zero when it turns the rate into a phase step.
    sampleRate = juce::jmax(newSampleRate, 1.0);
    delayLine.prepare(sampleRate, maximumDelayMs);
    reset();
}

void DoublerEffect::reset()
{
    delayLine.restart();
    phase = 0.0;
}

void DoublerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const auto block = stereoBlockOf(buffer);
    if (block.isEmpty())
        return;
    const int numSamples = block.numSamples;

    const float mix = param(Param::mix).modulated(context);
    const float delayMs = param(Param::delay).modulated(context);
    const float detune = param(Param::detune).modulated(context);
    const float rate = param(Param::rate).modulated(context);
    const float depth = param(Param::depth).modulated(context);
    const float width = param(Param::width).modulated(context);
    const float feedback = param(Param::feedback).modulated(context);

    // Drift swing in ms: the detune control scaled to at most 0.27 ms around the base delay.
    const float swingMs = detune / 100.0f * 0.9f * depth;
    const double msToSamples = 0.001 * sampleRate;
    const double phaseIncrement = static_cast<double>(rate) / sampleRate;
    const bool hasCapacity = delayLine.getCapacity() > 0;

    float* const left = block.left;
    float* const right = block.right;

    // Returns a delay in samples, floored at zero because the swing can exceed a very short base
    // delay: 0.1 ms with a drift of -0.27 ms would give -0.17 ms.
    auto delayAt = [&](double driftPhase)
    {
        const float drift = std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(wrapCycle(driftPhase)));
        return juce::jmax(0.0, (static_cast<double>(drift * swingMs) + delayMs) * msToSamples);
    };

    // The drift moves on through a silent block as the loop below would.
    if (delayLine.takeSilentBlock(left, right, numSamples))
    {
        phase = advanceCycle(phase, phaseIncrement, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        // A mono buffer feeds its one channel to both sides of the line, so the right copy still
        // exists for the mid/side sum.
        const float xR = right != nullptr ? right[i] : xL;

        const float tL = delayLine.read(0, delayAt(phase));
        const float tR = delayLine.read(1, delayAt(phase + rightDriftOffset));

        if (hasCapacity)
            delayLine.push(flushTinyState(tL * feedback + xL), flushTinyState(tR * feedback + xR));

        // Width 1 restores the two copies, width 0 makes both the mid. With tL 0.6 and tR 0.2, mid
        // is 0.4 and side 0.2 at width 1, giving 0.6 and 0.2 again.
        const float mid = (tL + tR) * 0.5f;
        const float side = (tL - tR) * 0.5f * width;

        left[i] = xL + (side + mid - xL) * mix;
        if (right != nullptr)
            right[i] = xR + (mid - side - xR) * mix;

        // Wrapping keeps the phase small, so its precision does not fade over a long run.
        phase = wrapCycle(phase + phaseIncrement);
    }
}
} // namespace ZorvSlotDSP
