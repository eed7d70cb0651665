#include "processor/PluginProcessor.h"

namespace
{
constexpr float unchangedTolerance = 1.0e-7f;

void setNormalisedWithGesture(juce::RangedAudioParameter& parameter, float target)
{
    if (std::abs(parameter.getValue() - target) <= unchangedTolerance)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(target);
    parameter.endChangeGesture();
}
} // namespace

void setParameterNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                               float plainValue)
{
    if (auto* parameter = tree.getParameter(parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        setNormalisedWithGesture(*parameter, range.convertTo0to1(range.snapToLegalValue(plainValue)));
    }
}

void setParameterNormalisedNotifyingHost(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                         float normalisedValue)
{
    if (auto* parameter = tree.getParameter(parameterId))
    {
        auto target = juce::jlimit(0.0f, 1.0f, normalisedValue);
        // A switch stores whatever it is given; the host must see on or off, never 0.7.
        if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr)
            target = target >= 0.5f ? 1.0f : 0.0f;
        setNormalisedWithGesture(*parameter, target);
    }
}

void ZorvVeskAudioProcessor::flushParameterValuesToState()
{
    editTransaction.flushPendingValues();
}

bool ZorvVeskAudioProcessor::performUndo()
{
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
    midiLearnPart.saveGlobalMidiMap();
}
