#pragma once

#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/LfoPanel.h"
#include "editor/modulation/ModSourceHistory.h"
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "editor/modulation/MotionPanel.h"
#include "editor/modulation/StepSequencerPanel.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ZorvVeskAudioProcessor;

// The page of the internal modulation sources: SHUFFLE LFOs and RANDOMISE MODS, the nine mini
// displays, and one tab per source editor. Source drags dropped onto a tab copy or swap sources;
// a right press on a tab rolls that source's header settings.
class LfoPage : public juce::Component,
                public juce::DragAndDropTarget,
                public ZorvTheme::Themeable,
                public juce::ChangeListener
{
public:
    static constexpr int numTabs = 11;

    LfoPage(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, ModSourceHistory& history);
    ~LfoPage() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void themeChanged() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // The tab a drag at this point would drop onto, -1 for none.
    int findDropTab(const SourceDetails& details) const;
    void setDropHighlightTab(int index);
    int getDropHighlightTab() const noexcept { return dropHighlightTab; }
    // Rolls the header settings of the source behind tab i (0..10).
    void randomiseTabHeader(int tab);

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    ModSourceMiniDisplay& getMiniDisplay(int i) { return *miniDisplays[static_cast<size_t>(juce::jlimit(0, 8, i))]; }
    SvgIconButton& getShuffleButton() noexcept { return *shuffleButton; }
    SvgIconButton& getRandomiseButton() noexcept { return *randomiseButton; }
    LfoPanel& getLfoPanel(int i) { return *lfoPanels[static_cast<size_t>(juce::jlimit(0, 5, i))]; }
    MotionPanel& getMotionPanel(int i) { return *motionPanels[static_cast<size_t>(juce::jlimit(0, 2, i))]; }
    StepSequencerPanel& getStepSequencerPanel(int i)
    {
        return *stepSequencerPanels[static_cast<size_t>(juce::jlimit(0, 1, i))];
    }

private:
    juce::Rectangle<int> tabBounds(int tab) const;

    ModSourceMiniDisplays miniDisplays;
    ModulationMatrix& modulationMatrix;
    Randomiser& randomiser;
    std::unique_ptr<SvgIconButton> shuffleButton, randomiseButton;
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    std::array<std::unique_ptr<LfoPanel>, 6> lfoPanels;
    std::array<std::unique_ptr<MotionPanel>, 3> motionPanels;
    std::array<std::unique_ptr<StepSequencerPanel>, 2> stepSequencerPanels;
    int dropHighlightTab = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LfoPage)
};
