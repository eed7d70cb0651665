/*
 * Decides the size an editor gets when something asks to resize it. setScalingMode() loads the
 * limits and aspect that the framework's own check uses, while checkBounds() picks between that
 * check and a fit inside the requested size. The corner resizer steers that choice through
 * followingPointer, a flag on the constrainer it shares.
 */
#include "editor/shell/EditorConstrainer.h"

void EditorConstrainer::setScalingMode(int mode)
{
    scalingMode = mode;
    const auto& m = ZorvScaling::mode(mode);
    setSizeLimits(m.minimum.width, m.minimum.height, m.maximum.width, m.maximum.height);
    // A ratio of 0 turns the fixed aspect off. The cast keeps the fraction: a 900 by 600 base
    // gives 1.5, not 1.
    setFixedAspectRatio(m.scaled ? static_cast<double>(m.baseWidth) / m.baseHeight : 0.0);
}

namespace
{
// A mouse button held on one of the framework's resizers (a window border or corner).
bool aResizerIsDragged()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (!source.isDragging())
        return false;
    auto* under = source.getComponentUnderMouse();
    return dynamic_cast<juce::ResizableBorderComponent*>(under) != nullptr
           || dynamic_cast<juce::ResizableCornerComponent*>(under) != nullptr;
}
} // namespace

void EditorConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                    bool isStretchingBottom, bool isStretchingRight)
{
    // Kept because both branches overwrite bounds, and the final comparison needs the size asked
    // for.
    const auto requested = bounds;
    if (followingPointer || aResizerIsDragged())
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                      isStretchingBottom, isStretchingRight);
    }
    else
    {
        const auto fitted = ZorvScaling::fitInsideScalingMode(scalingMode, {bounds.getWidth(), bounds.getHeight()});
        // The edges that are not moving stay where they are.
        auto result = bounds.withSize(fitted.width, fitted.height);
        // When the left edge moves, the right one is held: x 100, width 500 fitted to 450 gives x
        // 150.
        if (isStretchingLeft && !isStretchingRight)
            result.setX(bounds.getRight() - fitted.width);
        if (isStretchingTop && !isStretchingBottom)
            result.setY(bounds.getBottom() - fitted.height);
        bounds = result;
    }
    // Compares size only, so a changed position alone is not reported.
    if (bounds.getWidth() != requested.getWidth() || bounds.getHeight() != requested.getHeight())
        if (onRequestChanged)
            onRequestChanged();
}

EditorResizeCorner::EditorResizeCorner(juce::Component& editor, EditorConstrainer& rules)
    : juce::ResizableCornerComponent(&editor, &rules), constrainer(rules)
{
}

void EditorResizeCorner::mouseDrag(const juce::MouseEvent& e)
{
    // The base call reaches checkBounds() before it returns, so the flag need only last for this
    // scope.
    const juce::ScopedValueSetter<bool> following(constrainer.followingPointer, true);
    juce::ResizableCornerComponent::mouseDrag(e);
}
