/*
 * Finds the HTML manual near the running module and shows it in an embedded web view, or passes it
 * to the system when the view cannot be used. ManualViewer::open looks up the file, builds the
 * browser options, checks that they are supported and only then creates the browser and loads the
 * file's address. Closing destroys the browser, so each later opening builds a new one. Web and
 * mail links are diverted to the system on the way. The library check can be swapped through one
 * process-wide function that canShowEmbeddedManual consults.
 */
#include "editor/manual/ManualViewer.h"

#include "editor/theme/ZorvTheme.h"
#include "services/ExternalOpen.h"
#include "services/UserFolders.h"

#include <algorithm>

#ifndef ZORV_MAKER_SITE
 #error "ZORV_MAKER_SITE must name the maker's https web site"
#endif

namespace
{
constexpr juce::uint32 backgroundDesign = 0xFF070B18;
constexpr juce::uint32 cyanDesign = 0xFF58CBFD;
constexpr int cyanRole = 0;
constexpr int headerHeight = 40;

// The function-local static is created on first use, so its initialisation order does not matter.
// An empty function means the real check runs.
std::function<bool()>& libraryCheckOverride()
{
    static std::function<bool()> check;
    return check;
}

// The libraries the framework's Linux view opens, by the names it opens them.
bool webViewLibrariesLoad()
{
#if JUCE_LINUX || JUCE_BSD
    // The static runs the load once per process and keeps the answer, so libraries installed later
    // count only after a restart. The 4.1 set is tried before the 4.0 set, and each set must open
    // completely.
    static const bool loaded = librariesLoad({"libgtk-3.so", "libglib-2.0.so"},
                                             {{"libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so", "libsoup-3.0.so"},
                                              {"libwebkit2gtk-4.0.so", "libjavascriptcoregtk-4.0.so", "libsoup-2.4.so"}});
    return loaded;
#else
    // Elsewhere the framework's own check loads the runtime.
    return true;
#endif
}

// Bytes outside this set get escaped, among them "%", "#" and "?", which would otherwise be read
// as an escape, a fragment or a query. UTF-8 bytes from 0x80 up match nothing here either.
bool isUnreservedUrlByte(juce::uint8 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || juce::String(",$_-.*!'()").containsChar(static_cast<juce::juce_wchar>(c));
}

juce::String percentEncode(const juce::String& segment)
{
    juce::String encoded;
    // Works on UTF-8 bytes, not characters: a space becomes "%20" and "é" becomes "%C3%A9".
    // Padding keeps two digits for small values, so byte 9 gives "%09".
    for (auto* p = segment.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<juce::uint8>(*p);
        if (isUnreservedUrlByte(c))
            encoded << static_cast<char>(c);
        else
            encoded << "%" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2).toUpperCase();
    }
    return encoded;
}

bool isExternalAddress(const juce::String& address)
{
    return address.startsWithIgnoreCase("http://") || address.startsWithIgnoreCase("https://")
           || address.startsWithIgnoreCase("mailto:");
}
} // namespace

bool librariesLoad(const juce::StringArray& required, const std::vector<juce::StringArray>& alternatives)
{
    // Whatever opened stays loaded for the life of the process, as the framework keeps its
    // libraries: unloading WebKit while threads it started still run would crash.
    static auto* const kept = new juce::OwnedArray<juce::DynamicLibrary>();
    // The lock guards the shared array when several threads check libraries at once.
    static juce::CriticalSection keptLock;
    const juce::ScopedLock sl(keptLock);

    const auto all = [](const juce::StringArray& names)
    {
        // Stops at the first name that fails. Libraries opened before it have already been
        // released into the kept array and stay loaded, even though the set as a whole counts as
        // missing.
        for (const auto& name : names)
        {
            auto library = std::make_unique<juce::DynamicLibrary>();
            if (! library->open(name))
                return false;
            kept->add(library.release());
        }
        return true;
    };

    // The required names come first, and a failure there skips the alternatives. any_of stops at
    // the first set that loads, so the order of the sets is the order of preference.
    return all(required)
           && (alternatives.empty() || std::any_of(alternatives.begin(), alternatives.end(), all));
}

juce::File runningModule()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

juce::File findManualFile(const juce::File& module)
{
    if (module == juce::File())
        return {};

    const auto folder = module.getParentDirectory();
    // The order decides which copy wins. For a module at "X.app/Contents/MacOS/X" the first
    // candidate is "X.app/Contents/Resources"; the second serves a module path that names the
    // bundle folder itself.
    const juce::File candidates[] = {
        folder.getParentDirectory().getChildFile("Resources").getChildFile(ManualViewer::manualFileName),
        module.getChildFile("Contents").getChildFile("Resources").getChildFile(ManualViewer::manualFileName),
        folder.getChildFile("Resources").getChildFile(ManualViewer::manualFileName),
        folder.getChildFile(ManualViewer::manualFileName),
    };

    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;

    return {};
}

juce::String manualFileUrl(const juce::File& file)
{
    const auto segments = juce::StringArray::fromTokens(file.getFullPathName().replaceCharacter('\\', '/'), "/", "");

    juce::StringArray encoded;
    for (int i = 0; i < segments.size(); ++i)
    {
        const auto& segment = segments[i];
        encoded.add(i == 0 && segment.endsWithChar(':') ? segment : percentEncode(segment));
    }

    auto path = encoded.joinIntoString("/");
    // A path such as "/opt/m.html" yields an empty first segment and so a leading slash; the
    // prefix already supplies that slash.
    while (path.startsWithChar('/'))
        path = path.substring(1);

    return "file:///" + path;
}

juce::String makerWebSite()
{
    return ZORV_MAKER_SITE;
}

void openManualInBrowser(const juce::File& module)
{
    const auto file = findManualFile(module);
    if (file != juce::File() && ZorvExternal::openFile(file))
        return;

    ZorvExternal::openAddress(makerWebSite());
}

juce::File manualViewerDataFolder()
{
    const auto appData = ZorvFolders::applicationDataRoot();
    if (appData == juce::File())
        return {};

    return appData.getChildFile("Zorvanthic Audio").getChildFile("ZorvVesk").getChildFile("ManualViewer");
}

juce::WebBrowserComponent::Options makeManualBrowserOptions()
{
    juce::WebBrowserComponent::Options options;

#if JUCE_WINDOWS
    using Options = juce::WebBrowserComponent::Options;
    // The folder is made before the support check runs on these options, so that check sees the
    // folder's final state.
    const auto folder = manualViewerDataFolder();
    if (folder != juce::File())
        (void) folder.createDirectory(); // a failure shows in the support check

    options = options.withBackend(Options::Backend::webview2)
                  .withWinWebView2Options(Options::WinWebView2{}
                                              .withUserDataFolder(folder)
                                              .withStatusBarDisabled()
                                              .withBackgroundColour(juce::Colour(backgroundDesign)));
#endif

    return options;
}

bool canShowEmbeddedManual(const juce::WebBrowserComponent::Options& options)
{
    if (! juce::WebBrowserComponent::areOptionsSupported(options))
        return false;

    // The framework's verdict comes first, so a replacement check can refuse the view but cannot
    // force it on where the options are unsupported.
    const auto& check = libraryCheckOverride();
    return check ? check() : webViewLibrariesLoad();
}

ScopedWebViewLibraryCheck::ScopedWebViewLibraryCheck(std::function<bool()> check)
    : previous(std::move(libraryCheckOverride()))
{
    // The former check has been moved into this object by now. Nested objects must be destroyed in
    // reverse order of creation, or an outdated check would be put back.
    libraryCheckOverride() = std::move(check);
}

ScopedWebViewLibraryCheck::~ScopedWebViewLibraryCheck()
{
    libraryCheckOverride() = std::move(previous);
}

ManualViewer::Browser::Browser(const Options& options) : juce::WebBrowserComponent(options) {}

bool ManualViewer::Browser::pageAboutToLoad(const juce::String& newURL)
{
    // Returning true lets the view load the address, which covers the manual's own file address
    // and its anchors. Returning false keeps the current page in place while the system opens the
    // link.
    if (! isExternalAddress(newURL))
        return true;

    ZorvExternal::openAddress(newURL);
    return false;
}

void ManualViewer::Browser::newWindowAttemptingToLoad(const juce::String& newURL)
{
    ZorvExternal::openAddress(newURL);
}

ManualViewer::ManualViewer(juce::File moduleFile) : module(std::move(moduleFile))
{
    title.setText("ZORVVESK USER MANUAL", juce::dontSendNotification);
    title.setFont(juce::FontOptions(15.0f, juce::Font::bold));
    ZorvTheme::setThemedColour(title, juce::Label::textColourId, cyanDesign);
    addAndMakeVisible(title);

    openInBrowserButton.setTooltip("Open the manual in your default web browser.");
    openInBrowserButton.onClick = [this] { openManualInBrowser(module); };
    addAndMakeVisible(openInBrowserButton);

    closeButton.onClick = [this] { close(); };
    addAndMakeVisible(closeButton);

    setVisible(false);
    setAlwaysOnTop(true);
}

ManualViewer::~ManualViewer() = default;

void ManualViewer::open()
{
    const auto file = findManualFile(module);
    if (file == juce::File())
    {
        openManualInBrowser(module);
        return;
    }

    const auto options = makeManualBrowserOptions();
    if (! canShowEmbeddedManual(options))
    {
        openManualInBrowser(module);
        return;
    }

    // A browser still present means the manual is already open; it is kept, so a second call does
    // not reload the page or lose the reading position.
    if (browser == nullptr)
    {
        browser = std::make_unique<Browser>(options);
        addAndMakeVisible(*browser);
        browser->goToURL(manualFileUrl(file));
    }

    setVisible(true);
    toFront(true);
    // A browser created just now has no bounds, and showing the viewer does not change its size,
    // so the layout has to be run by hand.
    resized();
}

void ManualViewer::close()
{
    setVisible(false);
    browser.reset();
}

void ManualViewer::resized()
{
    const auto h = juce::jmin(getHeight(), headerHeight);

    // Pieces are cut from the right and the title gets what is left. At a width of 600 the header
    // spans 10 to 590: the close button takes 508 to 590, the browser button 350 to 500 and the
    // title 10 to 350.
    auto header = juce::Rectangle<int>(10, 6, juce::jmax(0, getWidth() - 20), juce::jmax(0, h - 12));
    closeButton.setBounds(header.removeFromRight(82));
    header.removeFromRight(8);
    openInBrowserButton.setBounds(header.removeFromRight(150));
    title.setBounds(header);

    // The browser starts one pixel below the header, at 41 for a full header, because the line
    // drawn in paint at 40 would otherwise be covered.
    if (browser != nullptr)
        browser->setBounds(0, h + 1, getWidth(), juce::jmax(0, getHeight() - h - 1));
}

void ManualViewer::paint(juce::Graphics& g)
{
    g.fillAll(ZorvTheme::mapColour(backgroundDesign));

    if (getWidth() > 0)
    {
        // The cast picks the 0 to 255 overload of withAlpha: 0x59 is 89, about 35 percent opacity.
        g.setColour(ZorvTheme::mapColour(cyanDesign, cyanRole).withAlpha(static_cast<juce::uint8>(0x59)));
        g.fillRect(0, headerHeight, getWidth(), 1);
    }
}
