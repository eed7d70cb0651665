#include <gtest/gtest.h>

#include "processor/ColourRecall.h"
#include "model/EffectTypes.h"
#include "processor/MessageThreadExclusion.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/StressIterations.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

// Hosts create and delete instances all the time (scanning, undo of an insert, closing a
// project): every way a processor can be left busy must still end in a clean teardown.

namespace
{
void fillNoise(juce::AudioBuffer<float>& buffer, std::uint32_t& seed)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            data[i] = static_cast<float>(static_cast<int>(seed >> 9) - (1 << 22)) / static_cast<float>(1 << 23);
        }
    }
}

void processBlocks(ZorvVeskAudioProcessor& processor, int count)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    std::uint32_t seed = 7;
    for (int i = 0; i < count; ++i)
    {
        fillNoise(buffer, seed);
        processor.processBlock(buffer, midi);
    }
}

juce::File updateStateFile()
{
    return ZorvUpdate::Service::defaultStateFile();
}

struct Teardown
{
    const char* name;
    int cycles;
    std::function<void(ZorvVeskAudioProcessor&, int cycle)> leaveBusy;
};

void PrintTo(const Teardown& teardown, std::ostream* os)
{
    *os << teardown.name;
}

const Teardown teardowns[] = {
    {"JustBuilt", 200, [](ZorvVeskAudioProcessor&, int) {}},
    {"UpdateWorkerWokenByARequestItDrops",
     200,
     [](ZorvVeskAudioProcessor& p, int cycle) {
         // With automatic checks off the worker takes the request and drops it without going to
         // the network; destruction races that hand-over.
         auto& service = p.getUpdateService();
         service.automaticallyCheck.store(false);
         service.requestCheck(false);
         if (cycle % 2 == 0)
             juce::Thread::sleep(1);
     }},
    {"RandomisationSettingsSavePending",
     200,
     [](ZorvVeskAudioProcessor& p, int cycle) {
         p.getRandomiser().applyRandomisationPreset(2 + cycle % 5);
         ASSERT_TRUE(p.getRandomiser().isRandomisationSettingsSavePending());
     }},
    {"TypeSwapJustRetired",
     200,
     [](ZorvVeskAudioProcessor& p, int cycle) {
         p.prepareToPlay(48000.0, 256);
         const int slot = cycle % numEffectSlots;
         p.getSlotActions().setSlotEffectType(slot, (slot + 1 + cycle) % numEffectTypes, false);
         processBlocks(p, 1); // the crossfade holds the replaced effect as outgoing
         p.getSlotActions().setSlotEffectType(slot, (slot + 7 + cycle) % numEffectTypes, false);
         if (cycle % 2 == 0)
             p.releaseResources();
     }},
    {"RestoredWithOtherTypes",
     100,
     [](ZorvVeskAudioProcessor& p, int cycle) {
         // Restores build their effects on the process's build threads and free the replaced
         // ones there; the instance goes while those may still be at work.
         p.prepareToPlay(48000.0, 256);
         juce::MemoryBlock defaults, other;
         p.getStateInformation(defaults);
         p.getRandomiser().structuralRandomiseAll();
         p.getStateInformation(other);
         p.setStateInformation(defaults.getData(), static_cast<int>(defaults.getSize()));
         processBlocks(p, 1);
         p.setStateInformation(other.getData(), static_cast<int>(other.getSize()));
         if (cycle % 2 == 0)
             p.releaseResources();
     }},
    {"ColourRecallQueued", 100, [](ZorvVeskAudioProcessor& p, int) {
         juce::MemoryBlock state;
         p.getStateInformation(state);
         auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
         ASSERT_NE(xml, nullptr);
         xml->setAttribute("uiColourHues", "10,20,30,40");
         juce::MemoryBlock changed;
         juce::AudioProcessor::copyXmlToBinary(*xml, changed);
         p.setStateInformation(changed.getData(), static_cast<int>(changed.getSize()));
     }},
};

class ProcessorLifetime : public ::testing::TestWithParam<Teardown>
{
protected:
    void SetUp() override
    {
        // An automatic check is due: automatic checks on, never attempted, never succeeded.
        const auto stateFile = updateStateFile();
        ASSERT_TRUE(stateFile.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(stateFile.replaceWithText(
            R"({"automaticallyCheck": true, "lastAttemptMs": "0", "lastSuccessfulMs": "0"})"));
        ZorvTheme::loadUiColourSettings();
        ZorvTheme::publishedRecallEnabled.store(true);
    }

    void TearDown() override { ZorvTheme::publishedRecallEnabled.store(savedRecall); }

private:
    const bool savedRecall = ZorvTheme::publishedRecallEnabled.load();
};
} // namespace

TEST_P(ProcessorLifetime, CreatedAndDestroyedRepeatedlyWhileLeftBusy)
{
    const auto& teardown = GetParam();
    const int cycles = zorv::test::stressIterations(teardown.cycles);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto processor = std::make_unique<ZorvVeskAudioProcessor>();
        teardown.leaveBusy(*processor, cycle);
        processor.reset();
        if (::testing::Test::HasFatalFailure())
            break;
    }
    EXPECT_TRUE(updateStateFile().existsAsFile());
}

INSTANTIATE_TEST_SUITE_P(Teardowns, ProcessorLifetime, ::testing::ValuesIn(teardowns),
                         [](const ::testing::TestParamInfo<Teardown>& teardown) { return std::string(teardown.param.name); });

// A host thread processes blocks while the message thread swaps types, reorders, restores
// states and randomises; processing stops, resources are released and the processor goes.
TEST(ProcessorLifetimeThreads, AudioThreadRunsUntilReleaseResourcesThenTheProcessorGoes)
{
    std::atomic<size_t> audioAllocations{0};
    std::atomic<bool> audioFinite{true};

    for (int cycle = 0; cycle < zorv::test::stressIterations(40); ++cycle)
    {
        auto processor = std::make_unique<ZorvVeskAudioProcessor>();
        auto& p = *processor;
        p.getRandomiser().getRandomGenerator().setSeed(cycle);
        p.prepareToPlay(48000.0, 128);

        juce::MemoryBlock initialState;
        p.getStateInformation(initialState);

        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::thread audio([&] {
            juce::AudioBuffer<float> buffer(2, 128);
            juce::MidiBuffer midi;
            midi.ensureSize(256);
            std::uint32_t seed = static_cast<std::uint32_t>(cycle) + 1u;
            zorv::test::AllocationGuard guard;
            while (!stop.load())
            {
                fillNoise(buffer, seed);
                midi.clear();
                midi.addEvent(juce::MidiMessage::noteOn(1, 60 + blocks.load() % 12, 0.8f), 3);
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, blocks.load() % 128), 9);
                p.processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (!std::isfinite(buffer.getSample(ch, i)))
                            audioFinite.store(false);
                blocks.fetch_add(1);
            }
            audioAllocations.fetch_add(guard.allocations());
        });

        for (int step = 0; step < 12; ++step)
        {
            switch (step % 4)
            {
                case 0: p.getSlotActions().setSlotEffectType(step % numEffectSlots, (cycle + step) % numEffectTypes, true); break;
                case 1: p.getRandomiser().randomiseEffectOrderAction(); break;
                case 2: p.getRandomiser().randomiseAll(); break;
                case 3: p.setStateInformation(initialState.getData(), static_cast<int>(initialState.getSize())); break;
            }
            const int target = blocks.load() + 2;
            while (blocks.load() < target)
                std::this_thread::yield();
        }

        stop.store(true);
        audio.join();
        p.releaseResources();
        processor.reset();
    }

    EXPECT_EQ(audioAllocations.load(), 0u);
    EXPECT_TRUE(audioFinite.load());
}

// A host may build and delete its instance on a thread of its own while the message thread is
// busy with the instance's timers: the parameter tree flushes changed values there every few
// milliseconds, and host parameter changes just before the delete give it work.
TEST(ProcessorLifetimeThreads, BuiltAndDeletedOnAHostThreadWhileTheMessageThreadRunsItsTimers)
{
    const int cycles = zorv::test::stressIterations(100);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::atomic<bool> gone{false};
        std::thread host([&] {
            auto processor = std::make_unique<ZorvVeskAudioProcessor>();
            const auto& params = processor->getParameters();
            const int count = params.size();
            const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(5 + cycle % 25);
            for (int step = 0; juce::Time::getMillisecondCounter() < until; ++step)
                params[(step * 131 + cycle) % count]->setValueNotifyingHost(static_cast<float>(step % 10) / 10.0f);
            processor.reset();
            gone.store(true);
        });
        const bool finished = zorv::test::dispatchMessagesUntil([&] { return gone.load(); }, 30000);
        host.join();
        ASSERT_TRUE(finished) << "cycle " << cycle;
    }
}

namespace
{
// Waits on the message thread for the flag without running a single message, as a host's main
// thread does that joins the worker it builds on; false when the time ran out.
bool waitWithoutDispatching(const std::atomic<bool>& flag, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!flag.load())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(1);
    }
    return true;
}

// Joins a thread that may be stuck waiting for the message thread: the messages run until it
// is done, so a failing test ends instead of hanging.
void joinReleasingTheMessageThread(std::thread& thread, const std::atomic<bool>& done)
{
    zorv::test::dispatchMessagesUntil([&] { return done.load(); }, 60000);
    thread.join();
}
} // namespace

// A host whose main thread (the message thread) builds and deletes its instance on a worker and
// waits for it: neither side may wait for the other for ever.
TEST(ProcessorLifetimeThreads, BuiltAndDeletedOnAHostThreadWhileTheMessageThreadWaitsForIt)
{
    // Building and deleting each wait at most that long for a message thread that does not come.
    const int boundMs = 2 * MessageThreadExclusion::arrivalWaitMs + 20000;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        std::atomic<bool> done{false};
        std::thread host([&] {
            auto processor = std::make_unique<ZorvVeskAudioProcessor>();
            processor->getParameters()[cycle]->setValueNotifyingHost(0.25f);
            processor.reset();
            done.store(true);
        });
        const bool finished = waitWithoutDispatching(done, boundMs);
        joinReleasingTheMessageThread(host, done);
        ASSERT_TRUE(finished) << "cycle " << cycle;
    }
}

// While the exclusion holds, nothing posted runs on the message thread; once it opens, the
// message thread goes on. When the message thread does not come, the exclusion goes on without it
// and leaves nothing that stops the message thread later.
TEST(ProcessorLifetimeThreads, TheExclusionStopsTheMessageThreadOnlyWhileItHolds)
{
    struct Case
    {
        const char* name;
        bool messageThreadDispatches;
    };
    const Case cases[] = {{"message thread dispatching", true}, {"message thread waiting", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> done{false}, posted{false}, held{false}, ranWhileHeld{false};
        std::atomic<int> runs{0};
        std::atomic<double> acquireMs{0.0};
        std::thread host([&] {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            MessageThreadExclusion exclusion;
            acquireMs.store(juce::Time::getMillisecondCounterHiRes() - start);
            held.store(exclusion.holdsMessageThread());
            juce::MessageManager::callAsync([&] { ++runs; });
            posted.store(true);
            juce::Thread::sleep(50);
            ranWhileHeld.store(runs.load() > 0);
            exclusion.release();
            done.store(true);
        });
        const bool finished = c.messageThreadDispatches
                                  ? zorv::test::dispatchMessagesUntil([&] { return done.load(); }, 20000)
                                  : waitWithoutDispatching(done, 20000);
        joinReleasingTheMessageThread(host, done);
        ASSERT_TRUE(finished);

        EXPECT_EQ(held.load(), c.messageThreadDispatches);
        EXPECT_FALSE(ranWhileHeld.load());
        if (!c.messageThreadDispatches)
        {
            EXPECT_GE(acquireMs.load(), MessageThreadExclusion::arrivalWaitMs * 0.9);
        }
        EXPECT_LT(acquireMs.load(), MessageThreadExclusion::arrivalWaitMs + 5000.0);

        // The message thread runs what was posted, past the opened gate, promptly.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] { return runs.load() == 1; }, 5000));
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    }
}
