/*
 * Builds and runs the editor of one motion source: two rows of controls, then the live strip, the
 * rate switches and the scope. A timer tick polls the timing mode and the live value. State passes
 * between the methods through members: updateTimingVisibility sets syncMode for resized, resized
 * sets the strip that paint and the tick use, and paint records the value it drew so that the tick
 * can tell whether it moved.
 */
#include "editor/modulation/MotionPanel.h"

#include "editor/modulation/ModSourceLook.h"
#include "editor/widgets/EditorShowing.h"
#include "model/ModulationIds.h"
#include "model/ModulationSources.h"
#include "processor/EditorContext.h"

namespace
{
namespace ids = ZorvModIds;

// Keeps every id lookup made with the index inside the three motion sources; 5 becomes 2.
int clampMotion(int motion)
{
    return juce::jlimit(0, 2, motion);
}
} // namespace

MotionPanel::MotionPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int motion,
                         ModSourceHistory& history)
    : parameters(tree),
      liveValues(EditorContext(owner).live()),
      themeManager(ZorvTheme::Manager::getShared()),
      motionIndex(clampMotion(motion)),
      syncSwitch(tree, ids::motionMode[motionIndex]),
      scope(history, owner, firstMotionSourceIndex + motionIndex),
      timingCombo(tree, ids::motionMode[motionIndex], "Timing", parameterChoiceTexts(tree, ids::motionMode[motionIndex])),
      rateSlider(tree, owner, ids::motionRate[motionIndex], "Rate", 0, VeskSlider::Horizontal, " Hz", 3),
      divisionCombo(tree, ids::motionDivision[motionIndex], "Division",
                    parameterChoiceTexts(tree, ids::motionDivision[motionIndex])),
      feelCombo(tree, ids::motionModifier[motionIndex], "Feel",
                parameterChoiceTexts(tree, ids::motionModifier[motionIndex])),
      smoothSlider(tree, owner, ids::motionSmooth[motionIndex], "Smoothness", 0, VeskSlider::Horizontal, {}, 2),
      rangeSlider(tree, owner, ids::motionRange[motionIndex], "Range", 0, VeskSlider::Horizontal, {}, 2),
      unipolarToggle(tree, ids::motionUnipolar[motionIndex], "UNIPOLAR", nullptr),
      rateSwitches(*this, tree, motionIndex + 6,
                   "This section selects which other internal modulation sources may alter the current Wander rate. "
                   "Tick a source to enable that one-block-delayed rate interaction.")
{
    addAndMakeVisible(scope);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &timingCombo, &rateSlider, &divisionCombo, &feelCombo, &smoothSlider, &rangeSlider, &unipolarToggle})
        addAndMakeVisible(*c);

    // The helper returns the padlock button itself, unbound. It must exist before
    // updateTimingVisibility below, because resized dereferences it.
    lockButton = modulatorLockTooltip("Motion Random Lock");
    addAndMakeVisible(*lockButton);
    // The motion locks follow the six slots before them, so motion 1 uses slot 7. Without the
    // parameter the button is shown but bound to nothing.
    if (tree.getParameter(ids::modulatorLocks[6 + motionIndex]) != nullptr)
        lockAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            tree, ids::modulatorLocks[6 + motionIndex], *lockButton);

    // All timing controls have just been made visible, so this first call never returns early: it
    // hides the group not in use and lays out the panel.
    updateTimingVisibility();
    startTimer(50);
}

MotionPanel::~MotionPanel()
{
    // Ticks stop before the members they read are destroyed, and the attachment goes before its
    // button.
    stopTimer();
    lockAttachment.reset();
}

void MotionPanel::updateTimingVisibility()
{
    const bool sync = syncSwitch.on();
    // Runs on every tick, so it leaves when both the remembered mode and the actual visibility
    // already fit.
    if (sync == syncMode && rateSlider.isVisible() == !sync && divisionCombo.isVisible() == sync &&
        feelCombo.isVisible() == sync)
        return;
    // Must be set before resized, which chooses the timing row's layout by it.
    syncMode = sync;
    rateSlider.setVisible(!sync);
    divisionCombo.setVisible(sync);
    feelCombo.setVisible(sync);
    resized();
}

void MotionPanel::timerCallback()
{
    updateTimingVisibility();
    // The timing mode above is followed even while the panel is off screen; only the strip waits
    // for it to show.
    if (strip.isEmpty() || !ZorvShowing::isOnScreen(*this))
        return;
    const float value =
        liveValues.sourceValue(modulationSourceOfDisplay(firstMotionSourceIndex + motionIndex).id);
    // An exact comparison with the value last painted, so even the smallest movement shows, while
    // a resting source costs no repaint.
    if (!stripPainted || !juce::exactlyEqual(value, paintedStripValue))
        repaint(strip);
}

void MotionPanel::themeChanged()
{
    // The theme decides whether the strip is shown, so the layout is redone before painting.
    resized();
    repaint();
}

void MotionPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int aw = juce::jmax(0, W - 24);
    // At a width of 400 the lock spans x 358 to 386, clear of the controls, which end at 354
    // because the timing row leaves its right 34 px free.
    lockButton->setBounds(W - 42, 12, 28, 28);
    RowCutter rows{juce::Rectangle<int>(12, 12, aw, juce::jmax(0, H - 24))};

    layoutTimingRow(rows.take(58), 3, {&timingCombo}, syncMode, divisionCombo, feelCombo, rateSlider);

    rows.take(8);
    auto row2 = rows.take(58);
    // With aw = 376 the sliders get 125 px each and the toggle the remaining 126, inset to 106 x
    // 42.
    const int c2 = juce::jmax(1, aw / 3);
    smoothSlider.setBounds(takeColumn(row2, c2));
    rangeSlider.setBounds(takeColumn(row2, c2));
    unipolarToggle.setBounds(row2.reduced(10, 8));

    rows.take(6);
    strip = layoutSourceFooter(rows, !themeManager->hideWanderLiveOutput, 18, rateSwitches, scope);
}

void MotionPanel::paint(juce::Graphics& g)
{
    // An empty strip means the live output is hidden, so the source is not read.
    const float value = strip.isEmpty() ? 0.0f
                                        : liveValues.sourceValue(
                                              modulationSourceOfDisplay(firstMotionSourceIndex + motionIndex).id);
    paintedStripValue = value;
    stripPainted = !strip.isEmpty();
    paintSourcePanel(g, getWidth(), getHeight(), strip, value);
}
