/*
 * Builds a tick box for a parameter, MIDI-learnable when a processor is given and plain otherwise,
 * and binds it if the tree knows the parameter. Layout and painting then tell the two kinds apart
 * by dynamic cast. For a learnable box the parent paints the learn indicator after its children,
 * because the indicator reaches above the button's own bounds.
 */
#include "editor/widgets/ParameterToggle.h"

#include "editor/learn/MidiLearnWidgets.h"
#include "editor/widgets/ParameterHelpText.h"

namespace
{
int max0(int x)
{
    return juce::jmax(0, x);
}
} // namespace

ParameterToggle::ParameterToggle(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                 const juce::String& label, ZorvVeskAudioProcessor* processor)
{
    if (processor != nullptr)
    {
        auto learnable = std::make_unique<MidiLearnToggleButton>(*processor);
        learnable->setParameterId(parameterId);
        button = std::move(learnable);
    }
    else
    {
        button = std::make_unique<juce::ToggleButton>();
    }
    button->setButtonText(label);
    button->setTooltip(parameterHelpText(label) + " Click to toggle the setting.");
    button->setClickingTogglesState(true);
    addAndMakeVisible(*button);

    if (tree.getParameter(parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, parameterId, *button);
}

ParameterToggle::~ParameterToggle()
{
    // The attachment listens to the button, so it must go while the button still exists.
    attachment.reset();
}

bool ParameterToggle::isLearnable() const noexcept
{
    return dynamic_cast<const MidiLearnToggleButton*>(button.get()) != nullptr;
}

void ParameterToggle::useFullWidthLayout(bool shouldUse)
{
    fullWidthLayout = shouldUse;
    // Lays out at once, since a change of mode alone brings no resize.
    resized();
}

void ParameterToggle::resized()
{
    const int w = getWidth(), h = getHeight();
    auto* learnable = dynamic_cast<MidiLearnToggleButton*>(button.get());
    if (learnable != nullptr)
        learnable->indicatorDrawnByParent = true;

    // A learnable box leaves a strip above it for the learn badge.
    if (fullWidthLayout)
    {
        if (learnable != nullptr)
            button->setBounds(0, 8, w, max0(h - 8));
        else
            button->setBounds(0, 0, w, h);
    }
    else if (learnable != nullptr)
    {
        // At a height of 40 the box is 28 high, from y 9 to 37; heights of 10 or less give it
        // none.
        button->setBounds(1, 9, max0(w - 2), max0(juce::jmin(h, 38) - 10));
    }
    else
    {
        button->setBounds(1, 1, max0(w - 2), max0(juce::jmin(h, 30) - 2));
    }
}

void ParameterToggle::paintOverChildren(juce::Graphics& g)
{
    auto* learnable = dynamic_cast<MidiLearnToggleButton*>(button.get());
    if (learnable == nullptr || !learnable->indicatorDrawnByParent || !learnable->isLearningOrMapped())
        return;
    // For a button at y 9 with height 28 the rectangle runs from 0 to 37.
    const auto b = button->getBounds();
    learnable->paintLearnIndicator(
        g, {(float) b.getX(), 0.0f, (float) b.getWidth(), (float) juce::jmax(0, b.getBottom())}, false);
}
