/*
 * Draws the learn indicator over sliders and toggles and turns learn and MIDI callbacks into
 * repaints, while the base template filters presses and releases.
 */
#include "editor/learn/MidiLearnWidgets.h"

MidiLearnSlider::MidiLearnSlider(ZorvVeskAudioProcessor& p) : MidiLearnWidget(p) {}

void MidiLearnSlider::mouseDrag(const juce::MouseEvent& e)
{
    // mouseDown leaves the flag set until release; without this test the slider would get a drag
    // whose press it never saw.
    if (rightClickHandled || !isEnabled())
        return;
    juce::Slider::mouseDrag(e);
}

void MidiLearnSlider::paintOverChildren(juce::Graphics& g)
{
    if (!isLearningOrMapped())
        return;
    // The layout's slider bounds exclude the text box, so the indicator frames the control alone.
    const auto area = getLookAndFeel().getSliderLayout(*this).sliderBounds.toFloat();
    paintLearnIndicator(g, area, isRotary());
}

void MidiLearnSlider::learnStateChanged()
{
    repaint();
}

void MidiLearnSlider::midiActivity()
{
    flashMidiGlow(*this);
}

MidiLearnToggleButton::MidiLearnToggleButton(ZorvVeskAudioProcessor& p) : MidiLearnWidget(p) {}

void MidiLearnToggleButton::paintOverChildren(juce::Graphics& g)
{
    if (indicatorDrawnByParent || !isLearningOrMapped())
        return;
    const juce::Rectangle<float> area(1.0f, 1.0f, static_cast<float>(juce::jmax(0, getWidth() - 2)),
                                      static_cast<float>(juce::jmax(0, getHeight() - 2)));
    paintLearnIndicator(g, area, false);
}

void MidiLearnToggleButton::learnStateChanged()
{
    repaint();
    // The parent paints the indicator here, so repainting the button alone would leave the old one
    // on screen.
    if (indicatorDrawnByParent)
        if (auto* parent = getParentComponent())
            parent->repaint();
}
