#include "dsp/effects/FlangeEffect.h"

#include "dsp/DspHelpers.h"
#include "dsp/SlotParameterReaders.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr int flangeType = FlangeEffect::effectType;
constexpr float maximumDelayMs = 30.0f;
} // namespace

FlangeEffect::FlangeEffect() = default;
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
    smoothedRate = 0.0f;
    rateInitialised = false;
}

void FlangeEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const float mix = readModulatedSlotParameter(context, flangeType, "mix", 1);
    const bool synced = readSlotBool(context, flangeType, "timing");
    const int division = juce::jlimit(0, 7, readSlotInt(context, flangeType, "division"));
    const float freeRate = readModulatedSlotParameter(context, flangeType, "rate", 19);
    const float baseDelayMs = readModulatedSlotParameter(context, flangeType, "baseDelay", 60);
    const float depthMs = readModulatedSlotParameter(context, flangeType, "depth", 32);
    const float feedback = readModulatedSlotParameter(context, flangeType, "feedback", 6);
    const float stereo = readModulatedSlotParameter(context, flangeType, "stereo", 64);
    const float toneHz = readModulatedSlotParameter(context, flangeType, "tone", 24);

    const float targetRate = synced ? syncedCycleRateHz(sweepDivisionBeats(division), context.tempoBpm) : freeRate;
    if (rateInitialised)
    {
        smoothedRate = smoothTowards(smoothedRate, targetRate, sampleRate, numSamples, 0.02);
    }
    else
    {
        smoothedRate = targetRate;
        rateInitialised = true;
    }

    const double rate = sampleRate;
    const double phaseIncrement = static_cast<double>(smoothedRate) / rate;
    const float t = std::exp(-juce::MathConstants<float>::twoPi * toneHz / static_cast<float>(rate));
    const double msToSamples = 0.001 * rate;
    const double rightPhaseOffset = static_cast<double>(stereo) * 0.5;
    const bool hasCapacity = delayLine.getCapacity() > 0;

    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    auto delayAt = [&](double sweepPhase)
    {
        const float sweep = std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(wrapCycle(sweepPhase)));
        const double ms = (static_cast<double>(sweep) * 0.5 + 0.5) * depthMs + baseDelayMs;
        return juce::jmax(0.0, ms * msToSamples);
    };

    // With a silent tone filter the sweep moves on through a silent block as the loop below would.
    if (isSilent(toneMemory, 2) && delayLine.takeSilentBlock(left, right, numSamples))
    {
        for (int i = 0; i < numSamples; ++i)
            phase = wrapCycle(phase + phaseIncrement);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;

        const float vL = delayLine.read(0, delayAt(phase));
        toneMemory[0] = flushTinyState(t * toneMemory[0] + (1.0f - t) * vL);
        const float vR = delayLine.read(1, delayAt(phase + rightPhaseOffset));
        toneMemory[1] = flushTinyState(t * toneMemory[1] + (1.0f - t) * vR);

        if (hasCapacity)
            delayLine.push(toneMemory[0] * feedback + xL, toneMemory[1] * feedback + xR);

        left[i] = xL + (toneMemory[0] - xL) * mix;
        if (right != nullptr)
            right[i] = xR + (toneMemory[1] - xR) * mix;

        phase = wrapCycle(phase + phaseIncrement);
    }
}
} // namespace ZorvSlotDSP
