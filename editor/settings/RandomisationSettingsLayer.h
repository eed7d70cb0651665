#pragma once

#include "editor/PlaceholderPanel.h"

#include <functional>

class ZorvVeskAudioProcessor;

// Placeholder for the settings overlay: shown, it says it is not built yet and closes on a click.
class RandomisationSettingsLayer : public PlaceholderPanel
{
public:
    explicit RandomisationSettingsLayer(ZorvVeskAudioProcessor&) : PlaceholderPanel("Settings - not built yet", true)
    {
    }

    std::function<void()> onShowManual;
};
