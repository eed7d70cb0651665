/*
 * Loads the built VST3 bundle as a host would and checks its metadata, parameters, state, audio,
 * editor and teardown. Most tests go through loadPlugin(), which scans the bundle with JUCE's host
 * classes and hands back a description with a live instance; two use RawVst3Instance to reach the
 * module's controller directly. Parameters are looked up by the number vst3Number() derives from
 * their text identifier, so the expectations hold independently of their position. Audio tests
 * follow one order: set the bus layout, prepare, process, release. No state is shared between
 * tests, since each makes its own instances.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Has to be defined before juce_VST3Headers.h is included: it limits that header to the SDK's
// declarations, where it would otherwise pull the SDK's source files into this translation unit
// too.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "tests/plugin/RawVst3Instance.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/StressIterations.h"
#include "tests/support/Vst3BundleLayout.h"

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

namespace
{
juce::File bundle()
{
    return juce::File(ZORV_VST3_BUNDLE);
}

// A null instance means that loading failed, so callers assert on it before touching anything
// else. The description stays default-constructed when the scan found nothing.
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Scans the bundle, takes the first type found and instantiates it at 48 kHz with 512-sample
// blocks. Failure comes back as a null instance, not as an assertion, because a fatal gtest
// assertion cannot be used in a function that returns a value.
LoadedPlugin loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle().getFullPathName());
    LoadedPlugin result;
    if (found.isEmpty())
        return result;
    // Copied by value because the array owns the descriptions and deletes them when this function
    // returns.
    result.description = *found.getFirst();
    juce::String error;
    result.instance = format.createInstanceFromDescription(result.description, 48000.0, 512, error);
    return result;
}

using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input and one output bus, the shape in which the tests below
// ask about or apply layouts.
juce::AudioProcessor::BusesLayout layout(const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(Vst3Bundle, HasModuleAndManifest)
{
    ASSERT_TRUE(bundle().isDirectory()) << bundle().getFullPathName();
    EXPECT_TRUE(zorv::test::vst3ModuleIn(bundle()).existsAsFile());
    const auto manifest = bundle().getChildFile("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(manifest.existsAsFile());
    // The manifest is searched as plain text, not parsed as JSON, so the single space after each
    // colon is part of what is expected.
    const auto text = manifest.loadFileAsString();
    EXPECT_TRUE(text.contains("\"Name\": \"ZorvVesk Zuri\""));
    EXPECT_TRUE(text.contains("\"Version\": \"1.1.0\""));
    EXPECT_TRUE(text.contains("\"Fx\""));
}

TEST(Vst3Bundle, FactoryDescribesTheProduct)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin.instance, nullptr);
    const auto& d = plugin.description;
    EXPECT_EQ(d.name, "ZorvVesk Zuri");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(d.version, "1.1.0");
    EXPECT_EQ(d.category, "Fx");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.manufacturerName, "Zorvanthic");
}

TEST(Vst3Bundle, InstanceReportsBusesTailProgramsAndMidi)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin.instance, nullptr);
    auto& p = *plugin.instance;
    EXPECT_EQ(p.getName(), "ZorvVesk Zuri");
    EXPECT_NEAR(p.getTailLengthSeconds(), 30.0, 1.0e-6);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());

    // Input and output must have the same width: stereo to stereo and mono to mono are accepted,
    // mono to stereo is refused.
    EXPECT_TRUE(p.checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_TRUE(p.checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
}

TEST(Vst3Bundle, ProcessesABlockOfAudio)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin.instance, nullptr);
    auto& p = *plugin.instance;
    // The layout is set before prepareToPlay, so the instance is prepared for the channel count it
    // is about to process.
    ASSERT_TRUE(p.setBusesLayout(layout(Set::stereo(), Set::stereo())));
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    // The channels differ by one sample of phase: at i = 0 the left is 0 and the right is 0.25 *
    // sin(0.05), about 0.0125. Swapped or merged channels therefore fail the comparison below, as
    // would a delay of even one sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(ch, i, 0.25f * std::sin(0.05f * static_cast<float>(i + ch)));
    // processBlock works in place, so the input has to be copied before the call to have something
    // to compare with.
    juce::AudioBuffer<float> input(buffer);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    // A fresh instance has every mix at 0 and the limiter off: audio passes unchanged.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ(buffer.getSample(ch, i), input.getSample(ch, i)) << ch << ":" << i;
    p.releaseResources();
}

using RawInstance = zorv::test::RawVst3Instance;

// JUCE's host shows programs only through a program-change parameter, which a plug-in with one
// program does not have; so the program list is read from the module's own controller.
TEST(Vst3Bundle, ControllerListsOneProgramNamedDefault)
{
    using namespace Steinberg;
    RawInstance instance;
    ASSERT_TRUE(instance.isReady());
    Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface adds a reference for the caller, which the release() at the end
    // of the test gives back.
    ASSERT_EQ(instance.getController().queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    ASSERT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    // The list is found by index 0, but getProgramName takes the list's id, so the id has to be
    // read from this structure first.
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.programCount, 1);
    Vst::String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
    // VST3 strings are null-terminated UTF-16; the cast only changes the pointer to the 16-bit
    // character type JUCE uses on this platform.
    EXPECT_EQ(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))),
              "Default");
    units->release();
}

// A host that lets go of the component before the controller leaves the processor's last owner
// on the controller side, so the processor goes from the host's thread while the module's own
// message thread runs its timers. Parameter changes from the host keep those timers busy.
TEST(Vst3Bundle, HostsThatReleaseTheControllerLastDeleteCleanly)
{
    const int cycles = zorv::test::stressIterations(40);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE(cycle);
        RawInstance instance;
        ASSERT_TRUE(instance.isReady());
        auto& controller = instance.getController();
        const auto count = controller.getParameterCount();
        // Besides checking that the parameters are there, this keeps the modulo by count below
        // from dividing by zero.
        ASSERT_GT(count, 100);
        // Varies how long the timers are kept busy before the release, from 20 to 169 ms: cycle 0
        // runs 20 ms, cycle 1 57 ms, cycle 4 168 ms, and cycle 5 wraps round to 55 ms. The release
        // thus lands at different points of the timers' periods.
        const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(20 + (cycle * 37) % 150);
        for (int step = 0; juce::Time::getMillisecondCounter() < until; ++step)
        {
            Steinberg::Vst::ParameterInfo info{};
            // Steps of 131 spread the changes over the whole parameter list, and adding the cycle
            // shifts the starting point. The values run through 0.0, 0.1 up to 0.9 and then
            // repeat.
            if (controller.getParameterInfo((step * 131 + cycle) % count, info) == Steinberg::kResultOk)
                controller.setParamNormalized(info.id, (step % 10) / 10.0);
        }
        // The argument is true in cycles 3, 7, 11 and so on, so one run covers both ways of
        // releasing.
        instance.release(cycle % 4 == 3);
    }
}

namespace
{
// The wrapper's number for a parameter: the identifier's String::hashCode, masked to 31 bits.
juce::String vst3Number(const char* id)
{
    // hashCode is signed, so it is made unsigned before the mask: a hash of -1 becomes 0xffffffff,
    // then 0x7fffffff, and the result is "2147483647". The text is decimal because
    // getParameterID() on the host side is compared with it as a string.
    return juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
}

// Solves proportion^skew = 0.5 for the skew, so that the centre value lands at the middle of the
// normalised range. For 20 to 20000 with centre 2000 the proportion is 1980 / 19980, about 0.099,
// and the skew about 0.300. The centre must lie strictly between start and end.
double centreSkew(double start, double end, double centre)
{
    return std::log(0.5) / std::log((centre - start) / (end - start));
}
} // namespace

// 3260 processor parameters, then the wrapper's own Bypass, then one MIDI-controller parameter per
// channel (16) and controller number (128 controllers, aftertouch, pitch bend).
TEST(Vst3Bundle, ExposesEveryParameterInOrderUnderItsIdentifierNumber)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin.instance, nullptr);
    const auto& params = plugin.instance->getParameters();
    constexpr int own = 3260;
    constexpr int midiControllers = 16 * 130;
    // 3260 + 1 + 2080 = 5341. The index checks below rely on this total, so a mismatch ends the
    // test before they run.
    ASSERT_EQ(params.size(), own + 1 + midiControllers);

    EXPECT_EQ(params[0]->getName(200), "Input");
    EXPECT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(params[0])->getParameterID(), vst3Number("inputDb"));
    EXPECT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(params[460])->getParameterID(),
              vst3Number("slot01Bypass"));
    EXPECT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(params[own - 1])->getParameterID(),
              vst3Number("stepSeq2PatternLength"));

    EXPECT_EQ(params[own]->getName(200), "Bypass");
    // Bypass belongs to the wrapper and has a fixed number, not one hashed from an identifier.
    EXPECT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(params[own])->getParameterID(),
              juce::String(static_cast<juce::uint32>(0x62797073)));
    EXPECT_EQ(params[own + 1]->getName(200), "MIDI CC 0|0");
    // own + midiControllers is 5340, the last valid index, so this and the check of own + 1 pin
    // both ends of the MIDI block.
    EXPECT_EQ(params[own + midiControllers]->getName(200), "MIDI CC 15|129");
    EXPECT_FALSE(params[own + 1]->isAutomatable());

    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    for (int i = 0; i < own; ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(params[i]);
        ASSERT_NE(hosted, nullptr);
        // emplace reports false when the key is already there, so this also catches two different
        // identifiers whose masked hashes collide, which a host could not tell apart.
        EXPECT_TRUE(byId.emplace(hosted->getParameterID(), hosted).second) << i;
        EXPECT_TRUE(hosted->isAutomatable()) << i;
    }

    // The default of 15000 in normalised form: (14980 / 19980)^0.300, about 0.917.
    const double cutoffDefault = std::pow((15000.0 - 20.0) / 19980.0, centreSkew(20, 20000, 2000));
    struct Case
    {
        const char* id;
        const char* name;
        double defaultNormalised;
        const char* defaultText;
    };
    // A null defaultText skips the text comparison for that row. Defaults are normalised, so 5.0 /
    // 16.0 is the fifth of sixteen equal steps, 0.3125.
    const Case cases[] = {
        {"inputDb", "Input", 0.5, "0.00"},
        {"limiterAmount", "Safety Limiter", 0.215, nullptr},
        {"pingPong", "Afterimage Delay Ping Pong", 1.0, "On"},
        {"lfo1Mode", "LFO 1 Timing", 1.0, "Sync"},
        {"mod01Destination", "Mod 1 Destination", 0.0, "Off"},
        {"stepSeq2PatternLength", "Step Sequencer 2 Length", 1.0, "16"},
        {"slot01_aperture_cutoff", "Slot 1 / APERTURE FILTER / CUTOFF", cutoffDefault, nullptr},
        {"slot05_comb_tune", "Slot 5 / COMB / TUNE", 0.546, nullptr},
        {"slot07_afterimage_division", "Slot 7 / AFTERIMAGE DELAY / DIVISION", 5.0 / 16.0, "1/8"},
        {"slot10_trancegate_step05", "Slot 10 / TRANCE GATE / STEP 5", 1.0, nullptr},
        {"slot10_panner_msBalance", "Slot 10 / MULTIBAND PANNER / M/S BALANCE", 0.5, nullptr},
        {"rateIntermod_8_7", "Affect to Alter Rate", 0.0, "Off"},
    };
    for (const auto& c : cases)
    {
        const auto found = byId.find(vst3Number(c.id));
        ASSERT_NE(found, byId.end()) << c.id;
        auto* p = found->second;
        EXPECT_EQ(p->getName(200), c.name) << c.id;
        EXPECT_NEAR(p->getDefaultValue(), c.defaultNormalised, 1.0e-4) << c.id;
        // The current value is compared as well as the declared default, because a new instance
        // has to start at its defaults.
        EXPECT_NEAR(p->getValue(), c.defaultNormalised, 1.0e-4) << c.id;
        if (c.defaultText != nullptr)
            EXPECT_EQ(p->getText(p->getDefaultValue(), 100), c.defaultText) << c.id;
    }
}

// A state saved from one instance with changed parameters restores into a new instance, changes
// its audio the same way, and saves again byte for byte the same.
TEST(Vst3Bundle, StateRoundTripsThroughTheModule)
{
    // Walks the instance's parameters for the one with the identifier's number and returns null
    // when there is none. Each instance has its own parameter objects, so the search is made per
    // instance.
    auto find = [](juce::AudioPluginInstance& p, const char* id) -> juce::AudioProcessorParameter* {
        for (auto* param : p.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(param))
                if (hosted->getParameterID() == vst3Number(id))
                    return param;
        return nullptr;
    };
    auto first = loadPlugin();
    auto second = loadPlugin();
    // Never changed or restored: it is the control that shows the changes can be heard at all.
    auto fresh = loadPlugin();
    ASSERT_TRUE(first.instance != nullptr && second.instance != nullptr && fresh.instance != nullptr);

    const std::pair<const char*, float> changes[] = {
        {"slot01_aperture_mix", 1.0f}, {"slot01_aperture_cutoff", 0.2f}, {"outputDb", 0.3f}, {"mod03Amount", 0.9f}};
    for (const auto& [id, value] : changes)
    {
        auto* p = find(*first.instance, id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(value);
    }

    juce::MemoryBlock saved;
    first.instance->getStateInformation(saved);
    // Guards against an empty or nearly empty state, for which the byte comparison below would
    // prove little.
    ASSERT_GT(saved.getSize(), 1000u);
    second.instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    for (const auto& [id, value] : changes)
        EXPECT_NEAR(find(*second.instance, id)->getValue(), value, 1.0e-3) << id;

    juce::MemoryBlock again;
    second.instance->getStateInformation(again);
    EXPECT_TRUE(again == saved);

    std::vector<juce::AudioBuffer<float>> outputs;
    for (auto* p : {first.instance.get(), second.instance.get(), fresh.instance.get()})
    {
        ASSERT_TRUE(p->setBusesLayout(layout(Set::stereo(), Set::stereo())));
        p->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        // Seeded afresh with the same number for each instance, so all three receive identical
        // noise and differences in the output come from the instances alone.
        juce::Random random(99);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
        juce::MidiBuffer midi;
        // The same buffer goes through four times, each pass processing the previous output, so
        // the stored result reflects 2048 processed samples per channel.
        for (int k = 0; k < 4; ++k)
            p->processBlock(buffer, midi);
        outputs.push_back(buffer);
        p->releaseResources();
    }
    // Holds the largest sample difference between the restored and the untouched instance. Without
    // it the test would also pass if the four changes had no effect on the audio.
    float differenceToFresh = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_FLOAT_EQ(outputs[1].getSample(ch, i), outputs[0].getSample(ch, i)) << ch << ":" << i;
            differenceToFresh = std::max(differenceToFresh,
                                         std::abs(outputs[1].getSample(ch, i) - outputs[2].getSample(ch, i)));
        }
    EXPECT_GT(differenceToFresh, 0.01f);
}

// The host opens and closes the plug-in's editor many times on one instance: the module builds
// its editor window each time at a size of one of its scaling modes, and nothing it leaves
// behind breaks the next one or the instance's audio.
TEST(Vst3Bundle, EditorOpensAndClosesFiftyTimesOnOneInstance)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin.instance, nullptr);
    auto& p = *plugin.instance;
    ASSERT_TRUE(p.hasEditor());
    for (int i = 0; i < 50; ++i)
    {
        // createEditorIfNeeded returns the active editor if one exists, so the previous one must
        // be gone for this to build a new one. The caller owns the result.
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << i;
        EXPECT_GE(editor->getWidth(), 915) << i;
        EXPECT_GE(editor->getHeight(), 564) << i;
        EXPECT_LE(editor->getWidth(), 2496) << i;
        // Even rounds let queued messages run while the editor is open; odd rounds delete it with
        // them still pending.
        if (i % 2 == 0)
            zorv::test::dispatchPendingMessages();
        editor.reset();
        EXPECT_EQ(p.getActiveEditor(), nullptr) << i;
    }

    ASSERT_TRUE(p.setBusesLayout(layout(Set::stereo(), Set::stereo())));
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    // Silence in must give exact silence out, so anything the editors left in the audio path shows
    // as a non-zero peak.
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
    p.releaseResources();
}

// Hosts load, instantiate and delete plug-ins all the time (scanning, undo of an insert, closing
// a project). Each cycle loads the module, runs one or two instances (one fed by an audio thread
// right up to releaseResources), restores a state and deletes them in either order, which
// unloads the module again.
TEST(Vst3Bundle, LoadsProcessesAndUnloadsRepeatedly)
{
    const int cycles = zorv::test::stressIterations(25);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE(cycle);
        auto first = loadPlugin();
        ASSERT_NE(first.instance, nullptr);
        LoadedPlugin second;
        // Odd cycles run two instances at once, so deleting one leaves the module in use by the
        // other; in even cycles second stays empty.
        if (cycle % 2 == 1)
        {
            second = loadPlugin();
            ASSERT_NE(second.instance, nullptr);
        }

        auto& p = *first.instance;
        ASSERT_TRUE(p.setBusesLayout(layout(Set::stereo(), Set::stereo())));
        p.prepareToPlay(48000.0, 256);

        // Shared with the audio thread by reference, so the thread has to be joined before they go
        // out of scope. finite only ever turns from true to false, and is judged on the test's
        // thread after the join.
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::atomic<bool> finite{true};
        std::thread audio([&] {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(cycle);
            while (!stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(ch, i, random.nextFloat() - 0.5f);
                p.processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(buffer.getSample(ch, i)))
                            finite.store(false);
                blocks.fetch_add(1);
            }
        });

        // Saving, changing and restoring all happen while the audio thread is processing, as when
        // a host recalls a preset during playback.
        juce::MemoryBlock state;
        p.getStateInformation(state);
        for (auto* param : p.getParameters())
            if (param->getParameterIndex() % 97 == cycle % 97)
                param->setValueNotifyingHost(0.7f);
        p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        if (second.instance != nullptr)
            second.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        // At least four blocks must be finished before the stop, so a quick main thread cannot end
        // the cycle before audio has really run.
        while (blocks.load() < 4)
            std::this_thread::yield();
        stop.store(true);
        // The join comes before releaseResources, so no processBlock call is under way when the
        // resources go.
        audio.join();
        p.releaseResources();
        EXPECT_TRUE(finite.load());

        // The bus layout a host restores just before deleting the instance.
        EXPECT_TRUE(p.setBusesLayout(layout(Set::stereo(), Set::stereo())));

        // Cycles 1, 5, 9 delete the first instance first; cycles 3, 7, 11 delete the second first.
        // In even cycles resetting the empty second does nothing.
        if (cycle % 4 == 1)
        {
            first.instance.reset();
            second.instance.reset();
        }
        else
        {
            second.instance.reset();
            first.instance.reset();
        }
    }
}
