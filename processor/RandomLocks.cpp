/*
 * Reads the random locks from the parameter tree by clamped index, and keeps the limiter's lock in
 * an atomic flag with a copy in a tree property.
 */
#include "processor/RandomLocks.h"

#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr int routesPerPage = 16;
} // namespace

const juce::Identifier RandomLocks::limiterLockProperty{"limiterRandomLocked"};

bool RandomLocks::isLockParameterOn(const juce::String& parameterId) const
{
    const auto* value = tree.getRawParameterValue(parameterId);
    return value != nullptr && value->load() >= 0.5f;
}

bool RandomLocks::isSlotRandomLocked(int slot) const
{
    return isLockParameterOn(slotLockParameterId(juce::jlimit(0, 9, slot)));
}

bool RandomLocks::isMatrixPageLocked(int page) const
{
    return isLockParameterOn(ZorvModIds::matrixPageLocks[juce::jlimit(0, 1, page)]);
}

bool RandomLocks::isModulationSourceLocked(int index) const
{
    return isLockParameterOn(ZorvModIds::modulatorLocks[juce::jlimit(0, 10, index)]);
}

bool RandomLocks::isMatrixRouteLocked(int route) const
{
    // Clamping first keeps both lookups in range: route 40 is read as 31, which lies on page 1.
    const int r = juce::jlimit(0, 31, route);
    if (isMatrixPageLocked(r / routesPerPage))
        return true;
    return isLockParameterOn(ZorvModIds::routes[r].lock);
}

void RandomLocks::toggleLimiterRandomLock()
{
    const bool locked = !limiterLocked.load();
    // The flag is what isLimiterRandomLocked reads and the property only follows it;
    // setLimiterRandomLocked changes the flag alone, so its caller has to see to the property.
    limiterLocked.store(locked);
    tree.state.setProperty(limiterLockProperty, locked, nullptr);
}
