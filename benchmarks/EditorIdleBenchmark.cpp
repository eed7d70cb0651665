// The editor's cost at rest, run by hand on a desktop (an X server such as Xvfb): the standalone
// program's window with no audio running (one row runs the audio side on silence, as a host with
// its transport stopped does) and the pointer resting off it (one row has it over the editor),
// held in one page or overlay state after another, and for each the CPU time the whole process
// used over some seconds as a share of one core, beside how often its threads woke up and how
// often the editor asked the window system whether it shows. Not a test: its figures depend on
// the machine; run it on a quiet one.
//
// usage: xvfb-run -a -s "-screen 0 1920x1200x24" build/ZorvEditorIdle [seconds per state] [--only TEXT]
//
// The CPU time is what the scheduler counted for the process's threads (/proc, Linux), so other
// programs change it only through the cost of each wake-up; the wall-clock span only divides it.
// The program measures itself as the standalone program runs: the same window, processor and
// editor, and the framework's own message loop. Beside them it holds one idle X connection.
#include "benchmarks/IdleMeasure.h"
#include "editor/widgets/EditorShowing.h"
#include "editor/shell/PluginEditor.h"
#include "editor/theme/ThemeManager.h"
#include "processor/PluginProcessor.h"
#include "tests/support/X11Desktop.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
// The standalone program's window, after the modules it is built on.
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using zorv::idle::measure;
using zorv::idle::runMessageLoop;
using zorv::idle::SilentAudio;

struct State
{
    const char* name;
    std::function<void(ZorvVeskAudioProcessorEditor&, juce::DocumentWindow&)> enter;
    std::function<void(ZorvVeskAudioProcessorEditor&, juce::DocumentWindow&)> leave;
};

juce::TabbedComponent* findTabs(juce::Component& root)
{
    if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(&root))
        return tabs;
    for (auto* child : root.getChildren())
        if (auto* tabs = findTabs(*child))
            return tabs;
    return nullptr;
}

void showLfoTab(ZorvVeskAudioProcessorEditor& editor, int tab)
{
    editor.showPage(ZorvVeskAudioProcessorEditor::lfosPage);
    if (auto* tabs = findTabs(editor.getLfoPage()))
        tabs->setCurrentTabIndex(tab);
}

void closeOverlays(ZorvVeskAudioProcessorEditor& editor, juce::DocumentWindow&)
{
    editor.getSettingsLayer().setVisible(false);
    editor.getPresetLayer().setVisible(false);
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    juce::String only;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg.getDoubleValue() > 0.0)
            seconds = arg.getDoubleValue();
    }
    if (!zorv::idle::canMeasureHere())
        return 2;

    const juce::ScopedJuceInitialiser_GUI gui;
    int result = 0;
    zorv::idle::printHead();
    const auto queries = [] { return static_cast<long long>(ZorvShowing::windowQueryCount()); };
    // What the framework's own window costs here with nothing in it: the floor under every row.
    if (only.isEmpty() || juce::String("empty framework window").containsIgnoreCase(only))
        zorv::idle::measureEmptyWindow("empty framework window, for reference (no editor)", seconds);
    {
        // The program's own window, its processor and its editor; no settings file, no audio.
        juce::StandaloneFilterWindow window("ZorvVesk Zuri", juce::Colours::black, nullptr, false);
        window.setTopLeftPosition(20, 20);
        window.setVisible(true);
        runMessageLoop(1500.0);
        auto* processor = window.getAudioProcessor();
        auto* editor = processor != nullptr
                           ? dynamic_cast<ZorvVeskAudioProcessorEditor*>(processor->getActiveEditor())
                           : nullptr;
        if (editor == nullptr)
        {
            std::fprintf(stderr, "the window has no editor\n");
            return 1;
        }
        auto theme = ZorvTheme::Manager::getShared();
        const auto none = [](ZorvVeskAudioProcessorEditor&, juce::DocumentWindow&) {};

        // A user at rest works elsewhere: the pointer rests off the window, save in the row that says so.
        const auto pointerAway = [&window] { zorv::idle::movePointerAwayFrom(window); };
        pointerAway();
        std::unique_ptr<SilentAudio> audio;
        const std::vector<State> states{
            {"MAIN page", [](auto& e, auto&) { e.showPage(ZorvVeskAudioProcessorEditor::mainPage); }, none},
            {"MAIN page, the pointer resting over it",
             [](auto& e, auto& w) {
                 e.showPage(ZorvVeskAudioProcessorEditor::mainPage);
                 zorv::test::x11::movePointer(w.getScreenBounds().getCentre());
             },
             [pointerAway](auto&, auto&) { pointerAway(); }},
            {"LFOs page, LFO 1 tab", [](auto& e, auto&) { showLfoTab(e, 0); }, none},
            {"LFOs page, DISPLACE tab", [](auto& e, auto&) { showLfoTab(e, 6); }, none},
            {"LFOs page, LFO 1 tab, STATIC LFO DISPLAYS on",
             [&theme](auto& e, auto&) {
                 theme->setStaticLfoDisplays(true);
                 showLfoTab(e, 0);
             },
             [&theme](auto&, auto&) { theme->setStaticLfoDisplays(false); }},
            {"MATRIX page", [](auto& e, auto&) { e.showPage(ZorvVeskAudioProcessorEditor::matrixPage); }, none},
            {"settings overlay (UPDATES) over the LFOs page",
             [](auto& e, auto&) {
                 showLfoTab(e, 0);
                 e.getSettingsLayer().show();
                 e.getSettingsLayer().getContent().showSection(ZorvVeskRandomisationSettingsContent::updatesSection);
             },
             closeOverlays},
            {"preset browser over the LFOs page",
             [](auto& e, auto&) {
                 showLfoTab(e, 0);
                 e.getPresetLayer().showLoad(userPresetFolder());
             },
             closeOverlays},
            {"settings overlay (ABOUT) over the LFOs page",
             [](auto& e, auto&) {
                 showLfoTab(e, 0);
                 e.getSettingsLayer().show();
                 e.getSettingsLayer().getContent().showSection(ZorvVeskRandomisationSettingsContent::aboutSection);
             },
             closeOverlays},
            // The slideshow's cross-fade without its ten-second holds: its clock runs through the
            // two-second fade again and again.
            {"ABOUT, the slideshow cross-fading throughout",
             [](auto& e, auto&) {
                 showLfoTab(e, 0);
                 e.getSettingsLayer().show();
                 auto& content = e.getSettingsLayer().getContent();
                 content.showSection(ZorvVeskRandomisationSettingsContent::aboutSection);
                 auto& show = content.getAboutPage().getSlideshow();
                 auto start = std::make_shared<double>(-1.0);
                 show.setClock([start] {
                     const auto t = juce::Time::getMillisecondCounterHiRes();
                     if (*start < 0.0)
                     {
                         *start = t;
                         return 0.0;
                     }
                     return AboutSlideshow::holdMs + std::fmod(t - *start, AboutSlideshow::fadeMs);
                 });
                 show.restart();
             },
             [](auto& e, auto& w) {
                 e.getSettingsLayer().getContent().getAboutPage().getSlideshow().setClock(
                     [] { return juce::Time::getMillisecondCounterHiRes(); });
                 closeOverlays(e, w);
             }},
            {"MAIN page, the audio thread on silence (48 kHz, 512)",
             [&audio, processor](auto& e, auto&) {
                 e.showPage(ZorvVeskAudioProcessorEditor::mainPage);
                 audio = std::make_unique<SilentAudio>(*processor);
             },
             [&audio](auto&, auto&) { audio.reset(); }},
            {"window hidden, LFOs page",
             [](auto& e, auto& w) {
                 showLfoTab(e, 0);
                 w.setVisible(false);
             },
             [](auto&, auto& w) { w.setVisible(true); }},
        };

        for (const auto& state : states)
        {
            if (only.isNotEmpty() && !juce::String(state.name).containsIgnoreCase(only))
                continue;
            state.enter(*editor, window);
            // What the change itself draws and lays out is no rest.
            runMessageLoop(2000.0);
            measure(state.name, seconds, queries);
            state.leave(*editor, window);
        }
        theme.reset();
    }
    return result;
}
