/*
 * Draws a family of phase-shifted sine waves from live effect values and lets a click reverse
 * their direction. A timer compares the current phase, feedback and direction with the last values
 * it acted on and requests a repaint when one has moved. Painting then takes a fresh,
 * range-limited Look, so the picture does not depend on the timer's stored values. A click writes
 * the direction parameter, which both paths read back.
 */
#include "editor/rack/BarberpolePhaseDisplay.h"

#include "editor/theme/ZorvTheme.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/EditorContext.h"

#include <cmath>

namespace
{
const char* const tooltip = "The Barberpole phase display visualises the moving all-pass phase field. Its motion and "
                            "geometry follow Direction, Rate, Depth, Stages and Octave Spread. Left- or right-click "
                            "the display to toggle the Barberpole direction between UP and DOWN.";

juce::Colour cyan()
{
    return ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
}
} // namespace

BarberpolePhaseDisplay::BarberpolePhaseDisplay(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                                               int slotIndex)
    : state(tree), liveValues(EditorContext(owner).live()), slot(clampSlotIndex(slotIndex))
{
    setTooltip(tooltip);
    startTimer(33);
}

BarberpolePhaseDisplay::~BarberpolePhaseDisplay()
{
    // Stops the ticks before the members that timerCallback() reads are destroyed.
    stopTimer();
}

const juce::String& BarberpolePhaseDisplay::idOf(const char* parameterId) const
{
    return slotParameterId(slot, EffectType::barberpolePhaser, parameterId);
}

float BarberpolePhaseDisplay::readParameter(const juce::String& id, float fallback) const
{
    return readRawParameter(state, id, fallback);
}

BarberpolePhaseDisplay::Look BarberpolePhaseDisplay::readLook() const
{
    // The values must follow the field order of Look. Feedback loses its sign and is scaled by
    // 0.9, so -0.45 gives 0.5; stages are rounded before limiting, so 8.4 gives 8 waves.
    return {liveValues.slotDisplayPhase(slot),
            readParameter(idOf("direction"), 1.0f) >= 0.5f,
            juce::jlimit(0.0f, 1.0f, readParameter(idOf("depth"), 0.9f)),
            juce::jlimit(0.5f, 4.0f, readParameter(idOf("spread"), 2.0f)),
            juce::jlimit(0.0f, 1.0f, std::abs(readParameter(idOf("feedback"), 0.0f)) / 0.9f),
            juce::jlimit(4, 16, juce::roundToInt(readParameter(idOf("stages"), 8.0f)))};
}

int BarberpolePhaseDisplay::waveSegments(float innerWidth) noexcept
{
    // About one segment per 5 pixels: a width of 300 gives 60, while 100 would give 20 and is
    // raised to 40 to keep the curves smooth.
    return juce::jmax(40, static_cast<int>(innerWidth / 5.0f));
}

juce::Colour BarberpolePhaseDisplay::waveColour(int stage, float feedbackAmount)
{
    // Even stages keep a fixed tint; odd ones shift in hue and grow more opaque with feedback,
    // from alpha 51 at 0 to 117 at 1.
    if (stage % 2 == 0)
        return cyan().withAlpha((juce::uint8) 0x45);
    const auto alpha = static_cast<juce::uint8>(juce::roundToInt((0.2f + 0.26f * feedbackAmount) * 255.0f));
    return cyan().interpolatedWith(ZorvTheme::mapColour(0xff9a70ff), feedbackAmount).withAlpha(alpha);
}

void BarberpolePhaseDisplay::paint(juce::Graphics& g)
{
    // Leaves a 5-pixel margin on each side; the lower limit keeps a very small component from
    // producing negative sizes.
    const float w = (float) juce::jmax(0, getWidth() - 10);
    const float h = (float) juce::jmax(0, getHeight() - 10);
    const auto accent = cyan();

    g.setColour(ZorvTheme::mapColour(0xff070b19));
    g.fillRoundedRectangle(5.0f, 5.0f, w, h, 8.0f);
    g.setColour(accent.withAlpha((juce::uint8) 0x52));
    g.drawRoundedRectangle(5.0f, 5.0f, w, h, 8.0f, 1.1f);

    const auto look = readLook();
    const float dirSign = look.ascending ? 1.0f : -1.0f;
    const int n = look.stages;

    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(5, 5, juce::roundToInt(w), juce::roundToInt(h));

    const float centre = h * 0.5f + 5.0f;
    // The swing runs from 0.13 of the height at depth 0 to 0.40 at depth 1, so the wave's centre
    // line stays inside the panel. A spread of 2 gives 1.49 cycles across the width.
    const float amplitude = (look.depth * 0.27f + 0.13f) * h;
    const float cycles = look.spread * 0.42f + 0.65f;
    const juce::PathStrokeType stroke(look.depth * 0.7f + 1.0f, juce::PathStrokeType::mitered,
                                      juce::PathStrokeType::butt);
    const int m = waveSegments(w);
    for (int i = 0; i < n; ++i)
    {
        juce::Path wave;
        for (int j = 0; j <= m; ++j)
        {
            const float a = (float) j / (float) m;
            // The envelope keeps both ends at 55 % of the full swing.
            const float y = centre
                            + std::sin(juce::MathConstants<float>::twoPi
                                       * (cycles * a + dirSign * look.phase + (float) i / (float) n))
                                  * amplitude * (0.55f + 0.45f * std::sin(juce::MathConstants<float>::pi * a));
            const float x = w * a + 5.0f;
            if (j == 0)
                wave.startNewSubPath(x, y);
            else
                wave.lineTo(x, y);
        }
        g.setColour(waveColour(i, look.feedbackAmount));
        g.strokePath(wave, stroke);
    }

    const auto marker = accent.withAlpha((juce::uint8) 0xeb);
    g.setColour(marker);
    // The marker is 8 pixels shorter than the panel, so it is skipped when no height would remain.
    // At width 300 and phase 0.25 it stands at x = 80.
    if (h > 8.0f)
        g.fillRect(juce::Rectangle<float>((float) juce::roundToInt(w * look.phase + 5.0f), 9.0f, 1.0f, h - 8.0f));

    g.setFont(juce::FontOptions(10.5f, juce::Font::bold));
    g.drawText(look.ascending ? "PHASE ASCENDING" : "PHASE DESCENDING",
               juce::Rectangle<int>(13, 5, juce::jmax(0, juce::roundToInt(w) - 16),
                                    juce::jlimit(0, 22, juce::roundToInt(h))),
               juce::Justification::centredRight, true);
}

void BarberpolePhaseDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
        return;
    const auto& id = idOf("direction");
    // Without the parameter there is nothing to flip, so the click is ignored.
    if (state.getParameter(id) == nullptr)
        return;
    // Uses the same 0.5 threshold as readLook(), so a click always selects the direction opposite
    // to the one drawn.
    setParameterNotifyingHost(state, id, readParameter(id, 1.0f) >= 0.5f ? 0.0f : 1.0f);
    repaint();
}

void BarberpolePhaseDisplay::timerCallback()
{
    if (! isDisplayShowing())
        return;
    const float phase = liveValues.slotDisplayPhase(slot);
    const float feedback = readParameter(idOf("feedback"), 0.0f);
    const float direction = readParameter(idOf("direction"), 1.0f);
    // The shown values start far outside the normal ranges, so the first tick on screen repaints.
    // They are updated only when a change passes, so slow drift adds up: phase steps of 0.00004
    // trigger a repaint on the third tick.
    if (std::abs(phase - shownPhase) <= 0.0001f && std::abs(feedback - shownFeedback) <= 0.0005f
        && std::abs(direction - shownDirection) <= 0.0005f)
        return;
    shownPhase = phase;
    shownFeedback = feedback;
    shownDirection = direction;
    repaint();
}
