#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
// A new, unbound, unprepared effect of the type; any value outside 1..23 gives an Aperture Filter.
// Message thread only (allocates).
EffectPtr createSlotEffect(int type);
EffectPtr makeApertureFilterEffect();
} // namespace ZorvSlotDSP
