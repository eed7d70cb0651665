#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

ZorvVeskAudioProcessorEditor::ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processorRef(owner)
{
    const auto stored = processorRef.getEditorSize();
    if (stored.width > 0 && stored.height > 0)
        setSize(stored.width, stored.height);
    else
        setSize(ZorvVeskAudioProcessor::minEditorWidth, ZorvVeskAudioProcessor::minEditorHeight);
}

ZorvVeskAudioProcessorEditor::~ZorvVeskAudioProcessorEditor() = default;

void ZorvVeskAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff0d0f14));
    g.setColour(juce::Colours::white);
    g.setFont(juce::FontOptions(28.0f));
    g.drawText("ZorvVesk Zuri", getLocalBounds(), juce::Justification::centred);
}
