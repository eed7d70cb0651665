#pragma once

#include "editor/theme/ZorvTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

// Parsed SVG icons, keyed by the address of their text: each embedded text is parsed once while
// any icon button holds the cache. Held through SharedResourcePointer, so the drawables go with
// the last editor instead of outliving JUCE's GUI shutdown. Message thread only.
class SvgIconCache
{
public:
    // The drawable parsed from this text, parsing it when not yet held (or when it failed before).
    const juce::Drawable* find(const void* svgData, int svgSize);
    int getNumParses() const noexcept { return numParses; }

private:
    std::map<const void*, std::unique_ptr<juce::Drawable>> entries;
    int numParses = 0;
};

// A copy of the icon with its artwork colours replaced by the theme's cyan now; nothing when the
// text is missing or does not parse.
std::unique_ptr<juce::Drawable> loadSvgDrawable(const void* svgData, int svgSize);

// The editor's icon button: a single-colour SVG in the theme's cyan, an optional second icon
// while toggled on, optional text beside the icon and an optional button background.
class SvgIconButton : public juce::Button, public ZorvTheme::Themeable
{
public:
    SvgIconButton(const juce::String& name, const void* svgData, int svgSize, const juce::String& text,
                  bool drawBackground);
    ~SvgIconButton() override;

    void setToggledIcon(const void* svgData, int svgSize);
    // The toggled icon in its own design colour instead of cyan.
    void setToggledIcon(const void* svgData, int svgSize, juce::uint32 colour);
    void setIconOnly();
    void setIconScale(float scale);
    float getIconScale() const noexcept { return iconScale; }

    void themeChanged() override;

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // A right press goes here and never presses or clicks the button.
    std::function<void()> onRightClick;

private:
    void recolourToggledIcon(juce::Colour from);

    juce::SharedResourcePointer<SvgIconCache> iconCache;
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> toggledIcon;
    const void* svgData = nullptr;
    int svgSize = 0;
    const void* toggledSvgData = nullptr;
    int toggledSvgSize = 0;
    juce::uint32 toggledIconColour = 0;
    bool hasToggledIconColour = false;
    juce::uint32 lastCyan = 0;
    juce::uint32 lastToggledColour = 0;
    juce::String text;
    bool iconOnly = false;
    bool drawBackground;
    bool rightClickHandled = false;
    float iconScale = 0.72f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SvgIconButton)
};
