#include "dsp/effects/LegacyVowel.h"

#include "dsp/SlotParameterReaders.h"

namespace ZorvSlotDSP
{
LegacyVowel::LegacyVowel() = default;
LegacyVowel::~LegacyVowel() = default;

void LegacyVowel::prepare(double sampleRate, int maximumBlockSize)
{
    engine.prepare(sampleRate, maximumBlockSize);
}

void LegacyVowel::reset()
{
    engine.reset();
}

void LegacyVowel::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    constexpr int type = 2;
    LegacyFilterParams params;
    params.mode = 5;
    params.mix = readModulatedSlotParameter(context, type, "mix", 1);
    params.morph = readModulatedSlotParameter(context, type, "morph", 8);
    params.spread = readModulatedSlotParameter(context, type, "spread", 9);
    params.resonance = readModulatedSlotParameter(context, type, "resonance", 3);
    params.drive = readModulatedSlotParameter(context, type, "drive", 4);
    engine.process(buffer, params, context.noteNumber);
}
} // namespace ZorvSlotDSP
