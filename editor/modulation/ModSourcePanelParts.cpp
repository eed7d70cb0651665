/*
 * Supplies what the modulation source panels share: lock and dice buttons, backgrounds, the rate
 * modulation switches, and the layout of the timing row and footer. Layout works by cutting pieces
 * off a rectangle that shrinks with each cut, so the order of the calls is the order on screen.
 * layoutSourceFooter returns the place of the live output strip, and paintSourcePanel draws the
 * bar inside the strip it is given, or no bar if that is empty.
 */
#include "editor/modulation/ModSourcePanelParts.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/ParameterLayout.h"

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;
} // namespace

// Builds the lock button itself, with the closed padlock as its toggled icon. A click only flips
// the button's own toggle state here; tying that state to a lock is left to the caller, who owns
// the button.
std::unique_ptr<SvgIconButton> modulatorLockTooltip(const juce::String& name)
{
    const auto& open = ZorvIcons::get(ZorvIcons::Icon::padlockOpen);
    const auto& closed = ZorvIcons::get(ZorvIcons::Icon::padlockClosed);
    auto button = std::make_unique<SvgIconButton>(name, open.data, open.size, juce::String(), false);
    button->setToggledIcon(closed.data, closed.size);
    button->setIconOnly();
    button->setIconScale(0.78f);
    button->setClickingTogglesState(true);
    button->setTooltip("The modulator lock protects this source from Shuffle, Randomise and Randomise All "
                       "operations. Click to lock or unlock it.");
    return button;
}

std::unique_ptr<SvgIconButton> makeDiceButton(const juce::String& name, const juce::String& caption,
                                              const juce::String& tooltip)
{
    const auto& dice = ZorvIcons::get(ZorvIcons::Icon::dice);
    auto button = std::make_unique<SvgIconButton>(name, dice.data, dice.size, caption, true);
    button->setTooltip(tooltip);
    return button;
}

void paintModulationPageBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(ZorvTheme::mapColour(0xa0050714));
    g.fillRoundedRectangle(juce::Rectangle<int>(0, 0, width, height).toFloat(), 18.0f);
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha((juce::uint8) 0x59));
    // Inset by one pixel because the stroke is centred on the rectangle's edge: 1.2 wide, it
    // reaches 0.6 outwards and so stays inside the component.
    g.drawRoundedRectangle(juce::Rectangle<int>(1, 1, juce::jmax(0, width - 2), juce::jmax(0, height - 2)).toFloat(),
                           18.0f, 1.2f);
}

juce::StringArray parameterChoiceTexts(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // The cast gives null both for an unknown ID and for a parameter that isn't a choice, so
    // either case returns an empty list.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter(parameterId)))
        return choice->choices;
    return {};
}

RateModulationSwitches::RateModulationSwitches(juce::Component& owner, juce::AudioProcessorValueTreeState& tree,
                                               int target, const juce::String& headerTooltip)
{
    header.setText(modSourceName(target) + " RATE MODULATION FROM OTHER INTERNAL SOURCES", juce::dontSendNotification);
    ZorvTheme::setThemedColour(header, juce::Label::textColourId, 0xe658cbfd);
    header.setFont(juce::FontOptions(10.5f, juce::Font::bold));
    header.setJustificationType(juce::Justification::centredLeft);
    header.setTooltip(headerTooltip);
    owner.addAndMakeVisible(header);

    size_t i = 0;
    // `s` runs over the sources and `i` over the boxes. They part at the target, which is skipped:
    // for target 2, box 1 is source 1 but box 2 is source 3. The second bound keeps `i` inside the
    // array should no source match the target.
    for (int s = 0; s < 9 && i < switches.size(); ++s)
    {
        if (s == target)
            continue;
        auto& box = switches[i];
        box.setButtonText(modSourceName(s));
        box.setTooltip(modSourceName(s) + " can modulate " + modSourceName(target) +
                       " rate. Click to toggle this source.");
        owner.addAndMakeVisible(box);
        // The target comes first, then the source: "rateIntermod_2_0" lets source 0 modulate the
        // rate of source 2.
        const auto id = "rateIntermod_" + juce::String(target) + "_" + juce::String(s);
        // Without a matching parameter the box is still shown and keeps its slot, but its state is
        // bound to nothing.
        if (tree.getParameter(id) != nullptr)
            attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, id, box);
        ++i;
    }
}

RateModulationSwitches::~RateModulationSwitches()
{
    // An attachment unregisters from its box when destroyed, so the attachments have to go while
    // the boxes still exist.
    for (auto& attachment : attachments)
        attachment.reset();
}

void RateModulationSwitches::layoutRow(juce::Rectangle<int> row)
{
    // The row is a copy, so cutting it leaves the caller's rectangle alone. Pixels left over from
    // the division stay empty at the right.
    const int cell = juce::jmax(1, row.getWidth() / numSwitches);
    for (auto& box : switches)
        box.setBounds(takeColumn(row, cell).reduced(1, 2));
}

void paintSourcePanel(juce::Graphics& g, int width, int height, juce::Rectangle<int> strip, float value)
{
    g.setColour(ZorvTheme::mapColour(0x85060715));
    g.fillRoundedRectangle(juce::Rectangle<int>(2, 2, juce::jmax(0, width - 4), juce::jmax(0, height - 4)).toFloat(),
                           12.0f);
    // An empty strip, as layoutSourceFooter returns when the strip is hidden, leaves just the
    // panel ground.
    if (strip.getWidth() <= 0 || strip.getHeight() <= 0)
        return;

    const auto area = strip.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff080a14));
    g.fillRoundedRectangle(area, 8.0f);

    // The track's ground is as dark as the panel's, so its outline shows where the bar can go.
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha((juce::uint8) 0x40));
    g.drawRoundedRectangle(area.reduced(0.5f), 8.0f, 1.0f);

    // Limiting alone would not stop a NaN, since its comparisons are false; NaN and infinities are
    // drawn as 0, a bar of no width.
    const float v = std::isfinite(value) ? value : 0.0f;
    const int centre = strip.getX() + strip.getWidth() / 2;
    // The bar grows from the middle towards the value's side. For a strip at x 10, 200 wide, the
    // centre is 110: a value of 0.5 ends at 160 and -1 ends at 10.
    const float end = (float) strip.getWidth() * 0.5f * juce::jlimit(-1.0f, 1.0f, v) + (float) centre;
    const juce::Rectangle<float> bar(juce::jmin(end, (float) centre), area.getY(), std::abs(end - (float) centre),
                                     area.getHeight());
    g.setColour(v >= 0.0f ? ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole) : ZorvTheme::mapColour(0xffc45cff));
    g.fillRoundedRectangle(bar, 6.0f);

    // The bar starts under the middle of the label, so the label is dark where the bar lies
    // under it and cyan on the dark track beside it.
    g.setFont(juce::FontOptions(11.0f, juce::Font::bold));
    // Rounded out to whole pixels so the two clips below are exact complements: each pixel of the
    // label is drawn in one pass, without a seam or a double edge.
    const auto barPixels = bar.getSmallestIntegerContainer().getIntersection(strip);
    for (const bool overBar : {false, true})
    {
        // Restores the clip after each pass; otherwise the second would be cut by the first's
        // region and draw nothing.
        juce::Graphics::ScopedSaveState state(g);
        if (overBar)
            g.reduceClipRegion(barPixels);
        else
            g.excludeClipRegion(barPixels);
        g.setColour(overBar ? ZorvTheme::mapColour(0xff4d2a84) : ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole));
        g.drawText("LIVE OUTPUT", strip, juce::Justification::centred, true);
    }
}

void layoutTimingRow(juce::Rectangle<int> row, int columns, std::initializer_list<juce::Component*> leading,
                     bool sync, juce::Component& division, juce::Component& feel, juce::Component& rate)
{
    // Keeps 34 pixels free at the right end, or the whole row if it is narrower.
    row.setWidth(row.getWidth() - juce::jmin(row.getWidth(), 34));
    // `columns` must be at least 1. A row of 334 with three columns leaves 300, so 100 each: after
    // one leading component, division and feel get 100 each when synced, while a free rate gets
    // 200.
    const int column = juce::jmax(1, row.getWidth() / columns);
    for (auto* c : leading)
        c->setBounds(takeColumn(row, column));
    // Only the controls of the current mode are placed. The others keep their old bounds, and
    // visibility isn't changed here, so the caller must hide them.
    if (sync)
    {
        division.setBounds(takeColumn(row, column));
        feel.setBounds(row);
    }
    else
    {
        rate.setBounds(row);
    }
}

juce::Rectangle<int> layoutSourceFooter(RowCutter& rows, bool showStrip, int stripInset,
                                        RateModulationSwitches& switches, juce::Component& scope)
{
    const int x = rows.area.getX(), aw = rows.area.getWidth();
    juce::Rectangle<int> strip;
    if (showStrip)
    {
        const auto band = rows.take(34);
        // The 34 pixel band holds a strip 26 high, with 4 pixels above and below.
        strip = {band.getX() + stripInset, band.getY() + 4, juce::jmax(0, band.getWidth() - 2 * stripInset),
                 juce::jmax(0, band.getHeight() - 8)};
        rows.take(2);
    }

    const auto headerRow = rows.take(20);
    switches.setHeaderBounds({x + 3, headerRow.getY(), juce::jmax(0, aw - 6), headerRow.getHeight()});
    switches.layoutRow(rows.take(30));
    rows.take(10);

    const auto rest = rows.area;
    const juce::Rectangle<int> scopeArea(x + 6, rest.getY(), juce::jmax(0, aw - 12), juce::jmax(0, rest.getHeight() - 4));
    scope.setBounds(scopeArea);
    // The takes above add up to 96 pixels with the strip and 60 without. The scope needs 34 more,
    // 4 of them margin, and a width of 92; below that it is hidden instead of drawn too small to
    // read.
    scope.setVisible(scopeArea.getHeight() >= 30 && scopeArea.getWidth() >= 80);
    return strip;
}

juce::Rectangle<int> takeColumn(juce::Rectangle<int>& row, int width)
{
    // Shortens the caller's row, so the next call continues where this one ended. Asking 50 of a
    // row 30 wide takes the 30, and later columns get zero width.
    return row.removeFromLeft(juce::jlimit(0, row.getWidth(), width));
}
