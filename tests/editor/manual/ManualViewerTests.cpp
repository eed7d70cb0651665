/*
 * Tests the manual viewer from the file search up to the painted component: building file URLs,
 * choosing among candidate folders, deciding whether an embedded web view can be used, and what
 * open() does when it cannot. Module fixtures lay out real folders under the test home, while
 * scoped overrides replace the library check and record external opens, so the fallback paths run
 * without launching another program. Tests that create a viewer use the fixture class, which sets
 * up JUCE's GUI and resets the shared colour tables around the test.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvTheme.h"
#include "editor/manual/ManualViewer.h"
#include "services/ExternalOpen.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/TestHome.h"
#include "tests/support/Vst3BundleLayout.h"

namespace
{
using zorv::test::dispatchPendingMessages;

juce::File home()
{
    return zorv::test::testHome();
}

// Records every external open instead of launching it; `fileOpens` decides whether handing
// over a file succeeds.
struct RecordedOpens
{
    juce::StringArray targets;
    bool fileOpens = true;
    // The callback captures this object, so it must stay where it was built. Declared last, the
    // scope is set up after the fields it uses and is removed before they are destroyed.
    ZorvExternal::ScopedRecorder scope{[this](const juce::String& target)
                                       {
                                           targets.add(target);
                                           // Web addresses succeed even when fileOpens is false,
                                           // so a refused file can still be followed by a
                                           // successful fallback to the web site.
                                           return fileOpens || target.startsWith("https://");
                                       }};
};

// A module inside a plug-in bundle, with every folder where the manual can be looked for.
struct ModuleFixture
{
    juce::File root = home().getChildFile("Plug Ins");
    juce::File bundle = root.getChildFile("ZorvVesk Zuri.vst3");
    // The three paths build on one another, so their declaration order is also the required
    // initialisation order.
    juce::File module = zorv::test::vst3ModuleIn(bundle);

    // Creates the module as an empty file together with its parent folders; no manual exists until
    // addManual is called.
    ModuleFixture() { EXPECT_TRUE(module.create().wasOk()); }

    // 1 the parent folder's Resources, 3 the module folder's Resources, 4 the module folder.
    juce::File candidate(int n) const
    {
        // Number 2 is left out because that candidate lies inside the module itself and needs a
        // module that is a folder. A separate test covers it.
        const auto folder = module.getParentDirectory();
        switch (n)
        {
            case 1: return folder.getParentDirectory().getChildFile("Resources").getChildFile(ManualViewer::manualFileName);
            case 3: return folder.getChildFile("Resources").getChildFile(ManualViewer::manualFileName);
            default: return folder.getChildFile(ManualViewer::manualFileName);
        }
    }

    juce::File addManual(int n) const
    {
        const auto file = candidate(n);
        EXPECT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE(file.replaceWithText("<html></html>"));
        return file;
    }
};

class ManualViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The colour tables are global. Resetting them here and again in TearDown keeps one test's
        // theme from changing the colours another test expects.
        ZorvTheme::resetColourTables();
        ZorvTest::useTestFont();
    }
    void TearDown() override { ZorvTheme::resetColourTables(); }

    // As a member it is built before SetUp and destroyed after TearDown, so JUCE's message manager
    // exists for the whole life of a viewer made in a test body.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST(ManualFileUrl, EncodesEverySegmentButTheDrive)
{
    struct Case
    {
        const char* path;
        const char* url;
    };
    // Slashes stay as separators, and non-ASCII letters are encoded byte by byte from UTF-8, so
    // the two bytes C3 BC become %C3%BC. '#' and '?' must be encoded or the rest of the path would
    // be read as a fragment or query. A percent sign is encoded too: a folder really named "a%20b"
    // becomes "a%2520b", which decodes back to the same name.
    const Case cases[] = {
        {"/opt/Zorv/manual.html", "file:///opt/Zorv/manual.html"},
        {"/opt/Plug Ins/my manual.html", "file:///opt/Plug%20Ins/my%20manual.html"},
        {"/home/j\xc3\xbcrgen/\xe9\x9f\xb3/m.html", "file:///home/j%C3%BCrgen/%E9%9F%B3/m.html"},
        {"/home/~user/a=b/x#y?z&w.html", "file:///home/%7Euser/a%3Db/x%23y%3Fz%26w.html"},
        {"/keep/,$_-.*!'()/AZaz09.html", "file:///keep/,$_-.*!'()/AZaz09.html"},
        {"/a%20b/c+d;e@f[g]/h.html", "file:///a%2520b/c%2Bd%3Be%40f%5Bg%5D/h.html"},
    };

    // The paths hold UTF-8 bytes, so they are wrapped explicitly: juce::String's plain char
    // constructor expects ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(manualFileUrl(juce::File(juce::CharPointer_UTF8(c.path))), juce::String(juce::CharPointer_UTF8(c.url)))
            << c.path;
}

#if JUCE_WINDOWS
TEST(ManualFileUrl, LeavesTheDriveAndTurnsBackslashes)
{
    // The colon after the drive letter stays as it is, while '~' and '=' in the file name are
    // still encoded.
    EXPECT_EQ(manualFileUrl(juce::File("C:\\Program Files\\Common Files\\VST3\\m~1=.html")),
              "file:///C:/Program%20Files/Common%20Files/VST3/m%7E1%3D.html");
}
#endif

TEST(FindManualFile, TheFirstExistingCandidateWins)
{
    struct Case
    {
        const char* name;
        std::vector<int> present;
        int expected; // 0: none
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"module folder only", {4}, 4},
        {"module folder's Resources before the module folder", {3, 4}, 3},
        {"parent's Resources before the module folder's", {1, 3}, 1},
        {"all of them", {1, 3, 4}, 1},
    };

    for (const auto& c : cases)
    {
        // The files are real and outlive a case, so the tree is removed first. Otherwise the
        // manual from {3, 4} would still be there for {1, 3} and the result would no longer depend
        // on the current case alone.
        home().getChildFile("Plug Ins").deleteRecursively();
        const ModuleFixture f;
        for (auto n : c.present)
            f.addManual(n);

        // An empty juce::File is how the search reports that no candidate exists.
        const auto expected = c.expected == 0 ? juce::File() : f.candidate(c.expected);
        EXPECT_EQ(findManualFile(f.module), expected) << c.name;
    }
}

TEST(FindManualFile, ABundleModuleThatIsAFolderHasItsOwnResources)
{
    const ModuleFixture f;
    const auto inBundle = f.bundle.getChildFile("Contents").getChildFile("Resources").getChildFile(ManualViewer::manualFileName);
    ASSERT_TRUE(inBundle.create().wasOk());

    // Seen from the bundle as module, its own Contents/Resources is the second candidate.
    EXPECT_EQ(findManualFile(f.bundle), inBundle);
    // Seen from the binary inside it, the same file is the first.
    EXPECT_EQ(findManualFile(f.module), inBundle);
}

TEST(FindManualFile, AFolderWithTheManualsNameIsNoManual)
{
    const ModuleFixture f;
    // A folder takes the place of the best candidate. It must be passed over without ending the
    // search, so the file added later as candidate 4 is still found.
    ASSERT_TRUE(f.candidate(1).createDirectory().wasOk());
    EXPECT_EQ(findManualFile(f.module), juce::File());

    const auto file = f.addManual(4);
    EXPECT_EQ(findManualFile(f.module), file);
    EXPECT_EQ(findManualFile(juce::File()), juce::File());
}

TEST(ManualBrowserOptions, UseTheBackendThePlatformAccepts)
{
    using Options = juce::WebBrowserComponent::Options;
    // The options are built before the folder is looked at, because the folder may only appear as
    // a side effect of this call: on Windows it must exist afterwards, elsewhere it must not.
    // Asking for its path alone must not create it either.
    const auto options = makeManualBrowserOptions();

#if JUCE_WINDOWS
    EXPECT_EQ(options.getBackend(), Options::Backend::webview2);
    const auto webView = options.getWinWebView2BackendOptions();
    EXPECT_EQ(webView.getUserDataFolder(), manualViewerDataFolder());
    EXPECT_TRUE(manualViewerDataFolder().isDirectory());
    EXPECT_TRUE(webView.getIsStatusBarDisabled());
    EXPECT_EQ(webView.getBackgroundColour(), juce::Colour(0xFF070B18));
#else
    EXPECT_EQ(options.getBackend(), Options::Backend::defaultBackend);
    // The Windows-only folder is not made where nothing uses it.
    EXPECT_FALSE(manualViewerDataFolder().exists());
#endif
    EXPECT_TRUE(manualViewerDataFolder().getFullPathName().endsWith(
        juce::File::addTrailingSeparator("Zorvanthic Audio") + juce::File::addTrailingSeparator("ZorvVesk") + "ManualViewer"));
}

TEST(ManualBrowserOptions, AvailabilityNeedsTheLibrariesToLoad)
{
    const auto options = makeManualBrowserOptions();
    // What the framework supports depends on the platform and build, so the expected value is
    // asked for instead of being fixed to true.
    const bool supported = juce::WebBrowserComponent::areOptionsSupported(options);
    {
        // The override lasts until the closing brace, so the two library answers never overlap.
        const ScopedWebViewLibraryCheck missing([] { return false; });
        EXPECT_FALSE(canShowEmbeddedManual(options));
    }
    {
        const ScopedWebViewLibraryCheck present([] { return true; });
        EXPECT_EQ(canShowEmbeddedManual(options), supported);
        // A backend the platform refuses stays refused whatever the libraries do.
        EXPECT_FALSE(canShowEmbeddedManual(juce::WebBrowserComponent::Options{}.withBackend(
                         static_cast<juce::WebBrowserComponent::Options::Backend>(99))));
    }
}

#if JUCE_LINUX || JUCE_BSD
TEST(ManualBrowserOptions, LibrariesLoadOnlyWhenAllOfOneSetDo)
{
    // The build machine has the web view's libraries; these names do not exist anywhere.
    const juce::String present = "libglib-2.0.so", missing = "libzorv-absent-webview.so";
    struct Case
    {
        const char* name;
        juce::StringArray required;
        std::vector<juce::StringArray> alternatives;
        bool loads;
    };
    // Every required library must load and, if alternatives are given, at least one set must load
    // completely. In the third case the first set fails on its missing library, but the second
    // holds only the present one, so the result is true. In the last case both sets contain the
    // missing name, so the result is false.
    const Case cases[] = {
        {"required present, no alternatives", {present}, {}, true},
        {"a required library missing", {present, missing}, {{present}}, false},
        {"the first alternative incomplete, the second whole", {present}, {{present, missing}, {present}}, true},
        {"no alternative whole", {present}, {{missing}, {present, missing}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(librariesLoad(c.required, c.alternatives), c.loads) << c.name;

    // The libraries the framework's view opens are there, so the view is offered.
    EXPECT_EQ(canShowEmbeddedManual(makeManualBrowserOptions()),
              juce::WebBrowserComponent::areOptionsSupported(makeManualBrowserOptions()));
}
#endif

TEST(ManualBrowserOptions, MakerWebSiteIsAnHttpsAddress)
{
    EXPECT_TRUE(makerWebSite().startsWith("https://"));
    EXPECT_GT(makerWebSite().length(), 8);
}

TEST_F(ManualViewerTest, StartsHiddenOnTopWithItsControls)
{
    ManualViewer viewer;
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.isAlwaysOnTop());
    EXPECT_EQ(viewer.getBrowser(), nullptr);
    EXPECT_EQ(viewer.getTitleLabel().getText(), "ZORVVESK USER MANUAL");
    EXPECT_EQ(viewer.getOpenInBrowserButton().getButtonText(), "OPEN IN BROWSER");
    EXPECT_EQ(viewer.getOpenInBrowserButton().getTooltip(), "Open the manual in your default web browser.");
    EXPECT_EQ(viewer.getCloseButton().getButtonText(), "CLOSE");
    EXPECT_TRUE(viewer.getCloseButton().getTooltip().isEmpty());
}

TEST_F(ManualViewerTest, WithoutAManualTheWebSiteOpensAndTheViewerStaysHidden)
{
    RecordedOpens opens;
    // The fixture creates only the module, so the search finds no manual and open() has to fall
    // back to the web site.
    const ModuleFixture f;
    ManualViewer viewer(f.module);

    viewer.open();
    EXPECT_EQ(opens.targets, juce::StringArray{makerWebSite()});
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.getBrowser(), nullptr);
}

TEST_F(ManualViewerTest, WithoutAWebViewTheFileGoesToTheSystem)
{
    // Set before any viewer opens, so the result does not depend on whether this machine has the
    // web view's libraries.
    const ScopedWebViewLibraryCheck missing([] { return false; });
    const ModuleFixture f;
    const auto manual = f.addManual(3);

    {
        RecordedOpens opens;
        ManualViewer viewer(f.module);
        viewer.open();
        EXPECT_EQ(opens.targets, juce::StringArray{manual.getFullPathName()});
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_EQ(viewer.getBrowser(), nullptr);
    }
    {
        // The file could not be started: the web site takes its place.
        RecordedOpens opens;
        opens.fileOpens = false;
        ManualViewer viewer(f.module);
        viewer.open();
        // The order matters: the file is tried first and refused by the recorder, and only then is
        // the web site handed over.
        EXPECT_EQ(opens.targets, (juce::StringArray{manual.getFullPathName(), makerWebSite()}));
        EXPECT_FALSE(viewer.isVisible());
    }
}

TEST_F(ManualViewerTest, OpenInBrowserHandsOverTheManualAndCloseHides)
{
    RecordedOpens opens;
    const ModuleFixture f;
    const auto manual = f.addManual(1);
    ManualViewer viewer(f.module);

    viewer.getOpenInBrowserButton().triggerClick();
    // triggerClick only posts a message, so the button's action has not run until the queue is
    // dispatched.
    dispatchPendingMessages();
    EXPECT_EQ(opens.targets, juce::StringArray{manual.getFullPathName()});

    // Shown directly instead of through open(), so the close button can be tested without creating
    // a web view.
    viewer.setVisible(true);
    viewer.getCloseButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(ManualViewerTest, NarrowingTakesTheTitleFirstThenOpenInBrowserThenTheGap)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, openInBrowser, close;
    };
    // The margins are 10 at the sides and 6 above and below, CLOSE is 82 wide, the gap is 8 and
    // OPEN IN BROWSER is 150. At width 1000, CLOSE spans 908 to 990, the other button 750 to 900,
    // and the title gets the remaining 740. At 200 only 180 is usable: 82 and 8 leave 90 for the
    // button and nothing for the title. At 100 the gap is gone too and CLOSE shrinks to 80. A
    // height of 30 leaves 30 - 12 = 18 for the controls, and widths and heights stop at 0.
    const Case cases[] = {
        {1000, 700, {10, 6, 740, 28}, {750, 6, 150, 28}, {908, 6, 82, 28}},
        {260, 700, {10, 6, 0, 28}, {10, 6, 150, 28}, {168, 6, 82, 28}},
        {200, 700, {10, 6, 0, 28}, {10, 6, 90, 28}, {108, 6, 82, 28}},
        {110, 700, {10, 6, 0, 28}, {10, 6, 0, 28}, {18, 6, 82, 28}},
        {100, 700, {10, 6, 0, 28}, {10, 6, 0, 28}, {10, 6, 80, 28}},
        {20, 700, {10, 6, 0, 28}, {10, 6, 0, 28}, {10, 6, 0, 28}},
        {400, 30, {10, 6, 140, 18}, {150, 6, 150, 18}, {308, 6, 82, 18}},
        {400, 5, {10, 6, 140, 0}, {150, 6, 150, 0}, {308, 6, 82, 0}},
    };

    ManualViewer viewer;
    for (const auto& c : cases)
    {
        // One viewer passes through all the sizes, so its layout must depend on the current size
        // alone, even when growing again after being squeezed to nothing.
        viewer.setSize(c.width, c.height);
        EXPECT_EQ(viewer.getTitleLabel().getBounds(), c.title) << c.width << "x" << c.height;
        EXPECT_EQ(viewer.getOpenInBrowserButton().getBounds(), c.openInBrowser) << c.width << "x" << c.height;
        EXPECT_EQ(viewer.getCloseButton().getBounds(), c.close) << c.width << "x" << c.height;
    }
}

TEST_F(ManualViewerTest, PaintsTheThemedBackgroundAndHeaderLine)
{
    ZorvTheme::ColourValues hues{}, brightness{};
    // The design hues and a brightness of 1 are the neutral starting point, so only the two roles
    // changed below differ from the standard theme.
    for (int r = 0; r < ZorvTheme::numColourRoles; ++r)
        hues[static_cast<size_t>(r)] = ZorvTheme::designHue(r);
    brightness.fill(1.0f);
    hues[0] += 120.0f;   // cyan turns green
    brightness[3] = 2.0f; // the background brightens
    ZorvTheme::publishColourShifts(hues, brightness);
    ASSERT_TRUE(ZorvTheme::themingActive);

    ManualViewer viewer;
    viewer.setSize(300, 100);
    // At scale 1 an image pixel matches a component coordinate, which the pixel checks below rely
    // on.
    const auto image = viewer.createComponentSnapshot(viewer.getLocalBounds(), false, 1.0f);

    const auto background = ZorvTheme::mapColour(0xFF070B18);
    // If the shift left the background unchanged, the pixel checks could pass for a viewer that
    // ignores the theme.
    ASSERT_NE(background, juce::Colour(0xFF070B18));
    // The line is translucent: alpha 0x59 is 89 of 255, about 35 percent of the shifted cyan over
    // the shifted background.
    const auto line = background.overlaidWith(ZorvTheme::mapColour(0xFF58CBFD, 0).withAlpha(static_cast<juce::uint8>(0x59)));

    const auto near = [](juce::Colour a, juce::Colour b)
    {
        // A difference of 2 per channel allows for rounding when the translucent line is blended.
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
               && std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE(near(image.getPixelAt(5, 60), background)) << image.getPixelAt(5, 60).toString();
    // Row 40 lies just below the header, whose height is 6 + 28 + 6. Row 41 must be plain
    // background again, so the line is one pixel thick, and column 299 shows that it reaches the
    // right edge of the 300 pixel width.
    EXPECT_TRUE(near(image.getPixelAt(150, 40), line)) << image.getPixelAt(150, 40).toString();
    EXPECT_TRUE(near(image.getPixelAt(150, 41), background));
    EXPECT_TRUE(near(image.getPixelAt(299, 40), line));

    // The title follows the theme through its design colour.
    EXPECT_EQ(viewer.getTitleLabel().findColour(juce::Label::textColourId), ZorvTheme::mapColour(0xFF58CBFD, 0));
}
