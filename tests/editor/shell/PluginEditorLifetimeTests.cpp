#include <gtest/gtest.h>

#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/PluginProcessor.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/StressIterations.h"

#include <memory>

// Hosts open and close editors all the time, and close a project with an editor just gone: each
// cycle builds a processor, opens one or two editors, paints them, changes a colour while they
// are open (a broadcast and a pending settings save) and closes them in either order.
TEST(PluginEditorLifetime, OpenedPaintedAndClosedRepeatedly)
{
    ZorvTheme::resetColourTables();
    ZorvTheme::resetPublishedColourSettings();
    const int cycles = zorv::test::stressIterations(200);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE(cycle);
        auto processor = std::make_unique<ZorvVeskAudioProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> first(processor->createEditor());
        ASSERT_NE(first, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> second;
        if (cycle % 3 == 1)
            second.reset(processor->createEditor());

        juce::Image image(juce::Image::ARGB, first->getWidth(), first->getHeight(), true);
        {
            juce::Graphics g(image);
            first->paintEntireComponent(g, true);
        }
        const std::weak_ptr<ZorvTheme::Manager> theme = ZorvTheme::Manager::getShared();
        ASSERT_FALSE(theme.expired());
        theme.lock()->setHue(cycle % 4, static_cast<float>((cycle * 37) % 360));
        if (cycle % 2 == 0)
            zorv::test::dispatchPendingMessages();

        if (cycle % 4 == 3)
        {
            first.reset();
            second.reset();
        }
        else
        {
            second.reset();
            first.reset();
        }
        EXPECT_TRUE(theme.expired()); // it goes with the last editor, its pending save written
        processor.reset();
    }
    zorv::test::dispatchPendingMessages();
    EXPECT_TRUE(ZorvTheme::uiSettingsFile().existsAsFile());
    ZorvTheme::resetColourTables();
    ZorvTheme::resetPublishedColourSettings();
}
