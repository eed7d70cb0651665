#pragma once

#include "model/ModulationIds.h"
#include "processor/MatrixDestinationCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

class EditTransaction;
class ModulationEngine;
class RandomLocks;
class SlotChain;

// The nine internal modulation sources by display index: LFO 1..6 (0..5) and the motion group
// Displace, Affect, Alter (6..8).
struct ModSourceTimingIds
{
    juce::String mode;
    juce::String rate;
    juce::String division;
    juce::String modifier;
};
bool isValidModSource(int index);
bool isSameModSourceGroup(int a, int b);
// Every setting of a source in a fixed order shared by its group; callers pass 0..8.
juce::StringArray sourceParameterIds(int index);
ModSourceTimingIds sourceTimingParameterIds(int index);

// Matrix route actions, Vesk assignments, the destination cache, the destination choices, the
// modulation-source drag actions and the live values the displays read.
class ModulationMatrix
{
public:
    ModulationMatrix(juce::AudioProcessorValueTreeState& parameterTree, EditTransaction& editTransaction,
                     const SlotChain& slots, const ModulationEngine& modulation,
                     const RandomLocks& randomLocks) noexcept
        : tree(parameterTree), edits(editTransaction), slotChain(slots), engine(modulation), locks(randomLocks)
    {
    }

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

    // ---- Modulation sources ----
    // Drag-and-drop between source displays (display indices); each is one undoable action, false
    // when refused.
    bool swapModulationSources(int a, int b);
    bool copyModulationSource(int from, int to);
    bool copyModulationSourceWithinGroup(int from, int to);

private:
    juce::AudioProcessorValueTreeState& tree;
    EditTransaction& edits;
    const SlotChain& slotChain;
    const ModulationEngine& engine;
    const RandomLocks& locks;

    MatrixDestinationCache matrixCache;
    // Per route, the destination a band link switched it off for; 0 when none.
    std::array<int, numModulationRoutes> suspendedVeskRoutes{};

    JUCE_DECLARE_NON_COPYABLE(ModulationMatrix)
};
