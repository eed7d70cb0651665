/*
 * Runs undo and redo on the state tree, then brings the parts that keep their own copies back in
 * line with it.
 */
#include "processor/PluginProcessor.h"

void ZorvVeskAudioProcessor::flushParameterValuesToState()
{
    editTransaction.flushPendingValues();
}

bool ZorvVeskAudioProcessor::performUndo()
{
    // Pending values go in first, otherwise the newest edit would be missing from the history that
    // canUndo looks at.
    flushParameterValuesToState();
    if (!undoManager.canUndo() || !undoManager.undo())
        return false;
    reapplyAfterUndoOrRedo();
    return true;
}

bool ZorvVeskAudioProcessor::performRedo()
{
    flushParameterValuesToState();
    if (!undoManager.canRedo() || !undoManager.redo())
        return false;
    reapplyAfterUndoOrRedo();
    return true;
}

// What lives outside the tree follows it again after an undo or redo.
void ZorvVeskAudioProcessor::reapplyAfterUndoOrRedo()
{
    slotActions.applyEffectOrderFromState();
    slotActions.refreshSlotTypesFromState();
    modulationMatrix.clearSuspendedVeskRoutes();
    midiLearnPart.refreshMidiAssignmentsFromState();
    // Saved after the refresh, so the map written is the one just re-read.
    midiLearnPart.saveGlobalMidiMap();
}
