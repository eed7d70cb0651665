#pragma once

#include "dsp/Effect.h"

namespace ZorvSlotDSP
{
// Parameter reads of an effect inside process(): through the effect's bindings, else through
// the tree by the slot parameter identifier; 0 when the parameter does not exist.
float readSlotParameter(const EffectProcessContext& context, int type, const char* id);
bool readSlotBool(const EffectProcessContext& context, int type, const char* id);
int readSlotInt(const EffectProcessContext& context, int type, const char* id);
float readModulatedSlotParameter(const EffectProcessContext& context, int type, const char* id, int genericNumber);
float readStepLength(const EffectProcessContext& context, int type);

// Destination of a slot's generic number (54 + 65 * slot + n, 704 + slot, 714 + slot,
// 54 + 10 * n + slot); 0 for no destination.
int slotDestinationForNumber(int slot, int genericNumber) noexcept;
} // namespace ZorvSlotDSP
