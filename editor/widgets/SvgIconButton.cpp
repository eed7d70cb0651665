/*
 * Draws a button from SVG artwork recoloured to the theme. SvgIconCache keeps the parsed images,
 * loadSvgDrawable() copies a cached drawing and swaps in the theme's cyan, and SvgIconButton holds
 * its own copies for the normal and toggled states. Since recolouring happens when a copy is made,
 * themeChanged() has to rebuild the copies before a new palette shows. Painting picks one of the
 * two and lays it out alone or beside the text, and right presses go to a callback instead of
 * clicking.
 */
#include "editor/widgets/SvgIconButton.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvLookAndFeel.h"

#include <cmath>

const juce::Drawable* SvgIconCache::find(const void* data, int size)
{
    // The key is the address of the data, not its content, so the bytes must stay in place and
    // unchanged. A failed parse leaves a null entry and is tried again at the next call.
    auto& entry = entries[data];
    if (entry == nullptr)
    {
        ++numParses;
        entry = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
    }
    return entry.get();
}

std::unique_ptr<juce::Drawable> loadSvgDrawable(const void* svgData, int svgSize)
{
    if (svgData == nullptr || svgSize <= 0)
        return {};

    // The cache lives only while some SharedResourcePointer holds it; with no other holder it is
    // built and dropped within this call.
    juce::SharedResourcePointer<SvgIconCache> cache;
    const auto* parsed = cache->find(svgData, svgSize);
    if (parsed == nullptr)
        return {};

    // Recolouring a copy leaves the cached original with its artwork colours, which the next
    // palette needs to find.
    auto copy = parsed->createCopy();
    const auto cyan = ZorvLookAndFeel::cyan();
    for (const auto artwork : ZorvIcons::artworkColours)
        copy->replaceColour(juce::Colour(artwork), cyan);
    return copy;
}

SvgIconButton::SvgIconButton(const juce::String& name, const void* data, int size, const juce::String& buttonText,
                             bool withBackground)
    : juce::Button(name), icon(loadSvgDrawable(data, size)), svgData(data), svgSize(size), text(buttonText),
      drawBackground(withBackground)
{
}

SvgIconButton::~SvgIconButton() = default;

// Expects a freshly loaded icon, whose artwork loadSvgDrawable() has just turned into the colour
// passed as from; replaceColour changes exact matches only.
void SvgIconButton::recolourToggledIcon(juce::Colour from)
{
    if (hasToggledIconColour && toggledIcon != nullptr)
        toggledIcon->replaceColour(from, ZorvTheme::mapColour(toggledIconColour));
}

void SvgIconButton::setToggledIcon(const void* data, int size)
{
    toggledSvgData = data;
    toggledSvgSize = size;
    // Drops a colour set through the other overload, so themeChanged() leaves this icon in the
    // theme's cyan.
    hasToggledIconColour = false;
    toggledIcon = loadSvgDrawable(data, size);
    repaint();
}

void SvgIconButton::setToggledIcon(const void* data, int size, juce::uint32 colour)
{
    toggledSvgData = data;
    toggledSvgSize = size;
    toggledIconColour = colour;
    hasToggledIconColour = true;
    toggledIcon = loadSvgDrawable(data, size);
    recolourToggledIcon(ZorvLookAndFeel::cyan());
    repaint();
}

void SvgIconButton::setIconOnly()
{
    iconOnly = true;
    repaint();
}

void SvgIconButton::setIconScale(float scale)
{
    iconScale = juce::jlimit(0.35f, 1.0f, scale);
    repaint();
}

void SvgIconButton::themeChanged()
{
    const auto cyan = ZorvLookAndFeel::cyan();
    const juce::uint32 toggled = hasToggledIconColour ? ZorvTheme::mapColour(toggledIconColour).getARGB() : 0;
    // Skips the reload when neither colour in use has changed; a null icon is tried again
    // regardless.
    if (icon != nullptr && cyan.getARGB() == lastCyan && toggled == lastToggledColour)
        return;

    lastToggledColour = toggled;
    lastCyan = cyan.getARGB();
    icon = loadSvgDrawable(svgData, svgSize);
    if (toggledSvgData != nullptr)
    {
        toggledIcon = loadSvgDrawable(toggledSvgData, toggledSvgSize);
        recolourToggledIcon(cyan);
    }
    repaint();
}

void SvgIconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (drawBackground)
    {
        // Modes of 1 and above bypass the look-and-feel: 1 takes the purple fill, higher values
        // the other one.
        const int mode = ZorvProperty::get(*this, ZorvProperty::tranceAutoMode);
        if (mode < 1)
        {
            getLookAndFeel().drawButtonBackground(g, *this, juce::Colours::transparentBlack, highlighted, down);
        }
        else
        {
            const juce::Rectangle<float> bounds(1.0f, 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f));
            auto fill = mode == 1 ? ZorvLookAndFeel::purple().withAlpha((juce::uint8) 0x9E)
                                  : ZorvTheme::mapColour(0xff174f82).withAlpha((juce::uint8) 0xE6);
            if (highlighted)
                fill = fill.brighter(0.14f);
            if (down)
                fill = fill.darker(0.18f);
            g.setColour(fill);
            g.fillRoundedRectangle(bounds, 7.0f);
            g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0xDB));
            g.drawRoundedRectangle(bounds, 7.0f, 1.25f);
        }
    }

    // A toggled button whose second icon is unset or failed to load keeps the normal one.
    const auto* drawable = getToggleState() && toggledIcon != nullptr ? toggledIcon.get() : icon.get();
    const bool enabled = isEnabled();
    const float opacity = !enabled ? 0.35f : (highlighted ? 1.0f : 0.88f);
    const float iw = juce::jmax(0.0f, w - 6.0f), ih = juce::jmax(0.0f, h - 6.0f);
    const auto place = juce::RectanglePlacement::centred;

    if (!iconOnly && text.isNotEmpty())
    {
        // For a 100 by 36 button ih is 30, so s is 21.6, column is 28.6, and the text starts at
        // 31.6 with a width of 65.4.
        const float s = juce::jmin(23.0f, ih * 0.72f);
        const float column = juce::jmin(iw, s + 7.0f);
        const float textX = column + 3.0f;
        const float textW = iw - column;
        const juce::Font font(juce::FontOptions(14.0f, juce::Font::bold));

        juce::Rectangle<float> square;
        if (ZorvProperty::get(*this, ZorvProperty::centredIcon))
        {
            // The icon sits centred in the room the centred text leaves on its left.
            const float tx = (float) juce::roundToInt(textX), tw = (float) juce::roundToInt(textW);
            const float avail = juce::jmax(0.0f, tw - 2.0f);
            const float textWidth = juce::GlyphArrangement::getStringWidth(font, text);
            // The + 1 and - 2 repeat the text box passed to drawFittedText below, so both places
            // must change together.
            const float textLeft = (tx + 1.0f) + avail / 2.0f - juce::jmin(textWidth, avail) / 2.0f;
            const float room = textLeft - 7.0f;
            const float grown = s * 1.25f;
            // The icon grows by a quarter where the room allows and otherwise shrinks to the room,
            // but never below 8 pixels, even if it then meets the text.
            const float side = juce::jmax(8.0f, grown > room ? juce::jmin(h - 6.0f, room) : juce::jmin(h - 6.0f, grown));
            square = {(textLeft + 1.0f) / 2.0f - side / 2.0f, ih / 2.0f + 3.0f - side / 2.0f, side, side};
        }
        else
        {
            square = {column / 2.0f + 3.0f - s / 2.0f, ih / 2.0f + 3.0f - s / 2.0f, s, s};
        }

        if (drawable != nullptr)
            drawable->drawWithin(g, square, place, opacity);

        g.setColour(juce::Colours::white.withAlpha(enabled ? 0.94f : 0.35f));
        g.setFont(font);
        g.drawFittedText(text,
                         {juce::roundToInt(textX) + 1, 3, juce::jmax(0, juce::roundToInt(textW) - 2),
                          juce::jmax(0, juce::roundToInt(ih))},
                         juce::Justification::centred, 1);
        return;
    }

    if (drawable != nullptr)
    {
        const float side = juce::jmin(iw, ih) * iconScale;
        drawable->drawWithin(g, {iw / 2.0f + 3.0f - side / 2.0f, ih / 2.0f + 3.0f - side / 2.0f, side, side}, place,
                             opacity);
    }
}

void SvgIconButton::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        // Kept until the release, so mouseUp() swallows it even if the modifiers no longer report
        // the right button.
        rightClickHandled = true;
        onRightClick();
        return;
    }
    rightClickHandled = false;
    juce::Button::mouseDown(e);
}

void SvgIconButton::mouseUp(const juce::MouseEvent& e)
{
    if (rightClickHandled || e.mods.isRightButtonDown())
    {
        rightClickHandled = false;
        // A right press the framework took must not leave the button drawn pressed.
        if (getState() == buttonDown)
            setState(isMouseOver() ? buttonOver : buttonNormal);
        return;
    }
    juce::Button::mouseUp(e);
}
