#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's root content component: it carries the scale transform of the scaling mode and
// paints the editor background through its owner's callback.
class ScaledLayoutRoot : public juce::Component
{
public:
    ScaledLayoutRoot();
    void paint(juce::Graphics& g) override;

    std::function<void(juce::Graphics&)> onPaint;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaledLayoutRoot)
};

// An invisible click area over the header logo. Clicks open the settings; a right click on the
// small star of the logo starts a transmission instead.
class LogoSettingsArea : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float hotspotX = 205.5f;
    static constexpr float hotspotY = 56.0f;
    static constexpr float hotspotRadius = 6.5f;

    LogoSettingsArea();
    void mouseDown(const juce::MouseEvent& e) override;

    std::function<void()> onRightClick;
    std::function<void()> onLeftClick;
    std::function<void()> onHotspotRightClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogoSettingsArea)
};

// The header's "New Version Available" link, shown while the update service has news.
class ZorvUpdateNotice : public juce::Button
{
public:
    ZorvUpdateNotice();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvUpdateNotice)
};

// While the Help tooltips are off this window still shows the tooltips of marked controls.
class PersistentTooltipWindow : public juce::TooltipWindow
{
public:
    PersistentTooltipWindow(juce::Component* parent, int delayMs, std::function<bool()> suppressTips);

    // Marks a control whose tooltip stays available while Help is off.
    static void setAlwaysShowTooltip(juce::Component& component);

    juce::String getTipFor(juce::Component& component) override;

    std::function<bool()> shouldSuppressTips;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PersistentTooltipWindow)
};
