/*
 * Answers whether slots, matrix pages, routes and modulation sources are locked against random
 * changes, by reading their lock parameters as switches that count as on from 0.5. The limiter's
 * lock is instead a flag mirrored into the state tree.
 */
#include "processor/Randomiser.h"

#include "processor/PluginProcessor.h"

#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr int routesPerPage = 16;
} // namespace

const juce::Identifier Randomiser::limiterLockProperty{"limiterRandomLocked"};

bool Randomiser::isLockParameterOn(const juce::String& parameterId) const
{
    const auto* value = processor.getParameterTree().getRawParameterValue(parameterId);
    // A missing parameter reads as unlocked.
    return value != nullptr && value->load() >= 0.5f;
}

bool Randomiser::isSlotRandomLocked(int slot) const
{
    return isLockParameterOn(slotLockParameterId(juce::jlimit(0, 9, slot)));
}

bool Randomiser::isMatrixPageLocked(int page) const
{
    return isLockParameterOn(ZorvModIds::matrixPageLocks[juce::jlimit(0, 1, page)]);
}

bool Randomiser::isModulationSourceLocked(int index) const
{
    return isLockParameterOn(ZorvModIds::modulatorLocks[juce::jlimit(0, 10, index)]);
}

bool Randomiser::isMatrixRouteLocked(int route) const
{
    // A locked page locks its sixteen routes: route 20 gives 20 / 16 = page 1, and the route's own
    // lock counts only when that page is open.
    const int r = juce::jlimit(0, 31, route);
    if (isMatrixPageLocked(r / routesPerPage))
        return true;
    return isLockParameterOn(ZorvModIds::routes[r].lock);
}

void Randomiser::toggleLimiterRandomLock()
{
    const bool locked = !limiterRandomLockedFlag.load();
    limiterRandomLockedFlag.store(locked);
    processor.getParameterTree().state.setProperty(limiterLockProperty, locked, nullptr);
}
