/*
 * Declares the component that edits one motion source. It owns its controls and scope, but holds
 * the parameter tree by reference and hands the history feed to the scope, so both must outlive
 * it. The tick, the layout and the painting share the state kept in the last members.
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

// The editor of one motion source (Displace, Affect, Alter): Free or Sync timing, smoothness,
// range, polarity, the rate-modulation switches, the live output and the scope.
class MotionPanel : public juce::Component, public ZorvTheme::Themeable, public ZorvTick::SharedTimer
{
public:
    MotionPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int motion,
                ModSourceHistory& history);
    ~MotionPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;
    void timerCallback() override;

    // Shows the controls of the current timing mode and lays out the panel again if that changed;
    // otherwise it does nothing.
    void updateTimingVisibility();

    int getMotionIndex() const noexcept { return motionIndex; }
    juce::Rectangle<int> getLiveOutputBounds() const noexcept { return strip; }
    RateModulationSwitches& getRateSwitches() noexcept { return rateSwitches; }
    ModSourceScopeDisplay& getScope() noexcept { return scope; }
    juce::Component& getRateSlider() noexcept { return rateSlider; }
    juce::Component& getDivisionCombo() noexcept { return divisionCombo; }
    juce::Component& getFeelCombo() noexcept { return feelCombo; }
    // The button is created in the constructor and kept for the panel's whole life.
    SvgIconButton& getLockButton() noexcept { return *lockButton; }

private:
    juce::AudioProcessorValueTreeState& parameters;
    const LiveValues liveValues;
    const std::shared_ptr<ZorvTheme::Manager> themeManager;
    // Declared before the switch and the controls: members are initialised in this order, and
    // those pick their parameter ids by this index.
    int motionIndex;
    const ParameterSwitch syncSwitch;
    // The timing mode last applied, which resized reads instead of the parameter.
    bool syncMode = false;
    ModSourceScopeDisplay scope;
    ParameterCombo timingCombo;
    VeskSlider rateSlider;
    ParameterCombo divisionCombo;
    ParameterCombo feelCombo;
    VeskSlider smoothSlider;
    VeskSlider rangeSlider;
    ParameterToggle unipolarToggle;
    std::unique_ptr<SvgIconButton> lockButton;
    // Declared after the button it refers to, so it is destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lockAttachment;
    RateModulationSwitches rateSwitches;
    // Set by resized; empty while the theme hides the live output.
    juce::Rectangle<int> strip;
    // The value the strip showed at the last paint: the tick repaints it only when it moved.
    float paintedStripValue = 0.0f;
    // False after a paint without a strip, which makes the tick repaint once the strip appears,
    // whatever the value.
    bool stripPainted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MotionPanel)
};
