/*
 * Declares the panel that edits one LFO, together with the state it keeps between timer ticks. The
 * parameter tree owns the settings; the members here are controls bound to it, switches that read
 * it and caches of what was last laid out or painted. Construction, the tick and painting share
 * those caches, so a new way to change the timing or the strip must keep them in step.
 */
#pragma once

#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ThemeManager.h"
#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/ModSourcePanelParts.h"
#include "editor/modulation/ModSourceScopeDisplay.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include "editor/widgets/SharedTimer.h"

class ModSourceHistory;
class ZorvVeskAudioProcessor;

// The editor of one LFO: Free or Sync timing controls, the three-state sync-phase button, the
// rate-modulation switches, the live output and the scope.
class LfoPanel : public juce::Component, public ZorvTheme::Themeable, public ZorvTick::SharedTimer
{
public:
    // The tree, owner and history are taken by reference and have to outlive the panel. An lfo
    // outside 0 to 5 is clamped.
    LfoPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int lfo, ModSourceHistory& history);
    ~LfoPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;
    void timerCallback() override;

    // Does nothing when the mode and the visible controls already agree, so it can be called
    // often.
    void updateTimingVisibility();
    void updateSyncPhaseButton();
    // Playback Sync -> Note Retrigger -> Continuous -> Playback Sync; only in Sync timing.
    void cycleSyncPhaseMode();

    juce::Rectangle<int> getLiveOutputBounds() const noexcept { return strip; }
    juce::TextButton& getSyncPhaseButton() noexcept { return syncPhaseButton; }
    RateModulationSwitches& getRateSwitches() noexcept { return rateSwitches; }
    ModSourceScopeDisplay& getScope() noexcept { return scope; }
    juce::Component& getRateSlider() noexcept { return rateSlider; }
    juce::Component& getDivisionCombo() noexcept { return divisionCombo; }
    juce::Component& getFeelCombo() noexcept { return feelCombo; }
    juce::Component& getPhaseSlider() noexcept { return phaseSlider; }
    ParameterToggle& getRetriggerToggle() noexcept { return retriggerToggle; }
    ParameterToggle& getRunStoppedToggle() noexcept { return runStoppedToggle; }
    SvgIconButton& getLockButton() noexcept { return *lockButton; }

private:
    void writeSwitch(const char* id, float value);

    juce::AudioProcessorValueTreeState& parameters;
    const LiveValues liveValues;
    const std::shared_ptr<ZorvTheme::Manager> themeManager;
    // Declared before the switches and controls, whose initialisers use it to look up their
    // parameter IDs.
    int lfoIndex;
    const ParameterSwitch syncSwitch, playbackSwitch, retriggerSwitch;
    // The mode last applied to the layout, not the parameters themselves; resized relies on
    // syncMode.
    bool syncMode = false, playbackOn = true, retriggerOn = false;
    ModSourceScopeDisplay scope;
    ParameterCombo shapeCombo;
    ParameterCombo timingCombo;
    VeskSlider rateSlider;
    ParameterCombo divisionCombo;
    ParameterCombo feelCombo;
    VeskSlider phaseSlider;
    VeskSlider fadeSlider;
    VeskSlider smoothSlider;
    ParameterToggle unipolarToggle;
    ParameterToggle retriggerToggle;
    ParameterToggle runStoppedToggle;
    juce::TextButton syncPhaseButton;
    std::unique_ptr<SvgIconButton> lockButton;
    // Declared after lockButton so that it is destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lockAttachment;
    RateModulationSwitches rateSwitches;
    // The live output area set by resized, empty when the output is hidden.
    juce::Rectangle<int> strip;
    // The value the strip showed at the last paint: the tick repaints it only when it moved.
    float paintedStripValue = 0.0f;
    // False until a paint has drawn the strip, so the first value is shown even if it equals the
    // initial 0.
    bool stripPainted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LfoPanel)
};
