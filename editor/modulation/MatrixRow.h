#pragma once

#include "editor/learn/MidiLearnWidgets.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/modulation/DestinationPopup.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ZorvVeskAudioProcessor;

// Where the columns of a matrix line lie: each takes its nominal width while width remains, the
// curve sits at the right end and the depth fills what is left between destination and curve.
struct MatrixColumnSpans
{
    juce::Range<int> number, toggle, lock, source, destination, depth, curve;
};

inline constexpr int matrixRowCurveWidth = 105;
// The heading is a little wider than the row's curve combo.
inline constexpr int matrixHeaderCurveWidth = 109;

MatrixColumnSpans matrixColumnSpans(int left, int width, int curveWidth);

// The source items of a route selector: item id = source identifier + 1, the two step sequencers
// together above the separator.
void fillMatrixSourceItems(juce::ComboBox& combo);

// A route's on switch drawn as the matrix checkbox; a right press goes to onRightClick and never
// toggles it.
class MatrixRouteToggle : public juce::ToggleButton
{
public:
    MatrixRouteToggle();

    std::function<void()> onRightClick;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    bool rightClickPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixRouteToggle)
};

// The source selector of a route, framed while a source drag hovers over its row.
class MatrixSourceCombo : public juce::ComboBox
{
public:
    MatrixSourceCombo() = default;

    bool dropHighlight = false;
    juce::uint32 dropHighlightColour = 0;

    void paintOverChildren(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixSourceCombo)
};

// One route of the modulation matrix: on switch, lock, source, destination, signed depth and
// curve, each bound to the route's parameter. A source dragged from a mini display and dropped
// anywhere on the row becomes the route's source; a right click on the switch clears the route.
class MatrixRow : public juce::Component, public juce::DragAndDropTarget
{
public:
    MatrixRow(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int route);
    ~MatrixRow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // Switches the route on as one gesture when something other than Off was chosen.
    void enableRoute(bool somethingChosen);
    // The Vesk source cannot drive the Vesk control: its item is greyed while that is the destination.
    void updateVeskSourceItem();
    // Names a destination over the combo; ids of 0 and below are no destination and read "Off".
    void setDestinationDisplayName(int destination);
    void rebuildDestinationMenu();
    // Names the stored destination again, for a slot type or the order changed since; repaints
    // only when the name changed.
    void refreshDestinationName();

    int getRouteIndex() const noexcept { return routeIndex; }
    juce::Label& getRouteLabel() noexcept { return routeLabel; }
    MatrixRouteToggle& getEnableToggle() noexcept { return enableToggle; }
    MatrixSourceCombo& getSourceCombo() noexcept { return sourceCombo; }
    DynamicDestinationCombo& getDestinationCombo() noexcept { return destinationCombo; }
    MidiLearnSlider& getDepthSlider() noexcept { return depthSlider; }
    juce::ComboBox& getCurveCombo() noexcept { return curveCombo; }
    SvgIconButton& getLockButton() noexcept { return *lockButton; }

private:
    void sourceChosen();
    void destinationChosen();
    void clearDropHighlight();
    int storedDestination() const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
    ModulationMatrix& modulationMatrix;
    SlotActions& slotActions;
    int routeIndex;
    juce::Label routeLabel;
    MatrixRouteToggle enableToggle;
    MatrixSourceCombo sourceCombo;
    DynamicDestinationCombo destinationCombo;
    MidiLearnSlider depthSlider;
    juce::ComboBox curveCombo;
    std::unique_ptr<SvgIconButton> lockButton;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enabledAttachment, lockAttachment;
    std::unique_ptr<juce::ParameterAttachment> sourceAttachment, destinationAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> depthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> curveAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixRow)
};
