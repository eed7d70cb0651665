#pragma once

#include "editor/widgets/TransientTextField.h"
#include "processor/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ZorvVeskAudioProcessor;

namespace ZorvTheme
{
class Manager;
}

// What the name rule and the folder scan need to know of one kind of user file.
struct UserFileKind
{
    juce::String extension; // without the dot
    juce::String defaultName;
    bool collapseUnderscores = true;
};

// A typed name as a file name: trimmed, the nine characters no file system takes made
// underscores (runs of them one, unless the kind keeps them), at most 96 characters; a name that
// is empty or only dots gives the kind's default name.
juce::String sanitiseFileName(const juce::String& typed, const UserFileKind& kind);
// The file a typed name saves to: always directly inside the folder, whatever followed the last
// dot replaced by the kind's extension. A null file when the folder could not be named.
juce::File userFileSaveTarget(const juce::File& folder, const juce::String& typed, const UserFileKind& kind);
// Natural order without regard to case, by file name without folder and extension.
bool compareUserFilesByName(const juce::File& a, const juce::File& b);
// The plain files of the kind directly inside the folder, in that order; none for a missing folder.
std::vector<juce::File> scanUserFiles(const juce::File& folder, const juce::String& extension);
// "3 MIDI maps in  <folder>"; the noun carries its leading blank.
juce::String userFileCountLine(size_t count, const juce::String& noun, const juce::File& folder);

// Fonts and themed colours of a file dialog's labels, name editor and list.
void styleFileDialogChildren(juce::Label& title, juce::Label& subtitle, juce::Label& status, juce::ListBox& list);
// The name field, made only while a dialog saves.
void styleFileDialogNameField(juce::TextEditor& name, const juce::String& placeholder);
// The dimmed backdrop and the centred panel of every file dialog.
void paintFileDialogPanel(juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> panel,
                          juce::uint8 backdropAlpha);
// One row of a file list: a rounded highlight when selected, a faint band on odd rows.
void paintFileDialogRow(juce::Graphics& g, const juce::String& text, int row, int width, int height, bool selected);

// Documents / "ZorvVesk" / "Randomisation Settings"; not created here. Null without a documents folder.
juce::File randomisationProfilesFolder();

// The family of in-editor dialogs that save a user file under a typed name or list the files of
// one folder. A save onto an existing file takes a second click on the same name.
class UserFileDialog : public juce::Component, public juce::ListBoxModel
{
public:
    enum Mode
    {
        closed = 0,
        saving = 1,
        browsing = 2
    };

    struct Texts
    {
        UserFileKind kind;
        const char* listName;
        const char* placeholder;
        const char* saveTitle;
        const char* saveSubtitle;
        const char* browseTitle;
        const char* browseSubtitle;
        const char* countNoun;
        const char* noSelection;
        const char* failedWrite;
        // Report lines of the members that tell their owner; unused by the others.
        const char* savedReport;
        const char* loadedReport;
        const char* loadedReportEnd;
        const char* refusedLoad;
        bool largeLayout;
        bool escapeCancels;
        bool squeezeStatus;
    };

    ~UserFileDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    // For the owners and the tests.
    int getMode() const noexcept { return mode; }
    const juce::File& getFolder() const noexcept { return folder; }
    const std::vector<juce::File>& getFiles() const noexcept { return files; }
    bool isOverwriteArmed() const noexcept { return overwriteArmed; }
    const juce::String& getArmedPath() const noexcept { return armedPath; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    juce::String getTitleText() const { return titleLabel.getText(); }
    juce::String getSubtitleText() const { return subtitleLabel.getText(); }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    // The name field; there is one only while the dialog saves.
    juce::TextEditor* getNameEditor() const noexcept { return nameField.get(); }
    juce::ListBox& getFileList() noexcept { return fileList; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }

protected:
    explicit UserFileDialog(const Texts& memberTexts);

    void openSave(const juce::File& newFolder);
    void openBrowse(const juce::File& newFolder);
    void scanFiles();
    void saveFile();
    void loadSelected();
    void disarmOverwrite();
    void showStatus(const juce::String& text);

    // Writes the kind's file; false when the write failed.
    virtual bool writeFile(const juce::File& file) = 0;
    // After a successful write.
    virtual void fileSaved(const juce::File& file) = 0;
    // LOAD with a file of the list selected.
    virtual void loadFile(const juce::File& file) = 0;
    virtual void cancel() = 0;
    virtual void close();
    virtual bool isSaving() const { return mode == saving; }
    virtual bool isBrowsing() const { return mode == browsing; }

    const Texts& texts;
    int mode = closed;
    juce::File folder;
    std::vector<juce::File> files;
    bool overwriteArmed = false;
    juce::String armedPath;
    juce::Rectangle<int> panelBounds;

    juce::Label titleLabel, subtitleLabel, statusLabel;
    TransientTextField nameField;
    juce::ListBox fileList;
    juce::TextButton saveButton{"SAVE"}, cancelButton{"CANCEL"}, refreshButton{"REFRESH"};

private:
    void open();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UserFileDialog)
};

// Saves and browses randomisation profiles (.zvsettings). A single click in the list auditions
// the profile at once; LOAD keeps it and CANCEL brings back the profile from before browsing.
class RandomisationProfileDialog : public UserFileDialog
{
public:
    explicit RandomisationProfileDialog(ZorvVeskAudioProcessor& processor);

    void showSave(const juce::File& profileFolder);
    void showBrowser(const juce::File& profileFolder);

    void selectedRowsChanged(int lastRowSelected) override;

    // After the dialog changed the processor's profile.
    std::function<void()> onProfileChanged;

    bool hasSnapshot() const noexcept { return snapshot.isValid(); }
    bool hasAuditioned() const noexcept { return auditioned; }

private:
    bool writeFile(const juce::File& file) override;
    void fileSaved(const juce::File& file) override;
    void loadFile(const juce::File& file) override;
    void cancel() override;
    void close() override;
    void profileChanged();

    Randomiser& randomiser;
    juce::ValueTree snapshot;
    bool auditioned = false;
};

// A dialog whose successful saves and loads close it and hand a report line to the owning page.
class ReportingFileDialog : public UserFileDialog
{
public:
    std::function<void(const juce::String&)> onFinished;

protected:
    using UserFileDialog::UserFileDialog;

    // Reads and applies the kind's file; false when it was refused and nothing changed.
    virtual bool readFile(const juce::File& file) = 0;

private:
    void fileSaved(const juce::File& file) override;
    void loadFile(const juce::File& file) override;
    void cancel() override;
    void finish(const juce::String& report);
};

// Saves and loads MIDI maps (.zvmidimap) in the MIDI Maps folder; a load is one undo step.
class MidiMapDialog : public ReportingFileDialog
{
public:
    explicit MidiMapDialog(ZorvVeskAudioProcessor& processor);

    void showSave();
    void showLoad();

private:
    bool writeFile(const juce::File& file) override;
    bool readFile(const juce::File& file) override;

    MidiLearn& midi;
};

// Saves and loads the four hues and brightness values as colour profiles (.zvcolours).
class ColourProfileDialog : public ReportingFileDialog
{
public:
    explicit ColourProfileDialog(ZorvTheme::Manager& manager);

    void showSave();
    void showLoad();

    // True after construction and in save mode; hiding keeps it.
    bool isSaveMode() const noexcept { return isSaving(); }

private:
    bool writeFile(const juce::File& file) override;
    bool readFile(const juce::File& file) override;
    void close() override;
    bool isSaving() const override { return mode != browsing; }

    ZorvTheme::Manager& manager;
};
