#pragma once

#include "editor/widgets/EditorShowing.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/rack/DeepEditorControls.h"
#include "editor/rack/deep/DeepPage.h"
#include "editor/rack/deep/DeepSection.h"
#include "model/EffectParameterCatalogue.h"
#include "processor/EditorContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>
#include "editor/widgets/SharedTimer.h"

class ZorvVeskAudioProcessor;

// Every parameter of the selected slot's effect, built from the parameter catalogue by kind and
// sorted into section tabs, with the few extras some types carry in the header row; what differs
// by type lives in the section the type's registry row names. Controls are built again only when
// the slot, its type or a section's structural parameter changes, and only from setSlot or the
// page's timer, never from a control's own callback.
class DeepEditor : public juce::Component, private ZorvTick::SharedTimer, private DeepPage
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

    // ---- What the page shows, for its owner and tests ----
    int getEffectType() const noexcept { return effectType; }
    const juce::String& getTitle() const noexcept { return title; }
    int getTabCount() const noexcept { return tabCount; }
    int getCurrentTab() const noexcept { return currentTab; }
    int getRebuildCount() const noexcept { return rebuildCount; }
    const std::vector<juce::String>& getControlIds() const noexcept { return controlIds; }
    const std::vector<int>& getControlTabs() const noexcept { return controlTabs; }
    juce::Component* findControl(const juce::String& id) const;
    juce::StringArray visibleControlIds() const;
    SvgIconButton& getDice() noexcept { return dice; }
    juce::TextButton& getTabButton(int index) { return tabButtons[static_cast<size_t>(juce::jlimit(0, 2, index))]; }
    juce::TextButton& getContextButton(int index) { return contextButtons[static_cast<size_t>(juce::jlimit(0, 1, index))]; }
    juce::ComboBox& getContextCombo() noexcept { return contextCombo; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    // The section that lays out the shown type.
    DeepSection& getSection() const noexcept { return *section; }
    template <typename Section>
    Section* sectionAs() const noexcept
    {
        return dynamic_cast<Section*>(section);
    }

protected:
    // Whether the page is on screen; the timer does nothing while it is not.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    void rebuild();
    void configureTabs(const juce::StringArray& names);
    void refreshContextHeader();
    void updateTitle();
    void updateControlVisibility();
    void addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id);
    DeepSection& sectionFor(int type);

    // What the sections may do with the page.
    int shownSlot() const noexcept override { return slot; }
    int shownEffectType() const noexcept override { return effectType; }
    int shownTab() const noexcept override { return currentTab; }
    int shownTabCount() const noexcept override { return tabCount; }
    int shownEngineMode() const noexcept override { return engineMode; }
    bool showsSection(const DeepSection& s) const noexcept override { return section == &s; }
    juce::AudioProcessorValueTreeState& parameterTree() const noexcept override { return apvts; }
    ZorvVeskAudioProcessor& widgetOwner() const noexcept override { return owner; }
    const SlotActions& slotActions() const noexcept override { return slots; }
    ModulationMatrix& modulationMatrix() const noexcept override { return matrix; }
    float readSlotParameter(const juce::String& suffix, float fallback) const override;
    void writeSlotParameter(const juce::String& suffix, float value) override;
    void addPageControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id) override;
    juce::Component* findPageControl(const juce::String& id) const override { return findControl(id); }
    void addHeaderChild(juce::Component& component) override { addAndMakeVisible(component); }
    juce::TextButton& headerTabButton(int index) noexcept override { return getTabButton(index); }
    juce::TextButton& headerContextButton(int index) noexcept override { return getContextButton(index); }
    juce::ComboBox& headerContextCombo() noexcept override { return contextCombo; }
    void keepContextAttachment(std::unique_ptr<juce::ComboBoxParameterAttachment> attachment) override;
    void relayoutPage() override { resized(); }

    juce::AudioProcessorValueTreeState& apvts;
    // Only to make the widgets that are built with the processor.
    ZorvVeskAudioProcessor& owner;
    SlotActions& slots;
    ModulationMatrix& matrix;
    Randomiser& randomiser;
    const LiveValues liveValues;
    int slot = 0;
    int effectType = numEffectTypes;
    juce::String title;
    juce::Viewport viewport;
    juce::Component content;
    SvgIconButton dice;
    std::array<juce::TextButton, 2> contextButtons;
    juce::ComboBox contextCombo;
    std::unique_ptr<juce::ComboBoxParameterAttachment> contextAttachment;
    std::array<juce::TextButton, 3> tabButtons;
    int tabCount = 0;
    int currentTab = 0;
    int engineMode = -1;
    int rebuildCount = 0;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<int> controlTabs;
    std::vector<juce::String> controlIds;
    // One section per layout kind, made when first shown and kept for the page's lifetime.
    std::array<std::unique_ptr<DeepSection>, static_cast<size_t>(DeepLayout::multibandPanner) + 1> sections;
    DeepSection* section = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeepEditor)
};
