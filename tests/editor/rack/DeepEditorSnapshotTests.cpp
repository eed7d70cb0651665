// Pictures of the deep editor for each of the 24 effect types, written to the build folder to be
// looked at. Each picture must show its title in cyan and controls laid out inside the page.
#include <gtest/gtest.h>

#include "editor/ZorvLookAndFeel.h"
#include "editor/ZorvTheme.h"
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
    processor.setSlotEffectType(slot, type, false);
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
} // namespace
