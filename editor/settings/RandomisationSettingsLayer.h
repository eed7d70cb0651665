#pragma once

#include "editor/settings/AboutPage.h"
#include "editor/settings/FileDialogs.h"
#include "editor/settings/MidiSettingsPage.h"
#include "editor/settings/RandomisationProfilePages.h"
#include "editor/settings/UiSettingsPage.h"
#include "editor/settings/UpdatesPage.h"
#include "processor/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class ZorvVeskAudioProcessor;

// The settings panel: title, section row with HELP and CLOSE, the randomisation tab row with its
// file buttons and preset combo, and the page of the chosen section. It paints nothing itself;
// the layer behind it draws the panel.
class ZorvVeskRandomisationSettingsContent : public juce::Component
{
public:
    enum Section
    {
        randomisationSection,
        midiSection,
        uiSection,
        updatesSection,
        aboutSection,
        numSections
    };
    enum ProfileTab
    {
        mainTab,
        effectsTab,
        lfosTab,
        matrixTab,
        numProfileTabs
    };

    explicit ZorvVeskRandomisationSettingsContent(ZorvVeskAudioProcessor& processor);
    ~ZorvVeskRandomisationSettingsContent() override;

    void showSection(int section);
    void refreshProfilePages();
    void resized() override;

    // The about and MIDI pages, refreshed on every opening of the overlay.
    void refreshOnOpening();

    int getCurrentSection() const noexcept { return currentSection; }
    int getCurrentProfileTab() const noexcept { return currentProfileTab; }

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getSectionButton(int section) { return sectionButtons[clampSection(section)]; }
    juce::TextButton& getHelpButton() noexcept { return helpButton; }
    juce::TextButton& getTabButton(int tab) { return tabButtons[clampTab(tab)]; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getDefaultsButton() noexcept { return defaultsButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::ComboBox& getPresetCombo() noexcept { return presetCombo; }
    // The page a tab shows (0 MAIN, 1 EFFECTS, 2 LFOs, 3 MATRIX).
    ScrollableProfilePage& getProfilePage(int tab);
    AboutPage& getAboutPage() noexcept { return aboutPage; }
    MidiSettingsPage& getMidiPage() noexcept { return midiPage; }
    UiSettingsPage& getUiPage() noexcept { return uiPage; }
    ZorvVeskUpdatesPage& getUpdatesPage() noexcept { return updatesPage; }
    RandomisationProfileDialog& getProfileDialog() noexcept { return profileDialog; }

private:
    static size_t clampSection(int section) { return static_cast<size_t>(juce::jlimit(0, numSections - 1, section)); }
    static size_t clampTab(int tab) { return static_cast<size_t>(juce::jlimit(0, numProfileTabs - 1, tab)); }

    void presetChosen();
    void restoreDefaults();
    // A profile row, a section dice or an audition changed the profile: no preset is shown any more.
    void profileEdited();

public:
    // Run by CLOSE and HELP; the layer sets them.
    std::function<void()> onClose;

private:
    Randomiser& randomiser;

    juce::Label titleLabel;
    std::array<juce::TextButton, numSections> sectionButtons;
    juce::TextButton helpButton;

public:
    std::function<void()> onShowManual;

private:
    std::array<juce::TextButton, numProfileTabs> tabButtons;
    juce::TextButton saveButton;
    juce::TextButton loadButton;
    juce::TextButton defaultsButton;
    juce::TextButton closeButton;
    juce::ComboBox presetCombo;

    ScrollableProfilePage mainPage;
    ScrollableProfilePage lfosPage;
    ScrollableProfilePage matrixPage;
    ScrollableProfilePage effectsPage;
    AboutPage aboutPage;
    MidiSettingsPage midiPage;
    UiSettingsPage uiPage;
    ZorvVeskUpdatesPage updatesPage;
    RandomisationProfileDialog profileDialog;

    int currentSection = randomisationSection;
    int currentProfileTab = mainTab;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskRandomisationSettingsContent)
};

// The dimmed layer over the whole editor with the settings panel in its middle. Created hidden
// with the editor; a click outside the panel reaches nothing while it shows.
class RandomisationSettingsLayer : public juce::Component
{
public:
    static constexpr int maxPanelWidth = 1180;
    static constexpr int maxPanelHeight = 900;
    static constexpr int minPanelWidth = 760;
    static constexpr int minPanelHeight = 620;
    static constexpr float panelCornerRadius = 12.0f;

    explicit RandomisationSettingsLayer(ZorvVeskAudioProcessor& processor);
    ~RandomisationSettingsLayer() override;

    // Refreshes the pages that follow outside changes and opens the overlay where it was left.
    void show();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Where the panel sits in a layer of the given size.
    static juce::Rectangle<int> panelBoundsFor(int layerWidth, int layerHeight);

    // Set by the editor: HELP opens the manual viewer through it.
    std::function<void()> onShowManual;

    ZorvVeskRandomisationSettingsContent& getContent() noexcept { return *content; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

private:
    void placePanel();
    void placeStandIn();

    // An opaque stand-in for the panel, beside the layer and just beneath it in the parent. The
    // framework then skips what lies under the panel, which the panel hides anyway, whenever
    // something inside it repaints (the slideshow's cross-fade). It draws nothing itself.
    struct PanelStandIn : juce::Component
    {
        PanelStandIn();
        void paint(juce::Graphics&) override {}
    };
    PanelStandIn standIn;

    std::unique_ptr<ZorvVeskRandomisationSettingsContent> content;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RandomisationSettingsLayer)
};
