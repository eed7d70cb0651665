/*
 * Edits one LFO by binding its controls to that LFO's parameters and reshaping the panel between
 * Free and Sync timing. The parameters hold the truth: a timer polls the mode switches,
 * updateTimingVisibility caches what it finds, shows the matching controls and lays the panel out
 * again, so changes from the host or a randomiser appear without a listener. The sync-phase button
 * folds two switches into three states and writes them back when clicked. The same timer compares
 * the live value with the one last painted and repaints only the output strip.
 */
#include "editor/modulation/LfoPanel.h"

#include "editor/widgets/EditorShowing.h"
#include "model/ModulationIds.h"
#include "model/ModulationSources.h"
#include "processor/EditorContext.h"

namespace
{
namespace ids = ZorvModIds;

// The index picks entries from the ID arrays, so it is forced into 0 to 5 before any lookup.
int clampLfo(int lfo)
{
    return juce::jlimit(0, 5, lfo);
}

juce::String runStoppedId(int lfo)
{
    return ids::lfoRunStopped[lfo];
}

void placeInset(juce::Component& c, juce::Rectangle<int> cell, int dx, int dy)
{
    c.setBounds(cell.reduced(dx, dy));
}
} // namespace

// The initialisers below read lfoIndex, which works because the header declares it ahead of the
// members that use it.
LfoPanel::LfoPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int lfo,
                   ModSourceHistory& history)
    : parameters(tree),
      liveValues(EditorContext(owner).live()),
      themeManager(ZorvTheme::Manager::getShared()),
      lfoIndex(clampLfo(lfo)),
      syncSwitch(tree, ids::lfoMode[lfoIndex]),
      playbackSwitch(tree, ids::lfoPlaybackSync[lfoIndex]),
      retriggerSwitch(tree, ids::lfoRetrigger[lfoIndex]),
      scope(history, owner, lfoIndex),
      shapeCombo(tree, ids::lfoShape[lfoIndex], "Shape", parameterChoiceTexts(tree, ids::lfoShape[lfoIndex])),
      timingCombo(tree, ids::lfoMode[lfoIndex], "Timing", parameterChoiceTexts(tree, ids::lfoMode[lfoIndex])),
      rateSlider(tree, owner, ids::lfoRate[lfoIndex], "Rate", 0, VeskSlider::Horizontal, " Hz", 2),
      divisionCombo(tree, ids::lfoDivision[lfoIndex], "Division",
                    parameterChoiceTexts(tree, ids::lfoDivision[lfoIndex])),
      feelCombo(tree, ids::lfoModifier[lfoIndex], "Feel", parameterChoiceTexts(tree, ids::lfoModifier[lfoIndex])),
      phaseSlider(tree, owner, ids::lfoPhase[lfoIndex], "Phase", 0, VeskSlider::Horizontal, {}, 2),
      fadeSlider(tree, owner, ids::lfoFade[lfoIndex], "Fade in", 0, VeskSlider::Horizontal, " s", 2),
      smoothSlider(tree, owner, ids::lfoSmooth[lfoIndex], "Random smooth", 0, VeskSlider::Horizontal, {}, 2),
      unipolarToggle(tree, ids::lfoUnipolar[lfoIndex], "UNIPOLAR", nullptr),
      retriggerToggle(tree, ids::lfoRetrigger[lfoIndex], "NOTE RETRIGGER", nullptr),
      runStoppedToggle(tree, runStoppedId(lfoIndex), "RUN WHILE STOPPED", nullptr),
      rateSwitches(*this, tree, lfoIndex,
                   "This section selects which other internal modulation sources may alter the current LFO rate. "
                   "Tick a source to enable that one-block-delayed rate interaction.")
{
    addAndMakeVisible(scope);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &shapeCombo, &timingCombo, &rateSlider, &divisionCombo, &feelCombo, &phaseSlider, &fadeSlider,
             &smoothSlider, &unipolarToggle, &retriggerToggle, &runStoppedToggle, &syncPhaseButton})
        addAndMakeVisible(*c);

    // A click must not flip the button by itself, as its lit state is worked out from the two
    // parameters in updateSyncPhaseButton.
    syncPhaseButton.setClickingTogglesState(false);
    syncPhaseButton.setTooltip("Sync phase: left-click cycles Playback Sync, Note Retrigger and Continuous. Playback "
                               "Sync follows the host timeline; Note Retrigger restarts on MIDI note-on; Continuous "
                               "advances without phase resets.");
    syncPhaseButton.onClick = [this] { cycleSyncPhaseMode(); };

    runStoppedToggle.getButton().setTooltip(
        "When ON, the tempo-synchronised LFO advances at host BPM even while playback is stopped, if the host "
        "continues processing. Free Rate timing is unchanged. On playback restart, Playback Sync resumes following "
        "host PPQ.");
    retriggerToggle.getButton().setTooltip(
        "In Free Rate timing, a new MIDI note restarts the LFO. This existing Free Rate control is unchanged.");
    unipolarToggle.useFullWidthLayout(true);
    retriggerToggle.useFullWidthLayout(true);
    runStoppedToggle.useFullWidthLayout(true);

    lockButton = modulatorLockTooltip("LFO Random Lock");
    addAndMakeVisible(*lockButton);
    // If the tree has no lock parameter for this LFO, the button is still shown but stays
    // unattached.
    if (tree.getParameter(ids::modulatorLocks[lfoIndex]) != nullptr)
        lockAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            tree, ids::modulatorLocks[lfoIndex], *lockButton);

    // The controls were all made visible above, which fits neither timing mode, so this first pass
    // cannot return early and always applies a layout.
    updateTimingVisibility();
    startTimer(50);
}

// The timer and the click handler go first so that neither can run into a half-destroyed panel.
// The attachment refers to the lock button and has to be released before it.
LfoPanel::~LfoPanel()
{
    stopTimer();
    syncPhaseButton.onClick = nullptr;
    lockAttachment.reset();
}

void LfoPanel::writeSwitch(const char* id, float value)
{
    setParameterNotifyingHost(parameters, id, value);
}

// Runs from the constructor and on each tick. It also keeps a rule for Sync timing: Playback Sync
// and Note Retrigger are not left on together. If both are found on, playback wins and the
// retrigger parameter is written back to 0.
void LfoPanel::updateTimingVisibility()
{
    const bool sync = syncSwitch.on();
    const bool playback = playbackSwitch.on();
    bool retrigger = retriggerSwitch.on();
    if (sync && playback && retrigger)
    {
        writeSwitch(ids::lfoRetrigger[lfoIndex], 0.0f);
        retrigger = false;
    }

    // Actual visibility is checked as well as the cached flags, so a control shown or hidden from
    // elsewhere is put right on the next tick.
    const bool visibilityMatches = rateSlider.isVisible() == !sync && divisionCombo.isVisible() == sync &&
                                   feelCombo.isVisible() == sync && syncPhaseButton.isVisible() == sync &&
                                   runStoppedToggle.isVisible() == sync && retriggerToggle.isVisible() == !sync;
    if (sync == syncMode && playback == playbackOn && retrigger == retriggerOn && visibilityMatches)
        return;

    // The cache is updated before resized, which reads syncMode to choose the number of columns.
    syncMode = sync;
    playbackOn = playback;
    retriggerOn = retrigger;
    rateSlider.setVisible(!sync);
    divisionCombo.setVisible(sync);
    feelCombo.setVisible(sync);
    syncPhaseButton.setVisible(sync);
    runStoppedToggle.setVisible(sync);
    retriggerToggle.setVisible(!sync);
    updateSyncPhaseButton();
    resized();
}

// Playback is tested first, so it names the button even if retrigger is on too. The button is lit
// for the first two states and dark for CONTINUOUS, and it changes without notification so that no
// click handler fires.
void LfoPanel::updateSyncPhaseButton()
{
    const bool playback = playbackSwitch.on();
    const bool retrigger = retriggerSwitch.on();
    const juce::String text = playback ? "PLAYBACK SYNC" : retrigger ? "NOTE RETRIGGER" : "CONTINUOUS";
    if (syncPhaseButton.getButtonText() != text)
        syncPhaseButton.setButtonText(text);
    syncPhaseButton.setToggleState(playback || retrigger, juce::dontSendNotification);
}

void LfoPanel::cycleSyncPhaseMode()
{
    if (!syncSwitch.on())
        return;
    const bool playback = playbackSwitch.on();
    const bool retrigger = retriggerSwitch.on();
    if (playback)
    {
        // Playback is switched off before retrigger goes on, so the two are not both on between
        // the writes.
        writeSwitch(ids::lfoPlaybackSync[lfoIndex], 0.0f);
        writeSwitch(ids::lfoRetrigger[lfoIndex], 1.0f);
    }
    else if (retrigger)
    {
        writeSwitch(ids::lfoRetrigger[lfoIndex], 0.0f);
    }
    else
    {
        // Retrigger is already off in this branch, so one write is enough to return to Playback
        // Sync.
        writeSwitch(ids::lfoPlaybackSync[lfoIndex], 1.0f);
    }
    // Updates the caption now instead of leaving it until the next tick.
    updateSyncPhaseButton();
}

void LfoPanel::timerCallback()
{
    // Timing is followed even while the panel is off screen, so it is laid out correctly when it
    // appears; only the strip repaint below depends on being seen.
    updateTimingVisibility();
    if (strip.isEmpty() || !ZorvShowing::isOnScreen(*this))
        return;
    const float value = liveValues.sourceValue(modulationSourceOfDisplay(lfoIndex).id);
    if (!stripPainted || !juce::exactlyEqual(value, paintedStripValue))
        repaint(strip);
}

void LfoPanel::themeChanged()
{
    // A repaint alone is not enough: the layout reads hideLfoLiveOutput from the theme manager and
    // may have to add or drop the strip.
    resized();
    repaint();
}

void LfoPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int aw = juce::jmax(0, W - 20), ah = juce::jmax(0, H - 20);
    lockButton->setBounds(W - 40, 10, 28, 28);
    RowCutter rows{juce::Rectangle<int>(10, 10, aw, ah)};

    layoutTimingRow(rows.take(54), 4, {&shapeCombo, &timingCombo}, syncMode, divisionCombo, feelCombo, rateSlider);

    rows.take(6);
    auto row2 = rows.take(58);
    // Sync shows six cells in this row and Free five. With 600 px available a column is 100 px in
    // Sync and 120 px in Free. The last control gets whatever is left of the row, including the
    // pixels lost in the division.
    const int c2 = juce::jmax(1, aw / (syncMode ? 6 : 5));
    phaseSlider.setBounds(takeColumn(row2, c2));
    fadeSlider.setBounds(takeColumn(row2, c2));
    smoothSlider.setBounds(takeColumn(row2, c2));
    placeInset(unipolarToggle, takeColumn(row2, c2), 6, 8);
    if (syncMode)
    {
        placeInset(syncPhaseButton, takeColumn(row2, c2), 6, 8);
        placeInset(runStoppedToggle, row2, 6, 8);
    }
    else
    {
        placeInset(retriggerToggle, row2, 6, 8);
    }

    rows.take(6);
    // An empty strip means no live output; the tick and paint both test for it.
    strip = layoutSourceFooter(rows, !themeManager->hideLfoLiveOutput, 15, rateSwitches, scope);
}

void LfoPanel::paint(juce::Graphics& g)
{
    const float value = strip.isEmpty() ? 0.0f
                                        : liveValues.sourceValue(modulationSourceOfDisplay(lfoIndex).id);
    // Remembers what this paint showed, so the next tick can tell whether the strip is out of
    // date.
    paintedStripValue = value;
    stripPainted = !strip.isEmpty();
    paintSourcePanel(g, getWidth(), getHeight(), strip, value);
}
