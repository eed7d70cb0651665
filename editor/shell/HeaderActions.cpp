// What every header control does on a click and on a right click. Each undoable processor action
// opens its own transaction, so one click is one undo step; the editor then brings the controls
// that show the changed state up to date.
#include "editor/shell/PluginEditor.h"

#include "processor/PluginProcessor.h"

void ZorvVeskAudioProcessorEditor::wireHeaderActions()
{
    inputSlider.onRightClick = [this] {
        processorRef.getSlotActions().toggleInputBypass();
        updateIoLabels();
    };
    outputSlider.onRightClick = [this] {
        processorRef.getSlotActions().toggleOutputBypass();
        updateIoLabels();
    };
    limitSlider.onRightClick = [this] {
        processorRef.getRandomLocks().toggleLimiterRandomLock();
        updateLimitLabel();
    };
    veskKnob.onClearVeskAssignments = [this] {
        processorRef.getModulationMatrix().clearVeskAssignments();
        refreshAfterStateChange();
    };

    mainButton.onClick = [this] { showPage(mainPage); };
    lfosButton.onClick = [this] { showPage(lfosPage); };
    lfosButton.onRightClick = [this] { processorRef.getRandomiser().randomiseInternalSources(); };
    matrixButton.onClick = [this] { showPage(matrixPage); };
    matrixButton.onRightClick = [this] { processorRef.getRandomiser().randomiseCompleteMatrix(); };

    saveButton.onClick = [this] { presetLayer.showSave(userPresetFolder()); };
    loadButton.onClick = [this] { presetLayer.showLoad(userPresetFolder()); };

    initButton.onClick = [this] {
        processorRef.getSlotActions().initAll();
        // A fresh start also puts away a manual check's result.
        processorRef.getUpdateService().dismissNotice();
        refreshAfterStateChange();
    };
    initButton.onRightClick = [this] {
        processorRef.getSlotActions().initSlot(effectRack.getSelectedSlot());
        refreshAfterStateChange();
    };

    undoButton->onClick = [this] { undoFromHeader(); };
    undoButton->onRightClick = [this] { redoFromHeader(); };

    orderButton->onClick = [this] {
        processorRef.getRandomiser().randomiseEffectOrderAction();
        refreshCards();
    };
    paramButton->onClick = [this] { processorRef.getRandomiser().randomiseEffectParameters(); };
    allButton->onClick = [this] {
        processorRef.getRandomiser().randomiseAll();
        refreshCards();
        updateLimitLabel();
    };
    allButton->onRightClick = [this] {
        processorRef.getRandomiser().structuralRandomiseAll();
        // New types: the cards and the deep editor follow.
        refreshAfterStateChange();
    };

    panicButton.onClick = [this] { processorRef.requestResetAll(); };
    panicButton.onRightClick = [this] { hyperspaceSweep.start(); };

    helpButton->onClick = [this] { setHelpTooltipsEnabled(helpButton->getToggleState()); };
    helpButton->onRightClick = [this] { manualViewer.open(); };
}

void ZorvVeskAudioProcessorEditor::refreshCards()
{
    effectRack.layoutCards();
    effectRack.refreshCards();
}

void ZorvVeskAudioProcessorEditor::undoFromHeader()
{
    // The processor finds out whether there is anything to undo: a value still on its way into
    // the state is part of the last step.
    if (processorRef.performUndo())
        refreshAfterStateChange();
}

void ZorvVeskAudioProcessorEditor::redoFromHeader()
{
    // The redo icon shows for a moment even when there is nothing to redo: the click was seen.
    undoButton->setToggleState(true, juce::dontSendNotification);
    redoFlashing = true;
    redoFlashStartMs = millisecondCounter();
    const juce::Component::SafePointer<ZorvVeskAudioProcessorEditor> safeThis(this);
    juce::Timer::callAfterDelay(static_cast<int>(redoFlashMs), [safeThis] {
        if (safeThis != nullptr)
            safeThis->endRedoFlashIfDue();
    });

    if (processorRef.performRedo())
        refreshAfterStateChange();
}

void ZorvVeskAudioProcessorEditor::endRedoFlashIfDue()
{
    // A second right click during the flash starts it afresh; the first one's call finds it not due.
    if (!redoFlashing || millisecondCounter() - redoFlashStartMs < redoFlashMs)
        return;
    redoFlashing = false;
    undoButton->setToggleState(false, juce::dontSendNotification);
}
