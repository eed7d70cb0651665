// Desktop check of the manual viewer under an X server, a program of its own because the
// framework starts the Linux web view's helper process by re-running the running program.
//
// "viewer MODULE": the viewer alone in a window with the manual shipped beside MODULE; waits until
// the embedded view has drawn the page and its diagram, saves screenshots and checks the view's
// link policy and lifecycle.
// "standalone": the standalone program's window with its editor, the manual beside this program;
// HELP is right-clicked through the X server and the manual must appear inside the editor.
//
// Screenshots land beside this program in the build folder. Exit code 0 when every check passed,
// 1 when one failed, 77 when there is no X display.
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/manual/ManualViewer.h"
#include "services/ExternalOpen.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/X11Desktop.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
// The standalone program's window, after the modules it is built on.
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <iostream>

namespace
{
// The web view draws in a window of its own process: the page is judged from the X server's picture.
using zorv::test::x11::captureScreen;
using zorv::test::x11::rightClickOnScreen;

constexpr int skipped = 77;

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// What the page area shows: mostly the manual's dark background, with cyan headings on it.
struct PageLook
{
    double background = 0.0, white = 0.0, cyan = 0.0, magenta = 0.0;

    explicit PageLook(const juce::Image& image)
    {
        int total = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt(x, y);
                ++total;
                background += near(c, juce::Colour(0xff070b18), 6) ? 1 : 0;
                white += near(c, juce::Colours::white, 8) ? 1 : 0;
                cyan += near(c, juce::Colour(0xff58cbfd), 40) ? 1 : 0;
                magenta += near(c, juce::Colour(0xffff4fd8), 40) ? 1 : 0;
            }
        if (total > 0)
        {
            background /= total;
            white /= total;
            cyan /= total;
            magenta /= total;
        }
    }

    bool showsTheManual() const { return background > 0.5 && white < 0.2 && cyan > 0.001; }
};

class ShotApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "ZorvManualViewerShot"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName("DejaVu Sans");

        if (args.size() >= 2 && args[0] == "viewer")
            return startViewer(juce::File(args[1]));
        if (args.size() >= 1 && args[0] == "standalone")
            return startStandalone();

        finish(1, "usage: ZorvManualViewerShot viewer MODULE | standalone");
    }

    void shutdown() override
    {
        stopTimer();
        viewer = nullptr;
        window = nullptr;
        standalone = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
    enum class Step
    {
        page,
        diagram,
        standaloneOpening,
        manualInEditor
    };

    void startViewer(const juce::File& module)
    {
        window = std::make_unique<juce::DocumentWindow>("ZorvVesk Manual Viewer", juce::Colours::black, 0);
        window->setUsingNativeTitleBar(false);
        window->setTitleBarHeight(0);
        auto content = std::make_unique<juce::Component>();
        content->setSize(1100, 800);
        viewer = std::make_unique<ManualViewer>(module);
        content->addChildComponent(*viewer);
        viewer->setBounds(content->getLocalBounds());
        window->setContentOwned(content.release(), true);
        window->setTopLeftPosition(40, 40);
        window->setVisible(true);

        expectedManual = findManualFile(module);
        check(expectedManual.existsAsFile(), "the shipped manual is found beside " + module.getFullPathName());

        viewer->open();
        if (viewer->getBrowser() == nullptr)
        {
            // The system could not show the manual here: record what was handed over instead.
            std::cout << "embedded view unavailable; handed to the system: " << recorded.joinIntoString(", ") << "\n";
            saveSnapshot("manual-viewer-fallback.png", viewer->createComponentSnapshot(viewer->getLocalBounds()));
            check(! viewer->isVisible(), "the viewer stays hidden when it cannot show the manual");
            check(recorded == juce::StringArray{expectedManual.getFullPathName()}, "the manual went to the system");
            return finish(0, {});
        }

        check(viewer->isVisible(), "the viewer is shown");
        firstBrowser = viewer->getBrowser();
        nextStep(Step::page);
        startTimer(250);
    }

    void startStandalone()
    {
        expectedManual = findManualFile();
        check(expectedManual.existsAsFile(), "the manual is shipped beside " + runningModule().getFullPathName());

        // The window the standalone program opens, with its processor and editor; no settings file.
        standalone = std::make_unique<juce::StandaloneFilterWindow>("ZorvVesk Zuri", juce::Colours::black, nullptr, false);
        standalone->setTopLeftPosition(40, 40);
        standalone->setVisible(true);
        nextStep(Step::standaloneOpening);
        startTimer(250);
    }

    ZorvVeskAudioProcessorEditor* standaloneEditor() const
    {
        auto* processor = standalone != nullptr ? standalone->getAudioProcessor() : nullptr;
        return processor != nullptr ? dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor->getActiveEditor()) : nullptr;
    }

    void timerCallback() override
    {
        switch (step)
        {
            case Step::page: return pageStep();
            case Step::diagram: return diagramStep();
            case Step::standaloneOpening: return standaloneOpeningStep();
            case Step::manualInEditor: return manualInEditorStep();
        }
    }

    // Waits on the clock, not on timer ticks: a machine busy with a parallel test run delays both
    // the ticks and the web view's helper process.
    double msInStep() const { return juce::Time::getMillisecondCounterHiRes() - stepStartMs; }

    // Waits up to 90 s for the view to draw; true once it has, or when the time is up.
    bool pageSettled(bool drawn) const
    {
        return drawn || msInStep() >= 90000.0;
    }

    void nextStep(Step next)
    {
        step = next;
        stepStartMs = juce::Time::getMillisecondCounterHiRes();
    }

    void pageStep()
    {
        const PageLook look(captureScreen(firstBrowser->getScreenBounds()));
        if (! pageSettled(look.showsTheManual()))
            return;

        report(look);
        check(look.showsTheManual(), "the embedded view draws the manual (dark page with cyan headings)");
        saveSnapshot("manual-viewer.png", captureScreen(viewer->getScreenBounds()));
        firstBrowser->goToURL(manualFileUrl(expectedManual) + "#signal");
        nextStep(Step::diagram);
    }

    void diagramStep()
    {
        const PageLook look(captureScreen(firstBrowser->getScreenBounds()));
        const bool drawn = look.showsTheManual() && look.magenta > 0.0005;
        if (! pageSettled(drawn))
            return;

        stopTimer();
        report(look);
        check(drawn, "the manual's own diagram is drawn from its images folder");
        saveSnapshot("manual-viewer-diagram.png", captureScreen(viewer->getScreenBounds()));
        checkLinksAndLifecycle();
    }

    void standaloneOpeningStep()
    {
        // The editor re-applies its size a few times after opening; click once it has settled.
        auto* editor = standaloneEditor();
        if (editor == nullptr || ! editor->isShowing() || msInStep() < 1000.0)
        {
            if (msInStep() >= 60000.0)
                finish(1, "the standalone window shows no editor");
            return;
        }

        helpTooltipsBefore = editor->areHelpTooltipsEnabled();
        rightClickOnScreen(editor->getHelpButton().getScreenBounds().getCentre());
        nextStep(Step::manualInEditor);
    }

    void manualInEditorStep()
    {
        auto* editor = standaloneEditor();
        auto* inEditor = editor != nullptr ? &editor->getManualViewer() : nullptr;
        auto* browser = inEditor != nullptr ? inEditor->getBrowser() : nullptr;
        const bool drawn = browser != nullptr && inEditor->isShowing()
                           && PageLook(captureScreen(browser->getScreenBounds())).showsTheManual();
        if (! pageSettled(drawn))
            return;

        stopTimer();
        if (! check(browser != nullptr && inEditor->isVisible(), "a right click on HELP opens the manual viewer"))
            return finish(1, "handed to the system instead: " + recorded.joinIntoString(", "));

        const PageLook look(captureScreen(browser->getScreenBounds()));
        report(look);
        check(look.showsTheManual(), "the manual is drawn inside the editor");
        check(inEditor->getBounds() == editor->getLocalBounds(), "the viewer covers the whole editor");
        check(editor->areHelpTooltipsEnabled() == helpTooltipsBefore, "the right click leaves the help tooltips as they were");
        check(recorded.isEmpty(), "nothing was handed to the system");
        saveSnapshot("manual-in-standalone.png", captureScreen(standalone->getScreenBounds()));

        inEditor->getCloseButton().triggerClick();
        whenTrue([this]
                 {
                     auto* shown = standaloneEditor();
                     return shown != nullptr && ! shown->getManualViewer().isVisible()
                            && shown->getManualViewer().getBrowser() == nullptr;
                 },
                 [this](bool closed)
                 {
                     check(closed, "CLOSE returns to the editor");
                     finish(0, {});
                 });
    }

    void checkLinksAndLifecycle()
    {
        auto& browser = *firstBrowser;
        const auto url = manualFileUrl(expectedManual);

        recorded.clear();
        check(browser.pageAboutToLoad(url + "#effects"), "an anchor of the manual loads in the view");
        check(! browser.pageAboutToLoad("HTTPS://example.test/page"), "a web link leaves the view");
        check(! browser.pageAboutToLoad("mailto:someone@example.test"), "a mail link leaves the view");
        check(browser.pageAboutToLoad("about:blank"), "other addresses load in the view");
        browser.newWindowAttemptingToLoad(url);
        check(recorded == juce::StringArray{"HTTPS://example.test/page", "mailto:someone@example.test", url},
              "links and new windows go to the system: " + recorded.joinIntoString(", "));

        viewer->open();
        check(viewer->getBrowser() == firstBrowser, "opening again keeps the browser and its page");
        viewer->getCloseButton().triggerClick();
        whenTrue([this] { return ! viewer->isVisible() && viewer->getBrowser() == nullptr; },
                 [this](bool closed)
                 {
                     check(closed, "CLOSE hides the viewer and drops the browser");
                     finish(0, {});
                 });
    }

    // A click is delivered through the message queue: poll for its effect (up to 30 s on a busy
    // machine) instead of assuming a fixed delay is enough.
    void whenTrue(std::function<bool()> condition, std::function<void(bool)> then,
                  double deadlineMs = juce::Time::getMillisecondCounterHiRes() + 30000.0)
    {
        const bool met = condition();
        if (met || juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            return then(met);
        juce::Timer::callAfterDelay(50, [this, condition, then, deadlineMs]
                                    { whenTrue(condition, then, deadlineMs); });
    }

    static void report(const PageLook& look)
    {
        std::cout << "page area: background " << look.background << ", white " << look.white << ", cyan "
                  << look.cyan << ", magenta " << look.magenta << "\n";
    }

    void saveSnapshot(const juce::String& name, const juce::Image& image)
    {
        const auto file = image.isValid() ? zorv::test::writeSnapshot(image, name) : juce::File();
        check(file.existsAsFile(), "saved " + name);
        std::cout << "screenshot: " << file.getFullPathName() << "\n";
    }

    bool check(bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok: " : "FAILED: ") << what << "\n";
        failures += ok ? 0 : 1;
        return ok;
    }

    void finish(int code, const juce::String& message)
    {
        if (message.isNotEmpty())
            std::cout << message << "\n";
        setApplicationReturnValue(failures > 0 ? 1 : code);
        quit();
    }

    juce::StringArray recorded;
    ZorvExternal::ScopedRecorder recorder{[this](const juce::String& target)
                                          {
                                              recorded.add(target);
                                              return true;
                                          }};
    juce::File expectedManual;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<ManualViewer> viewer;
    std::unique_ptr<juce::StandaloneFilterWindow> standalone;
    ManualViewer::Browser* firstBrowser = nullptr;
    Step step = Step::page;
    bool helpTooltipsBefore = false;
    double stepStartMs = juce::Time::getMillisecondCounterHiRes();
    int failures = 0;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE(ShotApp)

int main(int argc, char* argv[])
{
    const bool webViewChild = argc >= 2 && juce::String(argv[1]) == "--juce-gtkwebkitfork-child";
    if (! webViewChild)
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        {
            std::cout << "no X display: run under xvfb-run\n";
            return skipped;
        }
        zorv::test::x11::holdWindowManagerAtoms();

        // Per-user files of this run, and the web view's caches, go to a home of its own.
        zorv::test::x11::useHomeOfItsOwn("zorv-manual-home-", true);
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
