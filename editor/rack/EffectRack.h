#pragma once

#include "editor/PlaceholderPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class ZorvVeskAudioProcessor;

// Placeholder for the effect rack: it keeps the selected slot and says it is not built yet.
class EffectRack : public PlaceholderPanel
{
public:
    EffectRack(juce::AudioProcessorValueTreeState&, ZorvVeskAudioProcessor&)
        : PlaceholderPanel("Effect rack - not built yet")
    {
    }

    void layoutCards() {}
    void refreshCards() {}
    void setSelectedSlot(int slot) { selectedSlot = juce::jlimit(0, 9, slot); }
    int getSelectedSlot() const noexcept { return selectedSlot; }

    std::function<void(int)> onSlotSelected;

private:
    int selectedSlot = 0;
};
