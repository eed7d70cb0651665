/*
 * Keeps the effect order and the slot types the same in the tree and in the slot chain, and builds
 * the slots' display names from both. The tree holds the order as text, which parseEffectOrder and
 * formatEffectOrder convert. User edits open a transaction, write the tree through the undo
 * manager and then update the chain, while applyEffectOrderFromState only carries the tree's order
 * over to the chain.
 */
#include "processor/SlotActions.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ModulationMatrix.h"

#include "model/ModulationIds.h"

#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"

#include "services/GuardedReader.h"

#include <algorithm>

const juce::Identifier SlotActions::effectOrderProperty{"effectOrder"};

namespace
{

// Optional sign, then digits up to the first other character; no digits read as 0. Saturates
// far outside 0..9, where any value is rejected alike.
int readLeadingInteger(const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Capping at each digit keeps the next step at 10000009 or less, so neither the
        // multiplication nor the final cast to int can overflow.
        value = std::min<juce::int64>(value * 10 + (*p - '0'), 1000000);
        ++p;
    }
    return static_cast<int>(negative ? -value : value);
}
} // namespace

EffectOrder parseEffectOrder(const juce::String& text)
{
    auto split = ZorvGuarded::splitAsciiList(text);
    if (!split)
        return makeIdentityOrder();
    auto& items = *split;
    // Blank items go before the count is checked, so a doubled comma between ten valid indices
    // does not spoil the order.
    items.removeEmptyStrings();

    if (items.size() != numEffectSlots)
        return makeIdentityOrder();

    EffectOrder order{};
    std::array<bool, numEffectSlots> seen{};
    for (int i = 0; i < numEffectSlots; ++i)
    {
        const int index = readLeadingInteger(items[i]);
        // Ten items, each in range and none repeated, must be a permutation. In "0,0,1,..." the
        // second 0 is already marked in seen, so the whole text is dropped for the identity.
        if (index < 0 || index >= numEffectSlots || seen[static_cast<size_t>(index)])
            return makeIdentityOrder();
        seen[static_cast<size_t>(index)] = true;
        order[static_cast<size_t>(i)] = index;
    }
    return order;
}

juce::String formatEffectOrder(const EffectOrder& order)
{
    juce::StringArray items;
    for (const auto index : order)
        items.add(juce::String(index));
    return items.joinIntoString(",");
}

bool SlotActions::setEffectOrder(const EffectOrder& order, juce::UndoManager* undo)
{
    // A text the slot chain would refuse must not reach the tree either, or the two disagree.
    if (!isPermutationOrder(order))
        return false;
    tree.state.setProperty(SlotActions::effectOrderProperty, formatEffectOrder(order), undo);
    return slotChain.setEffectOrder(order);
}

bool SlotActions::reorderEffects(const EffectOrder& order)
{
    // Checked before begin, so a refused order opens no transaction; setEffectOrder checks again
    // for callers that reach it directly.
    if (!isPermutationOrder(order))
        return false;
    edits.begin("Reorder effects");
    return setEffectOrder(order, &edits.getUndoManager());
}

void SlotActions::applyEffectOrderFromState()
{
    // A missing property reads as the identity. Text that does not parse also gives the chain the
    // identity, while the tree keeps its text.
    const auto text = tree.state.getProperty(SlotActions::effectOrderProperty, formatEffectOrder(makeIdentityOrder()));
    slotChain.setEffectOrder(parseEffectOrder(text.toString()));
}

void SlotActions::setSlotEffectType(int slot, int type, bool undoable)
{
    auto& state = tree.state;
    slot = juce::jlimit(0, numEffectSlots - 1, slot);
    type = juce::jlimit(0, numEffectTypes - 1, type);
    const juce::Identifier property(slotTypePropertyId(slot));
    // A missing property counts as the slot's own index, as in refreshSlotTypesFromState, so
    // picking that type changes nothing.
    const int current = juce::jlimit(0, numEffectTypes - 1, static_cast<int>(state.getProperty(property, slot)));
    if (current == type)
        return;

    // The flag only decides whether a new transaction begins; without it the write below joins the
    // current one.
    if (undoable)
    {
        edits.begin("Swap slot effect");
    }
    state.setProperty(property, type, &edits.getUndoManager());
    matrix.pruneMatrixRoutesForSlot(slot, type);
    // The pruned routes belong to this action's transaction, not to whichever is open at the next timer flush.
    edits.flushPendingValues();
    slotChain.setSlotEffectType(slot, type);
}

juce::String SlotActions::getSlotDisplayName(int slot) const
{
    return slotDisplayName(tree.state, slotChain, slot);
}

juce::String slotDisplayName(const juce::ValueTree& state, const SlotChain& slotChain, int slot)
{
    slot = juce::jlimit(0, numEffectSlots - 1, slot);
    const auto typeOf = [&state](int s)
    {
        return juce::jlimit(0, numEffectTypes - 1,
                            static_cast<int>(state.getProperty(slotTypeProperty(s), s)));
    };
    const int type = typeOf(slot);

    int count = 0;
    int position = 0;
    // Numbers follow processing order, not slot index: if slots 1 and 4 share a type and 4 is
    // processed first, slot 4 gets number 1 and slot 1 gets number 2.
    for (const auto s : slotChain.getEffectOrder())
    {
        if (typeOf(s) != type)
            continue;
        ++count;
        if (s == slot)
            position = count;
    }

    juce::String name(effectTypeTitle(type));
    // A position of 0 means the order did not contain the slot; it is then shown as 1.
    if (count > 1)
        name << " " << juce::jmax(1, position);
    return name;
}
