/*
 * Builds the settings overlay from two components: an outer layer that dims the editor and draws a
 * centred panel, and an inner one that holds the buttons, dialogs and pages. Profile rows write
 * straight into floats of the processor's profile, so an action that changes those floats from
 * elsewhere (a preset, the defaults, the file dialog) must call refreshProfilePages afterwards.
 * showSection decides which page and which controls are visible. The outer layer also keeps an
 * opaque sibling in its parent lined up with the panel whenever it is moved, resized, reparented,
 * shown or hidden.
 */
#include "editor/settings/RandomisationSettingsLayer.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/EditorContext.h"
#include "processor/Randomiser.h"

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;

// Indexed by the Section enum, so the order must match it. HELP has no entry because it opens the
// manual instead of a section. A section added without a caption here would still compile and
// leave a null pointer.
constexpr std::array<const char*, ZorvVeskRandomisationSettingsContent::numSections> sectionCaptions{
    "RANDOMISATION", "MIDI", "UI", "UPDATES", "ABOUT"};
constexpr std::array<const char*, ZorvVeskRandomisationSettingsContent::numProfileTabs> tabCaptions{
    "MAIN", "EFFECTS", "LFOs", "MATRIX"};


// A strip from one side of what remains, never more than remains.
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(juce::jmin(height, area.getHeight()));
}

juce::Rectangle<int> takeLeft(juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft(juce::jmin(width, area.getWidth()));
}
} // namespace

// showSection runs last because it needs the buttons and pages in place to set their visibility.
// The Randomiser reference and the floats bound to the rows belong to the processor, which must
// therefore outlive this component.
ZorvVeskRandomisationSettingsContent::ZorvVeskRandomisationSettingsContent(ZorvVeskAudioProcessor& owner)
    : randomiser(EditorContext(owner).getRandomiser()), midiPage(owner),
      updatesPage(EditorContext(owner).getUpdateService()), profileDialog(owner)
{
    // The slider modes live in the processor so that a reopened editor shows them again.
    uiPage.brightnessModeFlags = EditorContext(owner).uiBrightnessModes().data();
    // The page refreshed itself once in its constructor, before it had the flags; this second pass
    // puts the sliders into the stored modes.
    uiPage.refresh();

    titleLabel.setText("ZORVVESK SETTINGS", juce::dontSendNotification);
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, cyan);
    titleLabel.setFont(juce::FontOptions(18.0f, juce::Font::bold));
    addAndMakeVisible(titleLabel);

    helpButton.setButtonText("HELP");
    helpButton.setTooltip("HELP opens the ZorvVesk user manual inside the plugin window (or in your web browser if "
                          "the in-plugin viewer is unavailable).");
    helpButton.onClick = [this] {
        if (onShowManual)
            onShowManual();
    };
    addAndMakeVisible(helpButton);

    for (int i = 0; i < numSections; ++i)
    {
        auto& button = sectionButtons[static_cast<size_t>(i)];
        button.setButtonText(sectionCaptions[static_cast<size_t>(i)]);
        button.onClick = [this, i] { showSection(i); };
        addAndMakeVisible(button);
    }

    for (int i = 0; i < numProfileTabs; ++i)
    {
        auto& tab = tabButtons[static_cast<size_t>(i)];
        tab.setButtonText(tabCaptions[static_cast<size_t>(i)]);
        tab.onClick = [this, i] {
            currentProfileTab = juce::jlimit(0, numProfileTabs - 1, i);
            showSection(randomisationSection);
        };
        addAndMakeVisible(tab);
    }

    saveButton.setButtonText("SAVE SETTINGS");
    saveButton.setTooltip("SAVE SETTINGS stores the current randomisation probability profile as a portable "
                          ".zvsettings file. Saved settings can be loaded later or shared with another ZorvVesk "
                          "installation.");
    loadButton.setButtonText("LOAD SETTINGS");
    loadButton.setTooltip("LOAD SETTINGS opens the browser for saved .zvsettings randomisation profiles. "
                          "Single-click auditions a profile; LOAD commits it and CANCEL restores the settings that "
                          "were active before browsing.");
    defaultsButton.setButtonText("DEFAULTS");
    defaultsButton.setTooltip("DEFAULTS restores the default randomisation settings (the designed probability "
                              "profile). It only changes how future randomisation behaves: the current sound, "
                              "presets, MIDI and UI settings are untouched.");
    closeButton.setButtonText("CLOSE");

    saveButton.onClick = [this] { profileDialog.showSave(randomisationProfilesFolder()); };
    loadButton.onClick = [this] { profileDialog.showBrowser(randomisationProfilesFolder()); };
    defaultsButton.onClick = [this] { restoreDefaults(); };
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    // Item ids are the processor's preset numbers.
    for (const auto& preset : randomisationPresets)
        presetCombo.addItem(preset.name, preset.preset);
    presetCombo.setTextWhenNothingSelected("RANDOMISATION PRESET");
    ZorvProperty::set(presetCombo, ZorvProperty::buttonStyle, true);
    presetCombo.setTooltip("RANDOMISATION PRESET applies a complete built-in randomisation-settings profile except "
                           "Effect Order Probabilities. Factory restores the designed defaults; Micro-adjust, Light, "
                           "Medium, Strong and Full set applicable amount/probability controls to 5%, 15%, 50%, 77% "
                           "and 100% respectively.");
    presetCombo.onChange = [this] { presetChosen(); };

    for (auto* control : std::initializer_list<juce::Component*>{&presetCombo, &saveButton, &loadButton,
                                                                &defaultsButton, &closeButton})
        addAndMakeVisible(*control);

    // The dialog changes the profile behind the rows, so besides clearing the preset name the rows
    // must read their floats again.
    profileDialog.onProfileChanged = [this] {
        profileEdited();
        refreshProfilePages();
    };
    addChildComponent(profileDialog);

    for (const auto& [page, id] : {std::pair{&mainPage, ProfilePageId::main}, {&effectsPage, ProfilePageId::effects},
                                   {&lfosPage, ProfilePageId::lfos}, {&matrixPage, ProfilePageId::matrix}})
        fillProfilePage(*page, id, randomiser, [this] { profileEdited(); });

    for (auto* page : std::initializer_list<juce::Component*>{&mainPage, &lfosPage, &matrixPage, &effectsPage,
                                                             &aboutPage, &updatesPage, &midiPage, &uiPage})
        addAndMakeVisible(*page);
    // Over the whole panel when they open, not only over their page.
    addChildComponent(midiPage.getMapDialog());
    addChildComponent(uiPage.getColourProfileDialog());

    showSection(randomisationSection);
}

ZorvVeskRandomisationSettingsContent::~ZorvVeskRandomisationSettingsContent() = default;

ScrollableProfilePage& ZorvVeskRandomisationSettingsContent::getProfilePage(int tab)
{
    switch (clampTab(tab))
    {
        case effectsTab: return effectsPage;
        case lfosTab: return lfosPage;
        case matrixTab: return matrixPage;
        default: return mainPage;
    }
}

// Clamps the index, lights the section and tab buttons like radio groups, and shows the matching
// page. Toggle states are set without notification because a notified change would count as a
// click and call back in here. currentProfileTab is left alone, so returning to the randomisation
// section shows the tab that was last open.
void ZorvVeskRandomisationSettingsContent::showSection(int section)
{
    const auto s = juce::jlimit(0, numSections - 1, section);
    currentSection = s;

    for (int i = 0; i < numSections; ++i)
        sectionButtons[static_cast<size_t>(i)].setToggleState(i == s, juce::dontSendNotification);
    for (int i = 0; i < numProfileTabs; ++i)
    {
        auto& tab = tabButtons[static_cast<size_t>(i)];
        tab.setVisible(s == randomisationSection);
        tab.setToggleState(i == currentProfileTab, juce::dontSendNotification);
        getProfilePage(i).setVisible(s == randomisationSection && i == currentProfileTab);
    }

    midiPage.setVisible(s == midiSection);
    uiPage.setVisible(s == uiSection);
    updatesPage.setVisible(s == updatesSection);
    aboutPage.setVisible(s == aboutSection);
    for (auto* control : std::initializer_list<juce::Component*>{&saveButton, &loadButton, &defaultsButton,
                                                                &presetCombo})
        control->setVisible(s == randomisationSection);

    if (s == midiSection)
        midiPage.refresh();
    else if (s == uiSection)
        uiPage.refresh();
    else if (s == updatesSection)
        updatesPage.refresh();
    else if (s == aboutSection)
        aboutPage.refresh();
}

void ZorvVeskRandomisationSettingsContent::refreshProfilePages()
{
    for (auto* page : {&mainPage, &lfosPage, &matrixPage, &effectsPage})
        page->refreshValues();
}

// The UI page is left out because it listens to the theme manager and refreshes itself when told
// of a change.
void ZorvVeskRandomisationSettingsContent::refreshOnOpening()
{
    aboutPage.refresh();
    midiPage.refresh();
}

void ZorvVeskRandomisationSettingsContent::presetChosen()
{
    const auto id = presetCombo.getSelectedId();
    // Rejects ids outside the built-in presets, such as the 0 that JUCE reports when nothing is
    // selected.
    if (id < randomisationPresetFactory || id > randomisationPresetFull)
        return;
    randomiser.applyRandomisationPreset(id);
    refreshProfilePages();
    repaint();
}

void ZorvVeskRandomisationSettingsContent::restoreDefaults()
{
    randomiser.resetRandomisationProfile();
    // Shows Factory in the combo without running presetChosen, which would apply a preset on top
    // of the reset.
    presetCombo.setSelectedId(randomisationPresetFactory, juce::dontSendNotification);
    refreshProfilePages();
    repaint();
}

void ZorvVeskRandomisationSettingsContent::profileEdited()
{
    // Id 0 is JUCE's empty selection, so the combo falls back to its placeholder text;
    // presetChosen does not run.
    presetCombo.setSelectedId(0, juce::dontSendNotification);
}

// Cuts strips off the top of one shrinking rectangle, so the order of the calls is the layout.
// Hidden controls are placed too, which lets showSection switch pages without a new layout.
void ZorvVeskRandomisationSettingsContent::resized()
{
    const auto width = getWidth();
    auto area = getLocalBounds().reduced(18, 14);
    const auto a = area.getWidth();

    auto header = takeTop(area, 40);
    titleLabel.setBounds(header.withWidth(juce::jlimit(210, 300, width / 4)));
    closeButton.setBounds(header.removeFromRight(juce::jmin(82, header.getWidth())).reduced(2));

    auto sectionRow = takeTop(area, 42);
    // Room for six buttons, HELP included. A panel 1180 wide leaves a row of 1144, whose sixth is
    // 190 and is capped at 150; at 760 the row is 724 and each button gets 120.
    const auto sectionWidth = juce::jmin(a / 6, 150);
    for (auto* button : {&sectionButtons[randomisationSection], &sectionButtons[midiSection],
                         &sectionButtons[uiSection], &sectionButtons[updatesSection], &helpButton,
                         &sectionButtons[aboutSection]})
        button->setBounds(takeLeft(sectionRow, sectionWidth).reduced(2));

    takeTop(area, 6);
    // These pages have no tab row, so they are placed before that strip is cut off and use its
    // space.
    for (auto* page : std::initializer_list<juce::Component*>{&aboutPage, &updatesPage, &midiPage, &uiPage})
        page->setBounds(area);

    auto tabRow = takeTop(area, 38);
    for (auto& tab : tabButtons)
        tab.setBounds(takeLeft(tabRow, 100).reduced(2));
    takeLeft(tabRow, 12);
    // The 80 allows for the combo, which is 70 wider than f. On a panel 1180 wide, 732 remain
    // after the tabs and the gap: (732 - 80) / 4 is 163, held to 140, so the buttons get 140, 140
    // and 104 and the combo 210.
    const auto f = juce::jlimit(90, 140, (tabRow.getWidth() - 80) / 4);
    saveButton.setBounds(takeLeft(tabRow, f).reduced(2));
    loadButton.setBounds(takeLeft(tabRow, f).reduced(2));
    defaultsButton.setBounds(takeLeft(tabRow, juce::jmin(f, 104)).reduced(2));
    presetCombo.setBounds(takeLeft(tabRow, f + 70).reduced(2));

    takeTop(area, 5);
    for (int i = 0; i < numProfileTabs; ++i)
        getProfilePage(i).setBounds(area);

    profileDialog.setBounds(getLocalBounds());
    midiPage.getMapDialog().setBounds(getLocalBounds());
    uiPage.getColourProfileDialog().setBounds(getLocalBounds());
}

// ---------------------------------------------------------------------------------------------

RandomisationSettingsLayer::RandomisationSettingsLayer(ZorvVeskAudioProcessor& owner)
    : content(std::make_unique<ZorvVeskRandomisationSettingsContent>(owner))
{
    setVisible(false);
    setAlwaysOnTop(true);
    content->onClose = [this] { setVisible(false); };
    // Goes through the layer's own member at click time, so the editor may set onShowManual after
    // this constructor has run.
    content->onShowManual = [this] {
        if (onShowManual)
            onShowManual();
    };
    addAndMakeVisible(*content);
}

RandomisationSettingsLayer::~RandomisationSettingsLayer() = default;

// Leaves 25 on each side, within the size limits: a layer of 1000 by 700 gives a panel of 950 by
// 650 at (25, 25). The minimum wins over the layer's size, so a layer 700 wide still gets a panel
// of 760, starting at x = -30.
juce::Rectangle<int> RandomisationSettingsLayer::panelBoundsFor(int layerWidth, int layerHeight)
{
    auto w = juce::jmin(layerWidth - 50, maxPanelWidth);
    if (w <= minPanelWidth)
        w = minPanelWidth;
    auto h = juce::jmin(layerHeight - 50, maxPanelHeight);
    if (h <= minPanelHeight)
        h = minPanelHeight;
    return {layerWidth / 2 - w / 2, layerHeight / 2 - h / 2, w, h};
}

void RandomisationSettingsLayer::placePanel()
{
    panelBounds = panelBoundsFor(getWidth(), getHeight());
    content->setBounds(panelBounds);
    placeStandIn();
}

RandomisationSettingsLayer::PanelStandIn::PanelStandIn()
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
    setVisible(false);
    // Above whatever a later toFront brings up beneath the overlays.
    setAlwaysOnTop(true);
}

void RandomisationSettingsLayer::placeStandIn()
{
    auto* parent = getParentComponent();
    if (standIn.getParentComponent() != parent)
    {
        if (auto* previous = standIn.getParentComponent())
            previous->removeChildComponent(&standIn);
        if (parent != nullptr)
            parent->addChildComponent(standIn);
    }
    if (parent == nullptr)
        return;
    if (parent->getIndexOfChildComponent(&standIn) != parent->getIndexOfChildComponent(this) - 1)
        standIn.toBehind(this);
    // Inside the rounded corners, where the panel's fill is whole.
    standIn.setBounds(panelBounds.reduced(static_cast<int>(panelCornerRadius) / 2) + getPosition());
    standIn.setVisible(isVisible() && !panelBounds.isEmpty());
}

void RandomisationSettingsLayer::moved()
{
    placeStandIn();
}

void RandomisationSettingsLayer::visibilityChanged()
{
    placeStandIn();
    // Hiding the layer by CLOSE or from outside code both end up here, so the about page is told
    // in either case.
    if (!isVisible() && content != nullptr)
        content->getAboutPage().overlayClosed();
}

void RandomisationSettingsLayer::parentHierarchyChanged()
{
    placeStandIn();
}

void RandomisationSettingsLayer::show()
{
    content->refreshProfilePages();
    content->refreshOnOpening();
    setVisible(true);
    toFront(true);
    placePanel();
}

void RandomisationSettingsLayer::resized()
{
    placePanel();
}

void RandomisationSettingsLayer::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(199)));
    const auto panel = panelBounds.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff090d20));
    g.fillRoundedRectangle(panel, panelCornerRadius);
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha(static_cast<juce::uint8>(235)));
    // Moved in by half a pixel so the line runs along pixel centres; jmax keeps the size from
    // going negative while the panel is still empty.
    g.drawRoundedRectangle(panel.getX() + 0.5f, panel.getY() + 0.5f, juce::jmax(panel.getWidth() - 1.0f, 0.0f),
                           juce::jmax(panel.getHeight() - 1.0f, 0.0f), panelCornerRadius, 1.5f);
}
