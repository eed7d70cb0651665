#pragma once

#include "editor/widgets/EditorShowing.h"
#include "editor/theme/ThemeManager.h"
#include "editor/modulation/ModSourceHistory.h"
#include "processor/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class ZorvVeskAudioProcessor;

// The large display of one source in its editor: the recent output from the history feed, newest
// on the right, or, for an LFO while the interface asks for static displays, a still picture of
// the LFO's shape drawn from its parameters.
class ModSourceScopeDisplay : public juce::Component,
                              public juce::SettableTooltipClient,
                              public ModSourceHistory::Listener
{
public:
    ModSourceScopeDisplay(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner, int source);
    ~ModSourceScopeDisplay() override;

    void modSourceHistoryUpdated() override;
    void paint(juce::Graphics& g) override;

    int getSourceIndex() const noexcept { return sourceIndex; }
    bool isStaticMode() const;

    // Value -1..1 of a shape (0 Sine .. 6 Smooth Random) at a position in cycles.
    static float staticShapeValue(int sourceIndex, int shape, double position, float smooth);
    // One value -1..1 per LFO and cycle, the same every time: the random shapes do not flicker.
    static float staticShapeNoise(int sourceIndex, int cycle);
    // Changes when shape, phase, polarity or smoothing moves by 0.001 or more.
    static std::uint64_t shapeSignature(float shape, float phase, float unipolar, float smooth);
    static juce::Path buildStaticShapePath(int sourceIndex, float shape, float phase, float unipolar, float smooth,
                                           juce::Rectangle<float> plot, float centreY, float amplitude);

protected:
    // Whether the display is on screen; repaints wait for it.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    // Raw values of the LFO's shape, phase, unipolar and smooth parameters.
    struct ShapeSettings
    {
        float shape, phase, unipolar, smooth;
    };
    float rawParameter(const char* id) const; // 0 for a missing parameter
    ShapeSettings readShapeSettings() const;

    ModSourceHistory& history;
    juce::AudioProcessorValueTreeState& parameterTree;
    const std::shared_ptr<ZorvTheme::Manager> themeManager;
    int sourceIndex;
    std::uint64_t lastShapeSignature = 0;
    bool shapeSignatureValid = false;
    SteadyTrace steadyTrace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourceScopeDisplay)
};
