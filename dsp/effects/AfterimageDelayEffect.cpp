/*
 * Turns the slot's parameters into one set for the delay engine per block and holds the wet signal
 * back after a start. prepare and reset arm the start-up; process then mutes the mix for about one
 * delay time, fades it in and disarms. The engine receives every block, muted or not, so it keeps
 * running during the wait.
 */
#include "dsp/effects/AfterimageDelayEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
AfterimageDelayEffect::AfterimageDelayEffect()
{
    declareParameters(parameterIds);
}
AfterimageDelayEffect::~AfterimageDelayEffect() = default;

void AfterimageDelayEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    engine.prepare(sampleRate);
    startUpActive = true;
    // -1 means the wait is not yet worked out: it needs the delay time and tempo, which are first
    // known in process.
    muteCountdown = -1;
    fadeLevel = 0.0f;
}

void AfterimageDelayEffect::reset()
{
    engine.reset();
    startUpActive = true;
    muteCountdown = -1;
    fadeLevel = 0.0f;
}

DelayParams AfterimageDelayEffect::readParams(const EffectProcessContext& context) const
{
    DelayParams p;
    p.mix = param(Param::mix).modulated(context);
    p.feedback = param(Param::feedback).modulated(context);
    p.tone = param(Param::tone).modulated(context);
    p.pingPong = param(Param::pingPong).on();
    p.freeze = param(Param::freeze).modulated(context) >= 0.5f;
    p.sync = param(Param::timing).on();
    p.time = param(Param::time).modulated(context);
    p.division = roundHalfEven(param(Param::division).modulated(context));
    p.stereoOffset = param(Param::stereoOffset).modulated(context);
    p.diffusion = param(Param::diffusion).modulated(context);
    p.bbd = param(Param::bbd).on();
    p.bbdAge = param(Param::bbdAge).value();
    p.bbdClock = param(Param::bbdClock).value();
    p.bbdStages = param(Param::bbdStages).asInt();
    p.pitch = param(Param::pitch).modulated(context);
    p.pitchWindow = param(Param::pitchWindow).modulated(context);
    const bool gateEnabled = param(Param::gateEnabled).modulated(context) >= 0.5f;
    // Gate mode 0 stands for a gate that is switched off, whatever mode is selected.
    p.gateMode = gateEnabled ? param(Param::gateMode).asInt() : 0;
    p.gateRepeats = roundHalfEven(param(Param::gateRepeats).modulated(context));
    p.gateTime = param(Param::gateTime).modulated(context);
    p.gateRelease = param(Param::gateRelease).value();
    p.hardCutoff = param(Param::gateCutoff).asInt() == 0;
    return p;
}

void AfterimageDelayEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    auto params = readParams(context);
    const bool trigger = context.noteOn || context.transient;
    const int numSamples = buffer.getNumSamples();

    // A block with the mix at zero ends the start-up for good, so turning the mix up later brings
    // the echoes in without a wait or fade.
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
            const double seconds = params.sync ? 60.0 / juce::jmax(context.tempoBpm, 20.0) * AfterimageDelayEngine::divisionBeats(params.division)
                                               : juce::jlimit(0.001, 2.0, static_cast<double>(params.time) * 0.001);
            // A free time of 350 ms at 48000 Hz gives 16800 samples. Slow tempos with long
            // divisions are capped at 4.1 seconds.
            const int samples = static_cast<int>(juce::jmin(seconds, 4.1) * sampleRate);
            muteCountdown = samples < 1 ? 0 : samples;
        }

        if (muteCountdown >= 1)
        {
            // Muting works in whole blocks: a countdown of 100 still silences all of a 512-sample
            // block, and the fade starts with the next.
            params.mix = 0.0f;
            muteCountdown = juce::jmax(muteCountdown - numSamples, 0);
        }
        else
        {
            // The fade lasts 50 ms and rises once per block: 600 samples at 48000 Hz add 0.25, so
            // the fourth block reaches full mix and ends the start-up.
            fadeLevel = juce::jmin(fadeLevel + static_cast<float>(numSamples / (0.05 * sampleRate)), 1.0f);
            params.mix *= fadeLevel;
            if (fadeLevel >= 1.0f)
                startUpActive = false;
        }
    }

    engine.process(buffer, params, context.tempoBpm, trigger);
}
} // namespace ZorvSlotDSP
