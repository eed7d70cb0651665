#pragma once

#include "editor/ZorvTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Stands where a page of the editor goes until that page is built: it shows what will be there
// and does nothing else. An overlay placeholder, once shown, closes on a click.
class PlaceholderPanel : public juce::Component
{
public:
    explicit PlaceholderPanel(const juce::String& captionText, bool isOverlay = false)
        : caption(captionText), overlay(isOverlay)
    {
        setInterceptsMouseClicks(isOverlay, false);
    }

    const juce::String& getCaption() const noexcept { return caption; }

    // Overlays: visible in front.
    void show()
    {
        setVisible(true);
        toFront(false);
    }

    void paint(juce::Graphics& g) override
    {
        if (overlay)
            g.fillAll(ZorvTheme::mapColour(0xe0060918));
        const auto area = getLocalBounds().toFloat().reduced(1.0f);
        g.setColour(ZorvTheme::mapColour(0xff594ca1).withAlpha(0.7f));
        g.drawRoundedRectangle(area, 6.0f, 1.0f);
        g.setColour(ZorvTheme::mapColour(0xffc6cae1).withAlpha(0.6f));
        g.setFont(juce::FontOptions(14.0f));
        g.drawFittedText(overlay ? caption + " (click to close)" : caption, getLocalBounds().reduced(12),
                         juce::Justification::centred, 2);
    }

    void mouseDown(const juce::MouseEvent&) override
    {
        if (overlay)
            setVisible(false);
    }

private:
    juce::String caption;
    bool overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlaceholderPanel)
};
