#pragma once

#include "editor/rack/deep/DeepSection.h"

// Time or a division picker by timing, the bucket-brigade and gate knobs only while switched on,
// the two small switches stacked over their knob, and PING PONG and FREEZE in the header.
class AfterimageDelaySection : public TempoSyncedSection
{
public:
    explicit AfterimageDelaySection(DeepPage& owner) : TempoSyncedSection(owner, "time") {}
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    bool isControlVisible(const juce::String& id) const override;
    void addExtras() override;
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
    void layoutContent(DeepContentArea& area) override;
};

// The gate's knobs only while it is on, a pre-delay knob centred on 50 ms, and FREEZE (gravity
// tab) and GATE ENABLED (gate tab) in the header.
class NullspaceReverbSection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    bool isControlVisible(const juce::String& id) const override;
    void addExtras() override;
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
};

// One page; the delay knob binds the free time or the synced division, and its right click flips
// the timing, which rebuilds the page on the next tick.
class GranularDelaySection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    // Flips free and synced timing; nothing once the page shows another type.
    void toggleTiming();

    void begin() override;
    juce::StringArray tabNames() const override { return {}; }
    int tabOf(const EffectParameterSpec&) const override { return 0; }
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    void addExtras() override;
    juce::String title() const override { return "GRANULAR DELAY / DEEP EDIT"; }
    bool needsRebuild() const override { return isSynced() != builtSynced; }
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
    void layoutContent(DeepContentArea& area) override { area.layoutRow(190, 166); }

private:
    bool builtSynced = false;
};
