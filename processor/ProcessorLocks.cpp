/*
 * Answers whether a slot, matrix page, modulation source or matrix route is locked, reading the
 * lock parameters live from the parameter tree. The index is clamped, turned into a parameter id
 * and handed to one shared threshold test.
 */
#include "processor/PluginProcessor.h"

#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr int routesPerPage = 16;
} // namespace

bool ZorvVeskAudioProcessor::isLockParameterOn(const juce::String& parameterId) const
{
    const auto* value = parameters.getRawParameterValue(parameterId);
    return value != nullptr && value->load() >= 0.5f;
}

bool ZorvVeskAudioProcessor::isSlotRandomLocked(int slot) const
{
    return isLockParameterOn(slotLockParameterId(juce::jlimit(0, 9, slot)));
}

bool ZorvVeskAudioProcessor::isMatrixPageLocked(int page) const
{
    return isLockParameterOn(ZorvModIds::matrixPageLocks[juce::jlimit(0, 1, page)]);
}

bool ZorvVeskAudioProcessor::isModulationSourceLocked(int index) const
{
    return isLockParameterOn(ZorvModIds::modulatorLocks[juce::jlimit(0, 10, index)]);
}

bool ZorvVeskAudioProcessor::isMatrixRouteLocked(int route) const
{
    // Route 20 gives 20 / 16 = 1, so the lock of page 1 is tried before the route's own.
    const int r = juce::jlimit(0, 31, route);
    if (isMatrixPageLocked(r / routesPerPage))
        return true;
    return isLockParameterOn(ZorvModIds::routes[r].lock);
}
