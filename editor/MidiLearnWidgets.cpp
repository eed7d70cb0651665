/*
 * Adds right-click MIDI learn to the stock slider and toggle button. A press is first offered to
 * the learn code; if taken, a flag keeps the rest of that gesture from the base class, otherwise
 * the widget behaves as usual.
 */
#include "editor/MidiLearnWidgets.h"

MidiLearnSlider::MidiLearnSlider(ZorvVeskAudioProcessor& p) : MidiLearnClient(p) {}

void MidiLearnSlider::mouseDown(const juce::MouseEvent& e)
{
    rightClickHandled = takeRightPressForLearn(e, *this);
    if (!rightClickHandled)
        juce::Slider::mouseDown(e);
}

void MidiLearnSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (rightClickHandled || !isEnabled())
        return;
    juce::Slider::mouseDrag(e);
}

void MidiLearnSlider::mouseUp(const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, so the next gesture starts fresh. The base class
    // never saw the press and must not see its release.
    if (std::exchange(rightClickHandled, false))
        return;
    juce::Slider::mouseUp(e);
}

void MidiLearnSlider::paintOverChildren(juce::Graphics& g)
{
    if (!isLearningOrMapped())
        return;
    // Uses the look-and-feel's slider bounds, so the indicator surrounds the control and not its
    // text box.
    const auto area = getLookAndFeel().getSliderLayout(*this).sliderBounds.toFloat();
    paintLearnIndicator(g, area, isRotary());
}

juce::String MidiLearnSlider::getTooltip()
{
    return withLearnHint(juce::Slider::getTooltip());
}

void MidiLearnSlider::learnStateChanged()
{
    repaint();
}

void MidiLearnSlider::midiActivity()
{
    flashMidiGlow(*this);
}

MidiLearnToggleButton::MidiLearnToggleButton(ZorvVeskAudioProcessor& p) : MidiLearnClient(p) {}

void MidiLearnToggleButton::mouseDown(const juce::MouseEvent& e)
{
    rightClickHandled = takeRightPressForLearn(e, *this);
    if (!rightClickHandled)
        juce::ToggleButton::mouseDown(e);
}

void MidiLearnToggleButton::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(rightClickHandled, false))
        return;
    juce::ToggleButton::mouseUp(e);
}

void MidiLearnToggleButton::paintOverChildren(juce::Graphics& g)
{
    if (indicatorDrawnByParent || !isLearningOrMapped())
        return;
    const juce::Rectangle<float> area(1.0f, 1.0f, static_cast<float>(juce::jmax(0, getWidth() - 2)),
                                      static_cast<float>(juce::jmax(0, getHeight() - 2)));
    paintLearnIndicator(g, area, false);
}

juce::String MidiLearnToggleButton::getTooltip()
{
    return withLearnHint(juce::ToggleButton::getTooltip());
}

void MidiLearnToggleButton::learnStateChanged()
{
    repaint();
    // The indicator lies in the parent's drawing, which repainting this button alone would not be
    // sure to refresh.
    if (indicatorDrawnByParent)
        if (auto* parent = getParentComponent())
            parent->repaint();
}
