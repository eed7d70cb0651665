/*
 * Wraps a reverb engine as a slot effect. For each block process builds a ReverbParams from the
 * slot's stored and modulated values, then passes it on with the tempo and a trigger flag. The
 * effect itself keeps no signal state, so prepare and reset simply forward to the engine.
 */
#include "dsp/effects/LegacyReverb.h"

#include "dsp/SlotParameterReaders.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr int reverbType = LegacyReverb::effectType;

// Gives a whole number for settings that modulation can push between steps. Non-finite input
// yields 0 and the clamp keeps the cast in range; a tie such as 1.5 or 2.5 goes to 2 in the
// default rounding mode.
int roundHalfEven(float value) noexcept
{
    if (! std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e6f, 1.0e6f, value)));
}
} // namespace

LegacyReverb::LegacyReverb() = default;
LegacyReverb::~LegacyReverb() = default;

void LegacyReverb::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void LegacyReverb::reset()
{
    engine.reset();
}

// Static and free of side effects on the effect, so the settings can be read from a context alone.
// Values read with readSlotParameter, readSlotInt or readSlotBool take no modulation number,
// unlike the others.
ReverbParams LegacyReverb::readParams(const EffectProcessContext& context)
{
    ReverbParams p;
    p.mix = readModulatedSlotParameter(context, reverbType, "mix", 1);
    p.algorithm = readSlotInt(context, reverbType, "algorithm");
    p.preDelay = readModulatedSlotParameter(context, reverbType, "preDelay", 60);
    p.size = readModulatedSlotParameter(context, reverbType, "size", 29);
    p.decay = readModulatedSlotParameter(context, reverbType, "decay", 16);
    p.damping = readModulatedSlotParameter(context, reverbType, "damping", 7);
    p.width = readModulatedSlotParameter(context, reverbType, "width", 31);
    p.lowCut = readSlotParameter(context, reverbType, "lowCut");
    p.highCut = readSlotParameter(context, reverbType, "highCut");
    p.motionRate = readModulatedSlotParameter(context, reverbType, "motionRate", 19);
    p.motionDepth = readModulatedSlotParameter(context, reverbType, "motionDepth", 32);
    p.gravity = readModulatedSlotParameter(context, reverbType, "gravity", 30);
    p.gravityFeedback = readModulatedSlotParameter(context, reverbType, "gravityFeedback", 6);
    // Freeze and the gate switch arrive as modulated floats, so 0.5 is the point where they turn
    // on: 0.49 is off and 0.5 is on.
    p.freeze = readModulatedSlotParameter(context, reverbType, "freeze", 47) >= 0.5f;
    p.gateEnabled = readModulatedSlotParameter(context, reverbType, "gateEnabled", 26) >= 0.5f;
    p.gateSync = readSlotBool(context, reverbType, "gateTiming");
    p.gateLength = readModulatedSlotParameter(context, reverbType, "gateLength", 25);
    p.gateDivision = roundHalfEven(readModulatedSlotParameter(context, reverbType, "gateDivision", 27));
    p.gateHold = readModulatedSlotParameter(context, reverbType, "gateHold", 59);
    p.gateRelease = readSlotParameter(context, reverbType, "gateRelease");
    p.gateThreshold = readModulatedSlotParameter(context, reverbType, "gateThreshold", 61);
    p.gateRetrigger = readSlotInt(context, reverbType, "gateRetrigger");
    p.gateCurve = readModulatedSlotParameter(context, reverbType, "gateCurve", 21);
    return p;
}

void LegacyReverb::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    // Either a new note or a detected transient in the context raises the engine's trigger for
    // this block.
    engine.process(buffer, readParams(context), context.tempoBpm, context.noteOn || context.transient);
}
} // namespace ZorvSlotDSP
