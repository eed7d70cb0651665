#pragma once

#include "model/EffectTypes.h"

#include <array>

// The order the slots run in: entry i is the slot that runs i-th.
using EffectOrder = std::array<int, numEffectSlots>;

EffectOrder makeIdentityOrder();
// Ten distinct indices 0..9.
bool isPermutationOrder(const EffectOrder& order);
