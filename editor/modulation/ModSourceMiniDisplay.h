#pragma once

#include "editor/widgets/EditorShowing.h"
#include "editor/modulation/ModSourceHistory.h"
#include "processor/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ZorvVeskAudioProcessor;

// Drag descriptions of the source displays and tabs: the prefix and the source index + 1.
inline constexpr const char* modSourceDragPrefix = "zorvvesk-modsource:";
inline constexpr const char* modSwapDragPrefix = "zorvvesk-modswap:";

juce::String makeModSourceDescription(int index);
juce::String makeModSwapDescription(int index);
// The source index 0..8 a description with this prefix carries, or -1.
int parseDragSourceIndex(const juce::DragAndDropTarget::SourceDetails& details, const juce::String& prefix);

// A small live display of one source, and the handle by which it is dragged: a left drag carries
// the source (to a matrix row, or onto another source to copy it), a right drag offers a swap.
// As a drop target it copies, copies the timing of, or swaps sources, each one undo step.
class ModSourceMiniDisplay : public juce::Component,
                             public juce::DragAndDropTarget,
                             public juce::SettableTooltipClient,
                             public ModSourceHistory::Listener
{
public:
    enum DropAction
    {
        noDrop = 0,
        copyDrop = 1,
        timingDrop = 2,
        swapDrop = 3
    };

    ModSourceMiniDisplay(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner, int source);
    ~ModSourceMiniDisplay() override;

    void modSourceHistoryUpdated() override;
    void paint(juce::Graphics& g) override;

    int getSourceIndex() const noexcept { return sourceIndex; }
    void setSelected(bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    // What a drag over this display would do now (0 while none is over it).
    int getDropHint() const noexcept { return dropHint; }

    int dropActionFor(const SourceDetails& details) const;
    // The description a drag to this point would carry, or empty while the mouse is still within
    // the click tolerance of its press.
    juce::String dragDescriptionFor(const juce::MouseEvent& e) const;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void mouseDrag(const juce::MouseEvent& e) override;

protected:
    // Whether the display is on screen; repaints wait for it.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    void setDropHint(int hint);

    ModSourceHistory& history;
    ModulationMatrix& modulationMatrix;
    int sourceIndex;
    int dropHint = noDrop;
    bool selected = false;
    SteadyTrace steadyTrace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourceMiniDisplay)
};

// Lays out displays from the strip's left edge in index order: each the same width (a ninth of the
// strip less 32 pixels of gaps, at least 1) and followed by a gap of 4, both cut to what remains.
void layoutMiniDisplayRow(const std::array<ModSourceMiniDisplay*, ModSourceHistory::numSources>& displays,
                          juce::Rectangle<int> strip);

// The nine displays a page owns, one per source in index order.
using ModSourceMiniDisplays = std::array<std::unique_ptr<ModSourceMiniDisplay>, ModSourceHistory::numSources>;
// Makes the nine displays and adds them to the page, shown.
void addMiniDisplays(juce::Component& page, ModSourceMiniDisplays& displays, ModSourceHistory& feed,
                     ZorvVeskAudioProcessor& owner);
void layoutMiniDisplayRow(const ModSourceMiniDisplays& displays, juce::Rectangle<int> strip);

// The nine displays of a page in one strip, one of them marked as the source being edited.
class ModSourceMiniDisplayRow : public juce::Component
{
public:
    ModSourceMiniDisplayRow(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner);

    ModSourceMiniDisplay& getDisplay(int index) { return *displays[static_cast<size_t>(juce::jlimit(0, 8, index))]; }
    // Marks the display of this source, none for an index outside 0..8.
    void setSelectedSource(int index);

    void resized() override;

private:
    ModSourceMiniDisplays displays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourceMiniDisplayRow)
};
