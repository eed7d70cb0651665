/*
 * Answers questions about slot parameters and modulation destinations from the effect type's
 * record. The parameter lookups also read the live parameter tree, while the two destination tests
 * need only their arguments and the type table. Listing a slot's randomisable parameters depends
 * on the granular test, so the result can change with a live switch as well as with the type.
 */
#include "processor/RandomisationLookups.h"
#include "model/EffectTypes.h"

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr int freezeGenericNumber = 47;
} // namespace

float randomFloorForSlotParameter(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                  const juce::String& parameterId)
{
    const auto& floor = effectTypeRecord(type).dice.floor;
    if (floor.id == nullptr || parameterId != slotParameterId(slot, type, floor.id))
        return 0.0f;
    auto* parameter = tree.getParameter(parameterId);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = tree.getParameterRange(parameterId);
    // Snapping comes before normalising, so the floor is a value the parameter can take. In a
    // linear range of 0 to 8 in whole steps, a plain minimum of 2 gives 0.25.
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(range.snapToLegalValue(floor.plainMinimum)));
}

bool isTimeSlicerGranular(juce::AudioProcessorValueTreeState& tree, int slot, int type)
{
    const auto* granularSwitch = effectTypeRecord(type).dice.granularSwitch;
    if (granularSwitch == nullptr)
        return false;
    const auto* engine = tree.getRawParameterValue(slotParameterId(slot, type, granularSwitch));
    return engine != nullptr && engine->load() >= 0.5f;
}

juce::StringArray randomisableSlotParameterIds(juce::AudioProcessorValueTreeState& tree, int slot, int type,
                                               bool forMove)
{
    juce::StringArray ids;
    const auto& dice = effectTypeRecord(type).dice;
    if (dice.leavesParameters || isTimeSlicerGranular(tree, slot, type))
        return ids;
    const auto moved = dice.movedIds;
    // An empty moved list means no restriction: a move then covers the same parameters as a full
    // draw.
    const bool movedOnly = forMove && !moved.empty();
    for (const auto& spec : effectParameterSpecs(type))
        if (spec.randomisable
            && (!movedOnly || std::find(moved.begin(), moved.end(), std::string_view(spec.id)) != moved.end()))
            ids.add(slotParameterId(slot, type, spec.id));
    return ids;
}

bool isFreezeDestination(int destination) noexcept
{
    int slot = 0, number = 0;
    return decodeSlotDestination(destination, slot, number) && number == freezeGenericNumber;
}

bool isMatrixRandomExcluded(const std::array<int, 10>& slotTypes, int destination) noexcept
{
    if (isFreezeDestination(destination))
        return true;
    int slot = 0, number = 0;
    if (! decodeSlotDestination(destination, slot, number))
        return false;
    // The slot index is usable only because the decode above succeeded; a destination outside the
    // slots has already returned as not excluded.
    const int type = slotTypes[static_cast<size_t>(slot)];
    return !isReachedByRandomRoutes(effectTypeRecord(type).randomScope);
}
