// The built VST3 at rest in a host made of the framework's own plug-in hosting, as a user meets it
// in a host built on the framework: the module loaded from its bundle, its editor (the MAIN page,
// as a new instance opens) in a window of the host, the pointer resting off it; first with no
// audio, then with the audio side on silence, as a host with its transport stopped runs it. Each
// row gives the CPU time the whole host process used as a share of one core and how often its
// threads woke up. Beside them, for reference, the same host holding an empty window, and, where
// it was built (cmake --build build --target ZorvIdleReference_VST3), a plug-in made of the
// framework alone whose editor paints one colour: the floor that any editor built on the
// framework stands on. Run by hand under an X server, on a quiet machine; not a test.
//
// usage: xvfb-run -a -s "-screen 0 1920x1200x24" build/ZorvHostIdle_artefacts/Release/ZorvHostIdle [seconds per state]
//
// The plug-in's message thread is the host's: its window and its timers reach it through the
// host's run loop, so this measures what the editor costs inside a host, run-loop glue included.
#include "benchmarks/IdleMeasure.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{
// Loads a bundle, opens its editor as a host built on the framework shows one (owned by a window
// of its own), and measures it at rest without and with audio; false when it could not.
bool measurePlugin(const juce::String& bundle, const juce::String& name, double seconds)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(bundle).getFullPathName());
    if (found.isEmpty())
    {
        std::fprintf(stderr, "no plug-in in %s\n", bundle.toRawUTF8());
        return false;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found.getFirst(), zorv::idle::SilentAudio::sampleRate,
                                                         zorv::idle::SilentAudio::blockSize, error);
    if (instance == nullptr)
    {
        std::fprintf(stderr, "%s made no instance: %s\n", name.toRawUTF8(), error.toRawUTF8());
        return false;
    }
    instance->setPlayConfigDetails(2, 2, zorv::idle::SilentAudio::sampleRate, zorv::idle::SilentAudio::blockSize);
    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
    {
        std::fprintf(stderr, "%s made no editor\n", name.toRawUTF8());
        return false;
    }
    {
        juce::DocumentWindow window(name, juce::Colours::black, juce::DocumentWindow::allButtons);
        window.setContentOwned(editor, true);
        window.setTopLeftPosition(20, 20);
        window.setVisible(true);
        zorv::idle::movePointerAwayFrom(window);
        // What opening draws and lays out is no rest.
        zorv::idle::runMessageLoop(3000.0);
        zorv::idle::measure((name + ", no audio").toRawUTF8(), seconds);
        {
            const zorv::idle::SilentAudio audio(*instance);
            zorv::idle::runMessageLoop(2000.0);
            zorv::idle::measure((name + ", audio thread on silence").toRawUTF8(), seconds);
        }
        window.clearContentComponent();
        zorv::idle::servePendingMessages();
    }
    instance.reset();
    zorv::idle::servePendingMessages();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i)
        if (const auto value = juce::String(argv[i]).getDoubleValue(); value > 0.0)
            seconds = value;

    if (!zorv::idle::canMeasureHere())
        return 2;

    const juce::ScopedJuceInitialiser_GUI gui;
    zorv::idle::printHead();
    zorv::idle::measureEmptyWindow("the host with an empty window, for reference", seconds);
    if (juce::File(ZORV_REFERENCE_VST3_BUNDLE).isDirectory())
        measurePlugin(ZORV_REFERENCE_VST3_BUNDLE, "empty framework plug-in (reference)", seconds);
    return measurePlugin(ZORV_VST3_BUNDLE, "ZorvVesk Zuri, MAIN page", seconds) ? 0 : 1;
}
