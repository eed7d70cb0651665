#include "processor/Randomiser.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterAccess.h"
#include "processor/RandomLocks.h"
#include "processor/SlotActions.h"
#include "processor/RandomDraws.h"
#include "model/EffectTypes.h"

#include "model/EffectParameterCatalogue.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace
{

constexpr float tranceGateMaxMix = 0.5f;
constexpr float tranceGateMaxDepth = 0.8f;
constexpr float tranceGateAutoRandomChance = 0.2f;

constexpr float vowelMaxDriveDb = 24.0f;
constexpr float frequencyShifterMaxHz = 4000.0f;

// How slot randomisation sets a type's amounts from the profile amount `base` (0..1), in draw order.
enum class AmountDraw
{
    scaled,       // normalised: the shaped base (at most `maximum`) times a draw
    plainUp,      // plain: a draw times `maximum` times the shaped base
    plainBipolar, // plain: the shaped base times `maximum` times a draw spread over -1..1
    capPlain      // plain: the current value, at most `maximum`; draws nothing
};

enum class AmountCurve
{
    linear,
    squareRoot,
    power
};

struct AmountStep
{
    const char* id;
    AmountDraw draw = AmountDraw::scaled;
    AmountCurve curve = AmountCurve::linear;
    float exponent = 1.0f;
    float maximum = 1.0f;
    // Left alone while a Time Slicer runs its granular engine.
    bool slicedOnly = false;
};

float shapedAmount(const AmountStep& step, float base) noexcept
{
    switch (step.curve)
    {
        case AmountCurve::squareRoot:
            return std::sqrt(base);
        case AmountCurve::power:
            return std::pow(base, step.exponent);
        case AmountCurve::linear:
            break;
    }
    return base;
}

struct TypeAmountRule
{
    int type;
    std::span<const AmountStep> steps;
};

constexpr AmountStep mixOnly[] = {{"mix"}};
constexpr AmountStep apertureAmounts[] = {{"drive"}};
constexpr AmountStep vowelAmounts[] = {
    {"mix"},
    {"resonance", AmountDraw::scaled, AmountCurve::power, 1.2504205f},
    {"drive", AmountDraw::plainUp, AmountCurve::power, 2.2413552f, vowelMaxDriveDb},
};
constexpr AmountStep corrodeAmounts[] = {
    {"mix"},
    {"amount", AmountDraw::scaled, AmountCurve::squareRoot},
    {"downsample", AmountDraw::scaled, AmountCurve::power, 1.660964f},
};
constexpr AmountStep shifterAmounts[] = {
    {"mix"},
    {"shift", AmountDraw::plainBipolar, AmountCurve::power, 1.451693f, frequencyShifterMaxHz},
};
constexpr AmountStep delayAmounts[] = {{"feedback"}};
constexpr AmountStep reverbAmounts[] = {{"gravityFeedback"}};
constexpr AmountStep tranceGateAmounts[] = {
    {"mix", AmountDraw::scaled, AmountCurve::linear, 1.0f, tranceGateMaxMix},
    {"depth", AmountDraw::capPlain, AmountCurve::linear, 1.0f, tranceGateMaxDepth},
};
constexpr AmountStep timeSlicerAmounts[] = {{"mix", AmountDraw::scaled, AmountCurve::linear, 1.0f, 1.0f, true}};

constexpr TypeAmountRule amountRules[] = {
    {EffectType::apertureFilter, apertureAmounts},  {EffectType::comb, mixOnly},
    {EffectType::vowel, vowelAmounts},              {EffectType::corrode, corrodeAmounts},
    {EffectType::ringMod, mixOnly},                 {EffectType::resonator, mixOnly},
    {EffectType::frequencyShifter, shifterAmounts}, {EffectType::ratchet, mixOnly},
    {EffectType::afterimageDelay, delayAmounts},    {EffectType::nullspaceReverb, reverbAmounts},
    {EffectType::flange, mixOnly},                  {EffectType::phaser, mixOnly},
    {EffectType::doubler, mixOnly},                 {EffectType::hyperprismChorus, mixOnly},
    {EffectType::pitchShifter, mixOnly},            {EffectType::wavefolder, mixOnly},
    {EffectType::granularDelay, mixOnly},           {EffectType::spectralDoppler, mixOnly},
    {EffectType::tranceGate, tranceGateAmounts},    {EffectType::barberpolePhaser, mixOnly},
    {EffectType::beatRepeater, mixOnly},            {EffectType::bufferShuffler, mixOnly},
    {EffectType::timeSlicer, timeSlicerAmounts},    {EffectType::multibandPanner, {}},
};

constexpr bool amountRulesInTypeOrder()
{
    for (int t = 0; t < numEffectTypes; ++t)
        if (amountRules[t].type != t)
            return false;
    return true;
}
static_assert(std::size(amountRules) == numEffectTypes && amountRulesInTypeOrder());

float clamp01(float value) noexcept
{
    return juce::jlimit(0.0f, 1.0f, value);
}

float currentNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* parameter = tree.getParameter(id);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

const juce::String& tranceGateStepId(int slot, int step)
{
    return slotParameterId(slot, EffectType::tranceGate, tranceGateStepParameterId(step));
}

// One dice move of a parameter from its current value: a random step of at most `amount`
// (nudge), or a move by `amount` toward a fresh random target (toward). Draws once.
void moveParameter(juce::AudioProcessorValueTreeState& tree, juce::Random& random, const juce::String& id,
                   float floor, float amount, bool toward)
{
    const float base = std::max(currentNormalised(tree, id), floor);
    const float r = ZorvRandom::nextFloat(random);
    float v = 0.0f;
    if (toward)
    {
        const float target = floor + (1.0f - floor) * r;
        v = base + (target - base) * amount;
    }
    else
    {
        v = base + (2.0f * r - 1.0f) * amount;
    }
    ::setParameterNormalisedNotifyingHost(tree, id, juce::jlimit(floor, 1.0f, v));
}

// The type the slot chain holds is the one that sounds, so that is what gets randomised.
int slotTypeOf(const SlotChain& chain, int slot)
{
    return juce::jlimit(0, numEffectTypes - 1, chain.getSlotEffectType(juce::jlimit(0, numEffectSlots - 1, slot)));
}
} // namespace

void Randomiser::randomiseSlotParameters(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    for (const auto& id : randomisableSlotParameterIds(tree, slot, type, false))
    {
        const float floor = randomFloorForSlotParameter(tree, slot, type, id);
        const float r = ZorvRandom::nextFloat(randomGenerator);
        ::setParameterNormalisedNotifyingHost(tree, id, floor + (1.0f - floor) * r);
    }
    applyTypeRandomRules(slot, type);
}

void Randomiser::randomiseSlotAmounts(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float base = clamp01(randomisationProfile.allAmount[static_cast<size_t>(type)]);

    for (const auto& step : amountRules[static_cast<size_t>(type)].steps)
    {
        if (step.slicedOnly && isTimeSlicerGranular(tree, slot, type))
            continue;
        const auto& id = slotParameterId(slot, type, step.id);
        const float shaped = shapedAmount(step, base);
        switch (step.draw)
        {
            case AmountDraw::scaled:
            {
                // The draw is made whether or not the parameter exists, so the order never shifts.
                const float r = ZorvRandom::nextFloat(randomGenerator);
                ::setParameterNormalisedNotifyingHost(tree, id, clamp01(std::min(shaped, step.maximum)) * r);
                break;
            }
            case AmountDraw::plainUp:
            {
                const float r = ZorvRandom::nextFloat(randomGenerator);
                ::setParameterNotifyingHost(tree, id, r * step.maximum * shaped);
                break;
            }
            case AmountDraw::plainBipolar:
            {
                const float r = ZorvRandom::nextFloat(randomGenerator);
                ::setParameterNotifyingHost(tree, id, shaped * step.maximum * (2.0f * r - 1.0f));
                break;
            }
            case AmountDraw::capPlain:
                ::setParameterNotifyingHost(tree, id, std::min(readRawParameter(tree, id), step.maximum));
                break;
        }
    }
}

void Randomiser::nudgeSlotParameters(int slot, float amount)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float a = clamp01(amount);
    for (const auto& id : randomisableSlotParameterIds(tree, slot, type, true))
        moveParameter(tree, randomGenerator, id, randomFloorForSlotParameter(tree, slot, type, id), a, false);
    applyTypeRandomRules(slot, type);
}

void Randomiser::randomiseSlotParametersToward(int slot, float amount)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float a = clamp01(amount);
    for (const auto& id : randomisableSlotParameterIds(tree, slot, type, true))
        moveParameter(tree, randomGenerator, id, randomFloorForSlotParameter(tree, slot, type, id), a, true);
    applyTypeRandomRules(slot, type);
}

void Randomiser::randomiseTranceGatePattern(int slot, bool withDepthAndStepLength, bool toward, float amount)
{
    if (locks.isSlotRandomLocked(slot) || slotTypeOf(slotChain, slot) != EffectType::tranceGate)
        return;
    const float a = clamp01(amount);
    for (int step = 0; step < tranceGateSteps; ++step)
        moveParameter(tree, randomGenerator, tranceGateStepId(slot, step), 0.0f, a, toward);
    if (withDepthAndStepLength)
    {
        moveParameter(tree, randomGenerator, slotParameterId(slot, EffectType::tranceGate, "depth"), 0.0f, a, toward);
        moveParameter(tree, randomGenerator, slotParameterId(slot, EffectType::tranceGate, "stepLength"), 0.0f, a,
                      toward);
    }
}

void Randomiser::applyTypeRandomRules(int slot, int type)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    type = juce::jlimit(0, numEffectTypes - 1, type);
    const auto id = [slot, type](const char* name) -> const juce::String& { return slotParameterId(slot, type, name); };

    switch (type)
    {
        case EffectType::afterimageDelay:
            ::setParameterNotifyingHost(tree, id("bbd"), 0.0f);
            slotChain.requestSlotReset(slot);
            break;
        case EffectType::spectralDoppler:
            slotChain.requestSlotReset(slot);
            break;
        case EffectType::tranceGate:
        {
            ::setParameterNotifyingHost(tree, id("mix"), std::min(readRawParameter(tree, id("mix")), tranceGateMaxMix));
            ::setParameterNotifyingHost(tree, id("depth"),
                                        std::min(readRawParameter(tree, id("depth")), tranceGateMaxDepth));
            ::setParameterNotifyingHost(tree, id("autoRandomiseBinary"), 0.0f);
            const float r = ZorvRandom::nextFloat(randomGenerator);
            ::setParameterNotifyingHost(tree, id("autoRandomise"), r < tranceGateAutoRandomChance ? 1.0f : 0.0f);
            break;
        }
        default:
            break;
    }
}

void Randomiser::nudgeSlot(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float amount = randomisationProfile.nudgeAmounts[static_cast<size_t>(type)];
    edits.perform("Nudge " + slotDisplayName(tree.state, slotChain, slot),
                  [&]
                  {
                      if (type == EffectType::tranceGate)
                          randomiseTranceGatePattern(slot, false, false, amount);
                      else
                          nudgeSlotParameters(slot, amount);
                  });
}

void Randomiser::randomiseSlot(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float amount = randomisationProfile.randomiseAmounts[static_cast<size_t>(type)];
    edits.perform("Randomise " + slotDisplayName(tree.state, slotChain, slot),
                  [&]
                  {
                      if (type == EffectType::tranceGate)
                          randomiseTranceGatePattern(slot, true, true, amount);
                      else
                          randomiseSlotParametersToward(slot, amount);
                  });
}

void Randomiser::randomiseEffectParameters()
{
    edits.perform("Randomise effect parameters",
                  [&]
                  {
                      for (int slot = 0; slot < numEffectSlots; ++slot)
                      {
                          randomiseSlotParameters(slot);
                          randomiseSlotAmounts(slot);
                      }
                  });
}
