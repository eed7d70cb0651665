/*
 * Draws one colour palette slot as an icon button and turns clicks on it into apply, store and
 * clear calls on the theme manager. The icon comes from a single SVG path that is split into
 * subpaths, sorted into a fixed order and cached; painting then uses a subpath's position in that
 * order as its colour role. The manager holds the stored colours, so tooltip, click handling and
 * painting ask it afresh instead of keeping a copy. Slot 0 is the factory palette: it can be
 * applied, but neither stored over nor cleared.
 */
#include "editor/settings/UiSettingsPage.h"

#include "editor/theme/ZorvIcons.h"

#include <algorithm>

namespace
{
// A path holding nothing but moves and closes gives false, which lets paint() skip it.
bool hasDrawnSegment(const juce::Path& path)
{
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}

// This is the area of the bounding box, not of the shape: a straight horizontal or vertical line
// counts as zero and sorts behind anything with extent in both directions.
float boxArea(const juce::Path& path)
{
    const auto box = path.getBounds();
    return box.getWidth() * box.getHeight();
}
} // namespace

// Searches the plain text for the first d attribute and the first stroke-width instead of building
// an XML tree. An unexpected number of subpaths returns the icon without setting ready, so callers
// must test that flag before drawing.
UiSettingsPage::PaletteIcon UiSettingsPage::parseSvgIconPath(const juce::String& svgText)
{
    PaletteIcon icon;

    // The leading space keeps an attribute such as id=" from matching; the offset of 4 skips the
    // space, the d, the equals sign and the quote.
    const auto dStart = svgText.indexOf(" d=\"");
    const auto data = dStart < 0 ? juce::String() : svgText.substring(dStart + 4).upToFirstOccurrenceOf("\"", false, false);

    const juce::String strokeKey("stroke-width=\"");
    if (const auto at = svgText.indexOf(strokeKey); at >= 0)
    {
        const auto width = svgText.substring(at + strokeKey.length()).upToFirstOccurrenceOf("\"", false, false).getFloatValue();
        if (width > 0.0f)
            icon.strokeWidth = width;
    }

    // One piece per move command; whatever comes before the first move is not a subpath.
    std::vector<juce::Path> pieces;
    int start = -1;
    // Runs one step past the last character so that the final piece is flushed too. For "M0 0L5
    // 5M9 9L9 1" the M at 8 pushes characters 0 to 7, and the end at 16 pushes 8 to 15.
    for (int i = 0; i <= data.length(); ++i)
    {
        const bool atEnd = i == data.length();
        const auto c = atEnd ? juce::juce_wchar(0) : data[i];
        if (atEnd || c == 'M' || c == 'm')
        {
            if (start >= 0)
                pieces.push_back(juce::Drawable::parseSVGPath(data.substring(start, i).trim()));
            start = i;
        }
    }

    // Besides rejecting unsuitable art, this keeps the copy below within the array.
    if (pieces.size() != icon.subpaths.size())
        return icon;

    // The largest box goes to index 0 and the rest follow from top to bottom. That order must
    // agree with the roles the tooltip describes: circle, top line, middle line, bottom line.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const juce::Path& a, const juce::Path& b) { return boxArea(a) > boxArea(b); });
    std::stable_sort(pieces.begin() + 1, pieces.end(), [](const juce::Path& a, const juce::Path& b) {
        return a.getBounds().getCentreY() < b.getBounds().getCentreY();
    });
    std::copy(pieces.begin(), pieces.end(), icon.subpaths.begin());
    icon.ready = true;
    return icon;
}

const UiSettingsPage::PaletteIcon& UiSettingsPage::paletteIconCache()
{
    // The initialiser runs on the first call alone, so later repaints reuse the parsed paths.
    static const PaletteIcon cache = [] {
        const auto& art = ZorvIcons::get(ZorvIcons::Icon::palette);
        return parseSvgIconPath(juce::String::fromUTF8(art.data, art.size));
    }();
    return cache;
}

// An out-of-range slot is pulled to the nearest valid one, so the manager calls below can use it
// unchecked.
UiSettingsPage::PaletteButton::PaletteButton(ZorvTheme::Manager& themeManager, int paletteSlot)
    : manager(themeManager), slot(juce::jlimit(0, ZorvTheme::Manager::lastPaletteSlot, paletteSlot))
{
    setRepaintsOnMouseActivity(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    updateTooltip();
}

UiSettingsPage::PaletteButton::~PaletteButton() = default;

juce::String UiSettingsPage::PaletteButton::getButtonName() const
{
    return slot == 0 ? juce::String("FACTORY PALETTE") : "PALETTE " + juce::String(slot);
}

void UiSettingsPage::PaletteButton::updateTooltip()
{
    if (slot == 0)
        setTooltip("FACTORY PALETTE: left-click restores ZorvVesk's original colours. This button is fixed and "
                   "cannot be stored over or cleared.");
    else if (manager.isPaletteStored(slot))
        setTooltip("PALETTE " + juce::String(slot)
                   + ": left-click applies these stored colours (circle = cyan elements, top line = purple, middle "
                     "line = magenta, bottom line = background). Right-click clears the button.");
    else
        setTooltip("PALETTE " + juce::String(slot) + ": empty. Left-click stores the current colours here.");
}

void UiSettingsPage::PaletteButton::mouseUp(const juce::MouseEvent& e)
{
    // Releasing the mouse outside the button cancels the click. The right and bottom edges are
    // exclusive.
    const auto at = e.getPosition();
    if (at.x < 0 || at.y < 0 || at.x >= getWidth() || at.y >= getHeight())
        return;

    const auto name = getButtonName();
    // Read before anything changes, because it decides whether a left click applies the slot or
    // stores into it.
    const bool stored = slot != 0 && manager.isPaletteStored(slot);
    juce::String message;

    if (e.mods.isRightButtonDown())
    {
        if (slot == 0)
        {
            if (onStatus)
                onStatus("THE FACTORY PALETTE CANNOT BE CLEARED");
            return;
        }
        if (stored)
        {
            manager.clearPalette(slot);
            message = name + " CLEARED";
        }
        else
        {
            message = name + " IS ALREADY EMPTY";
        }
    }
    else if (slot == 0 || stored)
    {
        manager.applyPalette(slot);
        message = name + " APPLIED";
    }
    else
    {
        manager.storePalette(slot);
        message = "CURRENT COLOURS STORED ON " + name;
    }

    if (onStatus)
        onStatus(message);
    // Storing or clearing changes which tooltip applies, so the text is rebuilt after the action.
    updateTooltip();
    repaint();
}

void UiSettingsPage::PaletteButton::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // The one-pixel inset leaves room for the outline, which is centred on this edge and up to 2
    // pixels wide.
    const juce::Rectangle<float> box(1.0f, 1.0f, std::max(0.0f, w - 2.0f), std::max(0.0f, h - 2.0f));

    const bool showsColours = slot == 0 || manager.isPaletteStored(slot);
    const auto iconHues = manager.getPaletteHues(slot);
    const auto iconBrightness = slot == 0 ? ZorvTheme::ColourValues{1.0f, 1.0f, 1.0f, 1.0f}
                                          : manager.getPaletteBrightness(slot);
    const bool matches = manager.paletteMatchesCurrent(slot);

    auto background = ZorvTheme::mapColour(0xdd11102au);
    if (isMouseOver())
        background = background.brighter(0.18f);
    if (isMouseButtonDown())
        background = background.darker(0.2f);
    g.setColour(background);
    g.fillRoundedRectangle(box, 7.0f);

    g.setColour(ZorvTheme::mapColour(0xff58cbfdu, ZorvTheme::cyanRole).withAlpha(matches ? juce::uint8(0xff) : juce::uint8(0x73)));
    g.drawRoundedRectangle(box, 7.0f, matches ? 2.0f : 1.0f);

    const auto& icon = paletteIconCache();
    if (!icon.ready)
        return;

    // The icon takes 80% of the shorter inner side, centred. A 42 by 42 button gives a side of 32
    // and a square starting at 5.
    const auto side = std::min(w - 2.0f, h - 2.0f) * 0.8f;
    const juce::Rectangle<float> square((w - 2.0f) / 2.0f + 1.0f - side / 2.0f, (h - 2.0f) / 2.0f + 1.0f - side / 2.0f,
                                        side, side);
    const auto transform = juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(icon.viewBox, square);
    // The transform moves the path before it is stroked and does not thicken the line, so the
    // width is scaled by hand, with 1.2 as the floor on small buttons.
    const auto strokeWidth = std::max(1.2f, icon.strokeWidth * side / icon.viewBox.getWidth());
    const juce::PathStrokeType stroke(strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (size_t i = 0; i < icon.subpaths.size(); ++i)
    {
        if (!hasDrawnSegment(icon.subpaths[i]))
            continue;
        const auto role = static_cast<int>(i);
        g.setColour(showsColours ? ZorvTheme::swatchColour(role, iconHues[i], iconBrightness[i])
                                 : juce::Colours::white.withAlpha(juce::uint8(0x38)));
        g.strokePath(icon.subpaths[i], stroke, transform);
    }

    if (slot == 0)
    {
        const juce::Rectangle<float> badge(3.0f, 3.0f, 13.0f, 12.0f);
        g.setColour(ZorvTheme::mapColour(0xee0b0b10u));
        g.fillRoundedRectangle(badge, 3.0f);
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(0xd9)));
        g.setFont(juce::Font(juce::FontOptions(9.5f, juce::Font::bold)));
        g.drawText("F", badge, juce::Justification::centred, false);
    }
}
