#pragma once

#include "editor/rack/EffectCard.h"
#include "model/EffectOrder.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include "editor/widgets/SharedTimer.h"

class SlotActions;
class ZorvVeskAudioProcessor;

// The ten cards in processing order, two rows of five joined by the signal path; keeps the
// selected slot and takes card drops to reorder the chain.
class EffectRack : public juce::Component, public juce::DragAndDropTarget, private ZorvTick::SharedTimer
{
public:
    // Card drag payload: this prefix and the slot index.
    static inline const juce::String dragPrefix{"zorvvesk-slot:"};

    EffectRack(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& processor);
    ~EffectRack() override;

    std::function<void(int)> onSlotSelected;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void layoutCards();
    void refreshCards();
    void setSelectedSlot(int slot);
    int getSelectedSlot() const noexcept { return selectedSlot; }
    EffectCard* getCard(int slot) const;
    juce::Rectangle<int> getCardBounds(int position) const;

    // Position 0..9 whose card, grown by 4 px, holds the point; -1 for none.
    int insertionIndexAt(juce::Point<int> point) const;
    juce::Rectangle<float> dropIndicatorBounds() const;
    int getDropTargetPosition() const noexcept { return dropTargetPosition; }
    int getDragSourcePosition() const noexcept { return dragSourcePosition; }

    // The slot a drag description names, or -1 when it is no card payload.
    static int slotFromDescription(const juce::var& description);
    // The order after moving `slot` to position `target`; the same order when nothing moves.
    static EffectOrder movedOrder(const EffectOrder& order, int slot, int target);

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The drag watch tick; public so tests can drive it.
    void timerCallback() override;
    bool isDragWatchRunning() const noexcept { return isTimerRunning(); }
    int getBackgroundRenders() const noexcept { return backgroundRenders; }

    // Seconds of the drop glow's pulse; tests fix it.
    std::function<double()> nowSeconds;

private:
    struct BackgroundKey
    {
        int width = -1, height = -1;
        float scale = 0.0f;
        juce::uint32 background = 0, cyan = 0;
        std::array<juce::Rectangle<int>, numEffectSlots> cards{};
        bool operator==(const BackgroundKey&) const = default;
    };

    void updateDropIndicator(const SourceDetails& details);
    void repaintBarArea();
    void clearDrag();
    juce::Image renderBackground(const BackgroundKey& key) const;

    juce::Image backgroundCache;
    BackgroundKey backgroundKey;
    int backgroundRenders = 0;
    SlotActions& slotActions;
    const LiveValues liveValues;
    std::array<std::unique_ptr<EffectCard>, numEffectSlots> cards;
    std::array<juce::Rectangle<int>, numEffectSlots> cardBounds{};
    int selectedSlot = 0;
    int dropTargetPosition = -1;
    int dragSourcePosition = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectRack)
};
