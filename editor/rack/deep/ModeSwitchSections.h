#pragma once

#include "editor/rack/deep/DeepSection.h"

// One page whose knobs follow the engine switch in the header: one row for the hard engine,
// eight columns for the granular one, which the dice does not randomise.
class TimeSlicerSection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    juce::StringArray tabNames() const override { return {}; }
    int tabOf(const EffectParameterSpec&) const override { return 0; }
    bool isControlVisible(const juce::String& id) const override;
    const char* modeParameter() const override { return "engine"; }
    void refreshContextHeader() override;
    juce::String title() const override;
    bool showsDice() const override { return engineMode() != 1; }
    void layoutContent(DeepContentArea& area) override;
};

// One row whose knobs follow the band-mode switch in the header, with the pan law beside it.
// Linked bands move together on the page's tick, keeping their offsets.
class MultibandPannerSection : public DeepSection
{
public:
    using DeepSection::DeepSection;
    void begin() override { snapshot.valid = false; }
    juce::StringArray tabNames() const override { return {}; }
    int tabOf(const EffectParameterSpec&) const override { return 0; }
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    bool isControlVisible(const juce::String& id) const override;
    const char* modeParameter() const override { return "mode"; }
    void modeChanged() override { snapshot.valid = false; }
    void refreshContextHeader() override;
    juce::String title() const override;
    bool showsDice() const override { return false; }
    void tick() override { syncBandLinks(); }
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
    void layoutContent(DeepContentArea& area) override { area.layoutRow(178, 150); }

private:
    // Moves the linked pans together, keeping their offsets.
    void syncBandLinks();

    struct BandLinkSnapshot
    {
        bool valid = false;
        bool linkLowMid = false;
        bool linkMidHigh = false;
        float lowPan = 0.0f;
        float midPan = 0.0f;
        float highPan = 0.0f;
    };
    BandLinkSnapshot snapshot;
};
