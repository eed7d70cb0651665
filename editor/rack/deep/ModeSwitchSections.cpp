/*
 * Shapes two rack pages that swap their knobs when a two-way mode switch in the header changes. In
 * both, engineMode() equal to 1 means the second option, and that test decides which controls
 * show, what the title says and, for the slicer, how the content is laid out. The panner also runs
 * syncBandLinks() from its tick: it compares the three pans with a stored snapshot and moves
 * linked neighbours by the same amount, so the snapshot is invalidated when the page begins or the
 * mode changes.
 */
#include "editor/rack/deep/ModeSwitchSections.h"

#include "editor/rack/DeepEditorControls.h"
#include "editor/theme/ZorvIcons.h"
#include "processor/EditorContext.h"
#include "processor/ModulationMatrix.h"

#include <cmath>

namespace
{
constexpr int pairWidth = 108;

constexpr const char* hardEngineTooltip =
    "Hard Micro-Slice Warp divides the completed Buffer into up to 128 discrete source cells and maps their starts "
    "across the fixed Buffer span.";
constexpr const char* granularEngineTooltip =
    "Granular Reconstruction follows the same fixed-span time warp using overlapping grains for smoother "
    "pitch-decoupled reconstruction. This engine is never selected by randomisation or Matrix modulation.";
constexpr const char* oneBandTooltip = "Single-band stereo panning with independent Mid and Side gain control.";
constexpr const char* threeBandTooltip =
    "Three-band mode splits the signal with 24 dB/octave Linkwitz-Riley crossovers and provides independent Low, Mid "
    "and High panning.";
constexpr const char* panLawTooltip =
    "Pan Law: Circular uses a sine/cosine migration curve; Triangular uses a linear migration curve. The law is "
    "protected from randomisation and modulation.";
constexpr const char* linkTooltip =
    "Link Bands preserves the relative pan offset of the adjacent bands while moving them together. Linked band "
    "controls cannot receive VESK assignment until they are unlinked.";
} // namespace

// ---- Time Slicer ----

bool TimeSlicerSection::isControlVisible(const juce::String& id) const
{
    // The engine is picked by the header pair, so it gets no knob. Ids named in neither list
    // below, such as mix or division, stay visible with both engines.
    if (id == "engine")
        return false;
    if (id == "slices" || id == "probability" || id == "gate" || id == "crossfade")
        return engineMode() != 1;
    if (id == "grainSize" || id == "overlap" || id == "stereoSpread" || id == "window")
        return engineMode() == 1;
    return true;
}

void TimeSlicerSection::refreshContextHeader()
{
    showContextPair("engine", "HARD", hardEngineTooltip, "GRANULAR", granularEngineTooltip);
}

juce::String TimeSlicerSection::title() const
{
    return juce::String("TIME SLICER / ") + (engineMode() == 1 ? "GRANULAR" : "HARD MICRO-SLICE");
}

void TimeSlicerSection::layoutContent(DeepContentArea& area)
{
    if (engineMode() != 1)
    {
        area.layoutRow(190, 150);
        return;
    }
    // Eight columns of at least 108 pixels: an available width of 1000 gives 125 each, while 800
    // would give 100 and is raised to 108, which makes the content at least 876 wide.
    const int colW = juce::jmax(108, area.avail / 8);
    area.setContentSize(juce::jmax(area.cw, 8 * colW + 12), juce::jmax(190, area.H));
    area.place("mix", 6, 12, colW - 8, 150);
    // Division and window share column 1, one above the other, which leaves columns 2 to 7 for the
    // six knobs in the loop.
    area.place("division", colW + 6, 14, colW - 8, 68);
    area.place("window", colW + 6, 92, colW - 8, 68);
    int column = 2;
    for (const auto* id : {"decelAccel", "pitch", "jitter", "grainSize", "overlap", "stereoSpread"})
        area.place(id, column++ * colW + 6, 12, colW - 8, 150);
}

// ---- Multiband Panner ----

std::unique_ptr<juce::Component> MultibandPannerSection::createControl(const EffectParameterSpec& spec)
{
    // Only toggles whose id starts with "link" get the chain icon; other parameters keep the base
    // class control.
    if (spec.kind != effectParameterToggle || !juce::String(spec.id).startsWith("link"))
        return DeepSection::createControl(spec);
    const auto& link = ZorvIcons::get(ZorvIcons::Icon::chainLink);
    return std::make_unique<IconParameterToggle>(tree(), parameterId(spec.id), link.data, link.size, "LINK BANDS",
                                                 linkTooltip);
}

bool MultibandPannerSection::isControlVisible(const juce::String& id) const
{
    if (id == "mode" || id == "panLaw")
        return false;
    if (id == "pan" || id == "mid" || id == "side" || id == "output")
        return engineMode() != 1;
    if (id == "lowPan" || id == "linkLowMid" || id == "midPan" || id == "linkMidHigh" || id == "highPan"
        || id == "lowMidX" || id == "midHighX" || id == "msBalance")
        return engineMode() == 1;
    return true;
}

void MultibandPannerSection::refreshContextHeader()
{
    showContextPair("mode", "1 BAND", oneBandTooltip, "3 BAND", threeBandTooltip);
    attachContextCombo("panLaw", {"CIRCULAR", "TRIANGULAR"}, panLawTooltip);
}

juce::String MultibandPannerSection::title() const
{
    return juce::String("MULTIBAND PANNER / ") + (engineMode() == 1 ? "3 BAND" : "1 BAND");
}

void MultibandPannerSection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    // The band pair sits at the far right, as wide as a tab.
    placeContextPair(header, pairWidth);
    placeTabs(header, full);
    placeContextCombo(full);
}

void MultibandPannerSection::syncBandLinks()
{
    auto& matrix = modulationMatrix();
    if (engineMode() != 1)
    {
        // With one band there is nothing to link. Dropping the snapshot makes the first three-band
        // tick take a new baseline instead of reading changes made meanwhile as a drag.
        snapshot.valid = false;
        matrix.updateVeskRoutesForBandLinks(slot());
        return;
    }
    auto& snap = snapshot;
    const bool lm = isOn("linkLowMid");
    const bool mh = isOn("linkMidHigh");
    float low = read("lowPan");
    float mid = read("midPan");
    float high = read("highPan");
    if (!snap.valid || lm != snap.linkLowMid || mh != snap.linkMidHigh)
    {
        // A first run or a flipped link only records positions, so switching a link on moves no
        // band by itself. The offset present at that moment is the one the link then works from.
        snap = {true, lm, mh, low, mid, high};
        matrix.updateVeskRoutesForBandLinks(slot());
        return;
    }

    constexpr float eps = 0.0005f;
    const float dL = low - snap.lowPan;
    const float dM = mid - snap.midPan;
    const float dH = high - snap.highPan;
    const auto follow = [this](const char* id, float from, float delta)
    {
        // Starts from the snapshot position, not the live one, so the leader's move replaces a
        // change the follower made in the same tick. The clamped result is returned because the
        // snapshot has to hold what was written.
        const float moved = juce::jlimit(-1.0f, 1.0f, from + delta);
        write(id, moved);
        return moved;
    };

    if (lm && !mh)
    {
        // The band that moved further leads, and on a tie mid does. If low goes from -0.5 to -0.3
        // while mid rests at 0.1, the delta of 0.2 puts mid at 0.3.
        if (std::abs(dM) < std::abs(dL) && std::abs(dL) > eps)
            mid = follow("midPan", snap.midPan, dL);
        else if (std::abs(dM) > eps)
            low = follow("lowPan", snap.lowPan, dM);
    }
    else if (lm && mh)
    {
        float d = 0.0f;
        // With both links on, all three bands take the largest single delta; ties go to low, then
        // mid.
        if (std::abs(dL) >= std::abs(dM) && std::abs(dL) >= std::abs(dH) && std::abs(dL) > eps)
            d = dL;
        else if (std::abs(dM) >= std::abs(dH) && std::abs(dM) > eps)
            d = dM;
        else if (std::abs(dH) > eps)
            d = dH;
        if (std::abs(d) > eps)
        {
            low = follow("lowPan", snap.lowPan, d);
            mid = follow("midPan", snap.midPan, d);
            high = follow("highPan", snap.highPan, d);
        }
    }
    else if (mh)
    {
        if (std::abs(dM) < std::abs(dH) && std::abs(dH) > eps)
            mid = follow("midPan", snap.midPan, dH);
        else if (std::abs(dM) > eps)
            high = follow("highPan", snap.highPan, dM);
    }

    // Storing the followed positions keeps the next tick from taking the writes made here for new
    // moves and passing them on again.
    snap.lowPan = low;
    snap.midPan = mid;
    snap.highPan = high;
    matrix.updateVeskRoutesForBandLinks(slot());
}
