/*
 * Adapts the slot parameters of type 0 to the legacy filter engine. Each block fills a fresh
 * LegacyFilterParams and passes it on with the buffer and the current note; the signal memory
 * lives in the engine, which prepare and reset forward to.
 */
#include "dsp/effects/LegacyAperture.h"

#include "dsp/SlotParameterReaders.h"

namespace ZorvSlotDSP
{
LegacyAperture::LegacyAperture() = default;
LegacyAperture::~LegacyAperture() = default;

void LegacyAperture::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void LegacyAperture::reset()
{
    engine.reset();
}

void LegacyAperture::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    constexpr int type = 0;
    LegacyFilterParams params;
    params.mode = readSlotInt(context, type, "type");
    params.cutoff = readModulatedSlotParameter(context, type, "cutoff", 2);
    params.resonance = readModulatedSlotParameter(context, type, "resonance", 3);
    params.drive = readModulatedSlotParameter(context, type, "drive", 4);
    params.mix = readModulatedSlotParameter(context, type, "mix", 1);
    // From here on values are read without a modulation index, unlike cutoff, resonance, drive and
    // mix above.
    params.bias = readSlotParameter(context, type, "bias");
    params.keyTrack = readSlotParameter(context, type, "keyTrack");
    params.envelope = readSlotParameter(context, type, "envelope");
    params.slope = readSlotInt(context, type, "slope");
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
