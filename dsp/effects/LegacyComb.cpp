/*
 * Runs the legacy filter engine with its mode fixed at 4, fed from the slot parameters of type 1.
 * Settings are collected anew for each block and handed over with the buffer and note number.
 */
#include "dsp/effects/LegacyComb.h"

#include "dsp/SlotParameterReaders.h"

#include <algorithm>

namespace ZorvSlotDSP
{
LegacyComb::LegacyComb() = default;
LegacyComb::~LegacyComb() = default;

void LegacyComb::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void LegacyComb::reset()
{
    engine.reset();
}

void LegacyComb::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    constexpr int type = 1;
    LegacyFilterParams params;
    params.mode = 4;
    params.mix = readModulatedSlotParameter(context, type, "mix", 1);
    // A low dialled tune lets modulation reach down to it; higher tunings stop at 35 Hz.
    params.tuneFloor = std::clamp(readSlotParameter(context, type, "tune"), 22.0f, 35.0f);
    // Needs the floor set above. A dialled tune of 25 Hz gives a floor of 25, and one of 200 gives
    // 35, so modulation down to 10 stops at 25 or 35.
    params.tune = std::max(readModulatedSlotParameter(context, type, "tune", 5), params.tuneFloor);
    params.feedback = readModulatedSlotParameter(context, type, "feedback", 6);
    params.damping = readModulatedSlotParameter(context, type, "damping", 7);
    params.clickReduction = readSlotParameter(context, type, "clickReduction");
    params.bias = readSlotParameter(context, type, "bias");
    params.keyTrack = readSlotParameter(context, type, "keyTrack");
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
