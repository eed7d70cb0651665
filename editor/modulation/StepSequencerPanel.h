#pragma once

#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/widgets/VeskSlider.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// A 16-step by 8-level painter of one sequencer's step values that also shows the playing step.
class StepSequencerGrid : public juce::Component, public juce::SettableTooltipClient, public ZorvTick::SharedTimer
{
public:
    static constexpr int numSteps = 16;
    static constexpr int numLevels = 8;

    StepSequencerGrid(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int sequencer);
    ~StepSequencerGrid() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    int getStepLevel(int step) const;
    int getPatternLength() const;
    // Sets the step under the point to the level under it (both limited to the grid).
    void paintStepAt(juce::Point<float> position);
    void repaintStep(int step);

    int getDisplayedStep() const noexcept { return displayedStep; }

private:
    int currentStep() const;

    juce::AudioProcessorValueTreeState& parameters;
    const LiveValues liveValues;
    int sequencerIndex;
    int displayedStep = -1;
    int lastPaintedStep = -1;
    int displayedLength = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSequencerGrid)
};

// The editor of one step sequencer: timing and shape controls, its dice, its lock and the grid.
class StepSequencerPanel : public juce::Component
{
public:
    StepSequencerPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int sequencer);
    ~StepSequencerPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The dice: one undo step, nothing changes while the sequencer is locked.
    void randomiseStepSequencerPattern();

    StepSequencerGrid& getGrid() noexcept { return grid; }
    SvgIconButton& getDiceButton() noexcept { return *diceButton; }
    SvgIconButton& getLockButton() noexcept { return *lockButton; }
    ParameterCombo& getLengthCombo() noexcept { return lengthCombo; }
    ParameterToggle& getBipolarToggle() noexcept { return bipolarToggle; }
    ParameterToggle& getSyncToggle() noexcept { return syncToggle; }

private:
    Randomiser& randomiser;
    int sequencerIndex;
    ParameterCombo rateCombo;
    ParameterCombo feelCombo;
    ParameterCombo lengthCombo;
    VeskSlider smoothSlider;
    ParameterToggle bipolarToggle;
    ParameterToggle syncToggle;
    std::unique_ptr<SvgIconButton> diceButton;
    std::unique_ptr<SvgIconButton> lockButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lockAttachment;
    StepSequencerGrid grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSequencerPanel)
};
