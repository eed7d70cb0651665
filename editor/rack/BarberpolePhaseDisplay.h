#pragma once

#include "editor/widgets/EditorShowing.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// The Barberpole Phaser's moving phase field: one wave per all-pass stage riding the effect's
// sweep phase, a marker at the phase and the direction as text. A click turns the direction.
class BarberpolePhaseDisplay : public juce::Component, public juce::SettableTooltipClient, private ZorvTick::SharedTimer
{
public:
    // What the picture is drawn from, read from the effect and the slot's parameters.
    struct Look
    {
        float phase;          // fraction of a cycle, 0 without an effect
        bool ascending;       // "direction" up
        float depth;          // 0..1
        float spread;         // 0.5..4 octaves
        float feedbackAmount; // |feedback| / 0.9, 0..1
        int stages;           // waves, 4..16
    };

    BarberpolePhaseDisplay(juce::AudioProcessorValueTreeState& state, ZorvVeskAudioProcessor& processor, int slot);
    ~BarberpolePhaseDisplay() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    // Polls the phase, feedback and direction; repaints only when one of them moved.
    void timerCallback() override;

    float readParameter(const juce::String& id, float fallback) const;
    Look readLook() const;
    float getShownPhase() const noexcept { return shownPhase; }

    // Segments of each wave across an inner width; the colour of a stage's wave.
    static int waveSegments(float innerWidth) noexcept;
    static juce::Colour waveColour(int stage, float feedbackAmount);

protected:
    // Whether the display is on screen; the timer does nothing while it is not.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    const juce::String& idOf(const char* parameterId) const;

    juce::AudioProcessorValueTreeState& state;
    const LiveValues liveValues;
    const int slot;
    float shownPhase = -1.0f;
    float shownFeedback = -999.0f;
    float shownDirection = -999.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BarberpolePhaseDisplay)
};
