#pragma once

#include "model/ModulationIds.h"
#include "processor/MatrixDestinationCache.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class ZorvVeskAudioProcessor;

// Matrix route actions, Vesk assignments, the destination cache and the destination choices.
class ModulationMatrix
{
public:
    explicit ModulationMatrix(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

    // ---- Route actions ----
    // User actions, one undo step each.
    void clearMatrixRow(int route);
    void clearVeskAssignments();
    // Inside the caller's transaction: switches off the routes of `slot` to destinations the new
    // effect type lacks.
    void pruneMatrixRoutesForSlot(int slot, int type);

    // ---- Destination choices ----
    // 0, 1, 2 and every slot destination a random route may take, slots in processing order.
    std::vector<int> collectRandomDestinations() const;
    // The destination selector's entries: parallel lists of names and identifiers.
    void buildDestinationChoices(juce::StringArray& names, juce::Array<int>& identifiers) const;
    juce::String getDestinationShortName(int destination) const;

    // ---- Vesk assign control and the matrix destination cache ----
    // Vesk is the global main control (parameter "vesk", modulation source 16): a VESK assignment is a
    // matrix route from it to a destination, with the assigned range as the route's amount.
    void assignVeskRange(int destination, float amount, bool clear);
    bool isDestinationAvailable(int destination) const;
    void updateVeskRoutesForBandLinks(int slot);
    // Per route, the destination a band link switched its Vesk assignment off for; 0 when none.
    int getSuspendedVeskRoute(int route) const noexcept;
    void setSuspendedVeskRoute(int route, int destination) noexcept;
    // Forgets every parked route (a new state, an undo, Init).
    void clearSuspendedVeskRoutes() noexcept { suspendedVeskRoutes.fill(0); }
    // Cheap enough for editor timers: they read the cache, rebuilt at most every 40 ms.
    bool isDestinationRouted(int destination);
    bool isDestinationVeskRouted(int destination);
    float getDestinationRouteAmount(int destination);
    void refreshMatrixCache();
    void rebuildMatrixCache();
    void invalidateMatrixCache() noexcept { matrixCache.invalidate(); }
    MatrixDestinationCache& getMatrixDestinationCache() noexcept { return matrixCache; }
    // Display values the audio thread publishes; out-of-range indices are clamped.
    bool getDisplaySlotModulated(int slot) const;
    float getDisplaySlotActivation(int slot) const;
    float getModulationDestinationOffset(int destination) const;
    float getModulationSourceValue(int source) const;

private:
    ZorvVeskAudioProcessor& processor;

    MatrixDestinationCache matrixCache;
    // Per route, the destination a band link switched it off for; 0 when none.
    std::array<int, numModulationRoutes> suspendedVeskRoutes{};

    JUCE_DECLARE_NON_COPYABLE(ModulationMatrix)
};
