#pragma once

#include "editor/shell/ScalingModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's size rules for whoever resizes it. A drag of the editor's own corner, or of a
// window's border, follows the pointer as the framework's constrainer does (the other side
// follows the mode's aspect); any other request, such as a standalone window that a window
// manager resized, gets the largest size the scaling mode allows inside it, so that the editor
// never grows past the window it was given.
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    // The mode's limits and, for the scaled modes, its design aspect.
    void setScalingMode(int mode);
    int getScalingMode() const noexcept { return scalingMode; }

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

    // Set while the pointer drags a resizer that belongs to the editor.
    bool followingPointer = false;
    // Called when a request was answered with another size than the one asked for.
    std::function<void()> onRequestChanged;

private:
    int scalingMode = ZorvScaling::compactMode;
};

// The editor's bottom-right corner resizer: its drags follow the pointer.
class EditorResizeCorner : public juce::ResizableCornerComponent
{
public:
    static constexpr int size = 18;

    EditorResizeCorner(juce::Component& editor, EditorConstrainer& rules);
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    EditorConstrainer& constrainer;
};
