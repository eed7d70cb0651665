/*
 * Draws a source's recent output as a small trace that is also a drag handle and a drop target.
 * The history feed notifies each display, which repaints only while on screen and only if its
 * picture would change. A drag's meaning travels as text: mouseDrag writes it from the button
 * held, and the target reads it back in dropActionFor, which decides both the hint shown and the
 * action on drop, so the two agree. The modulation matrix does the copying and swapping. Displays
 * stay registered with the feed until destroyed, so the feed must outlive them.
 */
#include "editor/modulation/ModSourceMiniDisplay.h"

#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/ModSourceLook.h"
#include "processor/ParameterLayout.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"

#include <algorithm>
#include <cmath>

namespace
{
// Compared with the rounded distance: 4.4 pixels still counts as a click, 4.6 rounds to 5 and
// starts a drag.
constexpr int dragThresholdPixels = 4;
// At 120 points per second this spans 288 points, well within the 1024 each ring holds.
constexpr float traceSeconds = 2.4f;

// The C library's atoi on the text after the first colon, without its overflow: leading blanks,
// one sign, digits up to the first non-digit, nothing read as 0.
juce::int64 leadingNumberAfterColon(const juce::String& text)
{
    const int colon = text.indexOfChar(':');
    if (colon < 0)
        return 0;
    // The offset counts characters, as indexOfChar does. With the colon last, this lands on the
    // terminating null, which ends both loops below at once and gives 0.
    auto p = text.getCharPointer() + (colon + 1);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    // Either sign is consumed but only the minus is remembered. A second sign is a non-digit, so
    // "+-5" reads as 0.
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');
    juce::int64 n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min<juce::int64>(n * 10 + (*p - '0'), 1000000); // anything this large is out of range anyway
    return negative ? -n : n;
}

juce::String groupWord(int index)
{
    return isLfoSourceIndex(index) ? "LFO" : "Wander";
}
} // namespace

// The number is one-based because the parser returns 0 when it finds no digits, so 0 has to stay
// free to mean "no source". Source 2 travels as 3 and parseDragSourceIndex turns it back into 2.
juce::String makeModSourceDescription(int index)
{
    return modSourceDragPrefix + juce::String(index + 1);
}

juce::String makeModSwapDescription(int index)
{
    return modSwapDragPrefix + juce::String(index + 1);
}

int parseDragSourceIndex(const juce::DragAndDropTarget::SourceDetails& details, const juce::String& prefix)
{
    const auto text = details.description.toString();
    // The prefix test keeps copy and swap drags apart: neither prefix begins with the other, so a
    // description matches at most one. Both end in their only colon, so the number read next is
    // the one right after the prefix.
    if (!text.startsWith(prefix))
        return -1;
    const auto n = leadingNumberAfterColon(text);
    return n >= 1 && n <= ModSourceHistory::numSources ? static_cast<int>(n) - 1 : -1;
}

ModSourceMiniDisplay::ModSourceMiniDisplay(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner, int source)
    : history(feed), modulationMatrix(EditorContext(owner).getModulationMatrix()), sourceIndex(juce::jlimit(0, ModSourceHistory::numSources - 1, source))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);

    const auto& n = modSourceName(sourceIndex);
    const auto g = groupWord(sourceIndex);
    // Any index of the other group yields its word: the first motion source for an LFO, LFO 1 for
    // a motion source.
    const auto o = groupWord(isLfoSourceIndex(sourceIndex) ? firstMotionSourceIndex : 0);
    setTooltip(n + " live output. Drag onto a Matrix row to select " + n + " as that row's Mod Source. Drag onto another "
               + g + " display or tab to copy all of " + n + "'s settings, or onto a " + o
               + " display or tab to copy just its timing (Free/Sync, Rate, Division, Feel). Right-drag onto another " + g
               + " display or tab to swap the two sources' settings. Undo reverts any of these.");
    history.addListener(this);
}

ModSourceMiniDisplay::~ModSourceMiniDisplay()
{
    history.removeListener(this);
}

void ModSourceMiniDisplay::modSourceHistoryUpdated()
{
    // The cheap way out for a flat trace, which would look the same after scrolling. Selection and
    // drop hint changes call repaint themselves, so they don't depend on this test.
    if (isDisplayShowing() && !steadyTrace.unchanged(history, sourceIndex))
        repaint();
}

void ModSourceMiniDisplay::setSelected(bool shouldBeSelected)
{
    // setSelectedSource calls this on the whole row at each change, so leaving here limits the
    // repaint to displays whose state differs.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void ModSourceMiniDisplay::setDropHint(int hint)
{
    dropHint = hint;
    repaint();
}

void ModSourceMiniDisplay::paint(juce::Graphics& g)
{
    const auto accent = modSourceAccentColour(sourceIndex);
    const juce::Rectangle<float> inner(1.0f, 1.0f, static_cast<float>(juce::jmax(0, getWidth() - 2)),
                                       static_cast<float>(juce::jmax(0, getHeight() - 2)));
    constexpr float corner = 5.0f;

    g.setColour(modSourceDisplayGround());
    g.fillRoundedRectangle(inner, corner);
    if (selected)
    {
        g.setColour(accent.withAlpha(static_cast<juce::uint8>(0x24)));
        g.fillRoundedRectangle(inner, corner);
    }
    if (dropHint != noDrop)
    {
        g.setColour(accent.withAlpha(static_cast<juce::uint8>(0x33)));
        g.fillRoundedRectangle(inner, corner);
    }
    const bool emphasised = dropHint != noDrop || selected;
    g.setColour(emphasised ? accent : accent.withAlpha(static_cast<juce::uint8>(0x6B)));
    g.drawRoundedRectangle(inner, corner, emphasised ? 2.0f : 1.0f);

    // The label takes 42% of the width, at most 32 pixels, plus 3: an inner width of 100 gives 35,
    // one of 50 gives 24.
    const float labelWidth = juce::jmin(inner.getWidth(), juce::jmin(0.42f * inner.getWidth(), 32.0f) + 3.0f);
    static const char* const hintTexts[] = {nullptr, "COPY", "TIME", "SWAP"};
    // The range test keeps the null entry for noDrop from being read and any value past swapDrop
    // from indexing outside the table; both show the source's name.
    const juce::String label =
        dropHint > noDrop && dropHint <= swapDrop ? juce::String(hintTexts[dropHint]) : modSourceShortName(sourceIndex);
    g.setColour(selected ? accent.brighter(0.4f) : juce::Colours::white.withAlpha(static_cast<juce::uint8>(0xC7)));
    g.setFont(juce::FontOptions(9.5f, juce::Font::bold));
    g.drawFittedText(label, 4, 1, juce::jmax(0, juce::roundToInt(labelWidth) - 3), juce::roundToInt(inner.getHeight()),
                     juce::Justification::centred, 1, 0.8f);

    // Recorded before the size check below, so a display too small for a trace also notes what it
    // was painted from. The span must match the one given to buildModSourceHistoryPath, or
    // unchanged() would judge a different stretch of history.
    steadyTrace.drawn(history, sourceIndex, historyPointsRead(traceSeconds));
    const float traceWidth = juce::jmax(0.0f, inner.getWidth() - labelWidth - 6.0f);
    const float traceHeight = juce::jmax(0.0f, inner.getHeight() - 8.0f);
    if (traceWidth < 6.0f || traceHeight < 6.0f)
        return;
    const float x0 = labelWidth + 4.0f;
    const float centreY = 5.0f + traceHeight / 2.0f;
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x1A)));
    // Rounding puts the one-pixel zero line on a whole pixel row, so it isn't smeared over two.
    g.fillRect(x0, std::round(centreY), traceWidth, 1.0f);

    // A scale of 0.46 leaves room for the stroke at full swing. With a trace height of 18 the
    // centre is 14 and a value of 1 lies at about 5.7, just below the top edge at 5.
    const auto trace = buildModSourceHistoryPath(history, sourceIndex, {x0, 5.0f, traceWidth, traceHeight}, centreY,
                                                 0.46f * traceHeight, traceSeconds, 1.0f);
    g.setColour(accent.withAlpha(static_cast<juce::uint8>(0xEB)));
    g.strokePath(trace, juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Swaps need two different sources of one group, so LFO 1 right-dragged onto Displace is refused.
// A left drag onto another LFO is a full copy, and onto Displace copies the timing alone. Foreign
// descriptions and a source dropped on itself give noDrop.
int ModSourceMiniDisplay::dropActionFor(const SourceDetails& details) const
{
    const int me = sourceIndex;
    if (const int s = parseDragSourceIndex(details, modSwapDragPrefix); s >= 0)
        return s != me && isSameModSourceGroup(s, me) ? swapDrop : noDrop;

    const int c = parseDragSourceIndex(details, modSourceDragPrefix);
    if (c < 0 || c == me)
        return noDrop;
    return isSameModSourceGroup(c, me) ? copyDrop : timingDrop;
}

bool ModSourceMiniDisplay::isInterestedInDragSource(const SourceDetails& details)
{
    return dropActionFor(details) != noDrop;
}

void ModSourceMiniDisplay::itemDragEnter(const SourceDetails& details)
{
    setDropHint(dropActionFor(details));
}

void ModSourceMiniDisplay::itemDragExit(const SourceDetails&)
{
    setDropHint(noDrop);
}

void ModSourceMiniDisplay::itemDropped(const SourceDetails& details)
{
    // Worked out again from the dropped description, not taken from the hint, so the hint can be
    // cleared before the settings change.
    const int action = dropActionFor(details);
    setDropHint(noDrop);
    // The processor names the undo step and decides between a full copy and a timing copy.
    if (action == swapDrop)
        modulationMatrix.swapModulationSources(parseDragSourceIndex(details, modSwapDragPrefix),
                                                            sourceIndex);
    else if (action == copyDrop || action == timingDrop)
        modulationMatrix.copyModulationSource(parseDragSourceIndex(details, modSourceDragPrefix),
                                                           sourceIndex);
}

juce::String ModSourceMiniDisplay::dragDescriptionFor(const juce::MouseEvent& e) const
{
    // An empty result tells mouseDrag that this is still a click.
    if (juce::roundToInt(e.position.getDistanceFrom(e.mouseDownPosition)) <= dragThresholdPixels)
        return {};
    return e.mods.isRightButtonDown() ? makeModSwapDescription(sourceIndex) : makeModSourceDescription(sourceIndex);
}

void ModSourceMiniDisplay::mouseDrag(const juce::MouseEvent& e)
{
    const auto description = dragDescriptionFor(e);
    if (description.isEmpty())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // mouseDrag keeps arriving while the mouse moves, so without the active check each later move
    // would try to start another drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    // With a null image JUCE uses a snapshot of this component as the drag image; false keeps the
    // drag within the container's own window.
    container->startDragging(description, this, juce::ScaledImage(), false);
}

void layoutMiniDisplayRow(const std::array<ModSourceMiniDisplay*, ModSourceHistory::numSources>& displays,
                          juce::Rectangle<int> strip)
{
    // The 32 pixels are the eight gaps of 4 between nine displays: a strip of 410 gives cells of
    // 42 and is filled exactly. A division remainder stays empty on the right.
    const int cell = juce::jmax(1, (strip.getWidth() - 32) / ModSourceHistory::numSources);
    int x = strip.getX();
    for (auto* display : displays)
    {
        const int remaining = juce::jmax(0, strip.getRight() - x);
        const int width = juce::jmin(cell, remaining);
        if (display != nullptr)
            display->setBounds(x, strip.getY(), width, strip.getHeight());
        // A null entry still uses up its slot, so the others keep their places. In a strip 20 wide
        // the cells are 1 wide at 0, 5, 10 and 15, and the rest get zero width at the right edge.
        x += width + juce::jmin(4, remaining - width);
    }
}

void addMiniDisplays(juce::Component& page, ModSourceMiniDisplays& displays, ModSourceHistory& feed,
                     ZorvVeskAudioProcessor& owner)
{
    for (int i = 0; i < ModSourceHistory::numSources; ++i)
    {
        displays[static_cast<size_t>(i)] = std::make_unique<ModSourceMiniDisplay>(feed, owner, i);
        page.addAndMakeVisible(*displays[static_cast<size_t>(i)]);
    }
}

void layoutMiniDisplayRow(const ModSourceMiniDisplays& displays, juce::Rectangle<int> strip)
{
    // The row only borrows the pointers for the length of the call; ownership stays with
    // `displays`.
    std::array<ModSourceMiniDisplay*, ModSourceHistory::numSources> row{};
    for (size_t i = 0; i < displays.size(); ++i)
        row[i] = displays[i].get();
    layoutMiniDisplayRow(row, strip);
}

ModSourceMiniDisplayRow::ModSourceMiniDisplayRow(ModSourceHistory& feed, ZorvVeskAudioProcessor& owner)
{
    addMiniDisplays(*this, displays, feed, owner);
}

void ModSourceMiniDisplayRow::setSelectedSource(int index)
{
    // The displays are compared by source index, so an index that matches none clears the mark
    // everywhere.
    for (auto& display : displays)
        display->setSelected(display->getSourceIndex() == index);
}

void ModSourceMiniDisplayRow::resized()
{
    layoutMiniDisplayRow(displays, getLocalBounds());
}
