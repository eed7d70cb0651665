/*
 * Decides whether a component can be seen by walking up its parents, checking visibility flags
 * until a Source is found, then asking that Source about its window and overlays. Without a Source
 * it falls back to a counted window system query.
 */
#include "editor/widgets/EditorShowing.h"

#include <atomic>

namespace ZorvShowing
{
namespace
{
std::atomic<std::uint64_t> queries{0};
} // namespace

bool askWindowSystem(const juce::Component& component)
{
    queries.fetch_add(1, std::memory_order_relaxed);
    return component.isShowing();
}

std::uint64_t windowQueryCount() noexcept
{
    return queries.load(std::memory_order_relaxed);
}

bool isOnScreen(const juce::Component& component)
{
    // Up the parent chain on the flags alone; the window system is asked only without a source.
    const Source* source = nullptr;
    const juce::Component* top = nullptr;
    for (const auto* c = &component; c != nullptr && source == nullptr; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return false;
        source = dynamic_cast<const Source*>(c);
        top = c;
    }
    if (source == nullptr)
        return askWindowSystem(component);
    if (!source->isWindowShowing())
        return false;
    // Here top is the source's own component, so the source is never asked about itself.
    for (const auto* c = &component; c != top; c = c->getParentComponent())
        if (source->isCoveredByOverlay(*c))
            return false;
    return true;
}
} // namespace ZorvShowing
