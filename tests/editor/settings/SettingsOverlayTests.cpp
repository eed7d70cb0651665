/*
 * Tests the settings overlay from its panel placement up to whole editors that open and close with
 * it. A layer centres one content panel, which switches between sections, profile tabs and file
 * dialogs while the settings themselves live in the processor. Most tests click real buttons and
 * then run the message queue, because a triggered click is delivered as a message and has no
 * effect until then. Presets, DEFAULTS and profile files write the processor's profile and refresh
 * the rows, while an edit by the user clears the preset shown in the combo. Later tests cover
 * repainting at rest, pictures of each section, and teardown order.
 */
#include <gtest/gtest.h>

#include "editor/widgets/EditorShowing.h"
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/settings/RandomisationSettingsLayer.h"
#include "processor/PluginProcessor.h"
#include "services/UserFolders.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <memory>
#include <utility>

using Content = ZorvVeskRandomisationSettingsContent;

namespace
{
// Gives each test a processor with its own layer, sized so that the panel has its largest extent.
// The layer starts hidden, and tests that need it open call show() themselves.
class SettingsOverlayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        layer.setLookAndFeel(&lookAndFeel);
        // Leaves room for the full 1180 x 900 panel, which then sits at (110, 50).
        layer.setBounds(0, 0, 1400, 1000);
    }

    void TearDown() override { layer.setLookAndFeel(nullptr); }

    Content& content() { return layer.getContent(); }

    // triggerClick only posts the click. Running the pending messages makes the handler finish
    // before the caller checks anything.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        zorv::test::dispatchPendingMessages();
    }

    // Declaration order matters: the layer uses both the look and feel and the processor, so it
    // comes last and is destroyed first.
    ZorvLookAndFeel lookAndFeel;
    ZorvVeskAudioProcessor processor;
    RandomisationSettingsLayer layer{processor};
};

// Turns a rectangle into text so that a failed comparison prints coordinates.
juce::String describe(juce::Rectangle<int> r)
{
    return r.toString();
}
} // namespace

TEST(SettingsOverlayPlacement, PanelIsCentredWithinItsLimits)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> panel;
    };
    // Each side is the window's minus 50 px, held between 760 and 1180 for the width and between
    // 620 and 900 for the height, and then centred. A width of 1001 gives 951 and x = 25. A width
    // of 700 would give 650, is raised to 760, and so starts at -30.
    const Case cases[] = {
        {700, 600, {-30, -10, 760, 620}},    // smaller than the panel's minimum: it hangs over
        {2000, 1400, {410, 250, 1180, 900}}, // larger than its maximum
        {1001, 801, {25, 25, 951, 751}},     // odd sizes halve toward zero
        {810, 670, {25, 25, 760, 620}},      // exactly the minimum plus the margin
        {811, 671, {25, 25, 761, 621}},
        {0, 0, {-380, -310, 760, 620}},
    };
    // One layer goes through all the sizes in turn, so a panel that remembered an earlier size
    // would show up here.
    ZorvVeskAudioProcessor processor;
    RandomisationSettingsLayer layer(processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        // The static calculation and the live layer must agree, and the content has to fill
        // exactly the panel rectangle.
        EXPECT_EQ(describe(RandomisationSettingsLayer::panelBoundsFor(c.width, c.height)), describe(c.panel));
        layer.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(describe(layer.getPanelBounds()), describe(c.panel));
        EXPECT_EQ(describe(layer.getContent().getBounds()), describe(c.panel));
    }
}

TEST_F(SettingsOverlayFixture, LayerStartsHiddenOnTopAndOpensWhereItWasLeft)
{
    EXPECT_FALSE(layer.isVisible());
    EXPECT_TRUE(layer.isAlwaysOnTop());

    layer.show();
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(describe(layer.getPanelBounds()), describe({110, 50, 1180, 900}));

    // Leaves a section other than the first one selected when the layer closes, so a reset on
    // reopening would be noticed.
    click(content().getSectionButton(Content::updatesSection));
    click(content().getCloseButton());
    EXPECT_FALSE(layer.isVisible());

    layer.show();
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(content().getCurrentSection(), Content::updatesSection);
    EXPECT_TRUE(content().getUpdatesPage().isVisible());
}

TEST(SettingsOverlayLayout, ContentRectanglesOfAFullSizePanel)
{
    ZorvVeskAudioProcessor processor;
    Content content(processor);
    content.setBounds(0, 0, 1180, 900);

    struct Case
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    // The area keeps 18 px on either side and 14 px below: 1180 - 36 = 1144 and 900 - 102 - 14 =
    // 784. Profile pages start 43 px lower, below the row of tabs and file buttons, and lose the
    // same 43 px of height.
    const juce::Rectangle<int> sectionArea{18, 102, 1144, 784};
    const juce::Rectangle<int> profileArea{18, 145, 1144, 741};
    // Section buttons repeat every 150 px, 146 px of button and 4 px of gap, with HELP taking the
    // fifth place. The dialogs cover the whole content rather than the section area, including
    // those handed out by the MIDI and UI pages.
    const Case cases[] = {
        {"title", content.getTitleLabel(), {18, 14, 295, 40}},
        {"CLOSE", content.getCloseButton(), {1082, 16, 78, 36}},
        {"RANDOMISATION", content.getSectionButton(Content::randomisationSection), {20, 56, 146, 38}},
        {"MIDI", content.getSectionButton(Content::midiSection), {170, 56, 146, 38}},
        {"UI", content.getSectionButton(Content::uiSection), {320, 56, 146, 38}},
        {"UPDATES", content.getSectionButton(Content::updatesSection), {470, 56, 146, 38}},
        {"HELP", content.getHelpButton(), {620, 56, 146, 38}},
        {"ABOUT", content.getSectionButton(Content::aboutSection), {770, 56, 146, 38}},
        {"MAIN tab", content.getTabButton(Content::mainTab), {20, 104, 96, 34}},
        {"EFFECTS tab", content.getTabButton(Content::effectsTab), {120, 104, 96, 34}},
        {"LFOs tab", content.getTabButton(Content::lfosTab), {220, 104, 96, 34}},
        {"MATRIX tab", content.getTabButton(Content::matrixTab), {320, 104, 96, 34}},
        {"SAVE SETTINGS", content.getSaveButton(), {432, 104, 136, 34}},
        {"LOAD SETTINGS", content.getLoadButton(), {572, 104, 136, 34}},
        {"DEFAULTS", content.getDefaultsButton(), {712, 104, 100, 34}},
        {"preset combo", content.getPresetCombo(), {816, 104, 206, 34}},
        {"about page", content.getAboutPage(), sectionArea},
        {"updates page", content.getUpdatesPage(), sectionArea},
        {"MIDI page", content.getMidiPage(), sectionArea},
        {"UI page", content.getUiPage(), sectionArea},
        {"MAIN page", content.getProfilePage(Content::mainTab), profileArea},
        {"EFFECTS page", content.getProfilePage(Content::effectsTab), profileArea},
        {"LFOs page", content.getProfilePage(Content::lfosTab), profileArea},
        {"MATRIX page", content.getProfilePage(Content::matrixTab), profileArea},
        {"profile dialog", content.getProfileDialog(), {0, 0, 1180, 900}},
        {"MIDI map dialog", content.getMidiPage().getMapDialog(), {0, 0, 1180, 900}},
        {"colour profile dialog", content.getUiPage().getColourProfileDialog(), {0, 0, 1180, 900}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.component.getBounds()), describe(c.bounds));
    }

    // The smallest panel: the file buttons shrink to their floor, the section buttons to a sixth.
    content.setBounds(0, 0, 760, 620);
    // The row has 760 - 40 = 720 px for six buttons, 120 px each including the 4 px gap, which
    // leaves 116. On the full-size panel a sixth would be 190 px, so the 150 px limit applies
    // there.
    EXPECT_EQ(describe(content.getSectionButton(Content::midiSection).getBounds()), describe({140, 56, 116, 38}));
    // A quarter of the width would be 190 px, so the title keeps its 210 px minimum. At 1180 px
    // the quarter, 295, applies.
    EXPECT_EQ(describe(content.getTitleLabel().getBounds()), describe({18, 14, 210, 40}));
    EXPECT_EQ(describe(content.getSaveButton().getBounds()), describe({432, 104, 86, 34}));
    EXPECT_EQ(describe(content.getDefaultsButton().getBounds()), describe({612, 104, 86, 34}));
    // The combo takes what is left over: it starts 4 px after DEFAULTS and ends 20 px before the
    // panel's edge, so at this size only 38 px remain.
    EXPECT_EQ(describe(content.getPresetCombo().getBounds()), describe({702, 104, 38, 34}));
}

TEST(SettingsOverlayLayout, ControlsCarryTheirCaptionsAndTooltips)
{
    ZorvVeskAudioProcessor processor;
    Content content(processor);
    EXPECT_EQ(content.getTitleLabel().getText(), "ZORVVESK SETTINGS");
    // Listed in the order of the section indices. HELP is absent because it selects no section,
    // although its button stands between UPDATES and ABOUT.
    const juce::StringArray sections{"RANDOMISATION", "MIDI", "UI", "UPDATES", "ABOUT"};
    for (int i = 0; i < Content::numSections; ++i)
    {
        EXPECT_EQ(content.getSectionButton(i).getButtonText(), sections[i]);
        EXPECT_TRUE(content.getSectionButton(i).getTooltip().isEmpty());
    }
    const juce::StringArray tabs{"MAIN", "EFFECTS", "LFOs", "MATRIX"};
    for (int i = 0; i < Content::numProfileTabs; ++i)
    {
        EXPECT_EQ(content.getTabButton(i).getButtonText(), tabs[i]);
        EXPECT_TRUE(content.getTabButton(i).getTooltip().isEmpty());
    }
    // Only the start or a key word of each tooltip is compared, so the rest of the wording can
    // change without touching this test.
    EXPECT_TRUE(content.getHelpButton().getTooltip().startsWith("HELP opens the ZorvVesk user manual"));
    EXPECT_TRUE(content.getSaveButton().getTooltip().contains(".zvsettings"));
    EXPECT_TRUE(content.getLoadButton().getTooltip().contains("CANCEL restores"));
    EXPECT_TRUE(content.getDefaultsButton().getTooltip().startsWith("DEFAULTS restores"));
    EXPECT_TRUE(content.getCloseButton().getTooltip().isEmpty());

    auto& combo = content.getPresetCombo();
    // Id 0 is how a JUCE combo box says that nothing is selected, so a new panel claims no preset.
    EXPECT_EQ(combo.getSelectedId(), 0);
    EXPECT_EQ(combo.getTextWhenNothingSelected(), "RANDOMISATION PRESET");
    // A property that was not set converts to false, so this also proves that the property exists.
    EXPECT_TRUE(static_cast<bool>(combo.getProperties()["zorvButtonStyle"]));
    const juce::StringArray presets{"Factory", "Micro-adjust", "Light", "Medium", "Strong", "Full"};
    ASSERT_EQ(combo.getNumItems(), presets.size());
    for (int i = 0; i < presets.size(); ++i)
    {
        // Item ids are the position plus one, which keeps 0 free for "nothing selected". The tests
        // elsewhere pass the preset constants directly as these ids.
        EXPECT_EQ(combo.getItemId(i), i + 1);
        EXPECT_EQ(combo.getItemText(i), presets[i]);
    }
}

TEST(SettingsOverlaySections, EachSectionShowsExactlyItsControlsAndPages)
{
    ZorvVeskAudioProcessor processor;
    Content content(processor);
    content.setBounds(0, 0, 1180, 900);

    // Everything a section may show or hide, and for which (section, tab) it is visible.
    struct Item
    {
        // Pairs a component with the rule for when it shows, so the loops below can check the
        // whole panel in each combination of section and tab. A new control needs an entry here to
        // be covered.
        const char* name;
        juce::Component* component;
        std::function<bool(int section, int tab)> visible;
    };
    const auto onRandomisation = [](int s, int) { return s == Content::randomisationSection; };
    const auto always = [](int, int) { return true; };
    // Dialogs are expected to stay hidden throughout, because switching sections must not open
    // one. isVisible() reports a component's own flag, so a page counts as hidden only if it was
    // switched off itself.
    std::vector<Item> items{
        {"title", &content.getTitleLabel(), always},
        {"HELP", &content.getHelpButton(), always},
        {"CLOSE", &content.getCloseButton(), always},
        {"SAVE SETTINGS", &content.getSaveButton(), onRandomisation},
        {"LOAD SETTINGS", &content.getLoadButton(), onRandomisation},
        {"DEFAULTS", &content.getDefaultsButton(), onRandomisation},
        {"preset combo", &content.getPresetCombo(), onRandomisation},
        {"MIDI page", &content.getMidiPage(), [](int s, int) { return s == Content::midiSection; }},
        {"UI page", &content.getUiPage(), [](int s, int) { return s == Content::uiSection; }},
        {"updates page", &content.getUpdatesPage(), [](int s, int) { return s == Content::updatesSection; }},
        {"about page", &content.getAboutPage(), [](int s, int) { return s == Content::aboutSection; }},
        {"profile dialog", &content.getProfileDialog(), [](int, int) { return false; }},
        {"MIDI map dialog", &content.getMidiPage().getMapDialog(), [](int, int) { return false; }},
        {"colour profile dialog", &content.getUiPage().getColourProfileDialog(), [](int, int) { return false; }},
    };
    for (int i = 0; i < Content::numSections; ++i)
        items.push_back({"section button", &content.getSectionButton(i), always});
    for (int t = 0; t < Content::numProfileTabs; ++t)
    {
        items.push_back({"tab", &content.getTabButton(t), onRandomisation});
        // The tab index is captured by value, since the rule runs long after this loop variable is
        // gone.
        items.push_back({"profile page", &content.getProfilePage(t),
                         [t](int s, int tab) { return s == Content::randomisationSection && tab == t; }});
    }

    for (int tab = 0; tab < Content::numProfileTabs; ++tab)
    {
        // Picks the tab first and then walks through the sections, so the choice of tab has to
        // survive visits to sections where the tabs are hidden.
        content.getTabButton(tab).triggerClick();
        zorv::test::dispatchPendingMessages();
        for (int section = 0; section < Content::numSections; ++section)
        {
            content.showSection(section);
            SCOPED_TRACE("section " + juce::String(section) + ", tab " + juce::String(tab));
            for (const auto& item : items)
                EXPECT_EQ(item.component->isVisible(), item.visible(section, tab)) << item.name;
            // Exactly one section button is lit. The chosen tab button stays lit as well, even in
            // the sections that do not show it.
            for (int i = 0; i < Content::numSections; ++i)
                EXPECT_EQ(content.getSectionButton(i).getToggleState(), i == section);
            for (int t = 0; t < Content::numProfileTabs; ++t)
                EXPECT_EQ(content.getTabButton(t).getToggleState(), t == tab);
        }
    }
}

TEST(SettingsOverlaySections, TabsReturnToRandomisationAndIndicesAreClamped)
{
    ZorvVeskAudioProcessor processor;
    Content content(processor);

    // Chooses a tab and then leaves the section, so that the way back can show whether the choice
    // was kept.
    content.getTabButton(Content::lfosTab).triggerClick();
    zorv::test::dispatchPendingMessages();
    content.getSectionButton(Content::updatesSection).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(content.getProfilePage(Content::lfosTab).isVisible());

    // A tab click always lands on the RANDOMISATION section; the section button keeps the tab.
    content.getSectionButton(Content::randomisationSection).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(content.getCurrentProfileTab(), Content::lfosTab);
    EXPECT_TRUE(content.getProfilePage(Content::lfosTab).isVisible());

    content.showSection(Content::aboutSection);
    content.getTabButton(Content::matrixTab).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(content.getCurrentSection(), Content::randomisationSection);
    EXPECT_TRUE(content.getProfilePage(Content::matrixTab).isVisible());

    // An index outside the range goes to the nearest end: -4 selects the first section and 17 the
    // last.
    content.showSection(-4);
    EXPECT_EQ(content.getCurrentSection(), Content::randomisationSection);
    content.showSection(17);
    EXPECT_EQ(content.getCurrentSection(), Content::aboutSection);
    EXPECT_TRUE(content.getAboutPage().isVisible());
}

TEST_F(SettingsOverlayFixture, HelpReachesTheManualOnlyWhenSetAndCloseHides)
{
    layer.show();
    // onShowManual has not been assigned yet, so the button must cope with an empty callback, and
    // the layer stays open.
    click(content().getHelpButton()); // nothing set: nothing happens
    EXPECT_TRUE(layer.isVisible());

    int manuals = 0;
    layer.onShowManual = [&manuals] { ++manuals; };
    click(content().getHelpButton());
    EXPECT_EQ(manuals, 1);
    EXPECT_TRUE(layer.isVisible());

    click(content().getCloseButton());
    EXPECT_FALSE(layer.isVisible());
    EXPECT_EQ(manuals, 1);
}

TEST_F(SettingsOverlayFixture, PresetComboAppliesProfilesAndDefaultsShowsFactory)
{
    auto& profile = processor.getRandomiser().getRandomisationProfile();
    auto& combo = content().getPresetCombo();
    // A bias that is not the default, so a preset that overwrote the order probabilities would be
    // caught. The array is copied next, because a reference would change along with the profile.
    profile.orderBias[3] = 0.8f;
    const auto orderBias = profile.orderBias;

    // The synchronous notification runs the combo's handler before the call returns, so the
    // profile can be read straight away.
    combo.setSelectedId(randomisationPresetLight, juce::sendNotificationSync);
    EXPECT_EQ(combo.getText(), "Light");
    EXPECT_EQ(profile.orderBias, orderBias); // effect order probabilities are left alone
    // Samples the first and last shown entries of several groups: index 22 is the last effect with
    // a row and index 10 the last modulation source.
    EXPECT_FLOAT_EQ(profile.allAmount[0], 0.15f);
    EXPECT_FLOAT_EQ(profile.randomiseAmounts[22], 0.15f);
    EXPECT_FLOAT_EQ(profile.headerRandom[10], 0.15f);
    EXPECT_FLOAT_EQ(profile.matrixRandomRight, 0.15f);
    EXPECT_EQ(profile.allAmount[23], 0.0f); // the Multiband Panner's entries have no rows
    EXPECT_EQ(profile.nudgeAmounts[23], 0.0f);

    // Picking the item that is already shown is no change.
    profile.allAmount[0] = 0.9f;
    combo.setSelectedId(randomisationPresetLight, juce::sendNotificationSync);
    // The combo reports a selection only when the id changes, so the hand-written 0.9 survives the
    // second pick of Light.
    EXPECT_FLOAT_EQ(profile.allAmount[0], 0.9f);

    combo.setSelectedId(randomisationPresetFull, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(profile.allAmount[0], 1.0f);
    EXPECT_TRUE(processor.getRandomiser().isRandomisationSettingsSavePending());

    // Unlike a preset, DEFAULTS restores the order probabilities as well, so the 0.8 set at the
    // start disappears here.
    click(content().getDefaultsButton());
    const RandomisationProfile defaults;
    EXPECT_EQ(profile.allAmount, defaults.allAmount);
    EXPECT_EQ(profile.orderBias, defaults.orderBias);
    EXPECT_EQ(profile.headerRandom, defaults.headerRandom);
    EXPECT_EQ(combo.getSelectedId(), randomisationPresetFactory);
    EXPECT_EQ(combo.getText(), "Factory");

    // DEFAULTS selects Factory without running the combo's handler.
    profile.allAmount[5] = 0.01f;
    // The combo already shows Factory, so selecting it again would report no change. The profile
    // can be restored here only if the button resets it directly.
    click(content().getDefaultsButton());
    EXPECT_EQ(profile.allAmount[5], defaults.allAmount[5]);
}

TEST_F(SettingsOverlayFixture, PresetsShowOnThePagesAndAnyEditClearsTheCombo)
{
    auto& combo = content().getPresetCombo();
    auto& orderSection = content().getProfilePage(Content::effectsTab).getSection(0);
    ASSERT_EQ(orderSection.getTitleLabel().getText(), "EFFECT ORDER PROBABILITIES");
    // Kept for comparison after the preset, which must not move the order rows.
    const auto orderBefore = orderSection.getRow(2).getSlider().getValue();

    combo.setSelectedId(randomisationPresetLight, juce::sendNotificationSync);
    EXPECT_EQ(combo.getText(), "Light");
    // Every row but the order probabilities now shows the level.
    for (int tab = 0; tab < Content::numProfileTabs; ++tab)
    {
        auto& page = content().getProfilePage(tab);
        ASSERT_GT(page.getNumSections(), 0);
        for (int s = 0; s < page.getNumSections(); ++s)
        {
            auto& section = page.getSection(s);
            SCOPED_TRACE(section.getTitleLabel().getText());
            for (int r = 0; r < section.getNumRows(); ++r)
            {
                auto& slider = section.getRow(r).getSlider();
                // Identifies the section by address, since it is the one section on these pages
                // that the preset skips. Its sliders must still agree with their own floats.
                if (&section == &orderSection)
                    EXPECT_NEAR(slider.getValue(), orderSection.getRow(r).getBoundValue(), 1e-6);
                else
                    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "15%");
            }
        }
    }
    EXPECT_NEAR(orderSection.getRow(2).getSlider().getValue(), orderBefore, 1e-6);

    // A row moved by the user clears the combo, so the same preset applies again.
    auto& row = content().getProfilePage(Content::mainTab).getSection(0).getRow(0);
    // Sent as a notifying change, as a drag would be. The profile no longer matches the preset, so
    // the combo must stop naming one.
    row.getSlider().setValue(0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(row.getBoundValue(), 0.6f);
    EXPECT_EQ(combo.getSelectedId(), 0);
    EXPECT_EQ(combo.getText(), "");
    // With the selection at 0, picking Light is a change again and its handler runs. Without the
    // clearing, this pick would be ignored and the row would stay at 0.6.
    combo.setSelectedId(randomisationPresetLight, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(row.getBoundValue(), 0.15f);
    EXPECT_NEAR(row.getSlider().getValue(), 0.15, 1e-6);

    // DEFAULTS shows Factory and puts every row back; a section dice clears it again.
    click(content().getDefaultsButton());
    EXPECT_EQ(combo.getText(), "Factory");
    // Exact equality shows that refreshing the sliders did not write a rounded value back into the
    // profile.
    EXPECT_EQ(row.getBoundValue(), RandomisationProfile().allAmount[0]);
    EXPECT_NEAR(row.getSlider().getValue(), row.getBoundValue(), 1e-6);
    // A roll counts as an edit even though no slider was touched by hand, so it clears the combo
    // too.
    content().getProfilePage(Content::lfosTab).getSection(1).rollDice();
    EXPECT_EQ(combo.getSelectedId(), 0);
}

TEST_F(SettingsOverlayFixture, ProfileFileButtonsOpenTheDialogAndAnAuditionClearsThePreset)
{
    // The folder in which the dialog must open. It is checked to exist after the first click on
    // SAVE, and the profile written further down relies on that.
    const auto folder = ZorvFolders::documentsRoot()
                            .getChildFile("ZorvVesk")
                            .getChildFile("Randomisation Settings");
    auto& dialog = content().getProfileDialog();
    layer.show();
    EXPECT_FALSE(dialog.isVisible());

    click(content().getSaveButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getMode(), UserFileDialog::saving);
    EXPECT_EQ(dialog.getFolder(), folder);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(dialog.getBounds(), content().getLocalBounds());
    click(dialog.getCancelButton());
    EXPECT_FALSE(dialog.isVisible());

    // A profile on disk whose amounts differ from the current ones.
    RandomisationProfile stored;
    // A level that none of the presets used here has, so the loaded file can be told apart from
    // Strong at 0.77 and Light at 0.15.
    stored.setAllAmounts(0.33f);
    ASSERT_TRUE(folder.getChildFile("Gentle.zvsettings").replaceWithText(stored.toValueTree().createXml()->toString()));

    auto& combo = content().getPresetCombo();
    combo.setSelectedId(randomisationPresetStrong, juce::sendNotificationSync);
    click(content().getLoadButton());
    ASSERT_EQ(dialog.getMode(), UserFileDialog::browsing);
    // Expects just the one file written above, so the folder must hold no profiles from earlier
    // runs.
    ASSERT_EQ(dialog.getFiles().size(), 1u);
    // Selecting a row is enough to load the profile into the processor; no confirmation is needed
    // for the audition.
    dialog.getFileList().selectRow(0);
    EXPECT_FLOAT_EQ(processor.getRandomiser().getRandomisationProfile().allAmount[0], 0.33f);
    EXPECT_EQ(combo.getSelectedId(), 0); // the audition is no built-in preset any more

    // CANCEL restores the profile from before browsing, and the combo stays cleared.
    combo.setSelectedId(randomisationPresetLight, juce::dontSendNotification);
    // Light was put into the combo without a notification, so it is displayed but not applied.
    // Cancelling must bring back 0.77, the Strong level from before browsing, and must clear the
    // combo itself.
    click(dialog.getCancelButton());
    EXPECT_FLOAT_EQ(processor.getRandomiser().getRandomisationProfile().allAmount[0], 0.77f);
    EXPECT_EQ(combo.getSelectedId(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SettingsOverlayFixture, PagesDialogsCoverThePanelAndTheSliderModesLiveInTheProcessor)
{
    layer.show();
    click(content().getSectionButton(Content::midiSection));
    auto& mapDialog = content().getMidiPage().getMapDialog();
    // The dialog is a child of the content, not of the MIDI page. It can therefore cover the whole
    // panel, and it stays visible when its page is hidden.
    EXPECT_EQ(mapDialog.getParentComponent(), &content());
    click(content().getMidiPage().getSaveMapButton());
    EXPECT_TRUE(mapDialog.isVisible());
    EXPECT_EQ(mapDialog.getBounds(), content().getLocalBounds());
    // Another section leaves an open dialog as it is.
    click(content().getSectionButton(Content::aboutSection));
    // Only the dialog's own buttons close it, so a half-finished file choice is not lost by
    // looking at another section.
    EXPECT_TRUE(mapDialog.isVisible());
    click(mapDialog.getCancelButton());
    EXPECT_FALSE(mapDialog.isVisible());

    click(content().getSectionButton(Content::uiSection));
    auto& colourDialog = content().getUiPage().getColourProfileDialog();
    EXPECT_EQ(colourDialog.getParentComponent(), &content());
    click(content().getUiPage().getLoadButton());
    EXPECT_TRUE(colourDialog.isVisible());
    EXPECT_EQ(colourDialog.getBounds(), content().getLocalBounds());
    click(colourDialog.getCancelButton());
    EXPECT_FALSE(colourDialog.isVisible());

    // Compares pointers: the page works directly on the processor's array, so the modes outlast
    // the page and the processor must outlive it.
    EXPECT_EQ(content().getUiPage().brightnessModeFlags, processor.uiBrightnessModes.data());
}

TEST_F(SettingsOverlayFixture, OpeningRefreshesTheAboutPageButNotTheUpdatesPage)
{
    auto& about = content().getAboutPage();
    layer.show();
    const auto first = about.getSayingsText();
    EXPECT_FALSE(first.isEmpty());
    bool changed = false;
    // A reopening may bring the same text again, so several attempts are allowed and one different
    // text is enough.
    for (int i = 0; i < 5 && !changed; ++i)
    {
        // Calls the close callback directly, which needs no message dispatch. The text has to be
        // available while the about page is hidden, although its text field is not.
        layer.getContent().onClose();
        EXPECT_EQ(about.getSayingsBox(), nullptr);
        layer.show();
        changed = about.getSayingsText() != first;
    }
    EXPECT_TRUE(changed);
    // Shown, the page puts them into a field of its own.
    click(content().getSectionButton(Content::aboutSection));
    // The field exists only while the about section shows: it is null before this click and again
    // after leaving the section.
    ASSERT_NE(about.getSayingsBox(), nullptr);
    EXPECT_EQ(about.getSayingsBox()->getText(), about.getSayingsText());
    click(content().getSectionButton(Content::updatesSection));
    EXPECT_EQ(about.getSayingsBox(), nullptr);

    // Leaves the updates section selected while closing, so the next show() reopens on that page.
    // This is the case in which a stale status would be visible.
    click(content().getSectionButton(Content::updatesSection));
    click(content().getCloseButton());
    ZorvUpdate::ManifestVerdict verdict;
    verdict.succeeded = true;
    processor.getUpdateService().recordCheckResult(verdict, true, processor.getUpdateService().getGeneration());
    const auto upToDate = processor.getUpdateService().getStatusText();
    // Confirms that the page is behind the service. If the texts already matched, the checks below
    // could not tell whether a refresh took place.
    ASSERT_NE(content().getUpdatesPage().getStatusLabel().getText(), upToDate);

    layer.show();
    // Opening alone must not update the status. The click that follows refreshes it even though
    // the section is already the current one.
    EXPECT_NE(content().getUpdatesPage().getStatusLabel().getText(), upToDate);
    click(content().getSectionButton(Content::updatesSection));
    EXPECT_EQ(content().getUpdatesPage().getStatusLabel().getText(), upToDate);
}

TEST_F(SettingsOverlayFixture, SteadyOverlayAsksForNoRepaints)
{
    // The layer in a window that shows, as the editor's answer says: only what shows repaints.
    struct ShownWindow : juce::Component, ZorvShowing::Source
    {
        // Answers the visibility question in place of an editor. The test flips the flag below to
        // simulate a window that is not on screen.
        bool isWindowShowing() const noexcept override { return showing; }
        bool isCoveredByOverlay(const juce::Component&) const noexcept override { return false; }
        bool showing = true;
    } window;
    window.setBounds(layer.getBounds());
    window.addAndMakeVisible(layer);
    window.setVisible(true);

    double now = 1000.0;
    auto& slideshow = content().getAboutPage().getSlideshow();
    // Replaces the real clock, so the slideshow's timing depends only on this variable and no test
    // time is spent waiting.
    slideshow.setClock([&now] { return now; });
    layer.show();
    click(content().getSectionButton(Content::aboutSection));
    // Paints once before counting, so that work left over from opening the layer is not mistaken
    // for a repaint at rest.
    zorv::test::paintComponent(layer);

    int repaints = 0;
    zorv::test::countRepaints(layer, repaints);
    // Forty ticks of 50 ms make two seconds, well within the ten-second hold of the first slide,
    // so neither the slideshow nor the unchanged status may ask for a repaint.
    for (int tick = 0; tick < 40; ++tick)
    {
        now += 50.0;
        slideshow.tick();
        content().getUpdatesPage().refresh();
    }
    EXPECT_EQ(repaints, 0);

    // The cross-fade is movement: it repaints, unless the window does not show.
    now = 1000.0 + 10500.0;
    // At 10.5 seconds the fade has been running for half a second, so a picture change is due and
    // only the hidden window can hold the repaint back.
    window.showing = false;
    slideshow.tick();
    EXPECT_EQ(repaints, 0);
    window.showing = true;
    now += 50.0;
    slideshow.tick();
    EXPECT_GT(repaints, 0);

    // Painted as a window paints after each tick: the next slide's ten-second hold asks for
    // nothing, and its two-second fade for a frame every other tick, twenty in all.
    zorv::test::countRepaintsWhilePainting(layer, repaints);
    // Twelve seconds is where the first hold of ten seconds and its fade of two end, so the second
    // slide starts here.
    now = 1000.0 + 12000.0;
    slideshow.tick();
    zorv::test::paintComponent(layer);
    // Stays at -1 if the loop never reaches the 22-second mark, which would fail the check for 0.
    int holdFrames = -1;
    repaints = 0;
    for (now += 50.0; now < 1000.0 + 24000.0; now += 50.0)
    {
        // Takes the hold's count and restarts the counter before the fade's first tick. The exact
        // comparison is sound, because multiples of 50 are represented exactly in a double. The
        // fade then has the 40 ticks from 22.00 to 23.95 seconds.
        if (juce::exactlyEqual(now, 1000.0 + 22000.0))
            holdFrames = std::exchange(repaints, 0);
        slideshow.tick();
        zorv::test::paintComponent(layer);
    }
    EXPECT_EQ(holdFrames, 0);
    EXPECT_EQ(repaints, 20);
    // The loop stops before 24 seconds, when the next slide would take over, so the second slide
    // is still current.
    EXPECT_EQ(slideshow.currentPosition(), 1);
    // The layer belongs to the fixture and outlives this test's counter and window, so it is
    // detached from both before they go.
    layer.setCachedComponentImage(nullptr);
    window.removeChildComponent(&layer);
}

TEST_F(SettingsOverlayFixture, PicturesOfEverySection)
{
    layer.show();
    // File names by section index, in the same order as the section constants.
    const char* names[] = {"randomisation", "midi", "ui", "updates", "about"};
    for (int section = 0; section < Content::numSections; ++section)
    {
        content().showSection(section);
        // In this window the panel starts at (110, 50), so pixel (40, 20) lies in the dimmed area.
        // Pixel (700, 70) is (590, 20) inside the panel, a bare spot between the title and CLOSE.
        const auto picture = zorv::test::paintComponent(layer);
        EXPECT_TRUE(zorv::test::writeSnapshot(picture, juce::String("settings-overlay-") + names[section] + ".png")
                        .existsAsFile());
        // The dim around the panel and the panel's own ground.
        EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(40, 20), juce::Colours::black, 2));
        EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(700, 70), juce::Colour(0xff090d20), 2));
    }

    // The profile browser over the panel.
    content().showSection(Content::randomisationSection);
    click(content().getLoadButton());
    EXPECT_TRUE(zorv::test::writeSnapshot(zorv::test::paintComponent(layer), "settings-overlay-profile-browser.png")
                    .existsAsFile());
    // Closes the browser so that it does not cover the panel in the next picture.
    click(content().getProfileDialog().getCancelButton());

    // The smallest panel in a small window.
    layer.setBounds(0, 0, 810, 670);
    content().showSection(Content::randomisationSection);
    EXPECT_TRUE(zorv::test::writeSnapshot(zorv::test::paintComponent(layer), "settings-overlay-smallest.png")
                    .existsAsFile());
}

TEST(SettingsOverlayEditor, EditorsOpenAndCloseWithTheOverlayOpen)
{
    // This test runs without a fixture, so it resets the shared colour tables itself.
    ZorvTheme::resetColourTables();
    auto processor = std::make_unique<ZorvVeskAudioProcessor>();
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // createEditor hands over a raw pointer that the caller owns. The cast below is only a
        // view of the same object and must not be used after the reset.
        std::unique_ptr<juce::AudioProcessorEditor> base(processor->createEditor());
        auto* editor = dynamic_cast<ZorvVeskAudioProcessorEditor*>(base.get());
        ASSERT_NE(editor, nullptr);
        auto& layer = editor->getSettingsLayer();
        EXPECT_FALSE(layer.isVisible());
        layer.show();
        ASSERT_TRUE(layer.isVisible());
        // Twelve cycles over five sections open each section at least twice.
        layer.getContent().showSection(cycle % Content::numSections);
        // Cycles 0, 3, 6 and 9 also start an update check. The click is only posted here and runs
        // when the messages are dispatched further down.
        if (cycle % 3 == 0)
            layer.getContent().getUpdatesPage().getCheckButton().triggerClick();
        // Paints the whole editor with the overlay open, so each section's painting is exercised
        // before it is torn down.
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g(image);
            editor->paintEntireComponent(g, true);
        }
        zorv::test::dispatchPendingMessages();
        // The editor must go before its processor. Nothing waits for the check to finish, so its
        // result may arrive after the page that asked for it has gone.
        base.reset(); // the overlay goes with its editor, a check possibly still running
        // Every second cycle gets a new processor, so editors open both on a fresh one and on one
        // that has already served an editor.
        if (cycle % 2 == 1)
            processor = std::make_unique<ZorvVeskAudioProcessor>();
    }
    // Once the processor is gone too, the remaining messages are delivered. A callback that still
    // refers to a destroyed object would be run here and not after the test.
    processor.reset();
    zorv::test::dispatchPendingMessages();
}
