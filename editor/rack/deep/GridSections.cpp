/*
 * Specialises four effect sections, overriding only what differs from the shared behaviour: one
 * arranges its own columns, the others replace a single knob or hide knobs by mode. Parameters
 * without a special case are passed on to the base class.
 */
#include "editor/rack/deep/GridSections.h"

#include "editor/rack/DeepEditorControls.h"
#include "editor/widgets/VeskSlider.h"

void ApertureFilterSection::layoutContent(DeepContentArea& area)
{
    const int cw = area.cw;
    const int firstW = juce::jlimit(130, 180, cw / 8);
    std::vector<juce::Component*> row;
    // Mix is pushed first so that it leads the row wherever it stands in page order.
    if (auto* mix = area.find("mix"))
        row.push_back(mix);
    for (auto* c : area.without({"type", "slope", "mix"}))
        row.push_back(c);
    const int k = static_cast<int>(row.size());
    // With cw 1200 and five controls, firstW is 150 and each column (1200 - 150 - 18) / 5 = 206.
    // With cw 300 the 112 floor applies, and the content widens to 130 + 560 + 12 = 702.
    const int colW = juce::jmax(112, (cw - firstW - 18) / juce::jmax(k, 1));
    area.setContentSize(juce::jmax(cw, firstW + k * colW + 12), juce::jmax(178, area.H));
    area.place("type", 6, 12, firstW - 8, 66);
    area.place("slope", 6, 92, firstW - 8, 66);
    for (int i = 0; i < k; ++i)
        row[static_cast<size_t>(i)]->setBounds(i * colW + firstW + 12, 12, colW - 8, 150);
}

std::unique_ptr<juce::Component> RatchetSection::createControl(const EffectParameterSpec& spec)
{
    if (juce::String(spec.id) != "curve")
        return DeepSection::createControl(spec);
    // The label holds a non-ASCII arrow, so its bytes must be marked as UTF-8 for the string to
    // decode properly.
    return std::make_unique<VeskSlider>(tree(), processor(), parameterId(spec.id),
                                        juce::String(juce::CharPointer_UTF8("DECELERATE \xe2\x86\x94 ACCELERATE")),
                                        destination(spec), VeskSlider::Rotary, spec.suffix, spec.decimals);
}

bool RatchetSection::isControlVisible(const juce::String& id) const
{
    // Trigger choice 1 hides the threshold; every other choice shows it.
    if (id == "threshold")
        return juce::roundToInt(read("trigger")) != 1;
    return TempoSyncedSection::isControlVisible(id);
}

bool PitchShifterSection::isControlVisible(const juce::String& id) const
{
    // The window shows only for algorithm index 0.
    return id != "window" || read("algorithm") < 0.5f;
}

std::unique_ptr<juce::Component> BeatRepeaterSection::createControl(const EffectParameterSpec& spec)
{
    if (juce::String(spec.id) != "repeats")
        return DeepSection::createControl(spec);
    auto slider = std::make_unique<VeskSlider>(tree(), processor(), parameterId(spec.id), spec.name,
                                               destination(spec), VeskSlider::Rotary, "", 0);
    configureBeatRepeaterCaptureSlider(slider->slider);
    return slider;
}
