#include "processor/EditTransaction.h"

void EditTransaction::flushPendingValues()
{
    // copyState() runs the tree's timer flush now.
    juce::ignoreUnused(tree.copyState());
}

void EditTransaction::begin(const juce::String& name)
{
    flushPendingValues();
    undoManager.beginNewTransaction(name);
}
