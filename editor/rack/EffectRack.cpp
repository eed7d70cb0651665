/*
 * Arranges effect cards in two rows, draws the signal path between them and turns a dropped card
 * into a new processing order. Cards are stored by slot, while their rectangles are stored by
 * position; the live effect order maps one to the other, so a reorder moves cards between fixed
 * rectangles. During a drag, each enter or move event updates the source and target positions,
 * from which the drop bar is derived. A timer pulses that bar and clears it once the drag is over.
 * A drop submits the rotated order, lays the cards out again and selects the moved slot.
 */
#include "editor/rack/EffectRack.h"

#include "editor/theme/ZorvTheme.h"
#include "processor/EditorContext.h"
#include "processor/SlotActions.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Colour rackCyan()
{
    return ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
}

// Half the height is an integer division, so an odd height rounds the anchor up the screen by half
// a pixel.
juce::Point<float> centreOfRightEdge(juce::Rectangle<int> r)
{
    return {(float) r.getRight(), (float) (r.getY() + r.getHeight() / 2)};
}

juce::Point<float> centreOfLeftEdge(juce::Rectangle<int> r)
{
    return {(float) r.getX(), (float) (r.getY() + r.getHeight() / 2)};
}

// Converts a slot to its place in the chain, or -1 when the order does not hold it; callers must
// check before using the result as an offset.
int positionOf(const EffectOrder& order, int slot)
{
    const auto it = std::find(order.begin(), order.end(), slot);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// The bar's area with room for its glow, in whole pixels.
juce::Rectangle<int> glowArea(juce::Rectangle<float> bar)
{
    // The 14 px margin must cover the widest halo in paintOverChildren, which grows 10 px
    // sideways; a smaller margin would leave traces of glow behind when the bar moves.
    return juce::Rectangle<float>(bar.getX() - 14.0f, bar.getY() - 14.0f, juce::jmax(0.0f, bar.getWidth() + 28.0f),
                                  juce::jmax(0.0f, bar.getHeight() + 28.0f))
        .getSmallestIntegerContainer();
}
} // namespace

EffectRack::EffectRack(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner)
    : nowSeconds([] { return juce::Time::getMillisecondCounterHiRes() * 0.001; }), slotActions(EditorContext(owner).getSlotActions()), liveValues(EditorContext(owner).live())
{
    // Every card must exist before setSelectedSlot runs below, because it dereferences each entry
    // of the array.
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        auto card = std::make_unique<EffectCard>(tree, owner, slot, *this);
        card->onSelected = [this](int s) { setSelectedSlot(s); };
        addAndMakeVisible(*card);
        cards[static_cast<size_t>(slot)] = std::move(card);
    }
    dropTargetPosition = -1;
    dragSourcePosition = -1;
    setSelectedSlot(slotActions.getSelectedSlot());
}

EffectRack::~EffectRack()
{
    stopTimer();
}

void EffectRack::resized()
{
    layoutCards();
}

// Computes the rectangles by position, then gives each one to the slot that the live order puts
// there. Must run again after a reorder, since cards do not move by themselves.
void EffectRack::layoutCards()
{
    const int w = getWidth();
    const int h = getHeight();
    // Takes off 6 px at each side and four 8 px gaps. A width of 1044 gives (1032 - 32) / 5 = 200,
    // so columns start at 6, 214, 422, 630 and 838.
    const int cardW = (juce::jmax(0, w - 12) - 32) / 5;
    // Takes off 4 px above and below and a 36 px gap between the rows, which is why the second row
    // starts at 4 + cardH + 36.
    const int cardH = (juce::jmax(0, h - 8) - 36) / 2;
    for (int i = 0; i < numEffectSlots; ++i)
    {
        const int column = i % 5;
        const int y = i < 5 ? 4 : cardH + 40;
        cardBounds[static_cast<size_t>(i)] = {6 + column * (cardW + 8), y, cardW, cardH};
    }
    const auto order = liveValues.effectOrder();
    for (int i = 0; i < numEffectSlots; ++i)
        if (auto* card = getCard(order[static_cast<size_t>(i)]))
            card->setBounds(cardBounds[static_cast<size_t>(i)]);
    repaint();
}

// Rebinds each card even if its type number is unchanged, then announces the selection again so
// that the listener also catches up. Positions are left alone; layoutCards handles those.
void EffectRack::refreshCards()
{
    for (auto& card : cards)
        card->refreshType(true);
    if (onSlotSelected)
        onSlotSelected(selectedSlot);
    repaint();
}

// Clamps out-of-range slots instead of rejecting them, and notifies even when the slot was already
// selected. The member, the shared selection and the cards are updated before the callback, so a
// listener reads the new state.
void EffectRack::setSelectedSlot(int slot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    selectedSlot = s;
    slotActions.setSelectedSlot(s);
    for (auto& card : cards)
        card->setSelected(card->getSlot() == s);
    if (onSlotSelected)
        onSlotSelected(s);
    repaint();
}

EffectCard* EffectRack::getCard(int slot) const
{
    if (slot < 0 || slot >= numEffectSlots)
        return nullptr;
    return cards[static_cast<size_t>(slot)].get();
}

juce::Rectangle<int> EffectRack::getCardBounds(int position) const
{
    if (position < 0 || position >= numEffectSlots)
        return {};
    return cardBounds[static_cast<size_t>(position)];
}

//==============================================================================
juce::Image EffectRack::renderBackground(const BackgroundKey& key) const
{
    const int w = key.width;
    const int h = key.height;
    // The image is sized in physical pixels to stay sharp on scaled displays, with at least one
    // pixel each way for an empty rack.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt((float) w * key.scale)),
                      juce::jmax(1, juce::roundToInt((float) h * key.scale)), true);
    juce::Graphics g(image);
    // Scales by the rounded image size rather than by key.scale, so logical coordinates fill the
    // bitmap exactly: 333 px at 1.25 becomes 416 pixels and a factor of 416 / 333.
    g.addTransform(juce::AffineTransform::scale((float) image.getWidth() / (float) juce::jmax(1, w),
                                                (float) image.getHeight() / (float) juce::jmax(1, h)));
    g.fillAll(juce::Colour(key.background));

    const auto cyan = juce::Colour(key.cyan);
    const juce::PathStrokeType halo(5.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line(2.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (size_t i = 0; i + 1 < key.cards.size(); ++i)
    {
        const auto from = key.cards[i];
        const auto to = key.cards[i + 1];
        juce::Path path, arrows;
        // Position 4 ends the first row, so its link to position 5 runs down, back across the gap
        // between the rows and down again; the other links are straight and horizontal.
        if (i != 4)
        {
            const auto start = centreOfRightEdge(from);
            const auto end = centreOfLeftEdge(to);
            path.startNewSubPath(start);
            path.lineTo(end);
            const auto mid = (start + end) * 0.5f;
            arrows.addTriangle(mid.x - 7.0f, mid.y - 6.0f, mid.x - 7.0f, mid.y + 6.0f, mid.x + 9.0f, mid.y);
        }
        else
        {
            const juce::Point<float> start((float) (from.getX() + from.getWidth() / 2), (float) from.getBottom());
            const juce::Point<float> end((float) (to.getX() + to.getWidth() / 2), (float) to.getY());
            const float m = (start.y + end.y) / 2.0f;
            path.startNewSubPath(start);
            path.lineTo(start.x, m);
            path.lineTo(end.x, m);
            path.lineTo(end);
            for (const auto p : {start, end})
                arrows.addTriangle(p.x - 4.5f, p.y - 10.0f, p.x + 4.5f, p.y - 10.0f, p.x, p.y + 1.0f);
        }
        g.setColour(cyan.withAlpha((juce::uint8) 0x33));
        g.strokePath(path, halo);
        g.setColour(cyan);
        g.strokePath(path, line);
        g.fillPath(arrows);
    }
    return image;
}

void EffectRack::paint(juce::Graphics& g)
{
    BackgroundKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.scale = juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    key.background = ZorvTheme::mapColour(0xff090d1e).getARGB();
    key.cyan = rackCyan().getARGB();
    key.cards = cardBounds;
    // The key holds everything the drawing depends on, so a theme, size or scale change rebuilds
    // the image. Reordering does not, because the rectangles belong to positions.
    if (!backgroundCache.isValid() || !(key == backgroundKey))
    {
        backgroundCache = renderBackground(key);
        backgroundKey = key;
        ++backgroundRenders;
    }
    g.drawImage(backgroundCache, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void EffectRack::paintOverChildren(juce::Graphics& g)
{
    const auto bar = dropIndicatorBounds();
    if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
        return;
    const double t = nowSeconds ? nowSeconds() : 0.0;
    // A sine at 0.85 cycles per second mapped to 0..1; k then keeps the halo between half and full
    // strength, so the bar stays visible at the low point.
    const float p = 0.5f + 0.5f * (float) std::sin(juce::MathConstants<double>::twoPi * 0.85 * t);
    const float k = 0.5f + 0.5f * p;
    const auto cyan = rackCyan();
    for (const auto& [grow, alpha] : {std::pair{10.0f, 0.06f}, std::pair{6.5f, 0.11f}, std::pair{3.5f, 0.2f}})
    {
        g.setColour(cyan.withAlpha(juce::jlimit(0.0f, 1.0f, k * alpha)));
        g.fillRoundedRectangle({bar.getX() - grow, bar.getY() - 0.45f * grow, juce::jmax(0.0f, bar.getWidth() + 2.0f * grow),
                                juce::jmax(0.0f, bar.getHeight() + 0.9f * grow)},
                               grow + 1.5f);
    }
    g.setColour(cyan.interpolatedWith(juce::Colours::white, 0.45f).withAlpha(0.72f + 0.28f * p));
    g.fillRoundedRectangle(bar, 1.5f);
}

//==============================================================================
int EffectRack::insertionIndexAt(juce::Point<int> point) const
{
    // With 8 px between columns, the 4 px growth makes neighbours meet without overlapping, so a
    // point there has one owner. Between the rows, the middle 28 px belong to no card and give -1.
    for (int i = 0; i < numEffectSlots; ++i)
    {
        const auto r = cardBounds[static_cast<size_t>(i)];
        if (juce::Rectangle<int>(r.getX() - 4, r.getY() - 4, r.getWidth() + 8, r.getHeight() + 8).contains(point))
            return i;
    }
    return -1;
}

juce::Rectangle<float> EffectRack::dropIndicatorBounds() const
{
    if (dropTargetPosition < 0 || dragSourcePosition < 0 || dropTargetPosition == dragSourcePosition
        || dropTargetPosition >= numEffectSlots)
        return {};
    const auto r = cardBounds[static_cast<size_t>(dropTargetPosition)];
    // A card moving forward ends up after the target, so the bar goes on the target's right;
    // moving backward puts it on the left.
    int e = dragSourcePosition < dropTargetPosition ? r.getRight() + 4 : r.getX() - 4;
    // Keeps the outer bars inside the rack. At width 1044 the last column asks for 1038 + 4 = 1042
    // and gets 1040; the first asks for 2 and gets 4.
    e = juce::jlimit(4, juce::jmax(4, getWidth() - 4), e);
    return {(float) e - 1.5f, (float) r.getY() + 3.0f, 3.0f, (float) juce::jmax(r.getHeight() - 6, 4)};
}

int EffectRack::slotFromDescription(const juce::var& description)
{
    if (!description.isString())
        return -1;
    const auto text = description.toString();
    if (!text.startsWith(dragPrefix))
        return -1;
    const int slot = text.fromFirstOccurrenceOf(":", false, false).getIntValue();
    return slot >= 0 && slot < numEffectSlots ? slot : -1;
}

EffectOrder EffectRack::movedOrder(const EffectOrder& order, int slot, int target)
{
    auto moved = order;
    const int source = positionOf(order, slot);
    if (source < 0 || target < 0 || target >= numEffectSlots || source == target)
        return moved;
    // Rotating shifts only the slots between the two positions. From 0 1 2 3 4, moving slot 1 to
    // position 3 gives 0 2 3 1 4, and moving slot 3 to position 1 gives 0 3 1 2 4.
    if (source < target)
        std::rotate(moved.begin() + source, moved.begin() + source + 1, moved.begin() + target + 1);
    else
        std::rotate(moved.begin() + target, moved.begin() + source, moved.begin() + source + 1);
    return moved;
}

bool EffectRack::isInterestedInDragSource(const SourceDetails& details)
{
    // Checks the prefix only. A payload with an out-of-range slot is accepted here, but its source
    // stays -1, so no bar appears and the drop changes nothing.
    return details.description.isString() && details.description.toString().startsWith(dragPrefix);
}

void EffectRack::repaintBarArea()
{
    const auto bar = dropIndicatorBounds();
    repaint(glowArea(bar));
}

void EffectRack::updateDropIndicator(const SourceDetails& details)
{
    const int slot = slotFromDescription(details.description);
    const int source = slot >= 0 ? positionOf(liveValues.effectOrder(), slot) : -1;
    const int target = insertionIndexAt(details.localPosition);
    if (target != dropTargetPosition || source != dragSourcePosition)
    {
        // The bar is computed from the two positions, so the old area has to be repainted before
        // they change and the new one after.
        repaintBarArea();
        dropTargetPosition = target;
        dragSourcePosition = source;
        repaintBarArea();
    }
    if (!isTimerRunning())
        startTimer(33);
}

void EffectRack::itemDragEnter(const SourceDetails& details)
{
    updateDropIndicator(details);
}

void EffectRack::itemDragMove(const SourceDetails& details)
{
    updateDropIndicator(details);
}

void EffectRack::clearDrag()
{
    stopTimer();
    dropTargetPosition = -1;
    dragSourcePosition = -1;
    repaint();
}

void EffectRack::itemDragExit(const SourceDetails&)
{
    clearDrag();
}

void EffectRack::itemDropped(const SourceDetails& details)
{
    const int slot = slotFromDescription(details.description);
    const int target = insertionIndexAt(details.localPosition);
    // Clears the indicator before the early returns, so a rejected drop also removes the bar and
    // stops the timer.
    clearDrag();
    if (slot < 0 || target < 0)
        return;
    const auto order = liveValues.effectOrder();
    const int source = positionOf(order, slot);
    if (source < 0 || source == target)
        return;
    // The new order must be submitted before layoutCards, which reads the live order again.
    // Selecting by slot keeps the moved card selected at its new position.
    slotActions.reorderEffects(movedOrder(order, slot, target));
    layoutCards();
    setSelectedSlot(slot);
}

void EffectRack::timerCallback()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container != nullptr && container->isDragAndDropActive())
    {
        const auto bar = dropIndicatorBounds();
        if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
            repaint(glowArea(bar));
        return;
    }
    // Reached when no drag is active any more, which covers a drag that ended without an exit or
    // drop call on this rack.
    clearDrag();
}
