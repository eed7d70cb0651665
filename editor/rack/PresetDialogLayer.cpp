/*
 * Shows one modal-looking panel that either browses presets or saves one, with the mode deciding
 * which controls appear and what the main button does. Opening the browser snapshots the processor
 * state; selecting a row loads that preset at once, so confirming merely discards the snapshot
 * while cancelling writes it back. Saving turns the typed name into a file inside the chosen
 * folder and asks for a second press before replacing an existing file. Both paths finish in
 * close(), which drops the snapshot and any pending confirmation.
 */
#include "editor/rack/PresetDialogLayer.h"

#include "editor/ZorvTheme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
const juce::String defaultPresetName{"ZorvVesk Preset"};
const juce::String presetExtension{".zvpreset"};
constexpr int maxNameLength = 96;
} // namespace

// Turns typed text into a usable file name: trims it, replaces reserved characters with
// underscores, falls back to the default name if nothing useful remains, and cuts the length last.
juce::String sanitiseFileName(const juce::String& typed)
{
    auto name = typed.trim();
    for (const auto c : juce::String("\\/:*?\"<>|"))
        name = name.replaceCharacter(c, '_');
    // One pass is not enough for longer runs: "___" becomes "__" and then "_". A typed "a?*b"
    // therefore ends as "a_b", and underscores the user typed in a row are merged too.
    while (name.contains("__"))
        name = name.replace("__", "_");
    // A name of dots only would name the folder itself or its parent.
    if (name.isEmpty() || name.containsOnly("."))
        name = defaultPresetName;
    return name.substring(0, maxNameLength);
}

bool comparePresetFilesByName(const juce::File& a, const juce::File& b)
{
    // Natural order puts "Pad 2" before "Pad 10", and case is ignored. The strict comparison
    // returns false for equal names, as std::sort requires.
    return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
}

juce::File presetSaveTarget(const juce::File& folder, const juce::String& typed)
{
    // From the last dot on counts as an extension and gives way to the preset's own.
    const auto name = sanitiseFileName(typed);
    // "Lead.zvpreset" does not get a doubled extension, but "Bass.v2" also loses its tail and is
    // saved as "Bass.zvpreset". A name such as ".abc" leaves an empty stem and takes the default.
    auto stem = name.containsChar('.') ? name.upToLastOccurrenceOf(".", false, false) : name;
    if (stem.isEmpty() || stem.containsOnly("."))
        stem = defaultPresetName;
    auto target = folder.getChildFile(stem + presetExtension);
    // getChildFile can resolve some names to a path outside the folder. Comparing the parent makes
    // sure the target sits directly in it, with the default name as fallback.
    if (target.getParentDirectory() != folder)
        target = folder.getChildFile(defaultPresetName + presetExtension);
    return target;
}

// Builds the path without touching the disk; showLoad and showSave create the folder they are
// given.
juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Zorvanthic Audio")
        .getChildFile("ZorvVesk")
        .getChildFile("Presets");
}

PresetDialogLayer::PresetDialogLayer(ZorvVeskAudioProcessor& owner) : processor(owner)
{
    titleLabel.setFont(juce::Font(juce::FontOptions(18.0f, juce::Font::bold)));
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, 0xff58cbfdu);
    subtitleLabel.setFont(juce::Font(juce::FontOptions(12.0f)));
    ZorvTheme::setThemedColour(subtitleLabel, juce::Label::textColourId, juce::Colours::white.withAlpha(juce::uint8(184)));
    statusLabel.setFont(juce::Font(juce::FontOptions(11.5f, juce::Font::bold)));
    ZorvTheme::setThemedColour(statusLabel, juce::Label::textColourId, juce::Colours::white.withAlpha(juce::uint8(199)));
    for (auto* label : {&titleLabel, &subtitleLabel, &statusLabel})
        label->setJustificationType(juce::Justification::centredLeft);

    nameEditor.setTextToShowWhenEmpty("Preset name", juce::Colours::white.withAlpha(juce::uint8(89)));
    ZorvTheme::setThemedColour(nameEditor, juce::TextEditor::backgroundColourId, 0xff090d1eu);
    ZorvTheme::setThemedColour(nameEditor, juce::TextEditor::outlineColourId, 0x8c58cbfdu);
    ZorvTheme::setThemedColour(nameEditor, juce::TextEditor::focusedOutlineColourId, 0xff58cbfdu);
    nameEditor.onReturnKey = [this] { savePreset(); };
    // Editing the name withdraws an overwrite confirmation, so a second press counts only while
    // the text is unchanged.
    nameEditor.onTextChange = [this] { pendingOverwrite = juce::File(); };

    ZorvTheme::setThemedColour(presetList, juce::ListBox::backgroundColourId, 0xff090d1eu);
    ZorvTheme::setThemedColour(presetList, juce::ListBox::outlineColourId, 0xff4b3a80u);
    presetList.setOutlineThickness(1);
    presetList.setRowHeight(30);

    // The tab buttons do not toggle themselves; selectTab sets both states, which keeps them in
    // step with the tab field.
    factoryButton.setClickingTogglesState(false);
    userButton.setClickingTogglesState(false);
    factoryButton.onClick = [this] { selectTab(factoryTab); };
    userButton.onClick = [this] { selectTab(userTab); };
    // The mode is read at the time of the click, so one button serves both dialogs and does
    // nothing while the layer is hidden.
    mainButton.onClick = [this] {
        if (mode == save)
            savePreset();
        else if (mode == load)
            confirmLoad();
    };
    cancelButton.onClick = [this] { cancel(); };
    refreshButton.onClick = [this] { scanUserPresets(); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &statusLabel, &nameEditor, &presetList, &factoryButton, &userButton,
             &mainButton, &cancelButton, &refreshButton})
        addAndMakeVisible(child);

    // Not always-on-top: opening brings it to the front, and the header's transmission overlay
    // must still be able to rise above the editor's other children.
    setVisible(false);
    loadFactoryBank();
}

PresetDialogLayer::~PresetDialogLayer()
{
    // The layer is the list's model, and the list is a member destroyed after this body. Detaching
    // it stops the list from calling into a partly destroyed object.
    presetList.setModel(nullptr);
}

void PresetDialogLayer::loadFactoryBank()
{
    factoryPresets = loadEmbeddedFactoryBank();
}

void PresetDialogLayer::open()
{
    setVisible(true);
    toFront(true);
    // The layout depends on mode and tab, not just on size, so it is redone here even if the
    // bounds have not changed.
    resized();
}

void PresetDialogLayer::showLoad(const juce::File& presetFolder)
{
    // The mode has to be set first: selectTab and updateStatusText return early in any other mode,
    // and getNumRows would report an empty list.
    mode = load;
    folder = presetFolder;
    folder.createDirectory();
    // Captures the sound before any row can be auditioned; this is the state that cancel() brings
    // back.
    processor.writeStateToBlock(snapshot);
    auditioned = false;
    pendingOverwrite = juce::File();
    titleLabel.setText("ZORVVESK PRESET BROWSER", juce::dontSendNotification);
    subtitleLabel.setText("Single-click a preset to audition it. LOAD keeps it; CANCEL restores the sound you had "
                          "before browsing.",
                          juce::dontSendNotification);
    mainButton.setButtonText("LOAD");
    nameEditor.setVisible(false);
    presetList.setVisible(true);
    factoryButton.setVisible(true);
    userButton.setVisible(true);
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
    subtitleLabel.setText("Enter a preset name. This in-plugin dialog avoids the slow native Windows file chooser.",
                          juce::dontSendNotification);
    statusLabel.setText(folder.getFullPathName(), juce::dontSendNotification);
    nameEditor.setText(defaultPresetName, juce::dontSendNotification);
    // The text above is set without notification, so onTextChange does not clear an old
    // confirmation and it is done by hand.
    pendingOverwrite = juce::File();
    mainButton.setButtonText("SAVE");
    nameEditor.setVisible(true);
    presetList.setVisible(false);
    factoryButton.setVisible(false);
    userButton.setVisible(false);
    refreshButton.setVisible(false);
    // Without a snapshot and with auditioned false, cancelling a save leaves the processor as it
    // is.
    snapshot.reset();
    auditioned = false;
    open();
    // Focus can only be taken once the layer is on screen, hence after open(). The default name is
    // selected so that typing replaces it.
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void PresetDialogLayer::selectTab(int newTab)
{
    if (mode != load)
        return;
    // The tab changes before the list is updated, because rowCount() and rowName() pick their
    // source from it.
    tab = juce::jlimit(0, 1, newTab);
    factoryButton.setToggleState(tab == factoryTab, juce::dontSendNotification);
    userButton.setToggleState(tab == userTab, juce::dontSendNotification);
    refreshButton.setVisible(tab == userTab);
    presetList.deselectAllRows();
    presetList.updateContent();
    updateStatusText();
    resized();
}

void PresetDialogLayer::scanUserPresets()
{
    userPresetFiles.clear();
    if (folder.isDirectory())
    {
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*" + presetExtension))
            userPresetFiles.push_back(file);
        std::sort(userPresetFiles.begin(), userPresetFiles.end(), comparePresetFilesByName);
    }
    presetList.updateContent();
    // A row is just an index into the file vector, so after a rescan the same number may mean
    // another file. The auditioned flag is untouched, and cancel() can still restore the earlier
    // sound.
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
    const auto count = userPresetFiles.size();
    statusLabel.setText(juce::String(count) + " user preset" + (count == 1 ? "" : "s") + " in  "
                            + folder.getFullPathName(),
                        juce::dontSendNotification);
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

// The list is empty unless browsing, whereas rowCount() answers for the current tab in any mode.
int PresetDialogLayer::getNumRows()
{
    return mode == load ? rowCount() : 0;
}

// Auditions the row as soon as it is selected, by mouse or keyboard, by loading it straight into
// the processor. A cleared selection arrives as a negative row and is ignored.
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
            ok = processor.loadPresetFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
    }
    else
    {
        const auto& entry = factoryPresets[index];
        ok = entry.size > 0 && processor.loadPresetFromData(entry.data.get(), static_cast<int>(entry.size));
    }
    // An unreadable, empty or rejected preset leaves the status text and the auditioned flag
    // alone, so an earlier audition can still be undone.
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

// Loads nothing, since selecting the row already did. Keeping the sound means dropping the
// snapshot; with no row selected the dialog stays open and asks for one.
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
    // Restores only if something was auditioned, so a plain cancel does not reload the state. This
    // must happen before close(), which empties the snapshot.
    if (mode == load && auditioned && !snapshot.isEmpty())
    {
        processor.restoreStateFromBinary(snapshot.getData(), static_cast<int>(snapshot.getSize()));
        if (onPresetLoaded)
            onPresetLoaded();
    }
    close();
}

void PresetDialogLayer::close()
{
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
    const auto target = presetSaveTarget(folder, nameEditor.getText());
    // Replacing a preset takes a second click on the same name.
    if (target.exists() && target != pendingOverwrite)
    {
        pendingOverwrite = target;
        statusLabel.setText("CONFIRM OVERWRITE:  " + target.getFileNameWithoutExtension(), juce::dontSendNotification);
        return;
    }
    juce::MemoryBlock state;
    processor.writeStateToBlock(state);
    // On failure the dialog stays open with the typed name, and the confirmation is withdrawn, so
    // a retry over an existing file asks again.
    if (!target.replaceWithData(state.getData(), state.getSize()))
    {
        pendingOverwrite = juce::File();
        statusLabel.setText("Could not save preset to " + target.getFullPathName(), juce::dontSendNotification);
        return;
    }
    close();
}

void PresetDialogLayer::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Leaves 40 px at each side within the limits: a 700 px layer gives 620. Below 560 px the
    // minimum of 480 wins, and the centred panel can extend past a layer narrower than that.
    const int panelWidth = juce::jlimit(480, 760, w - 80);
    const int panelHeight = mode == load ? juce::jlimit(390, 650, h - 80) : 235;
    panelBounds = {w / 2 - panelWidth / 2, h / 2 - panelHeight / 2, panelWidth, panelHeight};

    // Each control cuts its strip from what is left, so the order of these calls is the layout. At
    // the minimum browser height of 390, the list keeps 164 px, a little over five rows.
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
    // Refresh applies to the user tab alone; elsewhere it gets empty bounds.
    refreshButton.setBounds(mode == load && tab == userTab ? buttons.removeFromLeft(110).reduced(3)
                                                           : juce::Rectangle<int>());
    statusLabel.setBounds(area.removeFromBottom(30));
    if (mode == save)
        nameEditor.setBounds(area.removeFromTop(38));
    else
        presetList.setBounds(area.reduced(0, 4));
}

void PresetDialogLayer::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(juce::uint8(189)));
    const auto panel = panelBounds.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff0e142cu));
    g.fillRoundedRectangle(panel, 12.0f);
    g.setColour(ZorvTheme::mapColour(0xff58cbfdu, 0).withAlpha(juce::uint8(242)));
    g.drawRoundedRectangle(panel.getX() + 0.5f, panel.getY() + 0.5f, std::max(0.0f, panel.getWidth() - 1.0f),
                           std::max(0.0f, panel.getHeight() - 1.0f), 12.0f, 1.5f);
}

void PresetDialogLayer::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may ask for rows beyond the last one, so the index is checked before painting.
    if (row < 0 || row >= rowCount())
        return;
    if (selected)
    {
        g.setColour(ZorvTheme::mapColour(0xff4f3b93u));
        g.fillRoundedRectangle(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4), 5.0f);
    }
    else if (row % 2 == 1)
    {
        g.fillAll(juce::Colours::white.withAlpha(juce::uint8(9)));
    }
    g.setFont(juce::FontOptions(12.5f, selected ? juce::Font::bold : juce::Font::plain));
    g.setColour(selected ? juce::Colours::white : juce::Colours::white.withAlpha(juce::uint8(214)));
    g.drawText(rowName(row), 12, 0, width - 24, height, juce::Justification::centredLeft, true);
}
