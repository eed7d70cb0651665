#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

// The file of the code module running this code: the program in the standalone build, the
// plug-in's module in the plug-in build.
juce::File runningModule();

// The manual next to the module: the first existing file among the module's parent folder's
// "Resources", the bundle's "Contents/Resources", the module folder's "Resources" and the module
// folder itself; an empty file when there is none.
juce::File findManualFile(const juce::File& module = runningModule());

// The "file:///" address of a file, every path segment percent-encoded (a drive segment such as
// "C:" excepted).
juce::String manualFileUrl(const juce::File& file);

// Hands the manual to the system: the file with its default program, or, when there is no file
// or it could not be started, the maker's web site.
void openManualInBrowser(const juce::File& module = runningModule());

// The maker's web site, an https address fixed when the product is built.
juce::String makerWebSite();

// Where the embedded view keeps its data on Windows: the roaming application-data folder's
// "Zorvanthic Audio/ZorvVesk/ManualViewer"; an empty file when there is no such folder.
juce::File manualViewerDataFolder();

// The embedded view's options, made afresh for every opening. Only Windows has a choice of
// backend; elsewhere the framework's default is the one it accepts.
juce::WebBrowserComponent::Options makeManualBrowserOptions();

// Whether the embedded view can show the manual. The framework accepts its default backend on
// Linux even when the WebKitGTK libraries are missing, and the view then stays blank, so the
// libraries must load as well.
bool canShowEmbeddedManual(const juce::WebBrowserComponent::Options& options);

// Whether shared libraries load by these names: every one of `required`, and every one of at least
// one of `alternatives` (none given: `required` alone decides). What opened stays loaded.
bool librariesLoad(const juce::StringArray& required, const std::vector<juce::StringArray>& alternatives);

// For tests: while alive, replaces the check that the web view's libraries load.
class ScopedWebViewLibraryCheck
{
public:
    explicit ScopedWebViewLibraryCheck(std::function<bool()> check);
    ~ScopedWebViewLibraryCheck();

private:
    std::function<bool()> previous;

    JUCE_DECLARE_NON_COPYABLE(ScopedWebViewLibraryCheck)
};

// Shows the user manual over the whole editor, or hands it to the system where the embedded
// view cannot show it. Hidden until opened.
class ManualViewer : public juce::Component
{
public:
    static constexpr const char* manualFileName = "ZorvVesk-v1.1-User-Manual.html";

    // Links leave the manual for the system's browser or mail program; the manual and its
    // anchors stay in the view.
    class Browser : public juce::WebBrowserComponent
    {
    public:
        explicit Browser(const Options& options);

        bool pageAboutToLoad(const juce::String& newURL) override;
        void newWindowAttemptingToLoad(const juce::String& newURL) override;
    };

    explicit ManualViewer(juce::File module = runningModule());
    ~ManualViewer() override;

    void open();
    void close();

    void resized() override;
    void paint(juce::Graphics& g) override;

    Browser* getBrowser() const { return browser.get(); }
    const juce::Label& getTitleLabel() const { return title; }
    juce::TextButton& getOpenInBrowserButton() { return openInBrowserButton; }
    juce::TextButton& getCloseButton() { return closeButton; }

private:
    const juce::File module;
    std::unique_ptr<Browser> browser;
    juce::Label title;
    juce::TextButton openInBrowserButton{"OPEN IN BROWSER"};
    juce::TextButton closeButton{"CLOSE"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ManualViewer)
};
