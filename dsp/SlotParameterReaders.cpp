/*
 * Reads one slot parameter for an effect while it processes, looking in the effect's own bindings
 * before the parameter tree. The plain readers need just the raw value, so a binding without a
 * parameter object is enough for them. The modulated readers pass the parameter object on together
 * with the offset and therefore insist on both pointers. A failed lookup travels as null pointers,
 * which the readers turn into 0.
 */
#include "dsp/SlotParameterReaders.h"

#include "dsp/ModulationEngine.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"

#include <cmath>
#include <limits>

namespace ZorvSlotDSP
{
namespace
{
struct FoundParameter
{
    std::atomic<float>* rawValue = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
};

FoundParameter findInTree(const EffectProcessContext& context, int type, const char* id) noexcept
{
    if (context.tree == nullptr)
        return {};

    // Prebuilt identifier and an in-place map search: nothing allocates here.
    const auto& fullId = slotParameterId(context.slot, type, id);
    if (fullId.isEmpty())
        return {};

    return {context.tree->getRawParameterValue(fullId), context.tree->getParameter(fullId)};
}

const ParameterBinding* findBinding(const EffectProcessContext& context, const char* id) noexcept
{
    return context.effect != nullptr && id != nullptr ? context.effect->findParameter(id) : nullptr;
}

// Both pointers present, through the binding first, else through the tree.
FoundParameter findComplete(const EffectProcessContext& context, int type, const char* id) noexcept
{
    // A binding with one pointer missing is treated as absent, so both pointers come from the same
    // source and are never mixed between binding and tree.
    if (const auto* binding = findBinding(context, id))
        if (binding->rawValue != nullptr && binding->parameter != nullptr)
            return {binding->rawValue, binding->parameter};

    return findInTree(context, type, id);
}
} // namespace

int slotDestinationForNumber(int slot, int genericNumber) noexcept
{
    return slotDestinationId(slot, genericNumber);
}

float readSlotParameter(const EffectProcessContext& context, int type, const char* id)
{
    // A binding that exists ends the search: with a null rawValue the result is 0 and the tree is
    // not asked, unlike in findComplete.
    if (const auto* binding = findBinding(context, id))
        return binding->rawValue != nullptr ? binding->rawValue->load(std::memory_order_relaxed) : 0.0f;

    const auto found = findInTree(context, type, id);
    return found.rawValue != nullptr ? found.rawValue->load(std::memory_order_relaxed) : 0.0f;
}

bool readSlotBool(const EffectProcessContext& context, int type, const char* id)
{
    // Exactly 0.5 counts as on; a parameter that is not found reads as 0 and so as off.
    return readSlotParameter(context, type, id) >= 0.5f;
}

int readSlotInt(const EffectProcessContext& context, int type, const char* id)
{
    return roundHalfToEven(readSlotParameter(context, type, id));
}

float readModulatedSlotParameter(const EffectProcessContext& context, int type, const char* id, int genericNumber)
{
    const auto found = findComplete(context, type, id);
    if (found.rawValue == nullptr || found.parameter == nullptr)
        return 0.0f;

    const auto raw = found.rawValue->load(std::memory_order_relaxed);
    // Without a modulation engine the raw value goes out untouched, and no destination is worked
    // out.
    if (context.modulation == nullptr)
        return raw;

    return applyModulationOffset(*context.modulation, raw, *found.parameter,
                                 slotDestinationForNumber(context.slot, genericNumber));
}

float readStepLength(const EffectProcessContext& context, int type)
{
    static constexpr const char* stepLengthId = "stepLength";
    const auto found = findComplete(context, type, stepLengthId);
    if (found.rawValue == nullptr || found.parameter == nullptr)
        return 0.0f;

    const auto raw = found.rawValue->load(std::memory_order_relaxed);
    if (context.modulation == nullptr)
        return raw;

    // Gate Length (25) and Step Length (50) both move the step length.
    const auto offset = context.modulation->getDestinationOffset(slotDestinationForNumber(context.slot, 25))
                        + context.modulation->getDestinationOffset(slotDestinationForNumber(context.slot, 50));
    // The offsets are summed first and applied once, so 0.2 from one destination and -0.2 from the
    // other cancel.
    return applyNormalisedOffset(raw, *found.parameter, offset);
}
} // namespace ZorvSlotDSP
