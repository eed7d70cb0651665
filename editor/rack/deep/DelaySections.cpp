/*
 * Adapts the deep editor to three time-based effects by choosing special widgets for some
 * parameters, hiding knobs that the current switches make irrelevant, and placing header toggles.
 * Controls not handled here fall back to the base section's defaults. Visibility is worked out
 * from live parameter values at each query, so the page can ask again on every tick. The granular
 * section also depends on order: begin() records the timing state, createControl() builds the knob
 * from that record, and needsRebuild() compares it with the live value.
 */
#include "editor/rack/deep/DelaySections.h"

#include "editor/rack/DeepEditorControls.h"
#include "editor/widgets/DelayTimingSelector.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/VeskSlider.h"
#include "model/ModulationDestinations.h"

namespace
{
constexpr const char* preDelayTooltip =
    "Reverb pre-delay: 0-250 ms between the dry signal and the first reverb reflections. Drag for the full range; "
    "double-click restores the saved default.";
constexpr const char* syncedDelayTooltip =
    "Delay selects a host-synchronised division from the Straight, Triplet and Dotted timing bands. Right-click the "
    "Delay knob for free timing.";
constexpr const char* freeDelayTooltip =
    "Delay sets the free-running Granular Delay time in milliseconds. Right-click the Delay knob for synced timing.";
constexpr const char* retriggerTooltip =
    "GATE RETRIGGER sets how a new audio/MIDI trigger affects the gate while it is already open or releasing.\n\n"
    "EVERY HIT: Restarts Gate Length + Hold on each trigger, even if that shortens the existing opening. Best for "
    "separate strikes.\n\n"
    "EXTEND: Keeps the longer of the remaining time or one new Gate Length + Hold. It never shortens or stacks gate "
    "durations. Best for overlapping hits.\n\n"
    "FIRST HIT: Ignores additional triggers until the gate closes after Release. Best for uninterrupted envelopes.\n\n"
    "RELEASE controls how quickly the reverb fades after the open time expires.";

// The Granular Delay's delay time as a modulation destination, whichever parameter it binds.
constexpr int granularDelayDestination = 60;
} // namespace

// ---- Afterimage Delay ----

std::unique_ptr<juce::Component> AfterimageDelaySection::createControl(const EffectParameterSpec& spec)
{
    const juce::String id(spec.id);
    if (spec.kind == effectParameterChoice && id == "division")
        return std::make_unique<DelayTimingSelector>(tree(), parameterId(spec.id), spec.name);
    if (spec.kind == effectParameterToggle && (id == "bbd" || id == "gateEnabled"))
        return std::make_unique<ParameterToggle>(tree(), parameterId(spec.id), spec.name, &processor());
    return DeepSection::createControl(spec);
}

bool AfterimageDelaySection::isControlVisible(const juce::String& id) const
{
    // These two follow the timing parameter alone, so they go to the base rule before any gate
    // state is read.
    if (id == "time" || id == "division")
        return TempoSyncedSection::isControlVisible(id);
    if (id == "bbdAge" || id == "bbdClock" || id == "bbdStages")
        return isOn("bbd");
    // The choice arrives as a float, so it is rounded and clamped to 0..2 before comparing. With
    // the gate on, 0 shows just the mode, 1 adds repeats, 2 adds time, and both 1 and 2 add
    // release and cutoff.
    const int g = juce::jlimit(0, 2, juce::roundToInt(read("gateMode")));
    if (id == "gateMode")
        return isOn("gateEnabled");
    if (id == "gateRepeats")
        return isOn("gateEnabled") && g == 1;
    if (id == "gateTime")
        return isOn("gateEnabled") && g == 2;
    if (id == "gateRelease" || id == "gateCutoff")
        return isOn("gateEnabled") && g != 0;
    return true;
}

void AfterimageDelaySection::addExtras()
{
    addHeaderToggle("pingPong", "PING PONG", false);
    addHeaderToggle("freeze", "FREEZE", true);
}

void AfterimageDelaySection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    DeepSection::layoutHeader(header, full);
    // The two offsets differ by 118, which is the 112 width plus a gap of 6; changing one width
    // means moving the other toggle too.
    placeHeaderToggle("pingPong", full, 275, 112);
    placeHeaderToggle("freeze", full, 393, 112);
}

void AfterimageDelaySection::layoutContent(DeepContentArea& area)
{
    const int tab = currentTab();
    if (tab != 1 && tab != 2)
    {
        area.layoutGrid();
        return;
    }
    // The character tab stacks the stage count under its switch, the gate tab the cutoff under the mode.
    const bool character = tab == 1;
    const char* under = character ? "bbdStages" : "gateCutoff";
    const char* over = character ? "bbd" : "gateMode";
    // The lower control of the stack is left out of the row so that it takes no column of its own.
    const auto row = area.without({under});
    const int k = static_cast<int>(row.size());
    // The divisor is kept at 1 or more because the row can be empty.
    const int q = area.avail / juce::jmax(k, 1);
    const int minimum = character ? 112 : 128;
    // Columns share the width between a floor and a cap. On the character tab, 900 available over
    // 3 controls gives 300, capped to 190; 400 over 4 gives 100, raised to 112, and the content
    // then needs 4 * 112 + 12 = 460.
    const int colW = q < minimum ? minimum : juce::jmin(q, character ? 190 : 210);
    area.setContentSize(juce::jmax(area.cw, k * colW + 12), juce::jmax(190, area.H));
    const bool stacked = area.find(under) != nullptr;
    const int smallH = character ? 66 : 68;
    const int underY = character ? 90 : 92;
    for (int i = 0; i < k; ++i)
    {
        const int x = i * colW + 6;
        auto* c = row[static_cast<size_t>(i)];
        // The lower control gets its bounds only in this branch, so whenever it is visible the
        // upper one must be too. isControlVisible() ensures that: the stage count needs just the
        // switch, which is always shown, and the cutoff needs the gate on, which also shows the
        // mode. When the lower one is hidden, the upper one takes the full height.
        if (stacked && area.idOf(c) == over)
        {
            c->setBounds(x, 12, colW - 8, smallH);
            area.place(under, x, underY, colW - 8, smallH);
        }
        else
        {
            c->setBounds(x, 12, colW - 8, 166);
        }
    }
}

// ---- Nullspace Reverb ----

std::unique_ptr<juce::Component> NullspaceReverbSection::createControl(const EffectParameterSpec& spec)
{
    const juce::String id(spec.id);
    auto control = DeepSection::createControl(spec);
    if (id == "preDelay")
    {
        // The base decides the widget type, so the adjustment applies only if it really made a
        // slider; anything else is returned as it came.
        if (auto* slider = dynamic_cast<VeskSlider*>(control.get()))
        {
            juce::NormalisableRange<double> range(spec.minimum, spec.maximum, spec.interval);
            // Puts 50 at the middle of the knob's travel, giving short pre-delays finer control.
            // The centre must lie strictly between the minimum and maximum.
            range.setSkewForCentre(50.0);
            slider->slider.setNormalisableRange(range);
            slider->slider.setTooltip(preDelayTooltip);
        }
    }
    else if (id == "gateRetrigger")
    {
        if (auto* combo = dynamic_cast<ParameterCombo*>(control.get()))
            combo->getComboBox().setTooltip(retriggerTooltip);
    }
    return control;
}

bool NullspaceReverbSection::isControlVisible(const juce::String& id) const
{
    if (id == "gateTiming" || id == "gateHold" || id == "gateRelease" || id == "gateThreshold"
        || id == "gateRetrigger" || id == "gateCurve")
        return isOn("gateEnabled");
    // Length and division exclude each other: with the gate on, exactly one of them shows,
    // depending on the gate's own timing switch.
    if (id == "gateLength")
        return isOn("gateEnabled") && !isOn("gateTiming");
    if (id == "gateDivision")
        return isOn("gateEnabled") && isOn("gateTiming");
    return true;
}

void NullspaceReverbSection::addExtras()
{
    addHeaderToggle("freeze", "FREEZE", true);
    addHeaderToggle("gateEnabled", "GATE ENABLED", true);
}

void NullspaceReverbSection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    DeepSection::layoutHeader(header, full);
    // Both toggles occupy the same spot at offset 292, so at most one may be visible: freeze on
    // tab 1, the gate on tab 2, neither elsewhere. Their visibility is updated here, so a tab
    // change needs a new header layout.
    if (auto* freeze = headerToggle("freeze"))
        freeze->setVisible(currentTab() == 1);
    if (auto* gate = headerToggle("gateEnabled"))
        gate->setVisible(currentTab() == 2);
    placeHeaderToggle("freeze", full, 292, 112);
    placeHeaderToggle("gateEnabled", full, 292, 112);
}

// ---- Granular Delay ----

void GranularDelaySection::toggleTiming()
{
    if (!isShown() || tree().getParameter(parameterId("timing")) == nullptr)
        return;
    // Only the parameter changes here. The knob whose click is being handled stays as it is until
    // needsRebuild() notices the difference from builtSynced.
    write("timing", isSynced() ? 0.0f : 1.0f);
}

void GranularDelaySection::begin()
{
    // Latched once per build so that the knob's parameter, suffix, decimals and tooltip all agree,
    // even if timing changes meanwhile.
    builtSynced = isSynced();
}

std::unique_ptr<juce::Component> GranularDelaySection::createControl(const EffectParameterSpec& spec)
{
    if (juce::String(spec.id) != "delay")
        return DeepSection::createControl(spec);
    const auto& boundId = builtSynced ? parameterId("division") : parameterId(spec.id);
    // The modulation destination is the same in both timings, though the bound parameter differs.
    // When synced, the value is a choice index, hence no unit and no decimals.
    auto slider = std::make_unique<VeskSlider>(tree(), processor(), boundId, "DELAY",
                                               slotDestinationId(slot(), granularDelayDestination),
                                               VeskSlider::Rotary, builtSynced ? "" : " ms", builtSynced ? 0 : 1);
    if (builtSynced)
        configureIndexedChoiceSlider(slider->slider, granularDivisionTexts(), false);
    slider->slider.setTooltip(builtSynced ? syncedDelayTooltip : freeDelayTooltip);
    // The callback holds a plain pointer to this section, so the section must outlive the slider.
    slider->setRightClickAction([this] { toggleTiming(); });
    return slider;
}

void GranularDelaySection::addExtras()
{
    addHeaderToggle("freeze", "FREEZE", false);
}

void GranularDelaySection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    DeepSection::layoutHeader(header, full);
    placeHeaderToggle("freeze", full, 265, 112);
}
