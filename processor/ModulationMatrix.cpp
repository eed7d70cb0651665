/*
 * Edits the modulation routes, whose values live as parameters in the tree, and answers questions
 * about them for display. Edits write through setParameterNotifyingHost, and queries about routed
 * destinations go through a cache that is refreshed before it is read. Beside the parameters,
 * suspendedVeskRoutes holds per route the destination it was parked on, or 0. Parking switches a
 * Vesk route off while its band's pan is taken over by a band link, and
 * updateVeskRoutesForBandLinks wakes it later. The remaining queries ask the engine directly.
 */
#include "processor/ModulationMatrix.h"

#include "dsp/ModulationEngine.h"
#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ParameterAccess.h"
#include "processor/RandomLocks.h"
#include "model/EffectTypes.h"

#include "model/ModulationIds.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "model/ModulationSources.h"

#include <cmath>

namespace
{
constexpr int lowPanNumber = 70;
constexpr int midPanNumber = 71;
constexpr int highPanNumber = 72;

int roundedRaw(const std::atomic<float>& value)
{
    // Choice values arrive as floats, so they are rounded rather than cut off: 2.9999 has to read
    // as 3, not 2.
    return static_cast<int>(std::nearbyint(value.load()));
}

int roundedParameter(const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return static_cast<int>(std::nearbyint(readRawParameter(tree, id)));
}

bool isBandPanNumber(int number)
{
    return number == lowPanNumber || number == midPanNumber || number == highPanNumber;
}

// The raw parameter values of one route. A pointer is null when the tree has no parameter of that
// id, so users check the ones they need before loading.
struct RouteValues
{
    std::atomic<float>* enabled = nullptr;
    std::atomic<float>* source = nullptr;
    std::atomic<float>* destination = nullptr;
    std::atomic<float>* amount = nullptr;
    std::atomic<float>* curve = nullptr;
};

RouteValues routeValues(juce::AudioProcessorValueTreeState& tree, int route)
{
    const auto& ids = ZorvModIds::routes[route];
    return {tree.getRawParameterValue(ids.enabled), tree.getRawParameterValue(ids.source),
            tree.getRawParameterValue(ids.destination), tree.getRawParameterValue(ids.amount),
            tree.getRawParameterValue(ids.curve)};
}
} // namespace

void ModulationMatrix::clearMatrixRow(int route)
{
    if (route < 0 || route >= numModulationRoutes)
        return;
    edits.perform("Clear Matrix row " + juce::String(route + 1),
                  [this, route]
                  {
                      const auto& ids = ZorvModIds::routes[route];
                      for (const auto* id : {ids.enabled, ids.source, ids.destination, ids.amount, ids.curve})
                          ::setParameterNotifyingHost(tree, id, 0.0f);
                      // A parked destination left behind could let updateVeskRoutesForBandLinks
                      // switch the row on again if the same Vesk route were entered later.
                      suspendedVeskRoutes[static_cast<size_t>(route)] = 0;
                      invalidateMatrixCache();
                  });
}

void ModulationMatrix::clearVeskAssignments()
{
    edits.perform("Clear VESK assignments",
                  [this]
                  {
                      for (int k = 0; k < numModulationRoutes; ++k)
                      {
                          const auto& ids = ZorvModIds::routes[k];
                          // Only the source decides, so disabled and parked Vesk routes are
                          // cleared as well.
                          if (roundedParameter(tree, ids.source) != veskModulationSource)
                              continue;
                          // The curve keeps its value; assignVeskRange sets it to 0 when it takes
                          // the emptied route again.
                          for (const auto* id : {ids.enabled, ids.source, ids.destination, ids.amount})
                              ::setParameterNotifyingHost(tree, id, 0.0f);
                          suspendedVeskRoutes[static_cast<size_t>(k)] = 0;
                      }
                      // The editor's Vesk markers read the cache; they must not show the cleared routes.
                      invalidateMatrixCache();
                  });
}

// Drops the routes into a slot that its effect type has no destination for. Source, amount and
// curve stay, so such a row is left without a target but keeps its other settings.
void ModulationMatrix::pruneMatrixRoutesForSlot(int slot, int type)
{
    for (int route = 0; route < numModulationRoutes; ++route)
    {
        const auto& ids = ZorvModIds::routes[route];
        int routeSlot = -1;
        int number = 0;
        const int destination = juce::roundToInt(readRawParameter(tree, ids.destination));
        // The activation destination is kept whatever the type is, and routes into other slots or
        // to destinations outside the slots are not touched.
        if (!decodeSlotDestination(destination, routeSlot, number) || routeSlot != slot
            || number == activationGenericNumber)
            continue;
        if (slotTypeHasDestination(type, number))
            continue;
        ::setParameterNotifyingHost(tree, ids.destination, 0.0f);
        ::setParameterNotifyingHost(tree, ids.enabled, 0.0f);
        suspendedVeskRoutes[static_cast<size_t>(route)] = 0;
    }
}

// Tells whether a destination can be modulated under the slot's present band links. Only the three
// band pans can be unavailable, and only for effect types that park linked routes; everything else
// returns true early.
bool ModulationMatrix::isDestinationAvailable(int destination) const
{
    int slot = -1;
    int number = 0;
    if (!decodeSlotDestination(destination, slot, number) || !isBandPanNumber(number))
        return true;
    const int type = slotChain.getSlotEffectType(slot);
    if (!effectTypeRecord(type).parksLinkedBandRoutes)
        return true;
    // Switches are stored as floats, on from 0.5 upwards.
    const auto rawOn = [this, slot, type](const char* id)
    { return readRawParameter(tree, slotParameterId(slot, type, id)) >= 0.5f; };
    // Linked bands exist only in three-band mode.
    if (!rawOn("mode"))
        return true;
    const bool lowMid = rawOn("linkLowMid");
    const bool midHigh = rawOn("linkMidHigh");
    if (number == lowPanNumber)
        return !lowMid;
    if (number == highPanNumber)
        return !midHigh;
    // The middle band takes part in both links, so either one blocks it. With only low and mid
    // linked, the low and mid pans are unavailable and the high pan stays free.
    return !lowMid && !midHigh;
}

// Works as a toggle for the Vesk route to one destination: an enabled route is switched off,
// otherwise a route is switched on with the given amount. It does nothing when the destination is
// unavailable or no usable route is left. The clear flag matters only when switching off.
void ModulationMatrix::assignVeskRange(int destination, float amount, bool clear)
{
    if (!isDestinationAvailable(destination))
        return;
    int activeRoute = -1;
    int dormantRoute = -1;
    int freeRoute = -1;
    // One pass collects three candidates: an enabled Vesk route to this destination, the first
    // disabled one, and the first empty unlocked row. An enabled match ends the search because it
    // outranks the other two.
    for (int r = 0; r < numModulationRoutes; ++r)
    {
        const auto values = routeValues(tree, r);
        if (values.enabled == nullptr || values.source == nullptr || values.destination == nullptr
            || values.amount == nullptr || values.curve == nullptr)
            continue;
        const bool enabled = values.enabled->load() >= 0.5f;
        const int source = roundedRaw(*values.source);
        const int target = roundedRaw(*values.destination);
        if (source == veskModulationSource && target == destination)
        {
            if (enabled)
            {
                activeRoute = r;
                break;
            }
            if (dormantRoute < 0)
                dormantRoute = r;
        }
        // Locks matter only for taking a new route; an existing Vesk route is the user's own.
        if (freeRoute < 0 && !enabled && source == 0 && target == 0 && !locks.isMatrixRouteLocked(r))
            freeRoute = r;
    }

    const bool disabling = activeRoute >= 0;
    // A dormant route is preferred to a free one, so the same pair does not fill a second row.
    // With route 2 dormant and route 0 free, route 2 is taken.
    const int route = disabling ? activeRoute : (dormantRoute >= 0 ? dormantRoute : freeRoute);
    if (route < 0)
        return;
    const auto& ids = ZorvModIds::routes[route];

    if (!disabling)
    {
        edits.begin("Assign VESK range");
        // A re-enabled dormant route keeps its curve.
        if (route != dormantRoute)
        {
            ::setParameterNotifyingHost(tree, ids.source, static_cast<float>(veskModulationSource));
            ::setParameterNotifyingHost(tree, ids.destination, static_cast<float>(destination));
            ::setParameterNotifyingHost(tree, ids.curve, 0.0f);
        }
        ::setParameterNotifyingHost(tree, ids.amount, juce::jlimit(0.0f, 1.0f, amount));
        ::setParameterNotifyingHost(tree, ids.enabled, 1.0f);
    }
    else
    {
        // Without clear, only the enabled switch changes. Source and destination stay, so the next
        // call finds the route as dormant and brings it back with its old curve.
        edits.begin(clear ? "Clear VESK Matrix row" : "Disable VESK assignment");
        ::setParameterNotifyingHost(tree, ids.enabled, 0.0f);
        if (clear)
        {
            ::setParameterNotifyingHost(tree, ids.source, 0.0f);
            ::setParameterNotifyingHost(tree, ids.destination, 0.0f);
            ::setParameterNotifyingHost(tree, ids.amount, 0.0f);
            ::setParameterNotifyingHost(tree, ids.curve, 0.0f);
        }
    }
    // The edits belong to this action's transaction, not to whichever is open at the next flush.
    edits.flushPendingValues();
    // The user's action overrides any parking; otherwise a later link change could switch on a
    // route that was just turned off here.
    suspendedVeskRoutes[static_cast<size_t>(route)] = 0;
    matrixCache.invalidate();
}

// Returns the destination the route is parked on; 0 means not parked, and is also the answer for a
// route out of range.
int ModulationMatrix::getSuspendedVeskRoute(int route) const noexcept
{
    return route >= 0 && route < numModulationRoutes ? suspendedVeskRoutes[static_cast<size_t>(route)] : 0;
}

void ModulationMatrix::setSuspendedVeskRoute(int route, int destination) noexcept
{
    if (route >= 0 && route < numModulationRoutes)
        suspendedVeskRoutes[static_cast<size_t>(route)] = destination;
}

// Brings the Vesk routes on a slot's band pans in line with its band links. For example, linking
// low and mid switches off an enabled route on the low pan and records its destination; once the
// link is released, the next call switches the route on again and resets the record to 0.
void ModulationMatrix::updateVeskRoutesForBandLinks(int slot)
{
    slot = juce::jlimit(0, numEffectSlots - 1, slot);
    // A type without linked bands has nothing to wake, so the records for this slot are dropped,
    // while those of other slots stay and the route parameters are not changed.
    if (!effectTypeRecord(slotChain.getSlotEffectType(slot)).parksLinkedBandRoutes)
    {
        for (auto& parked : suspendedVeskRoutes)
        {
            int s = -1;
            int n = 0;
            if (parked > 0 && decodeSlotDestination(parked, s, n) && s == slot)
                parked = 0;
        }
        return;
    }

    for (int r = 0; r < numModulationRoutes; ++r)
    {
        const auto values = routeValues(tree, r);
        if (values.source == nullptr || values.destination == nullptr || values.enabled == nullptr)
            continue;
        const int source = roundedRaw(*values.source);
        const int target = roundedRaw(*values.destination);
        auto& parked = suspendedVeskRoutes[static_cast<size_t>(r)];

        // A route retargeted or given another source since it was parked is no longer ours to wake.
        if (parked > 0 && (source != veskModulationSource || target != parked))
        {
            parked = 0;
            continue;
        }
        // After the check above, a route that is still parked has the Vesk source, so this passes
        // over the unparked routes of other sources.
        if (parked <= 0 && source != veskModulationSource)
            continue;

        int s = -1;
        int n = 0;
        // The target is decoded from the route's present destination, which for a parked route
        // equals its record.
        if (!decodeSlotDestination(target, s, n) || s != slot || !isBandPanNumber(n))
            continue;

        const auto& ids = ZorvModIds::routes[r];
        if (!isDestinationAvailable(target))
        {
            if (values.enabled->load() >= 0.5f)
                ::setParameterNotifyingHost(tree, ids.enabled, 0.0f);
            parked = target;
        }
        else if (parked == target)
        {
            ::setParameterNotifyingHost(tree, ids.enabled, 1.0f);
            parked = 0;
        }
    }
}

void ModulationMatrix::refreshMatrixCache()
{
    // The time is read once, so the age check and the rebuild use the same moment.
    const auto now = matrixCache.now();
    if (matrixCache.needsRebuild(now))
        matrixCache.rebuild(tree, now);
}

// Rebuilds at once, without asking the cache whether it is due.
void ModulationMatrix::rebuildMatrixCache()
{
    matrixCache.rebuild(tree, matrixCache.now());
}

// Not const, because the query may rebuild the cache first. The same holds for the two queries
// below.
bool ModulationMatrix::isDestinationRouted(int destination)
{
    // Destination 0 is the value of a cleared route, so it never counts as routed, and it is
    // turned away before the cache is touched.
    if (destination < 1 || destination > veskDestination)
        return false;
    refreshMatrixCache();
    return matrixCache.isRouted(destination);
}

bool ModulationMatrix::isDestinationVeskRouted(int destination)
{
    if (destination < 1 || destination > veskDestination)
        return false;
    refreshMatrixCache();
    return matrixCache.isVeskRouted(destination);
}

float ModulationMatrix::getDestinationRouteAmount(int destination)
{
    if (destination < 1 || destination > veskDestination)
        return 0.0f;
    refreshMatrixCache();
    return matrixCache.getAmount(destination);
}

bool ModulationMatrix::getDisplaySlotModulated(int slot) const
{
    // An index out of range is moved to the nearest slot rather than refused, so -1 answers for
    // slot 0.
    return engine.getDisplaySlotModulated(juce::jlimit(0, numEffectSlots - 1, slot));
}

float ModulationMatrix::getDisplaySlotActivation(int slot) const
{
    return engine.getDisplaySlotActivation(juce::jlimit(0, numEffectSlots - 1, slot));
}

float ModulationMatrix::getModulationDestinationOffset(int destination) const
{
    // Unlike the cache queries, the clamp lets destination 0 through, and a negative index also
    // ends up there.
    return engine.getDestinationOffset(juce::jlimit(0, veskDestination, destination));
}

float ModulationMatrix::getModulationSourceValue(int source) const
{
    return engine.getSourceValue(juce::jlimit(0, numModulationSources - 1, source));
}
