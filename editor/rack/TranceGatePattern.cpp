/*
 * Draws and edits sixteen gate steps whose values live in the parameter tree, not in this
 * component. Mouse events are turned into points for paintAt, which writes one parameter per point
 * through the host-notifying helpers. The timer reads the same parameters and the live playback
 * state, remembers what it saw in the shown... members and asks for a repaint when they differ.
 * Painting and hit testing both take their columns from geometryFor, so a change to the layout
 * there moves both together.
 */
#include "editor/rack/TranceGatePattern.h"

#include "editor/theme/ZorvTheme.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/EditorContext.h"

#include <cmath>

namespace
{
const char* const velocityTooltip = "VELOCITY PAINT: drag vertically to adjust the selected steps' levels. Solid cyan "
                                    "outlines indicate velocity. Probability is not altered.";
const char* const probabilityTooltip = "PROBABILITY PAINT: drag vertically to set each step's chance of firing "
                                       "(0%-100%). Velocity and Gate Length are unchanged. Probability is never "
                                       "randomised.";

// Levels at or below this count as off: they get no bar and no gate line, and they do not end the
// gate of an earlier step.
constexpr float activeLevel = 0.0001f;
constexpr float changeThreshold = 0.0005f;
// Upper bound on the parameter writes a single drag event can cause.
constexpr int maxDragPoints = 64;

juce::uint8 alphaOf(float fraction)
{
    return static_cast<juce::uint8>(juce::roundToInt(fraction * 255.0f));
}

enum class Hatch
{
    diagonal,
    horizontal
};

void hatch(juce::Graphics& g, juce::Rectangle<float> area, Hatch direction, juce::Colour colour)
{
    if (area.getWidth() < 2.0f || area.getHeight() < 2.0f)
        return;
    // Restores the clip region on return; otherwise the rest of the pattern would be drawn inside
    // this one bar.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(area.toNearestInt());
    g.setColour(colour);
    const float left = area.getX(), right = area.getRight(), top = area.getY(), bottom = area.getBottom();
    if (direction == Hatch::diagonal)
    {
        const float height = area.getHeight();
        // Each line leans right by the full height of the area, so the first starts that far
        // outside the left edge to fill the top left corner. The clip cuts off what sticks out.
        for (float e = left - height; e < right + 6.0f; e += 6.0f)
            g.drawLine(e, bottom, e + height, top, 1.0f);
    }
    else
    {
        for (float y = top + 6.0f; y < bottom; y += 6.0f)
            g.drawLine(left, y, right, y, 1.0f);
    }
}
} // namespace

// Leaves 6 px of margin on each side and 3 px between columns, 45 px for the fifteen gaps. A width
// of 332 gives 320 inside, (320 - 45) / 16 = 17 per step and a stride of 20. The 4 px minimum
// keeps the stride at 7 or more, however small the component is.
TranceGatePattern::Geometry TranceGatePattern::geometryFor(int width, int height) noexcept
{
    const int iw = juce::jmax(0, width - 12);
    const int ih = juce::jmax(0, height - 12);
    const int sw = juce::jmax(4, (iw - 45) / 16);
    return {iw, ih, sw, sw + 3};
}

TranceGatePattern::TranceGatePattern(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                                     int slotIndex)
    : state(tree), liveValues(EditorContext(owner).live()), slot(clampSlotIndex(slotIndex))
{
    setTooltip(velocityTooltip);
    startTimer(50);
}

TranceGatePattern::~TranceGatePattern()
{
    // No poll may arrive once destruction has begun, since the callback uses the members and a
    // virtual method.
    stopTimer();
}

void TranceGatePattern::setPaintMode(int mode)
{
    // Other numbers are folded into 0 or 1, because paint and paintAt know just these two modes.
    paintMode = juce::jlimit(0, 1, mode);
    setTooltip(paintMode == 0 ? velocityTooltip : probabilityTooltip);
    repaint();
}

float TranceGatePattern::readParameter(const juce::String& id, float fallback) const
{
    return readRawParameter(state, id, fallback);
}

// The effect type is fixed, so the ids belong to the slot's Trance Gate parameters whatever type
// the slot holds.
const juce::String& TranceGatePattern::idOf(const char* parameterId) const
{
    return slotParameterId(slot, EffectType::tranceGate, parameterId);
}

float TranceGatePattern::displayedLevel(int step) const
{
    // Both conditions are needed: with the host stopped, the stored steps are shown even while the
    // randomiser is switched on.
    const bool live = readParameter(idOf("autoRandomise"), 0.0f) >= 0.5f && liveValues.hostIsPlaying();
    const float level = live ? liveValues.slotDisplayStepLevel(slot, step)
                             : readParameter(idOf(tranceGateStepParameterId(step)), 0.0f);
    return juce::jlimit(0.0f, 1.0f, level);
}

void TranceGatePattern::paint(juce::Graphics& g)
{
    const auto geometry = geometryFor(getWidth(), getHeight());
    g.setColour(ZorvTheme::mapColour(0xff0a1024));
    g.fillRoundedRectangle(6.0f, 6.0f, (float) geometry.innerWidth, (float) geometry.innerHeight, 7.0f);

    const auto cell = ZorvTheme::mapColour(0xff242a48);
    const auto accent = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    const auto playing = ZorvTheme::mapColour(0xff8e63ff, ZorvTheme::purpleRole).brighter(0.28f);

    // Kept for the gate lines below, so that bars and lines agree even if the live levels change
    // during the drawing.
    std::array<float, numSteps> levels{};
    for (int i = 0; i < numSteps; ++i)
    {
        const auto r = geometry.step(i).toFloat();
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const float v = levels[(size_t) i] = displayedLevel(i);
        const float p = juce::jlimit(0.0f, 1.0f, readParameter(idOf(tranceGateProbabilityParameterId(i)), 1.0f));

        g.setColour(i % 4 == 0 ? cell.brighter(0.15f) : cell);
        g.fillRoundedRectangle(r, 3.0f);

        const float probabilityHeight = juce::jmax(0.0f, h - 3.0f);
        // The gap is measured from the top, so bars grow upwards. With h = 103 and p = 0.25 the
        // usable height is 100, the gap 75 and the bar the lowest 25 px.
        const float probabilityGap = juce::jmin(probabilityHeight, (1.0f - p) * probabilityHeight);
        const juce::Rectangle<float> probabilityBar(x + 3.5f, y + 1.5f + probabilityGap, juce::jmax(0.0f, w - 7.0f),
                                                    probabilityHeight - probabilityGap);
        const float velocityGap = juce::jmin(h, (1.0f - v) * h);
        const juce::Rectangle<float> velocityBar(x + 1.0f, y + 1.0f + velocityGap, juce::jmax(0.0f, w - 2.0f),
                                                 juce::jmax(0.0f, h - velocityGap - 2.0f));

        // The bar being edited gets the stronger fill, and the other one is hatched as background.
        // Velocity is drawn last in both modes, so it lies over the probability bar.
        if (paintMode == 0)
        {
            if (p > activeLevel)
            {
                g.setColour(accent.withAlpha((juce::uint8) 0x21));
                g.fillRoundedRectangle(probabilityBar, 2.0f);
                hatch(g, probabilityBar.reduced(1.0f), Hatch::diagonal, accent.withAlpha(alphaOf(0.34f)));
            }
            if (v > activeLevel)
            {
                g.setColour(accent.withAlpha((juce::uint8) 0x38));
                g.fillRoundedRectangle(velocityBar, 2.0f);
                g.setColour(accent.withAlpha((juce::uint8) 0xf7));
                g.drawRoundedRectangle(velocityBar, 2.0f, 1.9f);
            }
        }
        else
        {
            if (p > activeLevel)
            {
                g.setColour(accent.withAlpha((juce::uint8) 0x85));
                g.fillRoundedRectangle(probabilityBar, 2.0f);
                g.setColour(accent.withAlpha((juce::uint8) 0xc9));
                g.drawRoundedRectangle(probabilityBar, 2.0f, 1.15f);
            }
            if (v > activeLevel)
            {
                g.setColour(accent.withAlpha(alphaOf(0.12f)));
                g.fillRoundedRectangle(velocityBar, 2.0f);
                hatch(g, velocityBar.reduced(2.0f), Hatch::horizontal, accent.withAlpha(alphaOf(0.30f)));
                g.setColour(accent.withAlpha(alphaOf(0.64f)));
                g.drawRoundedRectangle(velocityBar, 2.0f, 1.25f);
            }
        }

        // Uses the step remembered by the timer rather than asking the effect again. The initial
        // -1 matches no column.
        if (i == shownStep)
        {
            g.setColour(playing);
            g.drawRoundedRectangle(x + 0.5f, y + 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 3.0f,
                                   2.0f);
            g.fillRoundedRectangle(x + 2.0f, y + 1.0f, juce::jmax(0.0f, w - 4.0f),
                                   juce::jmax(0.0f, juce::jmin(h, 5.0f) - 2.0f), 2.0f);
        }
    }

    // The gate of every active step as a line under the cells; a gate running past the end of
    // the pattern goes on from its start.
    const int lengthIndex = juce::jlimit(0, 6, juce::roundToInt(readParameter(idOf("patternLength"), 6.0f)));
    // Limits the gate lines and the search for the next step; the bars are still drawn for all
    // sixteen steps.
    const int n = tranceGatePatternLengths[(size_t) lengthIndex];
    const float gate = juce::jlimit(0.02f, 1.0f, readParameter(idOf("stepLength"), 1.0f));
    const bool nextGate = readParameter(idOf("gateLengthMode"), 0.0f) >= 0.5f;
    const float stride = (float) geometry.stride;
    const float yLine = (float) geometry.innerHeight;
    const float end = (float) n * stride + 3.0f;
    g.setColour(accent.withAlpha((juce::uint8) 0xf5));
    for (int i = 0; i < n; ++i)
    {
        if (levels[(size_t) i] <= activeLevel)
            continue;
        int span = 1;
        if (nextGate)
        {
            // In this mode a gate is a share of the distance to the next active step, counted
            // round the pattern. With n = 8 and steps 1 and 6 active, step 6 looks at 7, 0 and 1
            // and gets a span of 3. A lone active step spans the whole pattern.
            span = n;
            for (int j = 1; j < n; ++j)
                if (levels[(size_t) ((i + j) % n)] > activeLevel)
                {
                    span = j;
                    break;
                }
        }
        const float length = (float) span * gate * stride;
        const float x0 = (float) i * stride + 7.0f;
        // Continuing that example with stride 20 and a full gate, x0 is 127 and the line would
        // reach 187. It stops at end = 163, and the remaining 24 px are drawn from x = 6 to 30.
        g.drawLine(x0, yLine, juce::jmin(x0 + length, end), yLine, 3.8f);
        if (x0 + length > end)
            g.drawLine(6.0f, yLine, 6.0f + x0 + length - end, yLine, 3.8f);
    }
}

void TranceGatePattern::paintAt(juce::Point<int> point)
{
    const auto geometry = geometryFor(getWidth(), getHeight());
    // With no inner area the upper limit is 5, below the lower limit of 6. The min is applied last
    // so that it wins, and (5 - 6) / stride still truncates to step 0. juce::jlimit requires
    // ordered limits.
    const int right = geometry.innerWidth == 0 ? 5 : getWidth() - 7;
    const int bottom = geometry.innerHeight == 0 ? 5 : getHeight() - 7;
    const int x = juce::jmin(juce::jmax(point.x, 6), right);
    const int y = juce::jmin(juce::jmax(point.y, 6), bottom);

    if (paintMode == 0)
    {
        // Painting a velocity takes the pattern back from the automatic randomiser.
        const auto& autoId = idOf("autoRandomise");
        // Once switched off, the parameter fails this test, so the later points of a drag do not
        // write it again. Painting probability leaves the randomiser running.
        if (const auto* autoRandomise = state.getParameter(autoId); autoRandomise != nullptr
                                                                     && autoRandomise->getValue() >= 0.5f)
            setParameterNormalisedNotifyingHost(state, autoId, 0.0f);
    }

    // With a stride of 20, x = 100 gives 94 / 20 = step 4. The gap after a column belongs to that
    // column, and pixels left over at the right edge go to the last step.
    const int step = juce::jlimit(0, numSteps - 1, (x - 6) / juce::jmax(1, geometry.stride));
    const auto& id = idOf(paintMode == 1 ? tranceGateProbabilityParameterId(step) : tranceGateStepParameterId(step));
    // The lowest reachable row (height - 7) is 0, so painting can switch a step off.
    const float value =
        juce::jlimit(0.0f, 1.0f, 1.0f - (float) (y - 6) / (float) juce::jmax(1, geometry.innerHeight - 1));
    if (state.getParameter(id) != nullptr)
    {
        setParameterNotifyingHost(state, id, value);
        repaint();
    }
}

void TranceGatePattern::mouseDown(const juce::MouseEvent& e)
{
    dragging = true;
    lastPoint = e.getPosition();
    paintAt(lastPoint);
}

void TranceGatePattern::mouseDrag(const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const auto current = e.getPosition();
    const auto stride = (double) geometryFor(getWidth(), getHeight()).stride;
    const auto distance = std::abs((double) (current.x - lastPoint.x));
    // One point more than the strides crossed keeps the points less than a stride apart, so a fast
    // drag skips no column: 50 px at stride 20 gives 3 + 1 = 4 points. A purely vertical move
    // needs one.
    const int count = juce::jlimit(1, maxDragPoints, (int) std::ceil(distance / stride) + 1);
    const auto delta = current - lastPoint;
    // Starts at 1 because lastPoint was painted by the previous event, and ends exactly on the
    // current position. Heights are interpolated too, so a slanted drag paints a ramp.
    for (int i = 1; i <= count; ++i)
        paintAt({lastPoint.x + juce::roundToInt((double) delta.x * i / count),
                 lastPoint.y + juce::roundToInt((double) delta.y * i / count)});
    lastPoint = current;
}

void TranceGatePattern::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
}

void TranceGatePattern::timerCallback()
{
    // Leaves the remembered values alone, so the first poll after reappearing notices what changed
    // in the meantime.
    if (! isDisplayShowing())
        return;

    const int step = liveValues.slotDisplayStep(slot);
    const float gateLength = readParameter(idOf("stepLength"), 1.0f);
    const bool autoRandomise = readParameter(idOf("autoRandomise"), 0.0f) >= 0.5f;
    const bool nextGate = readParameter(idOf("gateLengthMode"), 0.0f) >= 0.5f;

    bool valuesChanged = false;
    for (int i = 0; i < numSteps; ++i)
    {
        const float level = readParameter(idOf(tranceGateStepParameterId(i)), 0.0f);
        const float probability = readParameter(idOf(tranceGateProbabilityParameterId(i)), 1.0f);
        // Levels occupy entries 0 to 15 of shownValues and probabilities 16 to 31. An entry moves
        // only when the threshold is passed, so slow drift adds up until it is noticed. The loop
        // has no early exit because every changed entry must be recorded.
        for (const auto& [index, value] : {std::pair{i, level}, std::pair{numSteps + i, probability}})
            if (std::abs(value - shownValues[(size_t) index]) > changeThreshold)
            {
                shownValues[(size_t) index] = value;
                valuesChanged = true;
            }
    }

    // The live levels are not among the remembered values, so every poll repaints while the
    // randomiser is on. Testing the previous flag as well gives one more repaint after it is
    // switched off, which brings the stored levels back.
    const bool changed = autoRandomise || shownAutoRandomise || valuesChanged || nextGate != shownNextGate
                         || step != shownStep || std::abs(gateLength - shownGateLength) > changeThreshold;
    if (! changed)
        return;
    shownStep = step;
    shownGateLength = gateLength;
    shownNextGate = nextGate;
    shownAutoRandomise = autoRandomise;
    repaint();
}
