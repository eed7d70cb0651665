/*
 * Runs a feedback delay engine on each block, reading the slot's settings afresh and handing them
 * over with the tempo and a trigger flag. A start-up stage in front of the engine holds the mix at
 * zero for one delay time, then raises it in block-sized steps over about 50 ms. Its three fields
 * carry over between blocks, and both prepare and reset re-arm them. The prepare call must come
 * first, because the engine and the sample counts depend on the sample rate.
 */
#include "dsp/effects/LegacyDelay.h"

#include "dsp/SlotParameterReaders.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr int delayType = LegacyDelay::effectType;

int roundHalfEven(float value) noexcept
{
    // NaN and infinity become 0, since converting them to int is undefined. The clamp below keeps
    // large finite values within int range. Under the default rounding mode ties go to the even
    // number, so 2.5 gives 2 and 3.5 gives 4.
    if (! std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e6f, 1.0e6f, value)));
}
} // namespace

LegacyDelay::LegacyDelay() = default;
LegacyDelay::~LegacyDelay() = default;

void LegacyDelay::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    engine.prepare(sampleRate);
    startUpActive = true;
    // -1 means the mute length is not known yet; process works it out later, because it needs the
    // tempo and the delay time.
    muteCountdown = -1;
    fadeLevel = 0.0f;
}

void LegacyDelay::reset()
{
    engine.reset();
    startUpActive = true;
    muteCountdown = -1;
    fadeLevel = 0.0f;
}

DelayParams LegacyDelay::readParams(const EffectProcessContext& context)
{
    DelayParams p;
    p.mix = readModulatedSlotParameter(context, delayType, "mix", 1);
    p.feedback = readModulatedSlotParameter(context, delayType, "feedback", 6);
    p.tone = readModulatedSlotParameter(context, delayType, "tone", 24);
    p.pingPong = readSlotBool(context, delayType, "pingPong");
    p.freeze = readModulatedSlotParameter(context, delayType, "freeze", 47) >= 0.5f;
    p.sync = readSlotBool(context, delayType, "timing");
    p.time = readModulatedSlotParameter(context, delayType, "time", 23);
    p.division = roundHalfEven(readModulatedSlotParameter(context, delayType, "division", 27));
    p.stereoOffset = readModulatedSlotParameter(context, delayType, "stereoOffset", 64);
    p.diffusion = readModulatedSlotParameter(context, delayType, "diffusion", 32);
    p.bbd = readSlotBool(context, delayType, "bbd");
    p.bbdAge = readSlotParameter(context, delayType, "bbdAge");
    p.bbdClock = readSlotParameter(context, delayType, "bbdClock");
    p.bbdStages = readSlotInt(context, delayType, "bbdStages");
    p.pitch = readModulatedSlotParameter(context, delayType, "pitch", 20);
    p.pitchWindow = readModulatedSlotParameter(context, delayType, "pitchWindow", 38);
    // A modulated switch counts as on from 0.5 upwards. When it is off, gateMode is forced to 0
    // whatever the slot has stored.
    const bool gateEnabled = readModulatedSlotParameter(context, delayType, "gateEnabled", 26) >= 0.5f;
    p.gateMode = gateEnabled ? readSlotInt(context, delayType, "gateMode") : 0;
    p.gateRepeats = roundHalfEven(readModulatedSlotParameter(context, delayType, "gateRepeats", 28));
    p.gateTime = readModulatedSlotParameter(context, delayType, "gateTime", 25);
    p.gateRelease = readSlotParameter(context, delayType, "gateRelease");
    p.hardCutoff = readSlotInt(context, delayType, "gateCutoff") == 0;
    return p;
}

void LegacyDelay::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    auto params = readParams(context);
    const bool trigger = context.noteOn || context.transient;
    const int numSamples = buffer.getNumSamples();

    // With the mix practically at zero the start-up stage is finished at once, so raising the mix
    // later is heard without a mute or fade. The engine still runs below.
    if (params.mix <= 0.0001f)
    {
        muteCountdown = 0;
        fadeLevel = 1.0f;
        startUpActive = false;
    }
    else if (startUpActive)
    {
        if (muteCountdown < 0)
        {
            // The length is fixed once per start-up, so later tempo or time changes do not move
            // it. The tempo floor of 20 rules out division by zero. Unsynced, a time of 500 gives
            // 0.5 s, or 24000 samples at 48 kHz.
            const double seconds = params.sync ? 60.0 / juce::jmax(context.tempoBpm, 20.0) * LegacyDelayEngine::divisionBeats(params.division)
                                               : juce::jlimit(0.001, 2.0, static_cast<double>(params.time) * 0.001);
            const int samples = static_cast<int>(juce::jmin(seconds, 4.1) * sampleRate);
            muteCountdown = samples < 1 ? 0 : samples;
        }

        // A block is muted whole even if the countdown ends inside it, so 24000 samples in blocks
        // of 512 mute 47 blocks.
        if (muteCountdown >= 1)
        {
            params.mix = 0.0f;
            muteCountdown = juce::jmax(muteCountdown - numSamples, 0);
        }
        else
        {
            // At 48 kHz a block of 512 adds 512 / 2400, about 0.21, so the fifth block reaches
            // full level.
            fadeLevel = juce::jmin(fadeLevel + static_cast<float>(numSamples / (0.05 * sampleRate)), 1.0f);
            params.mix *= fadeLevel;
            if (fadeLevel >= 1.0f)
                startUpActive = false;
        }
    }

    engine.process(buffer, params, context.tempoBpm, trigger);
}
} // namespace ZorvSlotDSP
