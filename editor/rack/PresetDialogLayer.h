#pragma once

#include "editor/PlaceholderPanel.h"

#include <functional>

class ZorvVeskAudioProcessor;

// Placeholder for the preset browser layer; the editor keeps it hidden.
class PresetDialogLayer : public PlaceholderPanel
{
public:
    explicit PresetDialogLayer(ZorvVeskAudioProcessor&) : PlaceholderPanel("Preset browser - not built yet", true) {}

    std::function<void()> onPresetLoaded;
};
