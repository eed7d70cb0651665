/*
 * Lists modulation destinations for random routing and for a menu, and names a single one. Both
 * lists start with fixed global entries, then walk the slots in effect order through the same
 * catalogue walk. They reflect the slot order and effect types at the time of the call, so a
 * caller that keeps one must build it again after either changes.
 */
#include "processor/ModulationMatrix.h"

#include "dsp/SlotChain.h"
#include "processor/SlotActions.h"
#include "model/EffectTypes.h"

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/RandomisationLookups.h"
#include "model/SlotParameterIds.h"

#include <array>

namespace
{
constexpr int lastSharedGenericNumber = 64;

// Calls `add` (generic number, record) once per generic number of the type's catalogue, in list
// order; numbers 1..64 may recur in a list (two records sharing one destination) and count once.
template <typename Add>
void forEachSlotDestinationRecord(int type, Add add)
{
    std::array<bool, lastSharedGenericNumber + 1> taken{};
    for (const auto& spec : effectParameterSpecs(type))
    {
        const int n = spec.genericNumber;
        if (n <= 0)
            continue;
        // Only these numbers have an entry in the table; larger ones must skip it and are passed
        // on each time. A list of 3, 3, 70 calls add for the first 3 and for 70.
        if (n <= lastSharedGenericNumber)
        {
            if (taken[static_cast<size_t>(n)])
                continue;
            taken[static_cast<size_t>(n)] = true;
        }
        add(n, spec);
    }
}

int limitedType(int type) noexcept
{
    // Keeps a type within the catalogue before it is used for a lookup: -1 becomes 0.
    return juce::jlimit(0, numEffectTypes - 1, type);
}
} // namespace

std::vector<int> ModulationMatrix::collectRandomDestinations() const
{
    // Off, input and output are always candidates; the global Vesk destination, which the menu
    // offers, is not.
    std::vector<int> ids{0, 1, 2};
    for (const int s : slotChain.getEffectOrder())
    {
        const int type = limitedType(slotChain.getSlotEffectType(s));
        // Their parameters do not survive random modulation: slicing and band panning stay as set.
        if (!isReachedByRandomRoutes(effectTypeRecord(type).randomScope))
            continue;
        ids.push_back(slotDestinationId(s, activationGenericNumber));
        forEachSlotDestinationRecord(type,
                                     [&ids, s](int n, const EffectParameterSpec&)
                                     {
                                         const int id = slotDestinationId(s, n);
                                         // An id of 0 would list Off a second time. Freeze
                                         // destinations are left out here although the menu still
                                         // shows them.
                                         if (id != 0 && !isFreezeDestination(id))
                                             ids.push_back(id);
                                     });
    }
    return ids;
}

void ModulationMatrix::buildDestinationChoices(juce::StringArray& names, juce::Array<int>& identifiers) const
{
    names.clearQuick();
    identifiers.clearQuick();
    // Both lists grow only through this helper, which keeps names[i] and identifiers[i] a pair.
    const auto add = [&names, &identifiers](const juce::String& name, int id)
    {
        names.add(name);
        identifiers.add(id);
    };
    add("Off", 0);
    add("GLOBAL / Input", 1);
    add("GLOBAL / Output", 2);
    add("GLOBAL / VESK", veskDestination);
    // Entries follow the position in the chain, not the slot number.
    for (const int s : slotChain.getEffectOrder())
    {
        const auto slotName = slotDisplayName(tree.state, slotChain, s);
        add(slotName + " / I|O", slotDestinationId(s, activationGenericNumber));
        forEachSlotDestinationRecord(limitedType(slotChain.getSlotEffectType(s)),
                                     [&add, &slotName, s](int n, const EffectParameterSpec& spec)
                                     {
                                         const int id = slotDestinationId(s, n);
                                         if (id != 0)
                                             add(slotName + " / " + juce::String(spec.name).toUpperCase(), id);
                                     });
    }
}

juce::String ModulationMatrix::getDestinationShortName(int destination) const
{
    // The fixed ids are answered before any slot decoding.
    switch (destination)
    {
        case 0:
            return "Off";
        case 1:
            return "GLOBAL Input";
        case 2:
            return "GLOBAL Output";
        case veskDestination:
            return "GLOBAL VESK";
        default:
            break;
    }

    int slot = -1;
    int number = 0;
    if (decodeSlotDestination(destination, slot, number))
    {
        const auto slotName = slotDisplayName(tree.state, slotChain, slot);
        if (number == activationGenericNumber)
            return slotName + " I|O";
        const int type = limitedType(slotChain.getSlotEffectType(slot));
        if (const auto* spec = findEffectParameterSpecByNumber(type, number))
            return slotName + " " + juce::String(spec->name).toUpperCase();
        // Reached when the slot's current effect has no record for this number, for instance when
        // the destination was chosen under another effect type.
        return slotName + " " + genericParameterName(number);
    }
    // An id that decodes to no slot still gets a readable name, with the number telling such ids
    // apart.
    return "Legacy target " + juce::String(destination);
}
