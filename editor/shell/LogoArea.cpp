/*
 * Small header components that decide little themselves: background painting and logo clicks go
 * out through std::function members which the owner may leave empty, so each is tested before its
 * call. The tooltip window filters by a property set on the component and hands what passes to the
 * framework's own getTipFor().
 */
#include "editor/shell/LogoArea.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvTheme.h"

ScaledLayoutRoot::ScaledLayoutRoot() = default;

void ScaledLayoutRoot::paint(juce::Graphics& g)
{
    if (onPaint != nullptr)
        onPaint(g);
}

LogoSettingsArea::LogoSettingsArea() = default;

void LogoSettingsArea::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The distance is measured in this component's own coordinates, so the hotspot keeps its
        // place under a scaled parent. A hit returns at once, or onRightClick would run as well.
        const auto distance = e.position.getDistanceFrom({hotspotX, hotspotY});
        if (onHotspotRightClick != nullptr && distance <= hotspotRadius)
        {
            onHotspotRightClick();
            return;
        }
        if (onRightClick != nullptr)
            onRightClick();
        return;
    }
    if (e.mods.isLeftButtonDown() && onLeftClick != nullptr)
        onLeftClick();
}

ZorvUpdateNotice::ZorvUpdateNotice() : juce::Button("New Version Available") {}

void ZorvUpdateNotice::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    g.setColour(ZorvTheme::mapColour(0xffffffff).withAlpha(highlighted ? 0.9f : 0.75f));
    g.setFont(juce::FontOptions(11.0f));
    g.drawFittedText(getName(), getLocalBounds(), juce::Justification::centred, 1);
}

PersistentTooltipWindow::PersistentTooltipWindow(juce::Component* parent, int delayMs,
                                                 std::function<bool()> suppressTips)
    : juce::TooltipWindow(parent, delayMs), shouldSuppressTips(std::move(suppressTips))
{
}

void PersistentTooltipWindow::setAlwaysShowTooltip(juce::Component& component)
{
    ZorvProperty::set(component, ZorvProperty::alwaysTooltip, true);
}

juce::String PersistentTooltipWindow::getTipFor(juce::Component& component)
{
    // An empty string means no tip, so the window shows nothing.
    if (shouldSuppressTips != nullptr && shouldSuppressTips())
        return {};
    if (!ZorvProperty::get(component, ZorvProperty::alwaysTooltip))
        return {};
    // Foreground window, no button held, a tooltip client not blocked by a modal component.
    return juce::TooltipWindow::getTipFor(component);
}
