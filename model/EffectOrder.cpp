/*
 * Builds the default slot order and checks that an order uses each slot exactly once.
 */
#include "model/EffectOrder.h"

EffectOrder makeIdentityOrder()
{
    EffectOrder order{};
    for (int i = 0; i < numEffectSlots; ++i)
        order[static_cast<size_t>(i)] = i;
    return order;
}

bool isPermutationOrder(const EffectOrder& order)
{
    std::array<bool, numEffectSlots> seen{};
    for (auto entry : order)
    {
        // As unsigned, -1 becomes huge, so one comparison rejects negatives before indexing.
        if (static_cast<unsigned>(entry) >= static_cast<unsigned>(numEffectSlots) || seen[static_cast<size_t>(entry)])
            return false;
        seen[static_cast<size_t>(entry)] = true;
    }
    return true;
}
