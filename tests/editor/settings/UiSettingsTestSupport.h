#pragma once

#include "editor/theme/ThemeManager.h"
#include "editor/settings/UiSettingsPage.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"

#include <gtest/gtest.h>

namespace zorv::test
{
// A UI settings page at the size the settings overlay gives it in a COMPACT window, on the shared
// theme manager of a fresh home.
class UiSettingsPageTest : public ::testing::Test
{
protected:
    static constexpr int pageWidth = 1134;
    static constexpr int pageHeight = 594;

    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
        manager = ZorvTheme::Manager::getShared();
        page = std::make_unique<UiSettingsPage>();
        page->setSize(pageWidth, pageHeight);
    }

    void TearDown() override
    {
        page.reset();
        manager.reset();
        ZorvTheme::resetColourTables();
        ZorvTheme::resetPublishedColourSettings();
    }

    // Runs the posted messages (clicks triggered asynchronously among them), then the message loop
    // until the manager has delivered its throttled colour broadcast.
    void settle()
    {
        dispatchPendingMessages();
        ASSERT_TRUE(dispatchMessagesUntil([this] { return !manager->isBroadcastScheduled(); }, 2000));
        dispatchPendingMessages();
    }

    std::shared_ptr<ZorvTheme::Manager> manager;
    std::unique_ptr<UiSettingsPage> page;
};
} // namespace zorv::test
