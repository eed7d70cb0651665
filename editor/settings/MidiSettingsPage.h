#pragma once

#include "editor/widgets/EditorShowing.h"
#include "editor/settings/FileDialogs.h"
#include "processor/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include "editor/widgets/SharedTimer.h"

class MidiLearn;
class ParameterIndex;
class SlotActions;
class ZorvVeskAudioProcessor;

// The MIDI section of the settings overlay: the 32 assignments one row each, the page actions
// (clear, presets carry the map, global map, map files, the maps folder) and the SET menus that
// point an assignment at any parameter. A poll timer keeps the rows in step with the processor,
// including a learn armed anywhere in the editor.
class MidiSettingsPage : public juce::Component, private ZorvTick::SharedTimer
{
public:
    class AssignmentRow : public juce::Component
    {
    public:
        AssignmentRow(ZorvVeskAudioProcessor& processor, int index);

        void refresh();
        void paint(juce::Graphics& g) override;
        void resized() override;

        std::function<void(int, juce::Component*)> onSetClicked;

        bool isAssigned() const noexcept { return assigned; }
        bool isLearning() const noexcept { return learning; }
        bool isShownEnabled() const noexcept { return enabled; }
        const juce::String& getParameterText() const noexcept { return parameterText; }
        // What the two text columns show now.
        juce::String shownControllerText() const;
        juce::String shownParameterText() const;
        // The brightness the row paints its texts at.
        float brightness() const noexcept;
        juce::TextButton& getSetButton() noexcept { return setButton; }
        juce::TextButton& getEnableButton() noexcept { return enableButton; }
        juce::TextButton& getDeleteButton() noexcept { return deleteButton; }

    private:
        MidiLearn& midi;
        const ParameterIndex& parameters;
        juce::AudioProcessorValueTreeState& parameterTree;
        const int index;
        bool assigned = false;
        bool learning = false;
        bool enabled = true;
        juce::String parameterText;
        juce::String controllerText;
        juce::TextButton setButton{"SET"};
        juce::TextButton enableButton;
        juce::TextButton deleteButton{"DELETE"};

        JUCE_DECLARE_NON_COPYABLE(AssignmentRow)
    };

    // One parameter the second SET menu offers.
    struct ParameterChoice
    {
        juce::String id;
        juce::String name;
        int sectionIndex = 0;
    };

    // A target's parameters in catalogue order, with the menu's title and section names.
    struct ParameterChoices
    {
        juce::String title;
        juce::StringArray sectionNames;
        std::vector<ParameterChoice> entries;
    };

    static constexpr int globalMenuItem = 1;
    static constexpr int backMenuItem = 1;
    static constexpr int firstSlotMenuItem = 100;
    static constexpr int firstParameterMenuItem = 100;
    static constexpr int globalTarget = -1;
    static constexpr int clearConfirmMs = 4000;
    static constexpr int rowHeight = 34;

    explicit MidiSettingsPage(ZorvVeskAudioProcessor& processor);
    ~MidiSettingsPage() override;

    void refresh();
    void setStatus(const juce::String& text);
    void disarmClear();
    void layoutRows();

    // The SET menus: built afresh from the processor at every opening.
    void showSetMenu(int index, juce::Component* anchor);
    void showParameterMenu(int index, int target, juce::Component* anchor);
    juce::PopupMenu createSetMenu(int index) const;
    ParameterChoices parameterChoicesFor(int target) const;
    juce::PopupMenu createParameterMenu(int index, const ParameterChoices& choices) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Shows a menu and later hands its result to the callback; a stand-in can take its place
    // where no window system shows popups.
    std::function<void(const juce::PopupMenu&, juce::Component* anchor, std::function<void(int)>)> presentMenu;
    // Opens a folder in the system's file browser; true when the system took the request.
    std::function<bool(const juce::File&)> openFolder;

    // The settings content hosts the dialog as its own child so that it covers the whole panel.
    MidiMapDialog& getMapDialog() noexcept { return mapDialog; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::String getCountText() const { return countLabel.getText(); }
    juce::String getHelpText() const { return helpLabel.getText(); }
    bool isClearArmed() const noexcept { return clearArmed; }
    AssignmentRow& getRow(int index) { return *rows[static_cast<size_t>(index)]; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getSaveWithPresetsButton() noexcept { return saveWithPresetsButton; }
    juce::TextButton& getSaveMapButton() noexcept { return saveMapButton; }
    juce::TextButton& getLoadMapButton() noexcept { return loadMapButton; }
    juce::TextButton& getFolderButton() noexcept { return folderButton; }
    juce::TextButton& getGlobalButton() noexcept { return globalButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Rectangle<int> getListFrame() const noexcept { return listFrame; }
    juce::Rectangle<int> getColumnHeader() const noexcept { return columnHeader; }

protected:
    // Off screen the timer does nothing; tests without a window stand in for it.
    virtual bool isDisplayShowing() const { return ZorvShowing::isOnScreen(*this); }

private:
    void clearClicked();
    void openMapsFolder();
    void handleSetMenuResult(int index, int result, juce::Component* anchor);
    void handleParameterMenuResult(int index, const ParameterChoices& choices, int result, juce::Component* anchor);
    int countAssigned() const;

    MidiLearn& midi;
    const ParameterIndex& parameters;
    juce::AudioProcessorValueTreeState& parameterTree;
    SlotActions& slotActions;
    const LiveValues liveValues;
    MidiMapDialog mapDialog;
    juce::Label titleLabel, helpLabel, countLabel, statusLabel;
    juce::TextButton clearButton{"CLEAR ASSIGNMENTS"};
    juce::TextButton saveWithPresetsButton{"SAVE WITH PRESETS"};
    juce::TextButton saveMapButton{"SAVE MIDI MAP"};
    juce::TextButton loadMapButton{"LOAD MIDI MAP"};
    juce::TextButton folderButton{"FOLDER"};
    juce::TextButton globalButton{"GLOBAL"};
    juce::Viewport viewport;
    juce::Component rowContent;
    std::vector<std::unique_ptr<AssignmentRow>> rows;
    juce::Rectangle<int> listFrame, columnHeader;
    int lastSeenChangeCount = -1;
    int lastSeenArmedSlot = -2;
    bool clearArmed = false;
    // Owned by the page and stopped by every disarm, so a confirmation left alone ends after
    // the delay and an older arming can never end a newer one.
    juce::TimedCallback clearExpiry{[this] { disarmClear(); }};

    JUCE_DECLARE_NON_COPYABLE(MidiSettingsPage)
};
