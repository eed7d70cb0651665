#include "dsp/NullspaceReverbEngine.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
struct Algorithm
{
    float sizeOffset, dampingOffset, widthScale;
};

// ROOM, CHAMBER, PLATE, HALL, CATHEDRAL, DIFFUSION, RESONANT SPACE, VOID.
constexpr Algorithm algorithms[8] {
    {-0.28f, 0.12f, 0.55f}, {-0.15f, 0.05f, 0.72f}, {-0.04f, -0.12f, 0.92f}, {0.08f, 0.0f, 1.0f},
    {0.18f, 0.08f, 1.0f},   {0.12f, -0.08f, 0.95f}, {0.22f, -0.02f, 1.0f},   {0.32f, 0.16f, 1.0f},
};

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr float gravityWindowMs = 75.0f;

double wrapPhase(double phase) noexcept
{
    return phase >= twoPi ? phase - twoPi * std::floor(phase / twoPi) : phase;
}

// The reverb core's rounding leaves a decayed tail circling at about -100 dB for ever
// instead of reaching zero. Once the input is silent, the core's combs sit at that rounding
// floor and the wet signal and the loop and filter states are below this level, the tail is
// cleared so that the silence shortcut can engage.
constexpr float tailFloor = 1.0e-4f;

bool lineSilent(const std::vector<float>& line) noexcept
{
    return isSilent(line.data(), static_cast<int>(line.size()));
}
} // namespace

NullspaceReverbEngine::NullspaceReverbEngine() = default;

FreeverbCore::Parameters NullspaceReverbEngine::coreParameters(const ReverbParams& params) noexcept
{
    const auto& a = algorithms[juce::jlimit(0, 7, params.algorithm)];
    const float decayShare = juce::jlimit(0.0f, 1.0f, static_cast<float>(std::log(1.0 + juce::jmax(static_cast<double>(params.decay), 0.1)) / std::log(31.0)));

    FreeverbCore::Parameters p;
    p.roomSize = juce::jlimit(0.0f, 1.0f, params.size * 0.55f + decayShare * 0.45f + a.sizeOffset);
    p.damping = juce::jlimit(0.0f, 1.0f, a.dampingOffset + params.damping);
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = juce::jlimit(0.0f, 1.0f, a.widthScale * params.width);
    p.freezeMode = params.freeze ? 1.0f : 0.0f;
    return p;
}

double NullspaceReverbEngine::gateLengthSeconds(const ReverbParams& params, double tempoBpm) noexcept
{
    const double tempo = tempoBpm > 0.0 ? juce::jlimit(20.0, 400.0, tempoBpm) : 120.0;
    // "1/32" to "4 BARS": the same note values as the sweep divisions.
    return params.gateSync ? 60.0 / tempo * sweepDivisionBeats(juce::jlimit(0, 7, params.gateDivision))
                           : juce::jmax(static_cast<double>(params.gateLength) * 0.001, 0.005);
}

void NullspaceReverbEngine::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = juce::jmax(newSampleRate, 1.0);
    reverb.setSampleRate(sampleRate);

    const int bufferLength = juce::jmax(8192, maximumBlockSize);
    dryBuffer.setSize(2, bufferLength);
    wetBuffer.setSize(2, bufferLength);
    spareBuffer.setSize(2, bufferLength);
    spareBuffer.clear();

    wetRampLength = juce::jmax(1, static_cast<int>(sampleRate * wetRampSeconds));

    preDelayLength = static_cast<int>(std::ceil(0.5 * sampleRate)) + 8;
    preDelayLeft.assign(static_cast<size_t>(preDelayLength), 0.0f);
    preDelayRight.assign(static_cast<size_t>(preDelayLength), 0.0f);

    shifter.prepare(sampleRate, 180.0f);
    gravityFeedbackRamp.reset(static_cast<int>(std::floor(0.035 * sampleRate)));
    gravityPitchRamp.reset(static_cast<int>(std::floor(0.04 * sampleRate)));

    lowCutFilter.prepare(sampleRate);
    highCutFilter.prepare(sampleRate);
    lowCutFilter.setType(StateVariableFilter::Type::highpass);
    highCutFilter.setType(StateVariableFilter::Type::lowpass);
    reset();
}

void NullspaceReverbEngine::reset() noexcept
{
    reverb.clear();
    dryBuffer.clear();
    wetBuffer.clear();
    spareBuffer.clear();
    std::fill(preDelayLeft.begin(), preDelayLeft.end(), 0.0f);
    std::fill(preDelayRight.begin(), preDelayRight.end(), 0.0f);
    writePosition = 0;
    shifter.reset();
    gravityLeft = gravityRight = 0.0f;
    gravityFeedbackRamp.setCurrentAndTargetValue(0.0f);
    gravityPitchRamp.setCurrentAndTargetValue(0.0f);
    lowCutFilter.reset();
    highCutFilter.reset();
    gateOpen = false;
    gateCountdown = 0.0;
    gateLevel = 1.0f;
    aboveBefore = false;
    knownSilent = false;
    wetSilent = false;
    recheckCountdown = 0;
    wetResting = false;
    wetRampDone = 0;
}

void NullspaceReverbEngine::updateFilters(const ReverbParams& params) noexcept
{
    lowCutFilter.setCutoffFrequency(juce::jlimit(20.0f, 2000.0f, params.lowCut));
    highCutFilter.setCutoffFrequency(params.highCut < 1000.0f ? 1000.0f : juce::jmin(params.highCut, static_cast<float>(0.45 * sampleRate)));
}

float NullspaceReverbEngine::readPreDelay(const std::vector<float>& line, double delaySamples) const noexcept
{
    double position = static_cast<double>(writePosition) - delaySamples;
    while (position < 0.0)
        position += static_cast<double>(preDelayLength);
    const int index = juce::jlimit(0, preDelayLength - 1, static_cast<int>(position));
    const int next = index + 1 >= preDelayLength ? 0 : index + 1;
    const float fraction = static_cast<float>(position - static_cast<double>(index));
    const float a = line[static_cast<size_t>(index)];
    return a + (line[static_cast<size_t>(next)] - a) * fraction;
}

bool NullspaceReverbEngine::engineSilent(int numSamples) noexcept
{
    if (knownSilent)
        return true;

    if (! wetSilent || ! (std::abs(gravityLeft) < tailFloor) || ! (std::abs(gravityRight) < tailFloor)
        || ! isFilterBelow(lowCutFilter, tailFloor) || ! isFilterBelow(highCutFilter, tailFloor)
        || ! reverb.dampingStatesAtRoundingFloor())
        return false;

    if (recheckCountdown > 0)
    {
        recheckCountdown -= numSamples;
        return false;
    }

    if (lineSilent(preDelayLeft) && lineSilent(preDelayRight) && reverb.combsAtRoundingFloor()
        && shifter.isBelow(tailFloor))
    {
        // Below the floor the rest of the tail is dropped; positions, phases and ramps keep time.
        std::fill(preDelayLeft.begin(), preDelayLeft.end(), 0.0f);
        std::fill(preDelayRight.begin(), preDelayRight.end(), 0.0f);
        reverb.clearTail();
        shifter.clearStore();
        gravityLeft = gravityRight = 0.0f;
        lowCutFilter.reset();
        highCutFilter.reset();
        knownSilent = true;
        return true;
    }

    recheckCountdown = static_cast<int>(0.25 * sampleRate);
    return false;
}

void NullspaceReverbEngine::process(juce::AudioBuffer<float>& buffer, const ReverbParams& params, double tempoBpm, bool trigger) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);
    if (numSamples < 1 || numChannels < 1 || preDelayLength < 1)
        return;

    const int chunkLength = dryBuffer.getNumSamples();
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin(chunkLength, numSamples - start);
        float* left = buffer.getWritePointer(0, start);
        float* right = numChannels > 1 ? buffer.getWritePointer(1, start) : nullptr;
        processChunk(left, right, n, params, tempoBpm, trigger && start == 0);
    }
}

void NullspaceReverbEngine::processChunk(float* left, float* right, int n, const ReverbParams& params, double tempoBpm,
                                      bool trigger) noexcept
{
    float* dryL = dryBuffer.getWritePointer(0);
    float* dryR = dryBuffer.getWritePointer(1);
    std::copy(left, left + n, dryL);
    std::copy(right != nullptr ? right : left, (right != nullptr ? right : left) + n, dryR);

    // Gate triggering.
    const double lengthSeconds = gateLengthSeconds(params, tempoBpm);
    const float threshold = params.gateThreshold <= -100.0f ? 0.0f : std::pow(10.0f, params.gateThreshold / 20.0f);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = juce::jmax(peak, std::abs(dryL[i]), std::abs(dryR[i]));
    const bool above = threshold <= peak;
    const bool rising = above && ! aboveBefore;
    aboveBefore = above;

    if (params.gateEnabled)
    {
        if (trigger || rising)
        {
            const double countdown = juce::jmax(static_cast<double>(params.gateHold), 0.0) * 0.001 * sampleRate + lengthSeconds * sampleRate;
            bool set = true;
            if (params.gateRetrigger == 1)
                gateCountdown = gateOpen ? juce::jmax(countdown, gateCountdown) : countdown;
            else if (params.gateRetrigger >= 2)
                set = ! gateOpen;
            if (set && params.gateRetrigger != 1)
                gateCountdown = countdown;
            if (set)
            {
                gateOpen = true;
                gateLevel = 1.0f;
            }
        }
        if (! gateOpen && gateCountdown <= 0.0)
            gateLevel = 0.0f;
    }
    else
    {
        gateOpen = false;
        gateLevel = 1.0f;
        aboveBefore = false;
    }

    reverb.setParameters(coreParameters(params));

    const double preDelay = juce::jlimit(1.0, static_cast<double>(preDelayLength - 4),
                                         juce::jlimit(0.0, 250.0, static_cast<double>(params.preDelay)) * 0.001 * sampleRate);
    const double depth = juce::jlimit(0.0, 1.0, static_cast<double>(params.motionDepth)) * 0.004 * sampleRate;
    const double increment = juce::jlimit(0.01, 8.0, static_cast<double>(params.motionRate)) * twoPi / sampleRate;
    gravityFeedbackRamp.setTargetValue(juce::jlimit(0.0f, 0.62f, params.gravityFeedback));
    gravityPitchRamp.setTargetValue(juce::jlimit(-12.0f, 12.0f, params.gravity));

    const double releaseSamples = juce::jmax(juce::jmax(static_cast<double>(params.gateRelease), 0.0) * 0.001 * sampleRate, 1.0);
    const float releaseStep = static_cast<float>(1.0 / releaseSamples);
    auto stepGate = [this, releaseStep, &params]()
    {
        if (! params.gateEnabled || ! gateOpen)
            return;
        if (gateCountdown > 0.0)
        {
            gateCountdown -= 1.0;
        }
        else
        {
            gateLevel = juce::jmax(gateLevel - releaseStep, 0.0f);
            if (gateLevel <= 0.0f)
                gateOpen = false;
        }
    };

    // Silence shortcut: the reverb and the loop are skipped; phases, ramps and gate keep time.
    // The tail test (which may clear a tail below the floor) runs also with the shortcut off,
    // so that both ways hold the same state.
    if (isSilent(dryL, n) && isSilent(dryR, n) && engineSilent(n) && silenceShortcutEnabled)
    {
        for (int i = 0; i < n; ++i)
            motionPhase = wrapPhase(motionPhase + increment);
        // A ramp at rest does not move: only a moving one is stepped.
        for (int i = 0; i < n && gravityFeedbackRamp.isSmoothing(); ++i)
            gravityFeedbackRamp.getNextValue();
        if (gravityPitchRamp.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                shifter.processSilence(1, gravityPitchRamp.getNextValue(), gravityWindowMs);
        }
        else
        {
            shifter.processSilence(n, gravityPitchRamp.getTargetValue(), gravityWindowMs);
        }
        writePosition = (writePosition + n) % preDelayLength;
        skipReverb(reverb, n);
        updateFilters(params);
        for (int i = 0; i < n && params.gateEnabled && gateOpen; ++i)
            stepGate();
        // The wet ramp keeps time too, so a mix raised in silence has ramped in by the first sound.
        if (wetResting)
        {
            if (params.mix <= 0.0f)
                wetRampDone = 0;
            else if ((wetRampDone += n) >= wetRampLength)
                wetResting = false;
        }
        return;
    }
    knownSilent = false;

    float* wetL = wetBuffer.getWritePointer(0);
    float* wetR = wetBuffer.getWritePointer(1);
    const double maxDelay = static_cast<double>(preDelayLength - 4);
    // The motion sine as a rotating phasor, in double and restarted from the phase every chunk:
    // it moves the pre-delay taps by up to 0.004 s, where float precision would be audible.
    double sine = std::sin(motionPhase), cosine = std::cos(motionPhase);
    const double stepSine = std::sin(increment), stepCosine = std::cos(increment);
    auto readInputs = [&](int i, float loopGain, float& V, float& U) noexcept
    {
        const double s = sine;
        const double rotated = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = rotated;
        motionPhase = wrapPhase(motionPhase + increment);
        preDelayLeft[static_cast<size_t>(writePosition)] = dryL[i];
        preDelayRight[static_cast<size_t>(writePosition)] = dryR[i];
        V = readPreDelay(preDelayLeft, juce::jlimit(1.0, maxDelay, preDelay + s * depth)) + loopGain * gravityLeft;
        U = readPreDelay(preDelayRight, juce::jlimit(1.0, maxDelay, preDelay - s * depth)) + loopGain * gravityRight;
        writePosition = writePosition + 1 >= preDelayLength ? 0 : writePosition + 1;
    };
    auto loopGainOf = [](float k, float g) noexcept
    {
        const float w = juce::jlimit(0.0f, 1.0f, std::abs(g) / 3.0f);
        return k * w * w * 0.88f;
    };
    // The gravity loop takes the reverb's output after the pitch shifter.
    auto feedGravity = [&](float V, float U, float g) noexcept
    {
        float shiftedL = V, shiftedR = U;
        shifter.process(V, U, g, gravityWindowMs, shiftedL, shiftedR);
        if (! std::isfinite(shiftedL))
            shiftedL = V;
        if (! std::isfinite(shiftedR))
            shiftedR = U;
        float loopLeft = (0.12f * V + 0.88f * shiftedL) * 0.7f, loopRight = (0.12f * U + 0.88f * shiftedR) * 0.7f;
        fast::tanh(loopLeft, loopRight);
        gravityLeft += (loopLeft - gravityLeft) * 0.82f;
        gravityRight += (loopRight - gravityRight) * 0.82f;
        if (! std::isfinite(gravityLeft) || ! std::isfinite(gravityRight))
            gravityLeft = gravityRight = 0.0f;
        // Tiny loop values would otherwise linger as denormals.
        if (std::abs(gravityLeft) < 1.0e-30f)
            gravityLeft = 0.0f;
        if (std::abs(gravityRight) < 1.0e-30f)
            gravityRight = 0.0f;
    };

    const bool loopOpen = gravityFeedbackRamp.isSmoothing() || gravityPitchRamp.isSmoothing()
                          || ! (loopGainOf(gravityFeedbackRamp.getTargetValue(), gravityPitchRamp.getTargetValue()) <= 0.0f);
    if (loopOpen)
    {
        for (int i = 0; i < n; ++i)
        {
            const float k = gravityFeedbackRamp.getNextValue();
            const float g = gravityPitchRamp.getNextValue();
            float V, U;
            readInputs(i, loopGainOf(k, g), V, U);
            fast::tanh(V, U);
            reverb.processStereoSample(V, U);
            feedGravity(V, U, g);
            wetL[i] = V;
            wetR[i] = U;
        }
    }
    else
    {
        // Nothing of the output comes back into the input (a zero loop gain adds only a signed
        // zero, which the reverb's rounding clears): inputs, reverb and loop a chunk at a time.
        const float g = gravityPitchRamp.getTargetValue();
        for (int i = 0; i < n; ++i)
        {
            gravityFeedbackRamp.getNextValue();
            gravityPitchRamp.getNextValue();
            readInputs(i, 0.0f, wetL[i], wetR[i]);
        }
        fast::tanh(wetL, wetL, n);
        fast::tanh(wetR, wetR, n);
        reverb.processStereoBlock(wetL, wetR, n);
        // Each step of a gravity state keeps 0.18 of the last, so after 24 steps what came
        // before weighs below 1e-17: with the loop closed nothing else reads them, and only the
        // chunk's last samples need computing. The shifter's line takes every sample.
        constexpr int gravityMemory = 24;
        const int settled = std::max(0, n - gravityMemory);
        for (int i = 0; i < settled; ++i)
            shifter.feed(wetL[i], wetR[i], g, gravityWindowMs);
        for (int i = settled; i < n; ++i)
            feedGravity(wetL[i], wetR[i], g);
    }

    updateFilters(params);
    const float wetMix = juce::jlimit(0.0f, 1.0f, params.mix);
    if (wetMix <= 0.0f)
    {
        // At mix 0 the wet is not heard: the lines above stay fed, but the output filters, whose
        // memory is milliseconds, rest cleared, and the wet share ramps in from them when the
        // mix rises. The buffer already holds the dry signal.
        if (! wetResting)
        {
            lowCutFilter.reset();
            highCutFilter.reset();
            wetResting = true;
        }
        wetRampDone = 0;
        wetSilent = isBelow(wetL, n, tailFloor) && isBelow(wetR, n, tailFloor);
        for (int i = 0; i < n; ++i)
            stepGate();
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        wetL[i] = highCutFilter.processSample(0, lowCutFilter.processSample(0, wetL[i]));
        wetR[i] = highCutFilter.processSample(1, lowCutFilter.processSample(1, wetR[i]));
    }
    // Filter states far below hearing are dropped so that a silent tail can end.
    if (isFilterBelow(lowCutFilter, 1.0e-20f))
        lowCutFilter.reset();
    if (isFilterBelow(highCutFilter, 1.0e-20f))
        highCutFilter.reset();
    wetSilent = isBelow(wetL, n, tailFloor) && isBelow(wetR, n, tailFloor);

    const float exponent = std::pow(2.0f, 2.0f * juce::jlimit(-1.0f, 1.0f, params.gateCurve));
    const float rampStep = 1.0f / static_cast<float>(wetRampLength);
    for (int i = 0; i < n; ++i)
    {
        stepGate();
        float gain = params.gateEnabled ? juce::jlimit(0.0f, 1.0f, gateLevel) : 1.0f;
        if (gain != 1.0f && gain != 0.0f && exponent != 1.0f)
            gain = std::pow(gain, exponent);
        float mix = wetMix;
        if (wetResting)
        {
            const int done = wetRampDone + i + 1;
            mix = done >= wetRampLength ? wetMix : wetMix * static_cast<float>(done) * rampStep;
        }
        left[i] = gain * wetL[i] * mix + (1.0f - mix) * dryL[i];
        if (right != nullptr)
            right[i] = gain * wetR[i] * mix + (1.0f - mix) * dryR[i];
    }
    if (wetResting)
    {
        wetRampDone += n;
        if (wetRampDone >= wetRampLength)
            wetResting = false;
    }
}
} // namespace ZorvSlotDSP
