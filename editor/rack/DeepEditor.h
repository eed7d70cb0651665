#pragma once

#include "editor/widgets/EditorShowing.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/rack/DeepEditorControls.h"
#include "model/EffectParameterCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class ZorvVeskAudioProcessor;
class ParameterToggle;
class TranceGatePattern;

// The effect type the slot plays now, 0..23 (slot clamped to 0..9).
int slotEffectTypeOf(const ZorvVeskAudioProcessor& processor, int slot);
// The phase display tap of the slot's current effect, 0 while the slot has none.
float slotEffectPhase(const ZorvVeskAudioProcessor& processor, int slot);

// Every parameter of the selected slot's effect, built from the parameter catalogue by kind and
// sorted into section tabs, with the few extras some types carry in the header row. Controls are
// built again only when the slot, its type or the Granular Delay's timing changes, and only from
// setSlot or the page's timer, never from a control's own callback.
class DeepEditor : public juce::Component, private juce::Timer
{
public:
    DeepEditor(juce::AudioProcessorValueTreeState& state, ZorvVeskAudioProcessor& processor);
    ~DeepEditor() override;

    void setSlot(int newSlot);
    int getSlot() const noexcept { return slot; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Follows the parameters that change the page's structure; does nothing off screen.
    void timerCallback() override;

    void selectTab(int index);

    // Plain value of the shown slot's parameter by its short id; the fallback when there is none.
    float readParameter(const juce::String& suffix, float fallback = 0.0f) const;
    // One host gesture, no undo transaction; nothing for a parameter the slot does not have.
    void writeParameter(const juce::String& suffix, float value);
    bool isControlVisible(const juce::String& id) const;
    void updateControlVisibility();
    // Moves the linked Multiband Panner pans together, keeping their offsets.
    void syncBandLinks();

    // AUTO RND: 0 off, 1 dynamic, 2 binary; asking for the active mode turns it off.
    void setTranceAutoMode(int requested);
    int tranceAutoMode() const;
    void refreshTranceAutoButton();
    void refreshTranceModeButtons();
    // kind 0 ALL, 1 ALT, 2 IN, 3 OUT.
    void fillTrancePattern(int kind, bool rightClick);
    // 0 VEL, 1 PROB paint modes; 2 STEP, 3 NEXT GATE gate-length modes.
    void selectTranceMode(int index);
    void toggleGranularTiming();

    // ---- What the page shows, for its owner and tests ----
    int getEffectType() const noexcept { return effectType; }
    const juce::String& getTitle() const noexcept { return title; }
    int getTabCount() const noexcept { return tabCount; }
    int getCurrentTab() const noexcept { return currentTab; }
    int getEngineMode() const noexcept { return engineMode; }
    int getPaintMode() const noexcept { return paintMode; }
    int getRebuildCount() const noexcept { return rebuildCount; }
    const std::vector<juce::String>& getControlIds() const noexcept { return controlIds; }
    const std::vector<int>& getControlTabs() const noexcept { return controlTabs; }
    juce::Component* findControl(const juce::String& id) const;
    juce::StringArray visibleControlIds() const;
    SvgIconButton& getDice() noexcept { return dice; }
    juce::TextButton& getTabButton(int index) { return tabButtons[static_cast<size_t>(juce::jlimit(0, 2, index))]; }
    juce::TextButton& getContextButton(int index) { return contextButtons[static_cast<size_t>(juce::jlimit(0, 1, index))]; }
    juce::ComboBox& getContextCombo() noexcept { return contextCombo; }
    juce::TextButton& getTranceModeButton(int index) { return tranceModeButtons[static_cast<size_t>(juce::jlimit(0, 3, index))]; }
    SvgIconButton* getAutoRandomButton() const noexcept { return autoRandomButton.get(); }
    DualClickTextButton* getFillButton(int index) const;
    ParameterToggle* getFreezeToggle() const noexcept;
    ParameterToggle* getGateEnabledToggle() const noexcept { return gateEnabledToggle.get(); }
    ParameterToggle* getPingPongToggle() const noexcept { return pingPongToggle.get(); }
    TranceGatePattern* getTrancePattern() const noexcept { return trancePattern; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

protected:
    // Whether the page is on screen; the timer does nothing while it is not.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    struct BandLinkSnapshot
    {
        bool valid = false;
        bool linkLowMid = false;
        bool linkMidHigh = false;
        float lowPan = 0.0f;
        float midPan = 0.0f;
        float highPan = 0.0f;
    };

    void rebuild();
    void configureTabs(const juce::StringArray& names);
    void refreshContextHeader();
    void updateTitle();
    void addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id);
    std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec);
    bool isSynced() const { return readParameter("timing") >= 0.5f; }
    bool hasParameter(const juce::String& suffix) const;
    void showContextPair(const juce::String& parameter, const char* text0, const char* tip0, const char* text1,
                         const char* tip1);
    void attachContextCombo(const juce::String& parameter, const juce::StringArray& items, const char* tooltip);
    void layoutHeader(juce::Rectangle<int> header);
    void layoutContent(int W, int H);
    bool hasHeaderExtras() const noexcept;

    juce::AudioProcessorValueTreeState& apvts;
    ZorvVeskAudioProcessor& processor;
    int slot = 0;
    int effectType = numEffectTypes;
    juce::String title;
    juce::Viewport viewport;
    juce::Component content;
    SvgIconButton dice;
    std::unique_ptr<ParameterToggle> freezeToggle;     // Nullspace Reverb, Granular Delay
    std::unique_ptr<ParameterToggle> gateEnabledToggle; // Nullspace Reverb
    std::unique_ptr<SvgIconButton> autoRandomButton;    // Trance Gate
    std::unique_ptr<ParameterToggle> pingPongToggle;    // Afterimage Delay
    std::unique_ptr<ParameterToggle> delayFreezeToggle; // Afterimage Delay
    std::array<std::unique_ptr<DualClickTextButton>, 4> fillButtons;
    std::array<juce::TextButton, 4> tranceModeButtons;
    TranceGatePattern* trancePattern = nullptr;
    int paintMode = 0;
    std::array<juce::TextButton, 2> contextButtons;
    juce::ComboBox contextCombo;
    std::unique_ptr<juce::ComboBoxParameterAttachment> contextAttachment;
    std::array<juce::TextButton, 3> tabButtons;
    int tabCount = 0;
    int currentTab = 0;
    bool granularSynced = false;
    int engineMode = -1;
    BandLinkSnapshot bandLinkSnapshot;
    int shownAutoMode = -1;
    int rebuildCount = 0;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<int> controlTabs;
    std::vector<juce::String> controlIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeepEditor)
};
