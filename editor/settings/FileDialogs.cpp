/*
 * Runs the modal-style panels that save a settings file under a typed name or pick one from a
 * list. UserFileDialog holds the shared flow: openSave or openBrowse sets the mode and folder
 * first, then open lays the panel out for that mode, and the buttons, keys and list end in
 * saveFile, loadSelected or cancel. Subclasses supply the reading and writing through writeFile,
 * fileSaved, loadFile and cancel. ReportingFileDialog closes with a one-line report, while the
 * randomisation dialog applies a profile as soon as its row is selected and keeps a snapshot for
 * CANCEL. The free functions turn typed text into file paths, list folders and draw the panel.
 */
#include "editor/settings/FileDialogs.h"

#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/EditorContext.h"
#include "processor/MidiLearn.h"
#include "processor/Randomiser.h"
#include "services/UserFolders.h"

#include <algorithm>

namespace
{
// Counted in characters and applied before the extension is added, so a finished file name can be
// longer than this.
constexpr int maxNameLength = 96;

// Values are positional and must follow the field order of Texts. The four null strings are the
// report texts, which only ReportingFileDialog reads, so a dialog built on these texts must not
// use that class's reports.
const UserFileDialog::Texts randomisationTexts{
    {"zvsettings", "ZorvVesk Randomisation Settings", true},
    "ZorvVeskRandomisationSettingsList",
    "Settings profile name",
    "SAVE RANDOMISATION SETTINGS",
    "Save the current probability/randomisation profile as a portable .zvsettings file.",
    "RANDOMISATION SETTINGS BROWSER",
    "Single-click a profile to audition its probability settings. LOAD keeps it; CANCEL restores the previous "
    "settings.",
    " settings profile",
    "Select a settings profile first.",
    "Could not save settings to ",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    true,
    false,
    false};

// The loaded report is put together from two of these strings around the file name: a map called
// Live gives "LOADED MIDI MAP:  Live  (Undo restores the previous map)".
const UserFileDialog::Texts midiMapTexts{
    {"zvmidimap", "ZorvVesk MIDI Map", true},
    "ZorvVeskMidiMapList",
    "MIDI map name",
    "SAVE MIDI MAP",
    "Save the current MIDI assignments as a portable .zvmidimap file in the ZorvVesk MIDI Maps folder.",
    "LOAD MIDI MAP",
    "Select a saved MIDI map, then LOAD (or double-click). It replaces the current assignments; Undo restores them.",
    " MIDI map",
    "Select a MIDI map first.",
    "Could not save the MIDI map to ",
    "SAVED MIDI MAP:  ",
    "LOADED MIDI MAP:  ",
    "  (Undo restores the previous map)",
    "That file is not a valid ZorvVesk MIDI map: ",
    false,
    true,
    true};

// Unlike the other two kinds, this one does not collapse underscores: "a:?b" is saved as "a__b"
// here and as "a_b" there.
const UserFileDialog::Texts colourTexts{
    {"zvcolours", "ZorvVesk Colours", false},
    "ZorvVeskColourProfiles",
    "Colour profile name",
    "SAVE COLOUR PROFILE",
    "Save the four current hues as a .zvcolours file in the ZorvVesk Colours folder.",
    "LOAD COLOUR PROFILE",
    "Select a saved colour profile, then LOAD (or double-click). It replaces the four current hues.",
    " colour profile",
    "Select a colour profile first.",
    "Could not save the colour profile to ",
    "SAVED COLOUR PROFILE:  ",
    "LOADED COLOUR PROFILE:  ",
    "",
    "That file is not a valid ZorvVesk colour profile: ",
    false,
    true,
    true};

// Missing parent folders are made as well, and a folder that already exists is left as it is. An
// empty path stands for "no folder known" and is skipped.
void createFolder(const juce::File& folder)
{
    // A folder that cannot be made shows up later as an empty list or a failed save.
    if (folder.getFullPathName().isNotEmpty())
        folder.createDirectory();
}
} // namespace

// Turns typed text into a name that holds no path separators or characters reserved by Windows,
// and that is never empty. Anything after a dot is still part of the name here; userFileSaveTarget
// deals with extensions.
juce::String sanitiseFileName(const juce::String& typed, const UserFileKind& kind)
{
    // Trimming comes first so that a name of spaces only counts as empty below and gets the
    // default.
    auto name = typed.trim();
    for (const auto c : juce::String("\\/:*?\"<>|"))
        name = name.replaceCharacter(c, '_');
    // One replace pass only halves a run, so it repeats until no pair is left: "____" becomes "__"
    // and then "_".
    if (kind.collapseUnderscores)
        while (name.contains("__"))
            name = name.replace("__", "_");
    // A name of dots only would name the folder itself or its parent.
    if (name.isEmpty() || name.containsOnly("."))
        name = kind.defaultName;
    return name.substring(0, maxNameLength);
}

// Builds the path a save writes to, directly inside the folder. An empty folder gives an empty
// File, which saveFile reports as a failed save. "Warm.zvcolours" keeps its name for the colour
// kind, and "mix.v2" becomes "mix.zvmidimap" for the MIDI kind, so text after the last dot is
// lost.
juce::File userFileSaveTarget(const juce::File& folder, const juce::String& typed, const UserFileKind& kind)
{
    if (folder.getFullPathName().isEmpty())
        return {};
    // From the last dot on counts as an extension and gives way to the kind's own.
    const auto name = sanitiseFileName(typed, kind);
    auto stem = name.containsChar('.') ? name.upToLastOccurrenceOf(".", false, false) : name;
    // ".hidden" would leave no stem at all; the file must stay listable inside the folder.
    if (stem.isEmpty() || stem.containsOnly("."))
        stem = kind.defaultName;
    // getChildFile resolves its argument as a path and can leave the folder, for instance when it
    // reads the name as an absolute path. Comparing the parent catches that and falls back to the
    // default name.
    auto target = folder.getChildFile(stem + "." + kind.extension);
    if (target.getParentDirectory() != folder)
        target = folder.getChildFile(kind.defaultName + "." + kind.extension);
    return target;
}

// Natural order without regard to case: "Map 2" comes before "map 10", where plain text order
// would put 10 first. The strict less-than is what std::sort requires.
bool compareUserFilesByName(const juce::File& a, const juce::File& b)
{
    return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
}

// Looks at the folder itself, not its subfolders. A missing or empty folder path gives an empty
// list rather than an error.
std::vector<juce::File> scanUserFiles(const juce::File& folder, const juce::String& extension)
{
    std::vector<juce::File> found;
    if (folder.getFullPathName().isEmpty() || !folder.isDirectory())
        return found;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*." + extension))
        found.push_back(file);
    std::sort(found.begin(), found.end(), compareUserFilesByName);
    return found;
}

// The noun brings its own leading space: a count of 1 with " MIDI map" gives "1 MIDI map in  " and
// the path, while 0 and 2 take the plural.
juce::String userFileCountLine(size_t count, const juce::String& noun, const juce::File& folder)
{
    return juce::String(count) + noun + (count == 1 ? "" : "s") + " in  " + folder.getFullPathName();
}

void styleFileDialogChildren(juce::Label& title, juce::Label& subtitle, juce::Label& status, juce::ListBox& list)
{
    title.setFont(juce::Font(juce::FontOptions(18.0f, juce::Font::bold)));
    ZorvTheme::setThemedColour(title, juce::Label::textColourId, 0xff58cbfdu);
    subtitle.setFont(juce::Font(juce::FontOptions(12.0f)));
    ZorvTheme::setThemedColour(subtitle, juce::Label::textColourId, juce::Colours::white.withAlpha(juce::uint8(0xb8)));
    status.setFont(juce::Font(juce::FontOptions(11.5f, juce::Font::bold)));
    ZorvTheme::setThemedColour(status, juce::Label::textColourId, juce::Colours::white.withAlpha(juce::uint8(0xc7)));
    for (auto* label : {&title, &subtitle, &status})
        label->setJustificationType(juce::Justification::centredLeft);

    ZorvTheme::setThemedColour(list, juce::ListBox::backgroundColourId, 0xff090d1eu);
    ZorvTheme::setThemedColour(list, juce::ListBox::outlineColourId, 0xff4b3a80u);
    list.setOutlineThickness(1);
    list.setRowHeight(30);
}

// The text is selected on focus, so the first key typed replaces the whole name.
void styleFileDialogNameField(juce::TextEditor& name, const juce::String& placeholder)
{
    name.setMultiLine(false);
    name.setFont(juce::FontOptions(15.0f));
    name.setJustification(juce::Justification::centredLeft);
    name.setIndents(10, 0);
    name.setSelectAllWhenFocused(true);
    name.setTextToShowWhenEmpty(placeholder, juce::Colours::white.withAlpha(juce::uint8(0x59)));
    ZorvTheme::setThemedColour(name, juce::TextEditor::backgroundColourId, 0xff090d1eu);
    ZorvTheme::setThemedColour(name, juce::TextEditor::outlineColourId, 0x8c58cbfdu);
    ZorvTheme::setThemedColour(name, juce::TextEditor::focusedOutlineColourId, 0xff58cbfdu);
}

// Paints the dimmed backdrop over the whole area first, then the panel on top of it.
void paintFileDialogPanel(juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> panel,
                          juce::uint8 backdropAlpha)
{
    g.setColour(juce::Colours::black.withAlpha(backdropAlpha));
    g.fillRect(area);
    const auto p = panel.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff0e142cu));
    g.fillRoundedRectangle(p, 12.0f);
    g.setColour(ZorvTheme::mapColour(0xff58cbfdu, 0).withAlpha(juce::uint8(0xf2)));
    // The half-pixel inset keeps the 1.5 pixel outline close to the panel's edge. The lower limit
    // of 0 covers a panel that has no size yet, where width minus 1 would be negative.
    g.drawRoundedRectangle(p.getX() + 0.5f, p.getY() + 0.5f, std::max(0.0f, p.getWidth() - 1.0f),
                           std::max(0.0f, p.getHeight() - 1.0f), 12.0f, 1.5f);
}

// Draws one list row in its own coordinates. Selection takes the place of the stripe, which falls
// on rows 1, 3, 5 and so on. The text keeps 12 pixels free on both sides and ends in an ellipsis
// when it is too long.
void paintFileDialogRow(juce::Graphics& g, const juce::String& text, int row, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour(ZorvTheme::mapColour(0xff4f3b93u));
        g.fillRoundedRectangle(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4), 5.0f);
    }
    else if (row % 2 == 1)
    {
        g.fillAll(juce::Colours::white.withAlpha(juce::uint8(0x09)));
    }
    g.setFont(juce::FontOptions(12.5f, selected ? juce::Font::bold : juce::Font::plain));
    g.setColour(selected ? juce::Colours::white : juce::Colours::white.withAlpha(juce::uint8(0xd6)));
    g.drawText(text, 12, 0, width - 24, height, juce::Justification::centredLeft, true);
}

// Without a documents folder the result is an empty File, which the callees accept: nothing is
// created, the list stays empty and a save reports failure.
juce::File randomisationProfilesFolder()
{
    const auto documents = ZorvFolders::documentsRoot();
    if (documents.getFullPathName().isEmpty())
        return {};
    return documents.getChildFile("ZorvVesk").getChildFile("Randomisation Settings");
}

//==============================================================================
UserFileDialog::UserFileDialog(const Texts& memberTexts)
    : texts(memberTexts),
      nameField(*this,
                [this](juce::TextEditor& name) {
                    // The handlers reach the dialog through this, so the field must not outlive
                    // it. A change of text withdraws a pending overwrite, and Return acts as the
                    // SAVE button.
                    styleFileDialogNameField(name, texts.placeholder);
                    name.onTextChange = [this] { disarmOverwrite(); };
                    name.onReturnKey = [this] {
                        if (isSaving())
                            saveFile();
                    };
                    if (texts.escapeCancels)
                        name.onEscapeKey = [this] { cancel(); };
                }),
      fileList(memberTexts.listName, this)
{
    setVisible(false);
    setAlwaysOnTop(true);

    styleFileDialogChildren(titleLabel, subtitleLabel, statusLabel, fileList);
    // Folder paths can be long, so the status text may be squeezed to 60 percent of its width
    // before it is cut off.
    if (texts.squeezeStatus)
        statusLabel.setMinimumHorizontalScale(0.6f);

    // The same button saves or loads by mode, and does nothing when the dialog is in neither.
    saveButton.onClick = [this] {
        if (isSaving())
            saveFile();
        else if (isBrowsing())
            loadSelected();
    };
    cancelButton.onClick = [this] { cancel(); };
    refreshButton.onClick = [this] { scanFiles(); };

    // The name field is left out because openSave opens it when a name is needed.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &statusLabel, &fileList, &saveButton, &cancelButton, &refreshButton})
        addAndMakeVisible(child);
}

UserFileDialog::~UserFileDialog()
{
    // The dialog is the list's model, so the link is cut before the members are destroyed and the
    // list cannot call back into a half-destroyed dialog.
    fileList.setModel(nullptr);
}

// Needs the mode to be set already, since the layout depends on it. The explicit resized is needed
// because switching between saving and browsing leaves the component's size unchanged and would
// not trigger a layout.
void UserFileDialog::open()
{
    setVisible(true);
    toFront(true);
    resized();
}

// Starts every save with no overwrite pending, whatever the last one left behind.
void UserFileDialog::openSave(const juce::File& newFolder)
{
    mode = saving;
    folder = newFolder;
    createFolder(folder);
    titleLabel.setText(texts.saveTitle, juce::dontSendNotification);
    subtitleLabel.setText(texts.saveSubtitle, juce::dontSendNotification);
    statusLabel.setText(folder.getFullPathName(), juce::dontSendNotification);
    overwriteArmed = false;
    armedPath.clear();
    auto& name = nameField.open();
    // Passing false sends no change notice, so filling in the default does not count as typing.
    name.setText(texts.kind.defaultName, false);
    saveButton.setButtonText("SAVE");
    fileList.setVisible(false);
    refreshButton.setVisible(false);
    open();
    // Typing replaces the default name.
    if (isShowing())
        name.grabKeyboardFocus();
    name.selectAll();
}

// The name field is closed and the list shown because both use the same space in the panel.
void UserFileDialog::openBrowse(const juce::File& newFolder)
{
    mode = browsing;
    folder = newFolder;
    createFolder(folder);
    titleLabel.setText(texts.browseTitle, juce::dontSendNotification);
    subtitleLabel.setText(texts.browseSubtitle, juce::dontSendNotification);
    saveButton.setButtonText("LOAD");
    nameField.close();
    fileList.setVisible(true);
    refreshButton.setVisible(true);
    scanFiles();
    open();
}

// The files are replaced before the list is told, as it asks getNumRows for its new length. The
// selection is dropped because a row number may now mean another file, and the repaint shows new
// names even when the count is the same. The count line comes last, over any text set by a
// selection callback.
void UserFileDialog::scanFiles()
{
    files = scanUserFiles(folder, texts.kind.extension);
    fileList.updateContent();
    fileList.deselectAllRows();
    fileList.repaint();
    showStatus(userFileCountLine(files.size(), texts.countNoun, folder));
}

// Overwriting takes two presses. With Bass already in the folder, the first press only stores its
// path and turns the button into OVERWRITE, and the second finds the same path and writes. A new
// name is written at once. After a failed write the dialog stays open with the name still in
// place.
void UserFileDialog::saveFile()
{
    if (!isSaving())
        return;
    const auto file = userFileSaveTarget(folder, nameField.getText(), texts.kind);
    // Comparing the path as well as the flag ties the confirmation to the one file the user was
    // asked about.
    const bool confirmed = overwriteArmed && file.getFullPathName() == armedPath;
    if (file.existsAsFile() && !confirmed)
    {
        overwriteArmed = true;
        armedPath = file.getFullPathName();
        saveButton.setButtonText("OVERWRITE");
        showStatus("CONFIRM OVERWRITE:  " + file.getFileNameWithoutExtension());
        return;
    }
    if (file.getFullPathName().isEmpty() || !writeFile(file))
    {
        showStatus(texts.failedWrite + file.getFullPathName());
        return;
    }
    fileSaved(file);
}

// The row is checked against the current files, since the list reports -1 when nothing is
// selected.
void UserFileDialog::loadSelected()
{
    if (!isBrowsing())
        return;
    const int row = fileList.getSelectedRow();
    if (row < 0 || row >= getNumRows())
    {
        showStatus(texts.noSelection);
        return;
    }
    loadFile(files[static_cast<size_t>(row)]);
}

// Returns early when nothing is pending, so ordinary typing leaves the status line, such as a
// failure message, as it is.
void UserFileDialog::disarmOverwrite()
{
    if (!isSaving() || !overwriteArmed)
        return;
    overwriteArmed = false;
    armedPath.clear();
    saveButton.setButtonText("SAVE");
    showStatus(folder.getFullPathName());
}

void UserFileDialog::showStatus(const juce::String& text)
{
    statusLabel.setText(text, juce::dontSendNotification);
}

// The files and the folder are kept; the next opening replaces the folder, and a browse scans
// again.
void UserFileDialog::close()
{
    mode = closed;
    setVisible(false);
    overwriteArmed = false;
    armedPath.clear();
}

int UserFileDialog::getNumRows()
{
    return static_cast<int>(files.size());
}

// A ListBox may ask for rows past the last one to fill its visible area, so the range check is
// needed before indexing.
void UserFileDialog::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    paintFileDialogRow(g, files[static_cast<size_t>(row)].getFileNameWithoutExtension(), row, width, height,
                       selected);
}

// The row only shows that a real item was hit; what gets loaded is the list's current selection.
void UserFileDialog::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < getNumRows())
        loadSelected();
}

void UserFileDialog::paint(juce::Graphics& g)
{
    paintFileDialogPanel(g, getLocalBounds(), panelBounds, juce::uint8(0xc2));
}

void UserFileDialog::resized()
{
    // The randomisation browser's large set and the compact set of the two others.
    struct LayoutSet
    {
        int margin, minWidth, maxWidth, minSaveHeight, maxSaveHeight, minBrowseHeight, maxBrowseHeight;
        int insetX, insetY, title, subtitle, gap, buttonRow, cancel, save, refresh;
        int statusGap, status, listInset, editor;
    };
    // Values follow the field order of LayoutSet. The equal save heights of 235 fix the large save
    // panel's height whatever the window size.
    static constexpr LayoutSet large{70,  480, 760, 235, 235, 360, 620, 22, 18, 30,
                                     42,  4,   38,  100, 110, 110, 0,   30, 4,  38};
    static constexpr LayoutSet compact{40,  320, 640, 180, 220, 180, 470, 20, 16, 28,
                                       24,  8,   36,  110, 130, 110, 6,   22, 0,  32};
    const auto& set = texts.largeLayout ? large : compact;

    const int w = getWidth();
    const int h = getHeight();
    const bool browse = isBrowsing();
    // The limits win over the margin. A large browser in a 1000 by 700 area is 760 wide, since 930
    // exceeds the maximum, and 620 high, since 630 does too, which puts its corner at 120, 40. In
    // an area below the minimum the panel keeps its minimum size and overhangs on both sides.
    const int panelWidth = juce::jlimit(set.minWidth, set.maxWidth, w - set.margin);
    const int panelHeight = browse ? juce::jlimit(set.minBrowseHeight, set.maxBrowseHeight, h - set.margin)
                                   : juce::jlimit(set.minSaveHeight, set.maxSaveHeight, h - set.margin);
    panelBounds = {w / 2 - panelWidth / 2, h / 2 - panelHeight / 2, panelWidth, panelHeight};

    // The strips are cut from the outside inwards, so their order fixes the layout. In the 760 by
    // 620 example 584 pixels of height remain after the insets; the title, subtitle and gap take
    // 76, the buttons 38 and the status 30, leaving 440 for the list, or 432 after its inset.
    auto area = panelBounds.reduced(set.insetX, set.insetY);
    titleLabel.setBounds(area.removeFromTop(set.title));
    subtitleLabel.setBounds(area.removeFromTop(set.subtitle));
    area.removeFromTop(set.gap);
    auto buttons = area.removeFromBottom(set.buttonRow);
    cancelButton.setBounds(buttons.removeFromRight(set.cancel).reduced(3));
    saveButton.setBounds(buttons.removeFromRight(set.save).reduced(3));
    refreshButton.setBounds(buttons.removeFromLeft(set.refresh).reduced(3));
    area.removeFromBottom(set.statusGap);
    statusLabel.setBounds(area.removeFromBottom(set.status));
    area.removeFromBottom(set.statusGap);
    if (browse)
        fileList.setBounds(area.reduced(0, set.listInset));
    else
        nameField.setBounds(area.removeFromTop(set.editor));
}

// Closes the field whichever way the dialog gets hidden, including a close that only calls
// setVisible.
void UserFileDialog::visibilityChanged()
{
    if (!isVisible())
        nameField.close();
}

//==============================================================================
RandomisationProfileDialog::RandomisationProfileDialog(ZorvVeskAudioProcessor& owner)
    : UserFileDialog(randomisationTexts), randomiser(EditorContext(owner).getRandomiser())
{
}

// Saving changes no settings, so there is nothing for CANCEL to restore and the snapshot is
// emptied.
void RandomisationProfileDialog::showSave(const juce::File& profileFolder)
{
    snapshot = {};
    auditioned = false;
    openSave(profileFolder);
}

void RandomisationProfileDialog::showBrowser(const juce::File& profileFolder)
{
    // The deep copy is taken before any row can be selected, so that later auditions cannot alter
    // it.
    snapshot = randomiser.getRandomisationProfile().toValueTree().createCopy();
    auditioned = false;
    openBrowse(profileFolder);
}

// Selecting a row applies its profile at once. The range check also drops the -1 that arrives when
// a rescan clears the selection. After a refused file the previous audition stays in force and in
// the status line.
void RandomisationProfileDialog::selectedRowsChanged(int lastRowSelected)
{
    if (mode != browsing || lastRowSelected < 0 || lastRowSelected >= getNumRows())
        return;
    const auto& file = files[static_cast<size_t>(lastRowSelected)];
    // A file that is no profile is passed over without a word.
    if (!randomiser.loadRandomisationProfileFile(file))
        return;
    auditioned = true;
    showStatus("AUDITIONING:  " + file.getFileNameWithoutExtension());
    if (onProfileChanged)
        onProfileChanged();
}

// A null XML element counts as a failed write, which saveFile then shows.
bool RandomisationProfileDialog::writeFile(const juce::File& file)
{
    const auto xml = randomiser.getRandomisationProfile().toValueTree().createXml();
    return xml != nullptr && xml->writeTo(file);
}

void RandomisationProfileDialog::fileSaved(const juce::File&)
{
    close();
}

// Nothing is read here, because a valid profile was already applied when its row was selected.
// Clearing the flag and snapshot leaves a later cancel nothing to undo.
void RandomisationProfileDialog::loadFile(const juce::File&)
{
    // The last audition is what stays.
    auditioned = false;
    snapshot = {};
    close();
}

// Restores only when a profile was really auditioned, so leaving without a selection neither
// rewrites the profile nor asks for a save. The restore must come before close, which empties the
// snapshot.
void RandomisationProfileDialog::cancel()
{
    if (mode == browsing && auditioned && snapshot.isValid())
    {
        randomiser.getRandomisationProfile().fromValueTree(snapshot);
        randomiser.requestRandomisationSettingsSave();
        if (onProfileChanged)
            onProfileChanged();
    }
    close();
}

void RandomisationProfileDialog::close()
{
    UserFileDialog::close();
    snapshot = {};
    auditioned = false;
}

//==============================================================================
void ReportingFileDialog::fileSaved(const juce::File& file)
{
    finish(texts.savedReport + file.getFileNameWithoutExtension());
}

// A refused file leaves the dialog open so another can be chosen. Its message shows the full file
// name with extension, while the success report leaves the extension out.
void ReportingFileDialog::loadFile(const juce::File& file)
{
    if (!readFile(file))
    {
        showStatus(texts.refusedLoad + file.getFileName());
        return;
    }
    finish(texts.loadedReport + file.getFileNameWithoutExtension() + texts.loadedReportEnd);
}

void ReportingFileDialog::cancel()
{
    close();
}

// Closes before reporting, so a callback that opens a dialog again does not have it closed
// straight afterwards.
void ReportingFileDialog::finish(const juce::String& report)
{
    close();
    if (onFinished)
        onFinished(report);
}

//==============================================================================
MidiMapDialog::MidiMapDialog(ZorvVeskAudioProcessor& owner) : ReportingFileDialog(midiMapTexts), midi(EditorContext(owner).getMidiLearn()) {}

// The folder is asked for on each opening rather than remembered.
void MidiMapDialog::showSave()
{
    openSave(getMidiMapsFolder());
}

void MidiMapDialog::showLoad()
{
    openBrowse(getMidiMapsFolder());
}

// The result decides what the dialog does next: true closes it with a report, false keeps it open
// with the failure text.
bool MidiMapDialog::writeFile(const juce::File& file)
{
    return midi.saveMidiMapFile(file);
}

bool MidiMapDialog::readFile(const juce::File& file)
{
    return midi.loadMidiMapFile(file);
}

//==============================================================================
ColourProfileDialog::ColourProfileDialog(ZorvTheme::Manager& themeManager)
    : ReportingFileDialog(colourTexts), manager(themeManager)
{
}

void ColourProfileDialog::showSave()
{
    openSave(ZorvTheme::coloursFolder());
}

void ColourProfileDialog::showLoad()
{
    openBrowse(ZorvTheme::coloursFolder());
}

bool ColourProfileDialog::writeFile(const juce::File& file)
{
    return manager.writeColourProfile(file);
}

// False means the file was refused, and loadFile then shows the message for an invalid profile.
bool ColourProfileDialog::readFile(const juce::File& file)
{
    return manager.readColourProfile(file);
}

void ColourProfileDialog::close()
{
    // Hiding keeps the mode: the SAVE button and the Return key still follow it.
    setVisible(false);
    // The pending overwrite is dropped here because this method does not go through the base
    // class's close.
    overwriteArmed = false;
    armedPath.clear();
}
