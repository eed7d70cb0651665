#pragma once

#include "editor/rack/DeepEditorControls.h"
#include "editor/rack/deep/DeepSection.h"
#include "editor/widgets/SvgIconButton.h"

#include <array>
#include <memory>

class TranceGatePattern;

// One page: the step pattern with its gate length and depth sliders beside the three knobs, the
// paint and gate-length mode buttons, the fill buttons and AUTO RND in the header. The paint mode
// outlives a rebuild. Every action does nothing once the page shows another type.
class TranceGateSection : public DeepSection
{
public:
    explicit TranceGateSection(DeepPage& owner);
    ~TranceGateSection() override;

    // AUTO RND: 0 off, 1 dynamic, 2 binary; asking for the active mode turns it off.
    void setAutoMode(int requested);
    int autoMode() const;
    // kind 0 ALL, 1 ALT, 2 IN, 3 OUT.
    void fillPattern(int kind, bool rightClick);
    // 0 VEL, 1 PROB paint modes; 2 STEP, 3 NEXT GATE gate-length modes.
    void selectMode(int index);

    int getPaintMode() const noexcept { return paintMode; }
    juce::TextButton& getModeButton(int index) { return modeButtons[static_cast<size_t>(juce::jlimit(0, 3, index))]; }
    SvgIconButton* getAutoRandomButton() const noexcept { return autoRandomButton.get(); }
    DualClickTextButton* getFillButton(int index) const;
    TranceGatePattern* getPattern() const noexcept { return pattern; }

    void begin() override;
    void addExtras() override;
    void clear() override;
    juce::StringArray tabNames() const override { return {}; }
    int tabOf(const EffectParameterSpec&) const override { return 0; }
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec) override;
    const char* diceTooltip() const override;
    int titleWidth(int available, int) const override { return juce::jmin(available, 230); }
    void tick() override;
    void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full) override;
    void layoutContent(DeepContentArea& area) override;

private:
    void refreshAutoButton();
    void refreshModeButtons();

    std::array<juce::TextButton, 4> modeButtons;
    std::unique_ptr<SvgIconButton> autoRandomButton;
    std::array<std::unique_ptr<DualClickTextButton>, 4> fillButtons;
    TranceGatePattern* pattern = nullptr;
    int paintMode = 0;
    int shownAutoMode = -1;
};
