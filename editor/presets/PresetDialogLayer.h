#pragma once

#include "editor/presets/FactoryPresetBank.h"
#include "editor/settings/FileDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class StateCodec;
class ZorvVeskAudioProcessor;

// User presets: ".zvpreset", default name "ZorvVesk Preset".
const UserFileKind& presetFileKind();
// The file a typed name saves to: always directly inside the folder, with the preset extension.
juce::File presetSaveTarget(const juce::File& folder, const juce::String& typed);

// The user's preset folder: "Zorvanthic Audio/ZorvVesk/Presets" in the documents folder.
juce::File userPresetFolder();

// The in-editor preset browser and save dialog. LOAD auditions a row on a single click; LOAD
// keeps the sound, CANCEL brings back the sound from before the browser opened.
class PresetDialogLayer : public juce::Component, public juce::ListBoxModel
{
public:
    enum Mode
    {
        hidden = 0,
        save = 1,
        load = 2
    };
    enum Tab
    {
        factoryTab = 0,
        userTab = 1
    };

    explicit PresetDialogLayer(ZorvVeskAudioProcessor& processor);
    ~PresetDialogLayer() override;

    void showLoad(const juce::File& presetFolder);
    void showSave(const juce::File& presetFolder);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    std::function<void()> onPresetLoaded;

    // For the editor and the tests.
    int getMode() const noexcept { return mode; }
    int getTab() const noexcept { return tab; }
    const std::vector<juce::File>& getUserPresetFiles() const noexcept { return userPresetFiles; }
    const std::vector<FactoryPresetEntry>& getFactoryPresets() const noexcept { return factoryPresets; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::String getSubtitleText() const { return subtitleLabel.getText(); }
    juce::ListBox& getPresetList() noexcept { return presetList; }
    // The name field; there is one only while the dialog saves.
    juce::TextEditor* getNameEditor() const noexcept { return nameField.get(); }
    juce::TextButton& getMainButton() noexcept { return mainButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getFactoryButton() noexcept { return factoryButton; }
    juce::TextButton& getUserButton() noexcept { return userButton; }
    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }

private:
    void selectTab(int newTab);
    void scanUserPresets();
    void updateStatusText();
    void confirmLoad();
    void cancel();
    void close();
    void savePreset();
    void loadFactoryBank();
    void open();
    int rowCount() const;
    juce::String rowName(int row) const;

    StateCodec& stateCodec;
    int mode = hidden;
    int tab = factoryTab;
    juce::File folder;
    std::vector<juce::File> userPresetFiles;
    std::vector<FactoryPresetEntry> factoryPresets;
    juce::MemoryBlock snapshot;
    bool auditioned = false;
    juce::File pendingOverwrite; // the existing file that the next SAVE click replaces
    juce::Rectangle<int> panelBounds;

    juce::Label titleLabel, subtitleLabel, statusLabel;
    TransientTextField nameField{*this, [this](juce::TextEditor& name) {
                                     styleFileDialogNameField(name, "Preset name");
                                     name.onReturnKey = [this] { savePreset(); };
                                     name.onTextChange = [this] { pendingOverwrite = juce::File(); };
                                 }};
    juce::ListBox presetList{"ZorvVeskPresetList", this};
    juce::TextButton factoryButton{"FACTORY"}, userButton{"USER"}, mainButton{"SAVE"}, cancelButton{"CANCEL"},
        refreshButton{"REFRESH"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDialogLayer)
};
