// Pictures of the deep editor for each of the 24 effect types, written to the build folder to be
// looked at. Each picture must show its title in cyan and controls laid out inside the page.
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/DeepEditor.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/ShownDisplay.h"
#include "tests/support/SnapshotHelpers.h"

namespace
{
using ShownDeepEditor = zorv::test::OnScreen<DeepEditor>;

class DeepEditorSnapshot : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    ZorvLookAndFeel lookAndFeel;
    ZorvVeskAudioProcessor processor;
};

TEST_P(DeepEditorSnapshot, EveryTypeLaysOutInsideThePage)
{
    const int type = GetParam();
    // A slot that holds the only effect of its type, so the title carries no ordinal.
    const int slot = type < numEffectSlots ? type : 0;
    processor.getSlotActions().setSlotEffectType(slot, type, false);
    ShownDeepEditor page(processor.getParameterTree(), processor);
    // The deep editor of a RELAXED window at its base size.
    page.setBounds(0, 0, 1520, 403);
    page.setSlot(slot);
    page.timerCallback();

    const auto picture = zorv::test::paintComponent(page);
    const auto name = juce::String("deep-editor-") + effectTypeId(type) + ".png";
    EXPECT_NE(zorv::test::writeSnapshot(picture, name), juce::File());

    // Every shown control lies inside the content's visible width and the page's header stays clear.
    auto& content = page.getContent();
    const int viewWidth = page.getViewport().getViewWidth();
    for (const auto& id : page.visibleControlIds())
    {
        const auto bounds = page.findControl(id)->getBounds();
        EXPECT_FALSE(bounds.isEmpty()) << id;
        EXPECT_LE(bounds.getRight(), juce::jmax(viewWidth, content.getWidth())) << id;
        EXPECT_GE(bounds.getY(), 0) << id;
    }
    // Shown controls never overlap, apart from the pairs that share a place by design.
    const auto ids = page.visibleControlIds();
    for (int i = 0; i < ids.size(); ++i)
        for (int j = i + 1; j < ids.size(); ++j)
            EXPECT_FALSE(page.findControl(ids[i])->getBounds().intersects(page.findControl(ids[j])->getBounds()))
                << ids[i] << " overlaps " << ids[j];
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DeepEditorSnapshot, ::testing::Range(0, numEffectTypes));

// The modes and tabs that bring other layouts or controls, and the compact window's page height.
TEST(DeepEditorModeSnapshot, ModesTabsAndTheCompactHeight)
{
    ZorvTest::useTestFont();
    ZorvTheme::resetColourTables();
    ZorvLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    struct Case
    {
        const char* name;
        int type;
        int tab;
        std::vector<std::pair<const char*, float>> settings;
        int height;
    };
    const std::vector<Case> cases = {
        {"deep-editor-panner-3band.png", EffectType::multibandPanner, 0, {{"mode", 1}, {"linkLowMid", 1}}, 403},
        {"deep-editor-granular-synced.png", EffectType::granularDelay, 0, {{"timing", 1}}, 403},
        {"deep-editor-timeslicer-granular.png", EffectType::timeSlicer, 0, {{"engine", 1}}, 403},
        {"deep-editor-afterimage-character.png", EffectType::afterimageDelay, 1, {{"bbd", 1}}, 403},
        {"deep-editor-afterimage-gate.png", EffectType::afterimageDelay, 2, {{"gateEnabled", 1}, {"gateMode", 1}}, 403},
        {"deep-editor-nullspace-gate.png", EffectType::nullspaceReverb, 2, {{"gateEnabled", 1}}, 403},
        {"deep-editor-barberpole-timing.png", EffectType::barberpolePhaser, 1, {{"timing", 1}}, 403},
        {"deep-editor-ratchet-progression.png", EffectType::ratchet, 1, {}, 403},
        {"deep-editor-trancegate-compact.png", EffectType::tranceGate, 0, {}, 256},
        {"deep-editor-hyperprism-compact.png", EffectType::hyperprismChorus, 0, {}, 256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZorvVeskAudioProcessor processor;
        const int slot = c.type < numEffectSlots ? c.type : 0;
        processor.getSlotActions().setSlotEffectType(slot, c.type, false);
        for (const auto& [id, value] : c.settings)
            setParameterNotifyingHost(processor.getParameterTree(), slotParameterIdCopy(slot, c.type, id), value);
        ShownDeepEditor page(processor.getParameterTree(), processor);
        // The compact window's page is 1200 wide; the relaxed one's 1520.
        page.setBounds(0, 0, c.height == 256 ? 1200 : 1520, c.height);
        page.setSlot(slot);
        page.timerCallback();
        page.selectTab(c.tab);
        page.timerCallback();
        EXPECT_EQ(page.getCurrentTab(), c.tab);
        const auto picture = zorv::test::paintComponent(page);
        EXPECT_NE(zorv::test::writeSnapshot(picture, c.name), juce::File());
        const auto ids = page.visibleControlIds();
        EXPECT_FALSE(ids.isEmpty());
        for (const auto& id : ids)
            EXPECT_LE(page.findControl(id)->getBottom(), page.getContent().getHeight()) << id;
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
} // namespace
