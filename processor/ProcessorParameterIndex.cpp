/*
 * Resolves parameter ids to raw value pointers once, so later reads can skip the string lookup,
 * and builds the index over the processor's parameter list.
 */
#include "processor/PluginProcessor.h"

#include "model/SlotParameterIds.h"

void ZorvVeskAudioProcessor::cacheParameterPointers()
{
    limiterAmountValue = parameters.getRawParameterValue("limiterAmount");
    inputBypassValue = parameters.getRawParameterValue("inputBypass");
    outputBypassValue = parameters.getRawParameterValue("outputBypass");
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const auto s = static_cast<size_t>(slot);
        slotBypassValues[s] = parameters.getRawParameterValue(slotBypassParameterId(slot));
        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto t = static_cast<size_t>(type);
            // An empty id means this effect type has no mix in this slot: the flag becomes false
            // and the pointer null, so test one of them before dereferencing.
            const auto& mixId = slotParameterId(slot, type, "mix");
            slotHasMix[s][t] = mixId.isNotEmpty();
            slotMixValues[s][t] = mixId.isNotEmpty() ? parameters.getRawParameterValue(mixId) : nullptr;
        }
    }
}

void ZorvVeskAudioProcessor::buildParameterIndex()
{
    parameterIndex.build(getParameters());
}
