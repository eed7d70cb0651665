/*
 * Checks the updates page against a real update service: row layout, texts, button states, polling
 * and a painted picture. The service takes its manifest address, state file and clock from the
 * test, and the page is built on that service. Results enter through recordCheckResult or through
 * a request started by a click, and page.refresh() carries them into the labels and buttons.
 * Clicks are posted as messages, so the order is click, dispatch, wait until idle, refresh,
 * compare. The page is never put on screen here, so tick() cannot stand in for refresh().
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/settings/UpdatesPage.h"
#include "services/UpdateService.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpdateServerHelpers.h"

#include <atomic>

using ZorvUpdate::Service;
using zorv::test::unreachableManifest;

namespace
{
// A fixed start for the injected clock, so that results do not depend on the day the tests run.
constexpr juce::int64 baseTime = 1'800'000'000'000LL;

juce::File stateFileInHome()
{
    return zorv::test::testHome().getChildFile("Updates/ZorvVesk.json");
}

// Both flags have to be clear: a request is pending before the worker takes it and sets checking,
// so testing checking alone could return before the check has begun. Messages keep running
// meanwhile, but the page is not refreshed; callers do that themselves. Callers assert the result,
// since the wait gives up at its limit.
bool waitUntilIdle(const Service& service)
{
    return zorv::test::dispatchMessagesUntil([&service] { return !service.isPending() && !service.checking.load(); },
                                             20000);
}

// A verdict of a check that succeeded. With an empty version and url it stands for a manifest that
// offers nothing newer, which the page reports as up to date.
ZorvUpdate::ManifestVerdict found(const juce::String& version, const juce::String& url)
{
    ZorvUpdate::ManifestVerdict verdict;
    verdict.succeeded = true;
    verdict.bestVersion = version;
    verdict.bestUrl = url;
    return verdict;
}
} // namespace

TEST(UpdatesPageLayout, RowsAndButtonCells)
{
    // Declared before the service because the clock lambda holds a reference to it: locals are
    // destroyed in reverse order, so the value outlives its reader. Atomic, so that it can also be
    // read from another thread.
    std::atomic<juce::int64> now{baseTime};
    Service service(unreachableManifest(), stateFileInHome(), [&now] { return now.load(); });
    ZorvVeskUpdatesPage page(service);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, description, version, toggle, check, download, status;
    };
    // The numbers follow from margins of 28 at the sides and 18 at top and bottom: width 1144
    // leaves 1088. The toggle is at most 360 wide. Button cells are 190 by 40 with an inset of 3,
    // giving 184 by 34. At width 300 the content is 244, so the second cell gets 244 - 190 = 54,
    // and the button 48. At height 200 the content ends at 182: the toggle keeps 182 - 153 = 29,
    // and the rows below get height 0.
    const Case cases[] = {
        {1144, 784, {28, 18, 1088, 35}, {28, 53, 1088, 55}, {28, 123, 1088, 30}, {28, 153, 360, 38},
         {31, 208, 184, 34}, {221, 208, 184, 34}, {28, 253, 1088, 55}},
        // Narrower than two cells: the download cell shrinks first.
        {300, 600, {28, 18, 244, 35}, {28, 53, 244, 55}, {28, 123, 244, 30}, {28, 153, 244, 38},
         {31, 208, 184, 34}, {221, 208, 48, 34}, {28, 253, 244, 55}},
        {200, 600, {28, 18, 144, 35}, {28, 53, 144, 55}, {28, 123, 144, 30}, {28, 153, 144, 38},
         {31, 208, 138, 34}, {175, 208, 0, 34}, {28, 253, 144, 55}},
        // Short: each row is cut to what is left.
        {600, 200, {28, 18, 544, 35}, {28, 53, 544, 55}, {28, 123, 544, 30}, {28, 153, 360, 29},
         {31, 185, 184, 0}, {221, 185, 184, 0}, {28, 182, 544, 0}},
    };
    // One page goes through all sizes, so a layout that depended on the bounds of the previous
    // case would show up here.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        page.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(page.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ(page.getDescriptionLabel().getBounds(), c.description);
        EXPECT_EQ(page.getVersionLabel().getBounds(), c.version);
        EXPECT_EQ(page.getAutomaticToggle().getBounds(), c.toggle);
        EXPECT_EQ(page.getCheckButton().getBounds(), c.check);
        EXPECT_EQ(page.getDownloadButton().getBounds(), c.download);
        EXPECT_EQ(page.getStatusLabel().getBounds(), c.status);
    }
}

TEST(UpdatesPageControls, TextsTooltipsAndTheFirstRefresh)
{
    Service service(unreachableManifest(), stateFileInHome(), [] { return baseTime; });
    ZorvVeskUpdatesPage page(service);
    EXPECT_EQ(page.getTitleLabel().getText(), "ZORVVESK UPDATES");
    EXPECT_TRUE(page.getDescriptionLabel().getText().startsWith("Updates are optional. ZorvVesk works fully offline."));
    EXPECT_EQ(page.getVersionLabel().getText(), "Installed version: 1.1.0");
    EXPECT_EQ(page.getAutomaticToggle().getButtonText(), "Automatically Check for Updates");
    EXPECT_EQ(page.getCheckButton().getButtonText(), "CHECK FOR UPDATES");
    EXPECT_EQ(page.getDownloadButton().getButtonText(), "DOWNLOAD UPDATE");
    EXPECT_TRUE(page.getAutomaticToggle().getTooltip().startsWith("Opt in to an automatic check"));
    EXPECT_TRUE(page.getCheckButton().getTooltip().startsWith("Check the official HTTPS update manifest now."));
    EXPECT_TRUE(page.getDownloadButton().getTooltip().startsWith("Opens the HTTPS download page"));

    // No refresh() has been called: the constructor alone has to bring the page into line with the
    // service.
    EXPECT_EQ(page.getStatusLabel().getText(), "No update check performed.");
    EXPECT_FALSE(page.getAutomaticToggle().getToggleState());
    EXPECT_TRUE(page.getCheckButton().isEnabled());
    EXPECT_FALSE(page.getDownloadButton().isEnabled());
}

TEST(UpdatesPageControls, FollowsTheServiceThroughAFailedCheckAndResults)
{
    std::atomic<juce::int64> now{baseTime};
    Service service(unreachableManifest(), stateFileInHome(), [&now] { return now.load(); });
    ZorvVeskUpdatesPage page(service);

    // A manual check against a closed loopback port: the page shows the request at once.
    page.getCheckButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(page.getStatusLabel().getText(), "Checking for updates...");
    ASSERT_TRUE(waitUntilIdle(service));
    // The service does not push its result into the page, so the finished check becomes visible
    // through this call.
    page.refresh();
    EXPECT_EQ(page.getStatusLabel().getText(), "Update service unavailable. Your plugin works normally offline.");
    EXPECT_TRUE(page.getCheckButton().isEnabled());
    EXPECT_FALSE(page.getDownloadButton().isEnabled());

    // A success with a newer release enables DOWNLOAD; a failure afterwards keeps it.
    service.recordCheckResult(found("1.2.0", "https://zorvanthic.example/download/1.2.0"), true,
                              service.getGeneration());
    page.refresh();
    EXPECT_EQ(page.getStatusLabel().getText(), "New version available: 1.2.0");
    EXPECT_TRUE(page.getDownloadButton().isEnabled());
    // Only the reason is set; succeeded keeps its default, which has to mean failure. The status
    // label then shows the reason word for word, while the 1.2.0 offer recorded before survives.
    ZorvUpdate::ManifestVerdict failed;
    failed.reason = "Update manifest is too large.";
    service.recordCheckResult(failed, true, service.getGeneration());
    page.refresh();
    EXPECT_EQ(page.getStatusLabel().getText(), "Update manifest is too large.");
    EXPECT_TRUE(page.getDownloadButton().isEnabled());

    // Nothing newer: the offer goes.
    service.recordCheckResult(found({}, {}), true, service.getGeneration());
    page.refresh();
    EXPECT_EQ(page.getStatusLabel().getText(), "ZorvVesk is up to date (1.1.0).");
    EXPECT_FALSE(page.getDownloadButton().isEnabled());
}

TEST(UpdatesPageControls, SwitchingOnSavesAndChecksAtOnce)
{
    std::atomic<juce::int64> now{baseTime};
    const auto file = stateFileInHome();
    Service service(unreachableManifest(), file, [&now] { return now.load(); });
    ZorvVeskUpdatesPage page(service);

    page.getAutomaticToggle().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_TRUE(service.automaticallyCheck.load());
    EXPECT_TRUE(page.getAutomaticToggle().getToggleState());
    // Never checked: due at once, and the click's own refresh shows it.
    EXPECT_EQ(page.getStatusLabel().getText(), "Checking for updates...");
    ASSERT_TRUE(waitUntilIdle(service));
    // Comparing the start pins the first key and its spacing but leaves the rest of the saved
    // state free to vary.
    EXPECT_TRUE(file.loadFileAsString().startsWith("{\"automaticallyCheck\": true"));

    // A second request while one waits is dropped by the service; the page stays enabled until
    // the worker takes it.
    service.recordCheckResult(found("1.2.0", "https://zorvanthic.example/d"), false, service.getGeneration());
    page.refresh();
    EXPECT_TRUE(page.getDownloadButton().isEnabled());

    page.getAutomaticToggle().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_FALSE(service.automaticallyCheck.load());
    EXPECT_FALSE(page.getAutomaticToggle().getToggleState());
    // No notice may show once the toggle is off, even though 1.2.0 was recorded just before.
    EXPECT_FALSE(service.shouldShowNotice());
    EXPECT_TRUE(file.loadFileAsString().startsWith("{\"automaticallyCheck\": false"));
}

TEST(UpdatesPageControls, PollRefreshesOnlyWhileShowing)
{
    Service service(unreachableManifest(), stateFileInHome(), [] { return baseTime; });
    ZorvVeskUpdatesPage page(service);
    service.recordCheckResult(found({}, {}), true, service.getGeneration());
    page.tick(); // not on screen: the tick does nothing
    EXPECT_EQ(page.getStatusLabel().getText(), "No update check performed.");
    // Unlike tick(), a direct refresh() works off screen too, and picks up the result recorded
    // above.
    page.refresh();
    EXPECT_EQ(page.getStatusLabel().getText(), "ZorvVesk is up to date (1.1.0).");

    int repaints = 0;
    zorv::test::countRepaints(page, repaints);
    for (int i = 0; i < 10; ++i)
        page.refresh();
    EXPECT_EQ(repaints, 0); // nothing changed, nothing to draw
    // The repaint counter is hooked in as the page's cached image and writes to repaints. That
    // variable is declared after the page and so dies first; the hook has to go before then.
    page.setCachedComponentImage(nullptr);
}

TEST(UpdatesPagePictures, AfterAFoundRelease)
{
    ZorvTest::useTestFont();
    // The page does not own its look and feel, so this is declared first to outlive it, and is
    // detached again at the end.
    ZorvLookAndFeel lookAndFeel;
    Service service(unreachableManifest(), stateFileInHome(), [] { return baseTime; });
    ZorvVeskUpdatesPage page(service);
    page.setLookAndFeel(&lookAndFeel);
    page.setBounds(0, 0, 1144, 784);
    service.recordCheckResult(found("1.2.0", "https://zorvanthic.example/download/1.2.0"), true,
                              service.getGeneration());
    page.refresh();
    // Painted straight into an image, as the page has no window. The fill supplies the backdrop
    // that a parent would otherwise draw.
    const auto picture = zorv::test::paintInto(page.getWidth(), page.getHeight(), [&page](juce::Graphics& g) {
        g.fillAll(juce::Colour(0xff090d20));
        page.paintEntireComponent(g, false);
    });
    // This only proves that the picture was written; its pixels are not compared.
    EXPECT_TRUE(zorv::test::writeSnapshot(picture, "updates-page-found.png").existsAsFile());
    page.setLookAndFeel(nullptr);
}

// Against the loopback HTTPS servers: the page follows real checks through the service.
TEST(UpdateHttps, UpdatesPageFollowsRealChecks)
{
    ZORV_REQUIRE_UPDATE_SERVERS(s);
    std::atomic<juce::int64> now{baseTime};
    Service slowService(juce::URL(s->url("main", "/slow/newer")), stateFileInHome(), [&now] { return now.load(); });
    ZorvVeskUpdatesPage slowPage(slowService);
    slowPage.getCheckButton().triggerClick();
    zorv::test::dispatchPendingMessages();
    // A request that is merely pending leaves the button enabled. Waiting for checking to turn
    // true makes sure the worker has taken it, so the refresh below finds the button disabled.
    ASSERT_TRUE(zorv::test::dispatchMessagesUntil([&slowService] { return slowService.checking.load(); }, 5000));
    slowPage.refresh();
    EXPECT_FALSE(slowPage.getCheckButton().isEnabled()); // the answer takes a while
    EXPECT_EQ(slowPage.getStatusLabel().getText(), "Checking for updates...");
    ASSERT_TRUE(waitUntilIdle(slowService));
    slowPage.refresh();
    EXPECT_TRUE(slowPage.getCheckButton().isEnabled());
    EXPECT_EQ(slowPage.getStatusLabel().getText(), "New version available: 1.2.0");

    // Answers in turn: a newer release, a body that is no manifest, nothing newer.
    const auto file = zorv::test::testHome().getChildFile("page.json");
    // Uses a state file of its own, because slowService is still alive and has already found 1.2.0
    // with the other one.
    Service service(juce::URL(s->url("main", "/sequence/updates-page")), file, [&now] { return now.load(); });
    ZorvVeskUpdatesPage page(service);
    page.setBounds(0, 0, 1144, 784);
    struct Step
    {
        const char* status;
        bool download;
    };
    // The order matters, as each step builds on the last: the unreadable answer keeps the download
    // offered by the first, and the final one withdraws it.
    for (const auto& step : {Step{"New version available: 1.2.0", true},
                             Step{"Update manifest has an unsupported format.", true},
                             Step{"ZorvVesk is up to date (1.1.0).", false}})
    {
        SCOPED_TRACE(step.status);
        page.getCheckButton().triggerClick();
        zorv::test::dispatchPendingMessages();
        ASSERT_TRUE(waitUntilIdle(service));
        page.refresh();
        EXPECT_EQ(page.getStatusLabel().getText(), step.status);
        EXPECT_EQ(page.getDownloadButton().isEnabled(), step.download);
        EXPECT_TRUE(page.getCheckButton().isEnabled());
        // The status row keeps the bounds of the 1144 x 784 layout case, whatever the length of
        // its text.
        EXPECT_EQ(page.getStatusLabel().getBounds(), juce::Rectangle<int>(28, 253, 1088, 55));
        // Moves the clock on, so that the next check happens at a later time than this one.
        now += 1000;
    }
}
