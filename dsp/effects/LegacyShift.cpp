#include "dsp/effects/LegacyShift.h"

#include "dsp/SlotParameterReaders.h"

namespace ZorvSlotDSP
{
namespace
{
constexpr int shiftType = LegacyShift::effectType;
}

LegacyShift::LegacyShift() = default;
LegacyShift::~LegacyShift() = default;

void LegacyShift::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    state.sampleRate = juce::jmax(newSampleRate, 1.0);
    state.clear();
}

void LegacyShift::reset()
{
    state.clear();
}

void LegacyShift::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    FrequencyShifterParams params;
    params.wet = readModulatedSlotParameter(context, shiftType, "mix", 1);
    params.shift = readModulatedSlotParameter(context, shiftType, "shift", 17);
    params.fine = readSlotParameter(context, shiftType, "fine");
    params.feedback = readModulatedSlotParameter(context, shiftType, "feedback", 6);
    params.stereo = readModulatedSlotParameter(context, shiftType, "stereo", 64);
    FrequencyShifterCore(state, buffer, params);
}
} // namespace ZorvSlotDSP
