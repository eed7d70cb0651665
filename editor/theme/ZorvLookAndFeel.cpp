/*
 * Draws the editor's buttons, toggles, combo boxes, menu section headers and tabs in the theme's
 * colours. The framework calls the overrides; each reads ZorvProperty keys from the component to
 * choose between styles and falls back to a plain style or the base class. Most colours pass
 * through mapColour during painting and so follow the theme by themselves, while applyThemeColours
 * stores a snapshot in the framework's colour ids that lasts until it is called again.
 * ZorvLookAndFeel::ioButtonLook turns a button's state into the lit or dark look that the small
 * bypass button is painted with.
 */
#include "editor/theme/ZorvLookAndFeel.h"

#include "editor/widgets/ComponentProperties.h"

namespace
{
using ZorvTheme::mapColour;

// Shared by buttons and button-style combo boxes so that both look alike. It is a design colour
// and must go through mapColour at each use.
constexpr juce::uint32 panelFill = 0xdd11102a;

juce::Font boldFont(float height)
{
    return juce::Font(juce::FontOptions(height, juce::Font::bold));
}

// The framework's highlight and press shading of a fill.
juce::Colour shaded(juce::Colour fill, bool highlighted, float brighten, bool down, float darken)
{
    // The two shadings add up: a pressed button under the pointer is first brightened and then
    // darkened, so the order affects the resulting colour.
    if (highlighted)
        fill = fill.brighter(brighten);
    if (down)
        fill = fill.darker(darken);
    return fill;
}

juce::Rectangle<float> insetBounds(const juce::Component& c, float inset)
{
    // Clamped so that a component smaller than twice the inset gives an empty rectangle, not a
    // negative size: 1 pixel wide with inset 0.75 would otherwise come out at -0.5.
    return {inset, inset, juce::jmax(0.0f, (float) c.getWidth() - 2.0f * inset),
            juce::jmax(0.0f, (float) c.getHeight() - 2.0f * inset)};
}

juce::Rectangle<int> insetIntBounds(const juce::Component& c, int inset)
{
    return {inset, inset, juce::jmax(0, c.getWidth() - 2 * inset), juce::jmax(0, c.getHeight() - 2 * inset)};
}

void drawTinyBypass(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto bounds = insetBounds(button, 0.75f);
    g.setColour(shaded(mapColour(0xff090c1a), highlighted, 0.14f, down, 0.18f));
    g.fillRoundedRectangle(bounds, 3.0f);

    // One strength drives both outline and text, so they fade together. When dark, the outline is
    // purple but the text is white.
    const auto [on, strength] = ZorvLookAndFeel::ioButtonLook(button);
    const auto accent = on ? ZorvLookAndFeel::cyan() : ZorvLookAndFeel::purple();
    g.setColour(ZorvLookAndFeel::withAlphaFactor(accent, strength));
    g.drawRoundedRectangle(bounds, 3.0f, on ? 1.4f : 1.0f);

    g.setColour(ZorvLookAndFeel::withAlphaFactor(on ? ZorvLookAndFeel::cyan() : juce::Colours::white, strength));
    g.setFont(boldFont(10.5f));
    g.drawFittedText("I|O", insetIntBounds(button, 2), juce::Justification::centred, 1);
}

void drawMatrixCheckbox(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The largest square that fits inside a 3 pixel margin, centred on the longer axis. A 30 x 20
    // button has an inner area of 24 x 14, so the side is 14 and the square starts at (8, 3).
    const float innerW = juce::jmax(0.0f, (float) button.getWidth() - 6.0f);
    const float innerH = juce::jmax(0.0f, (float) button.getHeight() - 6.0f);
    const float side = juce::jmin(innerW, innerH);
    const juce::Rectangle<float> square(3.0f + (innerW - side) / 2.0f, 3.0f + (innerH - side) / 2.0f, side, side);

    g.setColour(shaded(mapColour(0xff0b0d1e), highlighted, 0.16f, down, 0.15f));
    g.fillRoundedRectangle(square, 3.0f);
    g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0xD9));
    g.drawRoundedRectangle(square, 3.0f, 1.3f);

    if (button.getToggleState())
    {
        // The tick's points are fractions of the side, so it scales with the box, while its stroke
        // stays 2.2 pixels wide.
        const float x = square.getX(), y = square.getY();
        juce::Path tick;
        tick.startNewSubPath(x + 0.22f * side, y + 0.5f * side);
        tick.lineTo(x + 0.43f * side, y + 0.76f * side);
        tick.lineTo(x + 0.82f * side, y + 0.24f * side);
        g.setColour(ZorvLookAndFeel::cyan());
        g.strokePath(tick, juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
} // namespace

// Without modulation the look has two fixed strengths. With it, the side of 0.5 the activation
// falls on decides lit or dark, and the strength grows with the distance from 0.5: 0.75 gives lit
// at 0.48 + 0.52 * 0.75 = 0.87, 0.25 gives dark at the same 0.87, and the weakest value, at
// exactly 0.5, is 0.74.
ZorvLookAndFeel::IoButtonLook ZorvLookAndFeel::ioButtonLook(const juce::Button& button)
{
    if (!ZorvProperty::get(button, ZorvProperty::ioModulated))
    {
        // The toggle holds the slot's bypass, so "on" is the toggle being off.
        const bool on = !button.getToggleState();
        return {on, on ? 0.95f : 0.55f};
    }
    const float activation =
        juce::jlimit(0.0f, 1.0f, (float) ZorvProperty::get(button, ZorvProperty::ioActivation));
    const bool on = activation >= 0.5f;
    return {on, 0.48f + 0.52f * (on ? activation : 1.0f - activation)};
}

ZorvLookAndFeel::ZorvLookAndFeel()
{
    applyThemeColours();
}

ZorvLookAndFeel::~ZorvLookAndFeel() = default;

juce::Colour ZorvLookAndFeel::cyan()
{
    return mapColour(ZorvTheme::colourRoles[ZorvTheme::cyanRole].design, ZorvTheme::cyanRole);
}

juce::Colour ZorvLookAndFeel::purple()
{
    return mapColour(ZorvTheme::colourRoles[ZorvTheme::purpleRole].design, ZorvTheme::purpleRole);
}

juce::Colour ZorvLookAndFeel::withAlphaFactor(juce::Colour colour, float factor)
{
    // Replaces the colour's own alpha instead of multiplying it, so a translucent colour loses its
    // earlier transparency.
    return colour.withAlpha(juce::jlimit(0.0f, 1.0f, factor));
}

// These ids hold finished colours, not design colours, so this must run again after a theme change
// or the components that read them keep the old ones. Text stays plain white and is not mapped.
void ZorvLookAndFeel::applyThemeColours()
{
    const auto white = juce::Colours::white;
    setColour(juce::Slider::textBoxTextColourId, white);
    setColour(juce::Slider::textBoxBackgroundColourId, mapColour(0xbb080a18));
    setColour(juce::Slider::textBoxOutlineColourId, cyan().withAlpha((juce::uint8) 0x59));
    setColour(juce::ComboBox::textColourId, white);
    setColour(juce::ComboBox::backgroundColourId, mapColour(0xdd0b0b21));
    setColour(juce::ComboBox::outlineColourId, cyan().withAlpha((juce::uint8) 0x8C));
    setColour(juce::PopupMenu::backgroundColourId, mapColour(0xff09091b));
    setColour(juce::PopupMenu::textColourId, white);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, purple().withAlpha((juce::uint8) 0x73));
    setColour(juce::TextButton::textColourOffId, white);
    setColour(juce::TextButton::textColourOnId, white);
}

//==============================================================================
juce::Font ZorvLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    if (ZorvProperty::get(button, ZorvProperty::miniVesk))
        return boldFont(12.5f);
    // 42 percent of the height, held between 11 and 14: a 24 pixel button would get 10.08 and is
    // raised to 11, a 30 pixel one gets 12.6, and from 34 pixels on it stays at 14.
    return boldFont(juce::jlimit(11.0f, 14.0f, (float) buttonHeight * 0.42f));
}

void ZorvLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    const auto bounds = insetBounds(button, 1.0f);
    // The Help button shows its state by its icon, not by the fill.
    const bool toggledLook = !ZorvProperty::get(button, ZorvProperty::helpIcon) && button.getToggleState();
    const auto fill = toggledLook ? purple().withAlpha((juce::uint8) 0x8C) : mapColour(panelFill);

    g.setColour(shaded(fill, highlighted, 0.18f, down, 0.2f));
    g.fillRoundedRectangle(bounds, 7.0f);
    g.setColour(cyan().withAlpha((juce::uint8) 0xB2));
    g.drawRoundedRectangle(bounds, 7.0f, 1.2f);
}

void ZorvLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The tiny bypass style is tested first and wins if a button carries both properties.
    if (ZorvProperty::get(button, ZorvProperty::tinyBypass))
        return drawTinyBypass(g, button, highlighted, down);
    if (ZorvProperty::get(button, ZorvProperty::matrixCheckbox))
        return drawMatrixCheckbox(g, button, highlighted, down);

    // drawButtonBackground ignores its colour argument, so the transparent black passed here has
    // no effect; the fill follows the toggle state.
    drawButtonBackground(g, button, juce::Colours::transparentBlack, highlighted, down);
    g.setColour(juce::Colours::white);
    g.setFont(boldFont(13.0f));
    g.drawFittedText(button.getButtonText(), insetIntBounds(button, 5), juce::Justification::centred, 1);
}

//==============================================================================
void ZorvLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    // Only names starting with the marker character get the accented header; the others keep the
    // base class's drawing.
    if (!sectionName.startsWithChar(accentedSectionMarker))
        return LookAndFeel_V4::drawPopupMenuSectionHeader(g, area, sectionName);

    const auto accent = cyan();
    g.setColour(accent.withAlpha((juce::uint8) 0x24));
    g.fillRoundedRectangle(area.toFloat().reduced(3.0f, 1.0f), 2.0f);

    // The base class takes the text colour from this id, so the accent is put there for one call
    // and the former value restored, or later plain headers would turn cyan too. The marker is cut
    // off before the name is drawn.
    const auto remembered = findColour(juce::PopupMenu::headerTextColourId);
    setColour(juce::PopupMenu::headerTextColourId, accent);
    LookAndFeel_V4::drawPopupMenuSectionHeader(g, area, sectionName.substring(1));
    setColour(juce::PopupMenu::headerTextColourId, remembered);
}

void ZorvLookAndFeel::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                            const juce::String& sectionName,
                                                            const juce::PopupMenu::Options&)
{
    drawPopupMenuSectionHeader(g, area, sectionName);
}

//==============================================================================
juce::Font ZorvLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The same height rule as getTextButtonFont, so a button-style box matches the text buttons
    // beside it.
    if (ZorvProperty::get(box, ZorvProperty::buttonStyle))
        return boldFont(juce::jlimit(11.0f, 14.0f, (float) box.getHeight() * 0.42f));
    return juce::Font(juce::FontOptions(12.5f));
}

void ZorvLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    if (!ZorvProperty::get(box, ZorvProperty::buttonStyle))
    {
        // The 30 pixels taken off the width keep the text clear of the arrow: in a box 100 wide
        // the label ends at 71 and the arrow starts at 80.
        label.setBounds(1, 1, juce::jmax(0, box.getWidth() - 30), juce::jmax(0, box.getHeight() - 2));
        label.setFont(getComboBoxFont(box));
        return;
    }

    label.setBounds(6, 1, juce::jmax(0, box.getWidth() - 30), juce::jmax(0, box.getHeight() - 2));
    const auto font = getComboBoxFont(box);
    // Tracks whether font or justification really differed, so that a repeated layout with the
    // same values does not ask for a repaint.
    bool changed = false;
    if (label.getFont() != font)
    {
        label.setFont(font);
        changed = true;
    }
    if (label.getJustificationType() != juce::Justification::centred)
    {
        label.setJustificationType(juce::Justification::centred);
        changed = true;
    }
    if (changed)
        label.repaint();
}

void ZorvLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds(1.0f, 1.0f, juce::jmax(0.0f, width - 2.0f), juce::jmax(0.0f, height - 2.0f));

    if (ZorvProperty::get(box, ZorvProperty::buttonStyle))
    {
        auto fill = mapColour(panelFill);
        // The argument true counts child components as well; without it the highlight would go out
        // while the pointer is over the label that covers most of the box.
        if (box.isMouseOver(true))
            fill = fill.brighter(0.18f);
        g.setColour(fill);
        g.fillRoundedRectangle(bounds, 7.0f);
        g.setColour(cyan().withAlpha((juce::uint8) 0xB2));
        g.drawRoundedRectangle(bounds, 7.0f, 1.2f);
    }
    else
    {
        // Looked up through the box, so a colour set on the box itself wins over the one stored by
        // applyThemeColours.
        g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle(bounds, 8.0f);
        g.setColour(box.findColour(juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle(bounds, 8.0f, 1.2f);
    }

    // The arrow has a fixed size and hangs from the right edge: in a 100 x 24 box it runs from
    // (80, 10) down to (84, 15) and up to (88, 10).
    juce::Path arrow;
    const float mid = (float) height / 2.0f;
    arrow.startNewSubPath((float) width - 20.0f, mid - 2.0f);
    arrow.lineTo((float) width - 16.0f, mid + 3.0f);
    arrow.lineTo((float) width - 12.0f, mid - 2.0f);
    g.setColour(cyan());
    g.strokePath(arrow, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ZorvLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    if (!ZorvProperty::get(box, ZorvProperty::buttonStyle))
        return LookAndFeel_V4::drawComboBoxTextWhenNothingSelected(g, box, label);

    g.setColour(juce::Colours::white);
    g.setFont(getComboBoxFont(box));
    // Long text may be squeezed to 80 percent of its width before it is shortened.
    g.drawFittedText(box.getTextWhenNothingSelected(), label.getBounds(), juce::Justification::centred, 1, 0.8f);
}

juce::PopupMenu::Options ZorvLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as its box and never asks for less than 150 pixels: a box 90
    // wide gets 150, one 200 wide gets 200.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu(box, label)
        .withStandardItemHeight(18)
        .withMinimumWidth(juce::jmax(150, box.getWidth()))
        .withMaximumNumColumns(3);
}

juce::Font ZorvLookAndFeel::getLabelFont(juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void ZorvLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                    bool isMouseDown)
{
    // The base class paints the whole tab first; the accent below is laid over it, and only for
    // the selected tab of a bar marked with sourceTabs.
    LookAndFeel_V3::drawTabButton(button, g, isMouseOver, isMouseDown);

    if (!button.getToggleState() || !ZorvProperty::get(button.getTabbedButtonBar(), ZorvProperty::sourceTabs))
        return;

    const auto accent = mapColour(ZorvProperty::get(button, ZorvProperty::tabColour));
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> frame(2.0f, 2.0f, juce::jmax(0.0f, w - 4.0f), juce::jmax(0.0f, h - 4.0f));

    // Kept mostly transparent, 0x29 being about 16 percent, because it covers the tab text already
    // drawn.
    g.setColour(accent.withAlpha((juce::uint8) 0x29));
    g.fillRoundedRectangle(frame, 5.0f);
    g.setColour(accent.withAlpha((juce::uint8) 0x4C));
    // The 3 pixel stroke centred 1.5 pixels in covers the outer 3 pixels as a soft glow. The solid
    // line drawn last covers about 1.2 to 2.8 pixels and so lies inside it.
    g.drawRoundedRectangle({1.5f, 1.5f, juce::jmax(0.0f, w - 3.0f), juce::jmax(0.0f, h - 3.0f)}, 5.0f, 3.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(frame, 5.0f, 1.6f);
}
