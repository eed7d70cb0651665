/*
 * Translates the slot's settings into a RatchetParams on each block and lets the engine process
 * the buffer with them. All signal state lives in the engine, which prepare sets up with a sample
 * rate of at least 1 and reset clears for a fresh start.
 */
#include "dsp/effects/LegacyRatchet.h"

#include "dsp/SlotParameterReaders.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr int ratchetType = LegacyRatchet::effectType;

// Returns 0 for NaN or infinity and clamps the rest before the int conversion, which would
// otherwise be undefined for such values. Ties go to the even neighbour in the default rounding
// mode: 4.5 becomes 4.
int roundHalfEven(float value) noexcept
{
    if (! std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e6f, 1.0e6f, value)));
}
} // namespace

LegacyRatchet::LegacyRatchet() = default;
LegacyRatchet::~LegacyRatchet() = default;

void LegacyRatchet::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    engine.prepare(sampleRate);
}

void LegacyRatchet::reset()
{
    engine.reset();
}

RatchetParams LegacyRatchet::readParams(const EffectProcessContext& context)
{
    RatchetParams p;
    p.mix = readModulatedSlotParameter(context, ratchetType, "mix", 1);
    p.count = roundHalfEven(readModulatedSlotParameter(context, ratchetType, "count", 18));

    // The stored choice is an index, not the factor itself: 1, 2 and 3 select 2, 4 and 8, while 0
    // and unexpected values leave the count unmultiplied.
    switch (readSlotInt(context, ratchetType, "countMultiplier"))
    {
        case 1: p.multiplier = 2; break;
        case 2: p.multiplier = 4; break;
        case 3: p.multiplier = 8; break;
        default: p.multiplier = 1; break;
    }

    p.sync = readSlotBool(context, ratchetType, "timing");
    p.rate = readModulatedSlotParameter(context, ratchetType, "rate", 19);
    p.division = roundHalfEven(readModulatedSlotParameter(context, ratchetType, "division", 27));
    p.curve = readModulatedSlotParameter(context, ratchetType, "curve", 21);
    p.pitch = readModulatedSlotParameter(context, ratchetType, "pitch", 20);
    p.pan = readModulatedSlotParameter(context, ratchetType, "pan", 22);
    p.probability = readModulatedSlotParameter(context, ratchetType, "probability", 55);
    p.trigger = readSlotInt(context, ratchetType, "trigger");
    p.threshold = readSlotParameter(context, ratchetType, "threshold");
    return p;
}

void LegacyRatchet::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    // Only noteOn is passed as the trigger; context.transient plays no part here.
    engine.process(buffer, readParams(context), context.tempoBpm, context.noteOn);
}
} // namespace ZorvSlotDSP
