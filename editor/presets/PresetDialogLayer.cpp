/*
 * Runs one overlay in two modes, browsing presets and saving one, with the mode deciding which
 * controls show, what the main button does and how the panel is laid out. Browsing first stores
 * the current state in a snapshot; selecting a row then loads that preset straight into the live
 * state. Confirming only drops the snapshot, while cancelling after an audition writes it back.
 * Saving resolves the typed name to a file and writes the current state there. All of these paths
 * end in close(), which resets the per-session fields.
 */
#include "editor/presets/PresetDialogLayer.h"

#include "processor/EditorContext.h"
#include "processor/StateCodec.h"
#include "services/UserFolders.h"

const UserFileKind& presetFileKind()
{
    static const UserFileKind kind{"zvpreset", "ZorvVesk Preset", true};
    return kind;
}

juce::File presetSaveTarget(const juce::File& folder, const juce::String& typed)
{
    return userFileSaveTarget(folder, typed, presetFileKind());
}

juce::File userPresetFolder()
{
    return ZorvFolders::documentsRoot()
        .getChildFile("Zorvanthic Audio")
        .getChildFile("ZorvVesk")
        .getChildFile("Presets");
}

PresetDialogLayer::PresetDialogLayer(ZorvVeskAudioProcessor& owner) : stateCodec(EditorContext(owner).getStateCodec())
{
    styleFileDialogChildren(titleLabel, subtitleLabel, statusLabel, presetList);

    // Clicking must not flip the highlight by itself; selectTab() sets both toggle states so that
    // they match the tab in use.
    factoryButton.setClickingTogglesState(false);
    userButton.setClickingTogglesState(false);
    factoryButton.onClick = [this] { selectTab(factoryTab); };
    userButton.onClick = [this] { selectTab(userTab); };
    mainButton.onClick = [this] {
        if (mode == save)
            savePreset();
        else if (mode == load)
            confirmLoad();
    };
    cancelButton.onClick = [this] { cancel(); };
    refreshButton.onClick = [this] { scanUserPresets(); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &statusLabel, &presetList, &factoryButton, &userButton,
             &mainButton, &cancelButton, &refreshButton})
        addAndMakeVisible(child);

    // Not always-on-top: opening brings it to the front, and the header's transmission overlay
    // must still be able to rise above the editor's other children.
    setVisible(false);
    loadFactoryBank();
}

PresetDialogLayer::~PresetDialogLayer()
{
    // The list was given this object as its model. Detaching it first keeps it from calling back
    // while the members behind the rows are being destroyed.
    presetList.setModel(nullptr);
}

void PresetDialogLayer::loadFactoryBank()
{
    factoryPresets = loadEmbeddedFactoryBank();
}

void PresetDialogLayer::open()
{
    // The layer is made visible before it asks for keyboard focus. The explicit resized() is
    // needed because the layout depends on mode and tab, which can change while the size stays the
    // same.
    setVisible(true);
    toFront(true);
    resized();
}

void PresetDialogLayer::showLoad(const juce::File& presetFolder)
{
    // The mode comes first because selectTab(), updateStatusText(), getNumRows() and resized() all
    // test it.
    mode = load;
    folder = presetFolder;
    folder.createDirectory();
    // Taken before any row can be auditioned, so cancel() has the state from before browsing to
    // return to.
    stateCodec.writeStateToBlock(snapshot);
    auditioned = false;
    pendingOverwrite = juce::File();
    titleLabel.setText("ZORVVESK PRESET BROWSER", juce::dontSendNotification);
    subtitleLabel.setText("Single-click a preset to audition it. LOAD keeps it; CANCEL restores the sound you had "
                          "before browsing.",
                          juce::dontSendNotification);
    mainButton.setButtonText("LOAD");
    nameField.close();
    presetList.setVisible(true);
    factoryButton.setVisible(true);
    userButton.setVisible(true);
    // Set ahead of the scan so that the row count and status text refer to the factory list at
    // once, even if the user tab was open last time.
    tab = factoryTab;
    scanUserPresets();
    selectTab(factoryTab);
    open();
}

void PresetDialogLayer::showSave(const juce::File& presetFolder)
{
    mode = save;
    folder = presetFolder;
    folder.createDirectory();
    titleLabel.setText("SAVE ZORVVESK PRESET", juce::dontSendNotification);
    subtitleLabel.setText("Enter a preset name. This in-plugin dialog saves the preset into the folder shown below.",
                          juce::dontSendNotification);
    statusLabel.setText(folder.getFullPathName(), juce::dontSendNotification);
    auto& name = nameField.open();
    name.setText(presetFileKind().defaultName, juce::dontSendNotification);
    pendingOverwrite = juce::File();
    mainButton.setButtonText("SAVE");
    presetList.setVisible(false);
    factoryButton.setVisible(false);
    userButton.setVisible(false);
    refreshButton.setVisible(false);
    // Saving changes no sound, so there is nothing for cancel() to restore.
    snapshot.reset();
    auditioned = false;
    open();
    // A component can take keyboard focus only while it is showing, so this follows open().
    // Selecting the whole default name lets the first keystroke replace it.
    if (isShowing())
        name.grabKeyboardFocus();
    name.selectAll();
}

void PresetDialogLayer::selectTab(int newTab)
{
    if (mode != load)
        return;
    tab = juce::jlimit(0, 1, newTab);
    factoryButton.setToggleState(tab == factoryTab, juce::dontSendNotification);
    userButton.setToggleState(tab == userTab, juce::dontSendNotification);
    refreshButton.setVisible(tab == userTab);
    // A row index from one tab means a different preset in the other, so the selection is dropped.
    // The resulting callback carries row -1, which selectedRowsChanged() ignores.
    presetList.deselectAllRows();
    presetList.updateContent();
    updateStatusText();
    resized();
}

// Also runs when the factory tab is showing, where it refreshes the file list behind the scenes
// and leaves the status text on the factory count.
void PresetDialogLayer::scanUserPresets()
{
    userPresetFiles = scanUserFiles(folder, presetFileKind().extension);
    presetList.updateContent();
    presetList.deselectAllRows();
    updateStatusText();
}

void PresetDialogLayer::updateStatusText()
{
    if (mode != load)
        return;
    if (tab == factoryTab)
    {
        statusLabel.setText(juce::String(factoryPresets.size()) + " embedded factory presets",
                            juce::dontSendNotification);
        return;
    }
    statusLabel.setText(userFileCountLine(userPresetFiles.size(), " user preset", folder), juce::dontSendNotification);
}

int PresetDialogLayer::rowCount() const
{
    return static_cast<int>(tab == factoryTab ? factoryPresets.size() : userPresetFiles.size());
}

juce::String PresetDialogLayer::rowName(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const auto index = static_cast<size_t>(row);
    return tab == factoryTab ? factoryPresets[index].name : userPresetFiles[index].getFileNameWithoutExtension();
}

int PresetDialogLayer::getNumRows()
{
    // rowCount() looks only at the tab; this adds the mode, so the list is empty unless the dialog
    // is browsing.
    return mode == load ? rowCount() : 0;
}

// Loads the row at once but leaves the snapshot alone. After auditioning rows 2, 5 and 7,
// cancelling still returns to the state from before row 2. A row that fails to load changes
// neither the status text nor the auditioned flag.
void PresetDialogLayer::selectedRowsChanged(int row)
{
    if (mode != load || row < 0 || row >= rowCount())
        return;
    bool ok = false;
    const auto index = static_cast<size_t>(row);
    if (tab == userTab)
    {
        juce::MemoryBlock bytes;
        if (userPresetFiles[index].loadFileAsData(bytes) && bytes.getSize() > 0)
            ok = stateCodec.loadPresetFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
    }
    else
    {
        const auto& entry = factoryPresets[index];
        // An entry without data has no allocated block, so its size is tested before the pointer
        // is used.
        ok = entry.size > 0
             && stateCodec.loadPresetFromData(entry.data.get(), static_cast<int>(entry.size));
    }
    if (!ok)
        return;
    auditioned = true;
    statusLabel.setText("AUDITIONING:  " + rowName(row), juce::dontSendNotification);
    if (onPresetLoaded)
        onPresetLoaded();
}

void PresetDialogLayer::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    if (row >= 0 && mode == load && row < rowCount())
        confirmLoad();
}

// The selected row was already handled by selectedRowsChanged(), so confirming loads nothing more;
// it only gives up the means of going back.
void PresetDialogLayer::confirmLoad()
{
    if (mode != load)
        return;
    const int row = presetList.getSelectedRow();
    if (row < 0 || row >= rowCount())
    {
        statusLabel.setText("Select a preset first.", juce::dontSendNotification);
        return;
    }
    auditioned = false;
    snapshot.reset();
    close();
}

void PresetDialogLayer::cancel()
{
    // Restores only if a preset was actually loaded, so closing an untouched browser leaves the
    // state alone. The callback runs again because the sound has changed once more.
    if (mode == load && auditioned && !snapshot.isEmpty())
    {
        stateCodec.restoreStateFromBinary(snapshot.getData(), static_cast<int>(snapshot.getSize()));
        if (onPresetLoaded)
            onPresetLoaded();
    }
    close();
}

void PresetDialogLayer::close()
{
    // Hiding the layer also reaches visibilityChanged(), which removes the name field.
    mode = hidden;
    setVisible(false);
    snapshot.reset();
    auditioned = false;
    pendingOverwrite = juce::File();
}

void PresetDialogLayer::savePreset()
{
    if (mode != save)
        return;
    // Worked out afresh on each attempt. For an existing file, the first attempt stores the target
    // and returns; the second finds the same target and goes on to write. Editing the name clears
    // the stored target, so a changed name has to be confirmed again.
    const auto target = presetSaveTarget(folder, nameField.getText());
    // Replacing a preset takes a second click on the same name.
    if (target.exists() && target != pendingOverwrite)
    {
        pendingOverwrite = target;
        statusLabel.setText("CONFIRM OVERWRITE:  " + target.getFileNameWithoutExtension(), juce::dontSendNotification);
        return;
    }
    juce::MemoryBlock state;
    stateCodec.writeStateToBlock(state);
    if (!target.replaceWithData(state.getData(), state.getSize()))
    {
        // The dialog stays open after a failed write, and forgetting the target means that
        // replacing an existing file must be confirmed again.
        pendingOverwrite = juce::File();
        statusLabel.setText("Could not save preset to " + target.getFullPathName(), juce::dontSendNotification);
        return;
    }
    close();
}

// Centres the panel and slices it from the outside in. A 1000 by 700 layer in load mode gives a
// 760 by 620 panel at (120, 40). The minimum size wins over the margin: at width 500 the panel is
// 480 wide, not 420.
void PresetDialogLayer::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int panelWidth = juce::jlimit(480, 760, w - 80);
    const int panelHeight = mode == load ? juce::jlimit(390, 650, h - 80) : 235;
    panelBounds = {w / 2 - panelWidth / 2, h / 2 - panelHeight / 2, panelWidth, panelHeight};

    auto area = panelBounds.reduced(22, 18);
    titleLabel.setBounds(area.removeFromTop(30));
    subtitleLabel.setBounds(area.removeFromTop(42));
    area.removeFromTop(4);
    if (mode == load)
    {
        auto tabs = area.removeFromTop(34);
        factoryButton.setBounds(tabs.removeFromLeft(120).reduced(2));
        userButton.setBounds(tabs.removeFromLeft(120).reduced(2));
        area.removeFromTop(4);
    }
    auto buttons = area.removeFromBottom(38);
    cancelButton.setBounds(buttons.removeFromRight(100).reduced(3));
    mainButton.setBounds(buttons.removeFromRight(110).reduced(3));
    refreshButton.setBounds(mode == load && tab == userTab ? buttons.removeFromLeft(110).reduced(3)
                                                           : juce::Rectangle<int>());
    // Taken after the button row, so the status line sits just above the buttons and the name
    // field or list gets what remains.
    statusLabel.setBounds(area.removeFromBottom(30));
    if (mode == save)
        nameField.setBounds(area.removeFromTop(38));
    else
        presetList.setBounds(area.reduced(0, 4));
}

// Ties the name field's life to visibility, so it goes away however the layer is hidden.
// showSave() can open the field before the layer is shown because becoming visible does nothing
// here.
void PresetDialogLayer::visibilityChanged()
{
    if (!isVisible())
        nameField.close();
}

void PresetDialogLayer::paint(juce::Graphics& g)
{
    paintFileDialogPanel(g, getLocalBounds(), panelBounds, juce::uint8(189));
}

void PresetDialogLayer::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may ask for rows beyond the last one to fill its height; those stay unpainted.
    if (row >= 0 && row < rowCount())
        paintFileDialogRow(g, rowName(row), row, width, height, selected);
}
