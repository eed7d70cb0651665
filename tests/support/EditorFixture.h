#pragma once

#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "processor/PluginProcessor.h"

#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorv::test
{
// A real processor prepared to play and the theme in its relaxed mode; the editor is made when a
// test asks for it, with a clock the test moves by hand, so that its timer's time-outs and
// flashes run when the test says and not when the machine gets round to them.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        theme = ZorvTheme::Manager::getShared();
        theme->setScalingMode(ZorvScaling::relaxedMode);
        processor.prepareToPlay(48000.0, 64);
    }

    void TearDown() override
    {
        editor.reset();
        dispatchPendingMessages();
        theme.reset();
        ZorvTheme::resetColourTables();
    }

    ZorvVeskAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<ZorvVeskAudioProcessorEditor>(processor);
        editor->millisecondCounter = [this] { return nowMs; };
        return *editor;
    }

    std::shared_ptr<ZorvTheme::Manager> theme;
    ZorvVeskAudioProcessor processor;
    std::unique_ptr<ZorvVeskAudioProcessorEditor> editor;
    juce::uint32 nowMs = 200000;
};
} // namespace zorv::test
