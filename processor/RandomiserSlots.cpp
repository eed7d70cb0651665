/*
 * Randomises the effect parameters of slots, either by a full draw or by a move from the current
 * value. The type held by the slot chain decides which parameters, floors, amounts and rules
 * apply. Full draws and moves both end in applyTypeRandomRules, which has the last word over what
 * they wrote; the trance gate's pattern is moved separately and skips those rules. Locked slots
 * are left untouched on each path, and the Randomiser actions run the passes inside named edits.
 */
#include "processor/Randomiser.h"
#include "processor/RandomPasses.h"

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

// For a base of 0.25, squareRoot gives 0.5, power with exponent 2 gives 0.0625 and linear keeps
// 0.25. The base must not be negative, which the caller ensures by clamping it.
float shapedAmount(const DiceAmount& step, float base) noexcept
{
    switch (step.curve)
    {
        case DiceCurve::squareRoot:
            return std::sqrt(base);
        case DiceCurve::power:
            return std::pow(base, step.exponent);
        case DiceCurve::linear:
            break;
    }
    return base;
}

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
    // With floor 0.2, current 0.5, amount 0.4 and r 0.75, a move toward aims at 0.2 + 0.8 * 0.75 =
    // 0.8 and gives 0.62, while a nudge gives 0.5 + 0.5 * 0.4 = 0.7. A current value below the
    // floor starts from the floor.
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
    // Both the slot and the type are clamped, because the type is used to index profile arrays and
    // the effect type records.
    return juce::jlimit(0, numEffectTypes - 1, chain.getSlotEffectType(juce::jlimit(0, numEffectSlots - 1, slot)));
}
} // namespace

void RandomPasses::randomiseSlotParameters(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    for (const auto& id : randomisableSlotParameterIds(tree, slot, type, false))
    {
        const float floor = randomFloorForSlotParameter(tree, slot, type, id);
        // Scales the draw into the range from floor to 1: with floor 0.2, a draw of 0.5 gives 0.6.
        const float r = ZorvRandom::nextFloat(random);
        ::setParameterNormalisedNotifyingHost(tree, id, floor + (1.0f - floor) * r);
    }
    // The type's rules come after the draws, so that a set or capped value is not overwritten by
    // them.
    applyTypeRandomRules(slot, type);
}

void RandomPasses::randomiseSlotAmounts(int slot)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    // The profile holds one amount per effect type, and each step below bends it by its own curve.
    const float base = clamp01(profile.allAmount[static_cast<size_t>(type)]);

    for (const auto& step : effectTypeRecord(type).dice.amounts)
    {
        // Skipped before any draw, so a granular time slicer uses fewer random numbers than a
        // slicing one.
        if (step.slicedOnly && isTimeSlicerGranular(tree, slot, type))
            continue;
        const auto& id = slotParameterId(slot, type, step.id);
        const float shaped = shapedAmount(step, base);
        switch (step.draw)
        {
            // A normalised value between 0 and the smaller of amount and maximum: shaped 0.5,
            // maximum 0.3 and r 0.5 give 0.15.
            case DiceDraw::scaled:
            {
                // The draw is made whether or not the parameter exists, so the order never shifts.
                const float r = ZorvRandom::nextFloat(random);
                ::setParameterNormalisedNotifyingHost(tree, id, clamp01(std::min(shaped, step.maximum)) * r);
                break;
            }
            // In the parameter's own units, from 0 upward: maximum 12, shaped 0.5 and r 0.5 give
            // 3.
            case DiceDraw::plainUp:
            {
                const float r = ZorvRandom::nextFloat(random);
                ::setParameterNotifyingHost(tree, id, r * step.maximum * shaped);
                break;
            }
            // Spreads to both sides of zero: maximum 12, shaped 0.5 and r 0.25 give 6 * -0.5 = -3.
            case DiceDraw::plainBipolar:
            {
                const float r = ZorvRandom::nextFloat(random);
                ::setParameterNotifyingHost(tree, id, shaped * step.maximum * (2.0f * r - 1.0f));
                break;
            }
            // Makes no draw; it lowers a value above the maximum and keeps one below it.
            case DiceDraw::capPlain:
                ::setParameterNotifyingHost(tree, id, std::min(readRawParameter(tree, id), step.maximum));
                break;
        }
    }
}

void RandomPasses::nudgeSlotParameters(int slot, float amount)
{
    moveSlotParameters(slot, amount, false);
}

void RandomPasses::randomiseSlotParametersToward(int slot, float amount)
{
    moveSlotParameters(slot, amount, true);
}

// Shared by nudging and moving toward a target. Each parameter is moved by the same limited amount
// but with its own floor and its own draw, and the type's rules follow.
void RandomPasses::moveSlotParameters(int slot, float amount, bool toward)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const float a = clamp01(amount);
    for (const auto& id : randomisableSlotParameterIds(tree, slot, type, true))
        moveParameter(tree, random, id, randomFloorForSlotParameter(tree, slot, type, id), a, toward);
    applyTypeRandomRules(slot, type);
}

// Does nothing unless the slot holds a trance gate, since the step identifiers belong to that
// type.
void RandomPasses::randomiseTranceGatePattern(int slot, bool withDepthAndStepLength, bool toward, float amount)
{
    if (locks.isSlotRandomLocked(slot) || slotTypeOf(slotChain, slot) != EffectType::tranceGate)
        return;
    const float a = clamp01(amount);
    for (int step = 0; step < tranceGateSteps; ++step)
        moveParameter(tree, random, tranceGateStepId(slot, step), 0.0f, a, toward);
    // Depth and step length follow the steps in the draw order, so including them does not alter
    // the pattern drawn.
    if (withDepthAndStepLength)
    {
        moveParameter(tree, random, slotParameterId(slot, EffectType::tranceGate, "depth"), 0.0f, a, toward);
        moveParameter(tree, random, slotParameterId(slot, EffectType::tranceGate, "stepLength"), 0.0f, a,
                      toward);
    }
}

// Rules run in the order of the type's table, and a later rule for the same parameter wins. Set
// and cap make no draw; a chance of 0.3 turns the parameter on when r is below 0.3 and off
// otherwise.
void RandomPasses::applyTypeRandomRules(int slot, int type)
{
    if (locks.isSlotRandomLocked(slot))
        return;
    type = juce::jlimit(0, numEffectTypes - 1, type);
    const auto& dice = effectTypeRecord(type).dice;
    for (const auto& rule : dice.rules)
    {
        const auto& id = slotParameterId(slot, type, rule.id);
        switch (rule.kind)
        {
            case DiceRuleKind::set:
                ::setParameterNotifyingHost(tree, id, rule.value);
                break;
            case DiceRuleKind::cap:
                ::setParameterNotifyingHost(tree, id, std::min(readRawParameter(tree, id), rule.value));
                break;
            case DiceRuleKind::chance:
            {
                const float r = ZorvRandom::nextFloat(random);
                ::setParameterNotifyingHost(tree, id, r < rule.value ? 1.0f : 0.0f);
                break;
            }
        }
    }
    // Requested after the rule writes, for those types whose record asks for it.
    if (dice.resetAfterRoll)
        slotChain.requestSlotReset(slot);
}

void Randomiser::nudgeSlot(int slot)
{
    rollSlotDice(slot, false);
}

void Randomiser::randomiseSlot(int slot)
{
    rollSlotDice(slot, true);
}

// "Nudge" moves a slot a random step from where it is, "Randomise" toward a fresh draw, each by
// the profile's amount for the slot's type.
void Randomiser::rollSlotDice(int slot, bool toward)
{
    // Tested before edits.perform, so a locked slot starts no edit.
    if (locks.isSlotRandomLocked(slot))
        return;
    const int type = slotTypeOf(slotChain, slot);
    const auto& amounts = toward ? randomisationProfile.randomiseAmounts : randomisationProfile.nudgeAmounts;
    const float amount = amounts[static_cast<size_t>(type)];
    edits.perform((toward ? "Randomise " : "Nudge ") + slotDisplayName(tree.state, slotChain, slot),
                  [&]
                  {
                      auto pass = passes();
                      // The first toward fills withDepthAndStepLength: a nudge moves just the
                      // steps, while a randomise also moves depth and step length.
                      if (type == EffectType::tranceGate)
                          pass.randomiseTranceGatePattern(slot, toward, toward, amount);
                      else if (toward)
                          pass.randomiseSlotParametersToward(slot, amount);
                      else
                          pass.nudgeSlotParameters(slot, amount);
                  });
}

void Randomiser::randomiseEffectParameters()
{
    edits.perform("Randomise effect parameters",
                  [&]
                  {
                      auto pass = passes();
                      for (int slot = 0; slot < numEffectSlots; ++slot)
                      {
                          // The amounts must follow the full draw, because they rewrite some of
                          // the parameters it has just set and the caps work on its results.
                          pass.randomiseSlotParameters(slot);
                          pass.randomiseSlotAmounts(slot);
                      }
                  });
}
