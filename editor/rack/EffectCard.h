#pragma once

#include "editor/widgets/RightClickControls.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/rack/QuickControl.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include "editor/widgets/SharedTimer.h"

class EffectRack;
class ZorvVeskAudioProcessor;

// One slot of the rack: I|O (bypass; right click solos), title (right click swaps the type),
// random lock, the type's primary parameter and MIX. The header is the handle of a reorder drag.
// A 66 ms timer follows type changes made elsewhere and mirrors the slot's modulation.
class EffectCard : public juce::Component, private ZorvTick::SharedTimer
{
public:
    EffectCard(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& processor, int slot,
               EffectRack& rack);
    ~EffectCard() override;

    std::function<void(int)> onSelected;

    // Binds the controls to the slot's current type; without force only when the type moved.
    void refreshType(bool force);
    void setSelected(bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // The timer tick; public so tests can drive it.
    void timerCallback() override;

    // How the card reads at a glance: its slot passes sound, passes only the dry signal (MIX 0), is
    // off (bypassed, also by another card's solo) or is the soloed one.
    enum class Look
    {
        active,
        dry,
        off,
        soloed
    };
    Look getLook() const noexcept { return shownLook; }

    int getSlot() const noexcept { return slot; }
    int getCurrentType() const noexcept { return currentType; }
    const juce::String& getTitle() const noexcept { return title; }
    juce::Rectangle<int> getHeaderBounds() const noexcept { return headerBounds; }
    juce::Rectangle<int> getTitleBounds() const noexcept { return titleBounds; }
    bool isDragArmed() const noexcept { return dragArmed; }
    QuickControlSlider& getQuickControl() noexcept { return quickControl; }
    QuickControlSlider& getMixControl() noexcept { return mixControl; }
    RightClickToggleButton& getIoToggle() noexcept { return ioToggle; }
    SvgIconButton& getLockButton() noexcept { return *lockButton; }
    juce::Label& getQuickLabel() noexcept { return quickLabel; }
    juce::Label& getMixLabel() noexcept { return mixLabel; }
    int getQuickDestination() const noexcept { return quickDestination; }
    int getMixDestination() const noexcept { return mixDestination; }

    // The menu's result, as the asynchronous menu delivers it (0 when dismissed).
    void effectMenuResult(int result);
    // Items of the type menu: id = type + 1, the slot's type ticked.
    juce::PopupMenu createEffectMenu() const;

    // Whether the card counts as on screen for its timer; tests replace it.
    std::function<bool()> isShowingNow;
    // Starts the reorder drag; tests replace it to see the payload without a mouse.
    std::function<void(juce::DragAndDropContainer&, const juce::var&)> startDrag;

private:
    struct ModDisplayState
    {
        bool active = false;
        float offset = 999.0f;
        float depth = 999.0f;
        bool valid = false;
    };

    void showEffectMenu();
    void solo();
    void updateModulationDisplay(juce::Slider& knob, int destination, ModDisplayState& record);
    // Reads the slot's bypass, solo and mix; repaints only when the look changes.
    void updateLook();
    juce::Rectangle<int> soloTagBounds() const;

    juce::AudioProcessorValueTreeState& tree;
    SlotActions& slotActions;
    ModulationMatrix& modulationMatrix;
    const LiveValues liveValues;
    EffectRack& rack;
    const int slot;
    int currentType = 24;
    juce::String title;
    juce::Rectangle<int> headerBounds, titleBounds;
    QuickControlSlider quickControl, mixControl;
    RightClickToggleButton ioToggle{"I|O"};
    std::unique_ptr<SvgIconButton> lockButton;
    juce::Label quickLabel, mixLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> quickAttachment, mixAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ioAttachment, lockAttachment;
    int quickDestination = 0;
    int mixDestination = 0;
    ModDisplayState quickDisplay, mixDisplay;
    bool shownIoModulated = false;
    float shownIoActivation = -1.0f;
    bool selected = false;
    bool dragArmed = false;
    Look shownLook = Look::active;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* mixValue = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(EffectCard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectCard)
};
