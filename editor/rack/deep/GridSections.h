#pragma once

#include "editor/rack/deep/DeepSection.h"

// Type and slope stacked in a narrow first column, then mix and the rest in one row.
class ApertureFilterSection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    void layoutContent(DeepContentArea& area) override;
};

// Rate or division by timing, the threshold only for a trigger that uses it, and a curve knob
// named after both of its ends.
class RatchetSection : public TempoSyncedSection
{
public:
    explicit RatchetSection(DeepPage& owner) : TempoSyncedSection(owner, "rate") {}
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    bool isControlVisible(const juce::String& id) const override;
};

// The window knob only for the algorithm that has one.
class PitchShifterSection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    bool isControlVisible(const juce::String& id) const override;
};

// Length or division by timing, and a capture knob that reads in note lengths.
class BeatRepeaterSection : public TempoSyncedSection
{
public:
    explicit BeatRepeaterSection(DeepPage& owner) : TempoSyncedSection(owner, "length") {}
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
};
