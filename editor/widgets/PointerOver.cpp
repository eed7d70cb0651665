/*
 * Answers whether a mouse source's last known component is the given one or lies inside it. A
 * ScopedProbe replaces that answer while it lives; each saves the probe before it and puts it
 * back, so nested probes must end in reverse order.
 */
#include "editor/widgets/PointerOver.h"

namespace ZorvPointer
{
namespace
{
ScopedProbe::Probe& probe()
{
    static ScopedProbe::Probe current;
    return current;
}
} // namespace

bool isOver(const juce::Component& component)
{
    if (const auto& answer = probe())
        return answer(component);
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        const auto* under = source.getComponentUnderMouse();
        if (under != nullptr && (under == &component || component.isParentOf(under)))
            return true;
    }
    return false;
}

ScopedProbe::ScopedProbe(Probe newProbe) : previous(std::move(probe()))
{
    probe() = std::move(newProbe);
}

ScopedProbe::~ScopedProbe()
{
    probe() = std::move(previous);
}
} // namespace ZorvPointer
