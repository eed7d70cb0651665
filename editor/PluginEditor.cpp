/*
 * Opens the plugin window at its stored size and draws a title on a themed background. It listens
 * to the shared theme from construction to destruction and repaints when colours change.
 */
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

ZorvVeskAudioProcessorEditor::ZorvVeskAudioProcessorEditor(ZorvVeskAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processorRef(owner), theme(ZorvTheme::Manager::getShared())
{
    if (theme != nullptr)
        theme->addListener(this);
    const auto stored = processorRef.getEditorSize();
    // Both sides must be positive; otherwise the minimum size is used.
    if (stored.width > 0 && stored.height > 0)
        setSize(stored.width, stored.height);
    else
        setSize(ZorvVeskAudioProcessor::minEditorWidth, ZorvVeskAudioProcessor::minEditorHeight);
}

ZorvVeskAudioProcessorEditor::~ZorvVeskAudioProcessorEditor()
{
    // The manager is shared and can outlive this editor, so it must not keep a pointer to it.
    if (theme != nullptr)
        theme->removeListener(this);
}

void ZorvVeskAudioProcessorEditor::themeSettingsChanged(bool coloursChanged)
{
    if (!coloursChanged)
        return;
    ZorvTheme::reapplyThemedColours(*this);
    repaint();
}

void ZorvVeskAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(ZorvTheme::mapColour(0xff090d1e, ZorvTheme::backgroundRole));
    g.setColour(ZorvTheme::mapColour(0xffffffff));
    g.setFont(juce::FontOptions(28.0f));
    g.drawText("ZorvVesk Zuri", getLocalBounds(), juce::Justification::centred);
}
