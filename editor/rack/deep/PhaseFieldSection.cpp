/*
 * Lays out a two-tab phaser page in which the knobs of the current tab sit on the left and a
 * moving phase display fills the rest. Controls are sorted into tabs by id, a display is added for
 * each tab, and the direction is a header combo reachable from both. The layout reads the current
 * tab, so it places only that tab's controls.
 */
#include "editor/rack/deep/PhaseFieldSection.h"

#include "editor/rack/BarberpolePhaseDisplay.h"

namespace
{
constexpr const char* displayTooltip =
    "The Barberpole phase display visualises the moving all-pass phase field. Its motion and geometry follow "
    "Direction, Rate, Depth, Stages and Octave Spread. Left- or right-click the display to toggle the Barberpole "
    "direction between UP and DOWN.";
constexpr const char* directionTooltip =
    "Direction selects whether the Barberpole phase field moves downward or upward. Left- or right-click either "
    "waveform display to toggle the same parameter.";
} // namespace

int BarberpolePhaserSection::tabOf(const EffectParameterSpec& spec) const
{
    const juce::String id(spec.id);
    return (id == "timing" || id == "rate" || id == "division") ? 1 : 0;
}

void BarberpolePhaserSection::addExtras()
{
    // A control belongs to one tab, so each tab needs its own display; the id tells
    // layoutContent() which one to place.
    for (const auto* id : {"__phaseDisplayCore", "__phaseDisplayTiming"})
    {
        auto display = std::make_unique<BarberpolePhaseDisplay>(tree(), processor(), slot());
        display->setTooltip(displayTooltip);
        addControl(std::move(display), juce::String(id) == "__phaseDisplayCore" ? 0 : 1, id);
    }
}

void BarberpolePhaserSection::refreshContextHeader()
{
    attachContextCombo("direction", {"DOWN", "UP"}, directionTooltip);
}

void BarberpolePhaserSection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    DeepSection::layoutHeader(header, full);
    placeContextCombo(full);
}

void BarberpolePhaserSection::layoutContent(DeepContentArea& area)
{
    const int W = area.W;
    const int cw = area.cw;
    const int ch = juce::jmax(150, area.H);
    area.setContentSize(cw, ch);
    // The second branch comes to 420 whatever cw is, since its other operand is at least 560. In
    // the first, W and cw of 1000 give min(750, 560) = 560, so the display starts at 570 and is
    // 418 wide, leaving a margin of 12.
    const int leftW = W - 10 > 300
                          ? juce::jmin(juce::jmax(420, W - 250), juce::jmax(560, juce::roundToInt(0.56 * cw)))
                          : juce::jmin(420, juce::jmax(560, juce::roundToInt(0.56 * cw)));
    const bool core = currentTab() == 0;
    area.place(core ? "__phaseDisplayCore" : "__phaseDisplayTiming", leftW + 10, 12, juce::jmax(80, cw - leftW - 22),
               juce::jmax(72, ch - 24));
    if (core)
    {
        const int colW = juce::jmax(96, (leftW - 12) / 5);
        int column = 0;
        for (const auto* id : {"mix", "feedback", "stages", "depth", "spread"})
            area.place(id, column++ * colW + 6, 12, colW - 8, 150);
    }
    else
    {
        const int m = juce::jlimit(132, 210, (leftW - 26) / 2);
        area.place("timing", 6, 14, m, 66);
        // Division and rate start at the same x and overlap, so this spot has room for only one of
        // them at a time.
        area.place("division", m + 14, 14, m, 66);
        area.place("rate", m + 14, 12, m, 150);
    }
}
