#pragma once

#include "editor/rack/deep/DeepSection.h"

// Core and timing tabs, each beside its own view of the moving phase field, and the direction as
// a combo in the header.
class BarberpolePhaserSection : public TempoSyncedSection
{
public:
    explicit BarberpolePhaserSection(DeepPage& owner) : TempoSyncedSection(owner, "rate") {}
    juce::StringArray tabNames() const override { return {"CORE", "TIMING"}; }
    int tabOf(const EffectParameterSpec& spec) const override;
    void addExtras() override;
    void refreshContextHeader() override;
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
    void layoutContent(DeepContentArea& area) override;
};
