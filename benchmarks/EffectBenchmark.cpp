// Cost of every effect type and of whole chains, as a ratio to real time, beside reference
// effects from JUCE's DSP module. Cases run interleaved, one block each per round, so that
// machine noise falls on all of them alike.
//
// usage: ZorvBenchmark [rounds] [output file] [--only TEXT]
//        ZorvBenchmark --capture DIR | --verify DIR [--tolerance [MAX]] [--only TEXT]
//
// --only keeps the cases whose name contains TEXT (a short run for callgrind; "instance" keeps the
// costs of one instance: creation, first prepare, state save and restore, heap after each). --capture writes
// every type's output on fixed inputs and settings to DIR; --verify recomputes it and reports,
// per type and setting, how far it moved from the captured output (0 = bit-identical), so that
// an optimisation can be checked for changing the sound. --tolerance lets each sample move by up
// to MAX (default 2e-6, -114 dB) and prints the worst difference per type.
#include "dsp/EffectFactory.h"
#include "model/EffectParameterCatalogue.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

void setParameter(ZorvVeskAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* param = p.getParameterTree().getParameter(id))
        param->setValueNotifyingHost(param->convertTo0to1(value));
}

void fillNoise(juce::AudioBuffer<float>& b, std::mt19937& rng, float amplitude)
{
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(ch, i, d(rng));
}

struct Case
{
    std::string name;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::string group; // cases of one group share the same bypassed baseline
    std::function<void(juce::AudioBuffer<float>&)> run;
    std::function<void(juce::AudioBuffer<float>&, std::mt19937&)> input;
    std::vector<double> seconds;
};

std::unique_ptr<ZorvVeskAudioProcessor> makeProcessor(double rate, int block)
{
    auto p = std::make_unique<ZorvVeskAudioProcessor>();
    p->setPlayConfigDetails(2, 2, rate, block);
    p->prepareToPlay(rate, block);
    return p;
}

void bypassAllBut(ZorvVeskAudioProcessor& p, int activeSlots)
{
    for (int s = 0; s < 10; ++s)
        setParameter(p, slotBypassParameterId(s), s < activeSlots ? 0.0f : 1.0f);
}

// Bytes the process holds from the C heap (every arena and every mapped block), which is where
// new, std::vector and juce::HeapBlock all allocate; -1 where the C library cannot tell.
long long liveHeapBytes()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const auto info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Fixed input for the output comparison: noise, two sines, impulses, silence long enough for
// tails to end, a second noise burst (waking from silence) and silence again.
float captureInput(int channel, long long n) noexcept
{
    constexpr double rate = 48000.0;
    const long long block = n / 512;
    if (block < 12 || (block >= 230 && block < 236))
    {
        auto x = static_cast<std::uint32_t>(n * 2654435761u + static_cast<unsigned>(channel) * 40503u + 12345u);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return (static_cast<float>(x & 0xffffu) / 32768.0f - 1.0f) * 0.5f;
    }
    if (block < 24)
        return static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * static_cast<double>(n) / rate)
                                  + 0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * (3300.0 + 40.0 * channel) * static_cast<double>(n) / rate));
    if (block < 30)
        return n % 1500 == 0 ? 0.9f : 0.0f;
    return 0.0f;
}

constexpr int captureBlocks = 1400;
constexpr int captureSettings = 4; // defaults, two random settings, defaults under three LFO routes

std::vector<float> captureOutput(int type, int setting)
{
    auto p = makeProcessor(48000.0, 512);
    p->getSlotChain().setSlotEffectType(0, type);
    p->getParameterTree().state.setProperty(slotTypePropertyId(0), type, nullptr);
    bypassAllBut(*p, 1);
    const auto& specs = effectParameterSpecs(type);
    if (setting == 1 || setting == 2)
    {
        std::mt19937 rng(static_cast<unsigned>(1000 * setting + type));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (const auto& spec : specs)
            if (auto* param = p->getParameterTree().getParameter(slotParameterId(0, type, spec.id)))
                param->setValueNotifyingHost(unit(rng));
    }
    if (setting == 3)
    {
        int route = 1;
        for (const auto& spec : specs)
            if (spec.genericNumber > 1 && route <= 3)
            {
                const auto nn = juce::String(route).paddedLeft('0', 2);
                setParameter(*p, "mod" + nn + "Enabled", 1.0f);
                setParameter(*p, "mod" + nn + "Source", static_cast<float>(route));
                setParameter(*p, "mod" + nn + "Destination", static_cast<float>(54 + spec.genericNumber));
                setParameter(*p, "mod" + nn + "Amount", 0.5f);
                ++route;
            }
    }
    setParameter(*p, slotParameterId(0, type, "mix"), 1.0f);

    std::vector<float> out;
    out.reserve(static_cast<size_t>(captureBlocks) * 512 * 2);
    juce::AudioBuffer<float> b(2, 512);
    juce::MidiBuffer midi;
    for (int k = 0; k < captureBlocks; ++k)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                b.setSample(ch, i, captureInput(ch, static_cast<long long>(k) * 512 + i));
        p->processBlock(b, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert(out.end(), b.getReadPointer(ch), b.getReadPointer(ch) + 512);
    }
    return out;
}

// With a tolerance, outputs that moved by at most that much per sample pass; a type whose
// output did not move at all still reports "identical".
int captureOrVerify(bool verify, const juce::File& dir, const std::string& only, double tolerance)
{
    dir.createDirectory();
    int failed = 0;
    juce::String summary;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        if (! only.empty() && std::string(effectTypeTitle(type)).find(only) == std::string::npos)
            continue;
        double worstOfType = 0.0;
        bool typeMoved = false, typeFailed = false;
        for (int setting = 0; setting < captureSettings; ++setting)
        {
            const auto out = captureOutput(type, setting);
            const auto file = dir.getChildFile("type" + juce::String(type) + "-setting" + juce::String(setting) + ".f32");
            if (! verify)
            {
                file.replaceWithData(out.data(), out.size() * sizeof(float));
                continue;
            }
            juce::MemoryBlock data;
            if (! file.loadFileAsData(data) || data.getSize() != out.size() * sizeof(float))
            {
                std::printf("%-20s setting %d: no capture\n", effectTypeTitle(type), setting);
                typeFailed = true;
                continue;
            }
            const auto* ref = static_cast<const float*>(data.getData());
            double maxDiff = 0.0;
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (std::memcmp(&ref[i], &out[i], sizeof(float)) != 0)
                {
                    if (differing++ == 0)
                        first = i;
                    const double d = std::abs(static_cast<double>(ref[i]) - static_cast<double>(out[i]));
                    // A NaN or infinity that appeared or vanished is as far off as it gets.
                    maxDiff = std::max(maxDiff, std::isfinite(d) ? d : std::numeric_limits<double>::infinity());
                }
            const bool within = differing == 0 || maxDiff <= tolerance;
            typeMoved = typeMoved || differing > 0;
            typeFailed = typeFailed || ! within;
            worstOfType = std::max(worstOfType, maxDiff);
            std::printf("%-20s setting %d: %s (%zu samples differ, max %.3g, from block %zu)\n", effectTypeTitle(type),
                        setting, differing == 0 ? "identical" : within ? "within tolerance" : "MOVED", differing,
                        maxDiff, first / 1024);
        }
        if (verify)
            summary << juce::String(effectTypeTitle(type)).paddedRight(' ', 20) << " worst "
                    << juce::String(worstOfType, 3, true) << "  "
                    << (typeFailed ? "MOVED" : typeMoved ? "within tolerance" : "identical") << "\n";
        failed += typeFailed ? 1 : 0;
    }
    if (verify)
    {
        std::printf("\nworst difference per type (tolerance %.3g):\n%s", tolerance, summary.toRawUTF8());
        std::printf("%d type(s) outside the tolerance\n", failed);
    }
    return failed > 0 ? 1 : 0;
}
// What one instance costs a host, outside the audio callback: creating it, its first prepare,
// its memory after each, and saving and restoring its state. One step a round, between the
// block cases, so that the figures share their machine noise.
struct InstanceCosts
{
    std::vector<double> create, prepare, getState, setStateSameTypes, setStateOtherTypes, memoryCreated,
        memoryPrepared;
    std::unique_ptr<ZorvVeskAudioProcessor> stateTarget;
    // The defaults, a randomised state with the default types, one with other types too.
    juce::MemoryBlock defaults, sameTypes, otherTypes;

    InstanceCosts()
    {
        makeProcessor(48000.0, 512)->getStateInformation(defaults);
        auto randomised = makeProcessor(48000.0, 512);
        randomised->getRandomiser().randomiseAll();
        randomised->getStateInformation(sameTypes);
        randomised->getRandomiser().structuralRandomiseAll();
        randomised->getStateInformation(otherTypes);
        stateTarget = makeProcessor(48000.0, 512);
    }

    double timedRestore(const juce::MemoryBlock& state)
    {
        const auto t0 = Clock::now();
        stateTarget->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    void step()
    {
        const auto heapBefore = liveHeapBytes();
        const auto t0 = Clock::now();
        auto p = std::make_unique<ZorvVeskAudioProcessor>();
        const auto t1 = Clock::now();
        const auto heapCreated = liveHeapBytes();
        p->setPlayConfigDetails(2, 2, 48000.0, 512);
        const auto t2 = Clock::now();
        p->prepareToPlay(48000.0, 512);
        const auto t3 = Clock::now();
        const auto heapPrepared = liveHeapBytes();
        create.push_back(std::chrono::duration<double>(t1 - t0).count());
        prepare.push_back(std::chrono::duration<double>(t3 - t2).count());
        if (heapBefore >= 0)
        {
            memoryCreated.push_back(static_cast<double>(heapCreated - heapBefore));
            memoryPrepared.push_back(static_cast<double>(heapPrepared - heapBefore));
        }
        p.reset();

        juce::MemoryBlock block;
        const auto t4 = Clock::now();
        stateTarget->getStateInformation(block);
        getState.push_back(std::chrono::duration<double>(Clock::now() - t4).count());

        // Every restore loads a state other than the one held, from the defaults and back to them.
        setStateSameTypes.push_back(timedRestore(sameTypes));
        setStateSameTypes.push_back(timedRestore(defaults));
        setStateOtherTypes.push_back(timedRestore(otherTypes));
        setStateOtherTypes.push_back(timedRestore(defaults));
    }
};
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::vector<std::string> positional;
    std::string only, captureDir;
    bool verify = false;
    double tolerance = 0.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if ((a == "--capture" || a == "--verify") && i + 1 < argc)
        {
            verify = a == "--verify";
            captureDir = argv[++i];
        }
        else if (a == "--tolerance")
        {
            // Optional value; 2e-6 per sample (-114 dB) when none is given.
            tolerance = 2.0e-6;
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])))
                tolerance = std::atof(argv[++i]);
        }
        else
            positional.push_back(a);
    }
    if (! captureDir.empty())
        return captureOrVerify(verify, juce::File::getCurrentWorkingDirectory().getChildFile(captureDir), only, tolerance);

    const int rounds = positional.size() > 0 ? std::max(10, std::atoi(positional[0].c_str())) : 400;
    const juce::String outputPath = positional.size() > 1 ? juce::String(positional[1]) : juce::String("benchmark-results.txt");
    auto wanted = [&only](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };

    std::vector<std::unique_ptr<ZorvVeskAudioProcessor>> processors;
    std::vector<Case> cases;
    juce::MidiBuffer midi;

    auto noiseInput = [](juce::AudioBuffer<float>& b, std::mt19937& rng) { fillNoise(b, rng, 0.5f); };
    auto silentInput = [](juce::AudioBuffer<float>& b, std::mt19937&) { b.clear(); };

    auto addProcessorCase = [&](const std::string& name, const std::string& group, double rate, int block,
                                const std::function<void(ZorvVeskAudioProcessor&)>& setup, bool silence,
                                double settleSeconds = 2.0) {
        if (! wanted(name))
            return;
        processors.push_back(makeProcessor(rate, block));
        auto* p = processors.back().get();
        setup(*p);
        if (silence)
        {
            // Noise first, then only silence: the tails decay and the silence shortcuts take over.
            std::mt19937 rng(1);
            juce::AudioBuffer<float> b(2, block);
            for (int i = 0; i < 20; ++i)
            {
                fillNoise(b, rng, 0.5f);
                p->processBlock(b, midi);
            }
            const int settle = static_cast<int>(settleSeconds * rate / block);
            for (int i = 0; i < settle; ++i)
            {
                b.clear();
                p->processBlock(b, midi);
            }
        }
        Case c;
        c.name = name;
        c.group = group;
        c.sampleRate = rate;
        c.blockSize = block;
        c.input = silence ? std::function<void(juce::AudioBuffer<float>&, std::mt19937&)>(silentInput)
                          : std::function<void(juce::AudioBuffer<float>&, std::mt19937&)>(noiseInput);
        c.run = [p, &midi](juce::AudioBuffer<float>& b) { p->processBlock(b, midi); };
        cases.push_back(std::move(c));
    };

    auto singleType = [](int type) {
        return [type](ZorvVeskAudioProcessor& p) {
            p.getSlotChain().setSlotEffectType(0, type);
            p.getParameterTree().state.setProperty(slotTypePropertyId(0), type, nullptr);
            bypassAllBut(p, 1);
            setParameter(p, slotParameterId(0, type, "mix"), 1.0f);
        };
    };

    addProcessorCase("all slots bypassed", "base", 48000.0, 512, [](ZorvVeskAudioProcessor& p) { bypassAllBut(p, 0); },
                     false);
    for (int type = 0; type < numEffectTypes; ++type)
        addProcessorCase(effectTypeTitle(type), "base", 48000.0, 512, singleType(type), false);
    for (int type = 0; type < numEffectTypes; ++type)
        addProcessorCase(std::string(effectTypeTitle(type)) + " (silence)", "base", 48000.0, 512, singleType(type),
                         true);
    // The reverb's default 4.5 s tail is still ringing after two seconds; later it settles.
    addProcessorCase(std::string(effectTypeTitle(9)) + " (10 s of silence)", "base", 48000.0, 512, singleType(9), true, 10.0);

    // Reference effects from JUCE's DSP module, fed the same blocks.
    auto addReference = [&](const std::string& name, auto processor) {
        if (! wanted(name))
            return;
        processor->prepare({48000.0, 512, 2});
        Case c;
        c.name = name;
        c.group = "base";
        c.input = noiseInput;
        c.run = [processor](juce::AudioBuffer<float>& b) {
            juce::dsp::AudioBlock<float> block(b);
            processor->process(juce::dsp::ProcessContextReplacing<float>(block));
        };
        cases.push_back(std::move(c));
    };
    addReference("juce::dsp::Reverb (beside NULLSPACE REVERB)", std::make_shared<juce::dsp::Reverb>());
    addReference("juce::dsp::Chorus (beside HYPERPRISM CHORUS)", std::make_shared<juce::dsp::Chorus<float>>());
    addReference("juce::dsp::Phaser (beside PHASER)", std::make_shared<juce::dsp::Phaser<float>>());
    addReference("juce::dsp::StateVariableTPTFilter (beside APERTURE FILTER)",
                 std::make_shared<juce::dsp::StateVariableTPTFilter<float>>());

    auto defaultChain = [](ZorvVeskAudioProcessor& p) {
        bypassAllBut(p, 10);
        for (int s = 0; s < 10; ++s)
            setParameter(p, slotParameterId(s, s, "mix"), 1.0f);
    };
    addProcessorCase("chain: default types 0-9, mix 1", "base", 48000.0, 512, defaultChain, false);
    // A new instance as a host creates it: the default types, every mix at its default of 0.
    addProcessorCase("fresh instance (every mix 0)", "base", 48000.0, 512, [](ZorvVeskAudioProcessor&) {}, false);
    // What a host with its transport stopped runs all day, once the echoes of the last sound
    // have died away (the delay's default feedback keeps them circling, far below hearing, for
    // about half a minute).
    addProcessorCase("fresh instance on silence", "base", 48000.0, 512, [](ZorvVeskAudioProcessor&) {}, true, 60.0);

    // The heavy chain: the ten types that cost most alone, measured in a short first pass.
    std::vector<std::pair<double, int>> single;
    if (wanted("chain: ten heaviest types") || wanted("chain: ten heaviest, 32 routes"))
    {
        juce::AudioBuffer<float> b(2, 512);
        std::mt19937 rng(5);
        for (int type = 0; type < numEffectTypes; ++type)
        {
            auto p = makeProcessor(48000.0, 512);
            singleType(type)(*p);
            double total = 0.0;
            for (int i = 0; i < 30; ++i)
            {
                noiseInput(b, rng);
                const auto t0 = Clock::now();
                p->processBlock(b, midi);
                total += std::chrono::duration<double>(Clock::now() - t0).count();
            }
            single.push_back({total, type});
        }
        std::sort(single.rbegin(), single.rend());
    }
    auto heavyChain = [single](ZorvVeskAudioProcessor& p) {
        bypassAllBut(p, 10);
        for (int s = 0; s < 10; ++s)
        {
            const int type = single[static_cast<size_t>(s)].second;
            p.getSlotChain().setSlotEffectType(s, type);
            setParameter(p, slotParameterId(s, type, "mix"), 1.0f);
        }
    };
    addProcessorCase("chain: ten heaviest types", "base", 48000.0, 512, heavyChain, false);
    addProcessorCase("chain: ten heaviest, 32 routes", "base", 48000.0, 512,
                     [heavyChain](ZorvVeskAudioProcessor& p) {
                         heavyChain(p);
                         for (int r = 1; r <= 32; ++r)
                         {
                             const auto nn = juce::String(r).paddedLeft('0', 2);
                             setParameter(p, "mod" + nn + "Enabled", 1.0f);
                             setParameter(p, "mod" + nn + "Source", static_cast<float>(1 + r % 9));
                             setParameter(p, "mod" + nn + "Destination", static_cast<float>(55 + (r % 10) * 65));
                             setParameter(p, "mod" + nn + "Amount", 0.4f);
                         }
                     },
                     false);
    addProcessorCase("chain: default at 96 kHz", "96k", 96000.0, 1024, defaultChain, false);
    addProcessorCase("chain: default at 192 kHz", "192k", 192000.0, 2048, defaultChain, false);
    addProcessorCase("chain: default, 64-sample blocks", "64", 48000.0, 64, defaultChain, false);

    // A type change on every slot in one block: the crossfades of all ten run at once.
    if (wanted("chain: type change on every slot (crossfades)"))
    {
        processors.push_back(makeProcessor(48000.0, 512));
        auto* p = processors.back().get();
        defaultChain(*p);
        auto counter = std::make_shared<int>(0);
        Case c;
        c.name = "chain: type change on every slot (crossfades)";
        c.group = "base";
        c.input = noiseInput;
        c.run = [p, counter, &midi](juce::AudioBuffer<float>& b) {
            // The change itself runs on the message thread; only the block after it is timed.
            juce::ignoreUnused(counter);
            p->processBlock(b, midi);
        };
        c.input = [p, counter, noiseInput](juce::AudioBuffer<float>& b, std::mt19937& rng) {
            ++*counter;
            for (int s = 0; s < 10; ++s)
                p->getSlotChain().setSlotEffectType(s, (s + *counter) % numEffectTypes);
            noiseInput(b, rng);
        };
        cases.push_back(std::move(c));
    }

    // Creating and preparing an instance costs as much as some hundred blocks: one instance a
    // round for the first 40 rounds is plenty for a median.
    const bool instanceCases = wanted("instance");
    std::unique_ptr<InstanceCosts> instance;
    if (instanceCases)
        instance = std::make_unique<InstanceCosts>();
    const int instanceRounds = std::min(rounds, 40);

    std::vector<juce::AudioBuffer<float>> buffers;
    for (const auto& c : cases)
        buffers.emplace_back(2, c.blockSize);
    std::mt19937 rng(42);
    for (int round = 0; round < rounds; ++round)
    {
        if (instance != nullptr && round < instanceRounds)
            instance->step();
        for (size_t i = 0; i < cases.size(); ++i)
        {
            auto& c = cases[i];
            c.input(buffers[i], rng);
            const auto t0 = Clock::now();
            c.run(buffers[i]);
            c.seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }

    const bool haveBaseline = ! cases.empty() && cases[0].name == "all slots bypassed";
    const double baseline = haveBaseline ? median(cases[0].seconds) : 0.0;
    juce::String table;
    table << "case | median x real time | worst x real time | median x bypassed | median\n";
    table << "---|---|---|---|---\n";
    auto addTimedRow = [&](const std::string& name, const std::vector<double>& seconds, double realTime, bool base) {
        const double med = median(seconds);
        const double worst = *std::max_element(seconds.begin(), seconds.end());
        table << name << " | " << juce::String(med / realTime, 5) << " | " << juce::String(worst / realTime, 5)
              << " | " << (haveBaseline && base ? juce::String(med / baseline, 2) : juce::String("-")) << " | "
              << juce::String(med * 1000.0, 3) << " ms\n";
    };
    for (const auto& c : cases)
        addTimedRow(c.name, c.seconds, c.blockSize / c.sampleRate, c.group == "base");
    if (instance != nullptr)
    {
        // Times as a ratio to one 512-sample block at 48 kHz, so that they read like the rows above.
        const double block = 512.0 / 48000.0;
        addTimedRow("instance: create", instance->create, block, true);
        addTimedRow("instance: first prepareToPlay (48 kHz, 512)", instance->prepare, block, true);
        addTimedRow("instance: getStateInformation", instance->getState, block, true);
        addTimedRow("instance: setStateInformation (other values, same types)", instance->setStateSameTypes, block, true);
        addTimedRow("instance: setStateInformation (other values and types)", instance->setStateOtherTypes, block, true);
        auto addMemoryRow = [&](const std::string& name, const std::vector<double>& bytes) {
            table << name << " | - | - | - | "
                  << (bytes.empty() ? juce::String("not measured here") : juce::String(median(bytes) / 1.0e6, 2) + " MB")
                  << "\n";
        };
        addMemoryRow("instance: heap after construction", instance->memoryCreated);
        addMemoryRow("instance: heap after prepareToPlay", instance->memoryPrepared);
    }
    std::fputs(table.toRawUTF8(), stdout);
    juce::File::getCurrentWorkingDirectory().getChildFile(outputPath).replaceWithText(table);
    return 0;
}
