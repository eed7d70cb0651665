#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/MidiLearnListener.h"

class MidiLearn;
class ParameterIndex;
class ZorvVeskAudioProcessor;

// The side of MIDI learn that every learnable widget mixes in: it names the parameter the widget
// edits, tells whether that parameter is being learned or mapped, draws the learn indicator and
// hands right clicks to the nearest MidiLearnHost. Learn state and assignments live in the
// MIDI learn part; the client derives what it shows from them at paint time.
class MidiLearnClient : public MidiLearnListener
{
public:
    explicit MidiLearnClient(ZorvVeskAudioProcessor& processor);
    ~MidiLearnClient() override;

    // The learn target or the mapping of this parameter may have changed.
    void learnStateChanged() override = 0;

    // Binding away from a parameter that is being learned cancels that learn, so it cannot commit
    // to a widget that moved on. An unknown identifier leaves the client unbound.
    void setParameterId(const juce::String& parameterId);

    const juce::String& getMidiLearnParameterId() const noexcept { return parameterId; }
    int getMidiLearnParameterIndex() const noexcept override { return parameterIndex; }
    bool isMidiLearnBound() const noexcept { return parameterIndex >= 0; }

    // Hands a learn request for the bound parameter to the nearest host above the component
    // (the component itself is not asked). True when a host took it.
    bool requestLearn(juce::Component* component);

    bool isLearningOrMapped() const;

    // What the indicator shows, read from the processor.
    struct LearnIndicator
    {
        bool visible = false;
        bool learning = false;
        juce::String badge;  // "MIDI?", "PB" or "CC" and the number
        float emphasis = 1.0f; // badge outline and text strength: 0.42 for a disabled mapping
    };
    LearnIndicator getLearnIndicator() const;

    // The pulse follows the high-resolution clock and only advances on repaints.
    void paintLearnIndicator(juce::Graphics& g, juce::Rectangle<float> area, bool round) const;
    void paintLearnIndicator(juce::Graphics& g, juce::Rectangle<float> area, bool round, double nowMs) const;

protected:
    // The tooltip of a learnable widget: a set tooltip gains the right-click hint once bound.
    juce::String withLearnHint(const juce::String& tooltip) const;
    // A right press that a learn host took; the widget must not see it.
    bool takeRightPressForLearn(const juce::MouseEvent& e, juce::Component& widget);

    MidiLearn& getMidiLearn() const noexcept { return midi; }

private:
    void cancelLearnAimedHere();

    MidiLearn& midi;
    const ParameterIndex& parameters;
    juce::String parameterId;
    int parameterIndex = -1;

    JUCE_DECLARE_NON_COPYABLE(MidiLearnClient)
};

// The editor side of MIDI learn: decides whether a request starts, cancels or removes learning.
class MidiLearnHost
{
public:
    virtual ~MidiLearnHost() = default;
    virtual void handleMidiLearnRequest(const juce::String& parameterId, juce::Component* source) = 0;
};

// The one text form of a MIDI control: "CC 74 (omni)", "Pitch Bend (ch 3)".
juce::String describeMidiControl(int controller, int channel);

// Lights the component's MIDI activity glow for the next 220 ms.
void flashMidiGlow(juce::Component& component);
