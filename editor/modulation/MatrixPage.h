#pragma once

#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/MatrixRow.h"
#include "editor/modulation/ModSourceHistory.h"
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "model/EffectTypes.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// Sixteen routes of the matrix under their column headings.
class MatrixBankPanel : public juce::Component
{
public:
    static constexpr int numRows = 16;

    MatrixBankPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int firstRoute);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int getFirstRoute() const noexcept { return firstRoute; }
    MatrixRow& getRow(int i) { return *routeRows[static_cast<size_t>(juce::jlimit(0, numRows - 1, i))]; }
    juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }

private:
    int firstRoute;
    std::array<std::unique_ptr<MatrixRow>, numRows> routeRows;
    juce::Rectangle<int> headerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixBankPanel)
};

// The MATRIX page: the 32 routes in two tabbed banks, the nine source displays to drag sources
// from, SCRAMBLE ROUTES and RANDOMISE PAGE for the shown bank, and the two bank locks. A right
// click on a bank's tab randomises that bank without showing it.
class MatrixPage : public juce::Component, public ZorvTheme::Themeable, private ZorvTick::SharedTimer
{
public:
    MatrixPage(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, ModSourceHistory& history);
    ~MatrixPage() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;

    // The first route of the bank whose tab is shown: 0 or 16.
    int shownFirstRoute() const;

    // Every row names its destination again once a slot's type or the order changed (an undo, a
    // preset, a randomisation, the rack); returns whether anything had changed.
    bool followSlotChanges();

    juce::TabbedComponent& getBankTabs() noexcept { return bankTabs; }
    MatrixBankPanel& getBankPanel(int i) { return *bankPanels[static_cast<size_t>(juce::jlimit(0, 1, i))]; }
    ModSourceMiniDisplay& getMiniDisplay(int i) { return *miniDisplays[static_cast<size_t>(juce::jlimit(0, 8, i))]; }
    SvgIconButton& getScrambleButton() noexcept { return *scrambleButton; }
    SvgIconButton& getRandomiseButton() noexcept { return *randomiseButton; }
    SvgIconButton& getPageLockButton(int page) { return page == 0 ? *pageLock1Button : *pageLock2Button; }

private:
    void timerCallback() override;

    Randomiser& randomiser;
    const LiveValues liveValues;
    // The slot order followed by the ten slot types the row names were last made from.
    std::array<int, 2 * numEffectSlots> namedSlots{};
    bool namesMade = false;
    std::unique_ptr<SvgIconButton> scrambleButton, randomiseButton, pageLock1Button, pageLock2Button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> pageLock1Attachment, pageLock2Attachment;
    juce::TabbedComponent bankTabs{juce::TabbedButtonBar::TabsAtTop};
    std::array<std::unique_ptr<MatrixBankPanel>, 2> bankPanels;
    ModSourceMiniDisplays miniDisplays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixPage)
};
