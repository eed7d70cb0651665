#pragma once

#include "editor/learn/MidiLearnWidgets.h"
#include "editor/widgets/RightClickControls.h"
#include "editor/widgets/SharedTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class ModulationMatrix;
class ZorvVeskAudioProcessor;

// The control of one continuous or stepped parameter: a caption, a learnable knob or bar with an
// editable value box, and for a modulation destination a small "VESK" button that routes the
// global Vesk control to it. While the button exists a 50 ms timer keeps the button and the
// slider's modulation ring in step with the matrix.
class VeskSlider : public juce::Component, private ZorvTick::SharedTimer
{
public:
    enum Style
    {
        Horizontal = 0,
        Vertical = 1,
        Rotary = 2
    };

    // A right press goes to the owner's action, to numeric entry or to MIDI learn, in that order.
    class SliderWithRightClick : public MidiLearnSlider
    {
    public:
        using MidiLearnSlider::MidiLearnSlider;

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        std::function<void()> onRightClick;
        bool numericEntryEnabled = false;

    private:
        void openValueEditor();
    };

    class VeskAssignButton : public RightClickTextButton
    {
    public:
        VeskAssignButton();
    };

    // A destination of 0 gives no button, no timer and no modulation display.
    VeskSlider(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& processor,
               const juce::String& parameterId, const juce::String& label, int veskDestination, Style style,
               const juce::String& suffix, int decimals);
    ~VeskSlider() override;

    // Typed text may be a note name (A4 = 440 Hz) as well as a number.
    void enablePitchNoteEntry();
    // Double-click or right press opens the value box; the slider is no longer MIDI-learnable.
    void enableNumericEntry();
    // An empty action gives the right press back to MIDI learn; a set one takes learning away.
    void setRightClickAction(std::function<void()> action);
    void useSideAssignLayout(bool shouldUse);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // One step of the timer's work, also run at once after a button action.
    void refreshModulationState();

    // "12.5 ms": fixed decimals with trailing zeros dropped down to one, then the suffix.
    static juce::String valueText(double value, int decimals, const juce::String& suffix);

    int getVeskDestination() const noexcept { return veskDestination; }
    Style getStyle() const noexcept { return style; }
    const juce::String& getLabel() const noexcept { return label; }
    bool hasAttachment() const noexcept { return attachment != nullptr; }

private:
    void timerCallback() override;
    void showVeskAssigned(bool assigned);

    ModulationMatrix& matrix;
    const int veskDestination;
    const Style style;
    const juce::String label;

public:
    // Owners replace its text functions or range where a parameter needs its own.
    SliderWithRightClick slider;
    VeskAssignButton assignButton;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    float lastModOffset = 999.0f;
    float lastModDepth = 999.0f;
    bool lastVeskAssigned = false;
    bool sideAssignLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeskSlider)
};
