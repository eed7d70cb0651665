#pragma once

#include "editor/widgets/ParameterToggle.h"
#include "model/EffectParameterCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class DeepPage;
class ModulationMatrix;
class SlotActions;
class ZorvVeskAudioProcessor;

// The deep editor's content while a layout runs: the visible controls in page order and the
// measures every layout starts from.
class DeepContentArea
{
public:
    DeepContentArea(const std::vector<std::unique_ptr<juce::Component>>& controls,
                    const std::vector<juce::String>& ids, juce::Component& content, int width, int height);

    const int W;     // viewport width
    const int H;     // viewport height
    const int cw;    // content width, never below 300
    const int avail; // width left for columns

    int count() const noexcept { return static_cast<int>(visible.size()); }
    juce::Component* find(const char* id) const;
    void place(const char* id, int x, int y, int w, int h) const;
    // The visible controls, in page order, but the named ones.
    std::vector<juce::Component*> without(std::initializer_list<const char*> excluded) const;
    std::vector<juce::Component*> all() const { return without({}); }
    const juce::String& idOf(const juce::Component* control) const;
    void setContentSize(int w, int h) { content.setSize(w, h); }

    // One row of equal columns, `controlHeight` tall.
    void layoutRow(int minimumHeight, int controlHeight);
    // Up to nine columns, as many rows as it takes.
    void layoutGrid();

private:
    const std::vector<std::unique_ptr<juce::Component>>& controls;
    const std::vector<juce::String>& ids;
    juce::Component& content;
    std::vector<size_t> visible;
};

// One layout family of the deep editor: its tabs, the controls it makes differently, its header
// extras, its layout and the rules that hide controls by mode. The page keeps one section per
// layout for its lifetime, so a section keeps what must outlive a rebuild; a late click on a
// section the page no longer shows does nothing.
class DeepSection
{
public:
    explicit DeepSection(DeepPage& owner) : page(owner) {}
    virtual ~DeepSection();

    // At each rebuild, before the controls are made.
    virtual void begin() {}
    // Header extras and page controls beyond the parameters' own, after them.
    virtual void addExtras() {}
    // Drops what the last build made and hides what the section keeps; the page is about to
    // rebuild, maybe for another section.
    virtual void clear();

    virtual juce::StringArray tabNames() const;
    virtual int tabOf(const EffectParameterSpec& spec) const { return spec.section; }
    virtual std::unique_ptr<juce::Component> createControl(const EffectParameterSpec& spec);
    virtual bool isControlVisible(const juce::String&) const { return true; }

    // The two-way parameter shown by the header's context pair, or nullptr.
    virtual const char* modeParameter() const { return nullptr; }
    // The mode read from modeParameter() changed on a tick.
    virtual void modeChanged() {}
    // Shows the context pair or combo; the page hid both before.
    virtual void refreshContextHeader() {}

    virtual juce::String title() const;
    virtual bool showsDice() const { return true; }
    virtual const char* diceTooltip() const;
    virtual int titleWidth(int available, int reserve) const { return available - reserve; }
    // A structural parameter moved so that the page must be made again.
    virtual bool needsRebuild() const { return false; }
    // Every tick while on screen, before the page re-reads the controls' visibility.
    virtual void tick() {}

    // Lays out the header right of the title: by default the tabs, then the context pair.
    virtual void layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full);
    virtual void layoutContent(DeepContentArea& area) { area.layoutGrid(); }

    // The header toggle bound to the parameter, or nullptr.
    ParameterToggle* headerToggle(const juce::String& suffix) const;
    bool hasHeaderToggles() const noexcept { return !headerToggles.empty(); }

protected:
    bool isShown() const noexcept;
    int slot() const noexcept;
    int effectType() const noexcept;
    int currentTab() const noexcept;
    int engineMode() const noexcept;
    juce::AudioProcessorValueTreeState& tree() const noexcept;
    const SlotActions& slotActions() const noexcept;
    ModulationMatrix& modulationMatrix() const noexcept;
    // For the widgets made with the processor.
    ZorvVeskAudioProcessor& processor() const noexcept;
    const juce::String& parameterId(const char* suffix) const;
    int destination(const EffectParameterSpec& spec) const;

    float read(const char* suffix, float fallback = 0.0f) const;
    bool isOn(const char* suffix) const { return read(suffix) >= 0.5f; }
    bool isSynced() const { return read("timing") >= 0.5f; }
    void write(const char* suffix, float value) const;

    void addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id) const;
    juce::Component* findControl(const juce::String& id) const;
    // Adds a page child that lives in the header.
    void addToHeader(juce::Component& component) const;
    ParameterToggle* addHeaderToggle(const char* suffix, const char* label, bool learnable);
    void placeHeaderToggle(const char* suffix, juce::Rectangle<int> full, int offset, int width) const;
    void placeTabs(juce::Rectangle<int>& header, juce::Rectangle<int> full) const;
    void placeContextPair(juce::Rectangle<int>& header, int width) const;
    void placeContextCombo(juce::Rectangle<int> full) const;
    void showContextPair(const char* parameter, const char* text0, const char* tip0, const char* text1,
                         const char* tip1) const;
    void attachContextCombo(const char* parameter, const juce::StringArray& items, const char* tooltip) const;
    void relayout() const;

    DeepPage& page;

private:
    std::vector<std::pair<juce::String, std::unique_ptr<ParameterToggle>>> headerToggles;
};

// Types with a free rate (or length, or time) knob that gives way to a division while synced.
class TempoSyncedSection : public DeepSection
{
public:
    TempoSyncedSection(DeepPage& owner, const char* freeKnob) : DeepSection(owner), freeId(freeKnob) {}
    bool isControlVisible(const juce::String& id) const override;

private:
    const char* freeId;
};

// The section that shows a layout kind.
std::unique_ptr<DeepSection> makeDeepSection(DeepLayout layout, DeepPage& page);

// The strip r wide off the right of the header, shrunk by (dx, dy).
juce::Rectangle<int> takeRight(juce::Rectangle<int>& header, int r, int dx, int dy);
void setToggleIfChanged(juce::Button& button, bool on);
