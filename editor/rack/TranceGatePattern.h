#pragma once

#include "editor/widgets/EditorShowing.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// The Trance Gate's step painter: sixteen columns with a velocity and a probability bar, the
// gate length of each active step as a line under them and the step now playing. Dragging
// paints the velocity or the probability of the steps under the pointer. While the gate makes
// its own patterns during playback it shows the levels the effect plays.
class TranceGatePattern : public juce::Component, public juce::SettableTooltipClient, private ZorvTick::SharedTimer
{
public:
    static constexpr int numSteps = 16;

    // Column layout for a size: inner width and height, step width and the distance between steps.
    struct Geometry
    {
        int innerWidth;
        int innerHeight;
        int stepWidth;
        int stride;

        juce::Rectangle<int> step(int index) const { return {6 + index * stride, 6, stepWidth, innerHeight}; }
    };
    static Geometry geometryFor(int width, int height) noexcept;

    TranceGatePattern(juce::AudioProcessorValueTreeState& state, ZorvVeskAudioProcessor& processor, int slot);
    ~TranceGatePattern() override;

    // 0 paints velocity, 1 probability.
    void setPaintMode(int mode);
    int getPaintMode() const noexcept { return paintMode; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Sets the step under the pointer from its height: the top row gives 1, the lowest 0.
    void paintAt(juce::Point<int> point);

    // The level drawn for a step now: what the effect plays while it randomises during
    // playback, else the stored step.
    float displayedLevel(int step) const;
    int getShownStep() const noexcept { return shownStep; }

    // Polls the effect and the pattern; repaints only when something shown moved.
    void timerCallback() override;

protected:
    // Whether the painter is on screen; the timer does nothing while it is not.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    float readParameter(const juce::String& id, float fallback) const;
    const juce::String& idOf(const char* parameterId) const;

    juce::AudioProcessorValueTreeState& state;
    const LiveValues liveValues;
    const int slot;
    int shownStep = -1;
    float shownGateLength = -1.0f;
    bool shownAutoRandomise = false;
    bool shownNextGate = false;
    int paintMode = 0;
    bool dragging = false;
    juce::Point<int> lastPoint;
    std::array<float, 2 * numSteps> shownValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TranceGatePattern)
};
