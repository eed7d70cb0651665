/*
 * Checks how a widget finds out whether it can be seen without asking the window system each time.
 * A source above the widgets holds the window's answer and knows which components lie under an
 * overlay; isOnScreen combines that with the visibility of the widget and its parents. The first
 * test uses a fake source, the second the real editor, whose timer tick refreshes the answer. Both
 * watch windowQueryCount to see when the window system is really asked.
 */
#include "editor/widgets/EditorShowing.h"
#include "editor/shell/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "tests/support/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A source above the widgets, as the editor is, with its answers set by the test.
struct FakeSource : juce::Component, ZorvShowing::Source
{
    bool isWindowShowing() const noexcept override { return windowShowing; }
    // True for one component only and not for its children, so a widget finds out about a covered
    // page only by asking for its parents as well.
    bool isCoveredByOverlay(const juce::Component& c) const noexcept override { return &c == covered; }
    bool windowShowing = true;
    const juce::Component* covered = nullptr;
};

TEST(EditorShowing, WidgetsReadTheSourcesAnswerAndTheirOwnVisibilityWithoutAskingTheWindow)
{
    FakeSource source;
    juce::Component page, panel, widget;
    source.addAndMakeVisible(page);
    page.addAndMakeVisible(panel);
    panel.addAndMakeVisible(widget);
    // A new JUCE component starts hidden. The others were shown when they were added, but nothing
    // adds the source to a parent.
    source.setVisible(true);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool onScreen;
    };
    // In the last case the source itself is named as covered. The widget still counts as on
    // screen, so only components below the source are asked about.
    const Case cases[] = {
        {"everything visible, the window showing", [] {}, true},
        {"the window not showing", [&] { source.windowShowing = false; }, false},
        {"the page hidden", [&] { page.setVisible(false); }, false},
        {"the widget itself hidden", [&] { widget.setVisible(false); }, false},
        {"the source hidden", [&] { source.setVisible(false); }, false},
        {"the page under an overlay", [&] { source.covered = &page; }, false},
        {"the panel under an overlay", [&] { source.covered = &panel; }, false},
        {"an overlay over something else", [&] { source.covered = &source; }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Everything is put back first, so each case differs from a fully visible tree by its own
        // change alone.
        source.windowShowing = true;
        source.covered = nullptr;
        for (auto* component : std::initializer_list<juce::Component*>{&source, &page, &panel, &widget})
            component->setVisible(true);
        c.change();
        const auto queries = ZorvShowing::windowQueryCount();
        EXPECT_EQ(ZorvShowing::isOnScreen(widget), c.onScreen);
        EXPECT_EQ(ZorvShowing::windowQueryCount(), queries) << "the window system is not asked";
    }

    // Without a source above it a component asks the window system itself, and that is counted.
    juce::Component loose;
    // Made visible so that the false below comes from having no window, and not from its own
    // hidden state.
    loose.setVisible(true);
    const auto queries = ZorvShowing::windowQueryCount();
    EXPECT_FALSE(ZorvShowing::isOnScreen(loose));
    EXPECT_EQ(ZorvShowing::windowQueryCount(), queries + 1);
}

TEST(EditorShowing, TheEditorAsksOncePerTickAndItsOverlaysCoverWhatLiesBeneath)
{
    ZorvTest::useTestFont();
    ZorvVeskAudioProcessor processor;
    // The caller owns the new editor. It is declared after the processor and so destroyed first,
    // as an editor must not outlive its processor.
    std::unique_ptr<ZorvVeskAudioProcessorEditor> editor(
        dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);

    // Off the desktop the window system says no; each tick asks once and the widgets follow.
    const auto queries = ZorvShowing::windowQueryCount();
    const auto ticks = editor->getTickCount();
    // The ticks are called by hand, as no message loop runs here to fire the timer.
    for (int i = 0; i < 5; ++i)
        editor->timerCallback();
    EXPECT_EQ(editor->getTickCount(), ticks + 5);
    EXPECT_EQ(ZorvShowing::windowQueryCount(), queries + 5);
    EXPECT_FALSE(editor->isWindowShowing());
    // The rack follows the answer stored by the last tick.
    EXPECT_FALSE(ZorvShowing::isOnScreen(editor->getEffectRack()));

    auto& rack = editor->getEffectRack();
    auto& lfos = editor->getLfoPage();
    auto& settings = editor->getSettingsLayer();
    auto& presets = editor->getPresetLayer();
    auto& root = editor->getLayoutRoot();
    // Nothing is covered at first, so each true below comes from the overlay just opened.
    for (auto* part : std::initializer_list<juce::Component*>{&rack, &lfos, &settings, &presets, &root})
        EXPECT_FALSE(editor->isCoveredByOverlay(*part));

    settings.show();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_TRUE(editor->isCoveredByOverlay(rack));
    EXPECT_TRUE(editor->isCoveredByOverlay(lfos));
    // An overlay covers the pages beneath it, but neither itself nor the layout root.
    EXPECT_FALSE(editor->isCoveredByOverlay(settings));
    EXPECT_FALSE(editor->isCoveredByOverlay(root));
    settings.setVisible(false);

    // The random name gives a folder that does not exist, so the layer has to open without any
    // presets to list.
    presets.showLoad(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("zorv-no-presets-" + juce::Uuid().toString()));
    ASSERT_TRUE(presets.isVisible());
    EXPECT_TRUE(editor->isCoveredByOverlay(rack));
    EXPECT_FALSE(editor->isCoveredByOverlay(presets));
    presets.setVisible(false);
    // No tick has run since the layer was hidden, so cover is worked out from the present
    // visibility and not stored like the window's answer.
    EXPECT_FALSE(editor->isCoveredByOverlay(rack));

    // The manual viewer covers the whole window, the layout root with it.
    editor->getManualViewer().setVisible(true);
    EXPECT_TRUE(editor->isCoveredByOverlay(root));
    EXPECT_FALSE(editor->isCoveredByOverlay(editor->getManualViewer()));
    editor->getManualViewer().setVisible(false);
}
} // namespace
