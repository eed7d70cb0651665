#include <gtest/gtest.h>

#include "tests/plugin/Vst3TestHost.h"
#include "tests/support/MessageLoopHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>

#if JUCE_LINUX
 #include "tests/plugin/X11HostWindows.h"

 #include <juce_events/native/juce_EventLoopInternal_linux.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/un.h>
#endif

namespace
{
// 500 instances in all, in shards that ctest runs side by side (each its own process).
constexpr int soakShards = 10;
constexpr int defaultRoundsPerShard = 50;
// The framework's parameter tree starts its flush timer at 10 Hz.
constexpr double treeTimerFirstPeriodMs = 100.0;

int roundsPerShard()
{
    if (const char* text = std::getenv("ZORV_SOAK_ROUNDS"))
        return std::max(1, std::atoi(text));
    return defaultRoundsPerShard;
}

// What a round does besides creating and deleting its instance.
struct RoundKind
{
    bool warm = false;     // prepared, played and released
    bool editor = false;   // its editor is built and deleted
    bool onScreen = false; // the editor is shown in a window of the host's and paints
};

// Cold and warm rounds alternate; one warm round in three opens the editor, and one of those in
// three shows it on screen (opening costs more than the rest of a round together).
RoundKind roundKind(int round)
{
    RoundKind kind;
    kind.warm = round % 2 == 1;
    kind.editor = kind.warm && (round / 2) % 3 == 0;
    kind.onScreen = kind.editor && (round / 6) % 3 == 0;
    return kind;
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

// Each step of a round is one message on the host's queue, and the host's run loop turns between
// steps (it serves the module's queue there too), as in a host that acts on user input or a
// validator's script.
bool runAsHostMessage(const std::function<void()>& step)
{
    bool done = false;
    juce::MessageManager::callAsync([&] {
        step();
        done = true;
    });
    return zorv::test::dispatchMessagesUntil([&] { return done; }, 30000);
}

#if JUCE_LINUX
// The module's message queue as the host's run loop watches it for the module. The module also
// has the loop watch its X connection, which the framework opens as the module loads; the server
// fills that with events of other clients' windows, which say nothing about the module's posts.
struct ModuleDescriptors
{
    std::set<int> hostOwn;

    void recordHostOwn()
    {
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        hostOwn = std::set<int>(fds.begin(), fds.end());
    }

    // The queue is one end of a socket pair, whose peer has no name; the X connection's has one.
    static bool isMessageQueue(int fd)
    {
        sockaddr_un peer{};
        auto length = static_cast<socklen_t>(sizeof(peer));
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            return false;
        return length <= static_cast<socklen_t>(sizeof(sa_family_t)) || (peer.sun_path[0] == 0 && peer.sun_path[1] == 0);
    }

    // Whether a message the module posted is waiting now.
    int waiting() const
    {
        int count = 0;
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        {
            if (hostOwn.count(fd) != 0 || !isMessageQueue(fd))
                continue;
            pollfd descriptor{fd, POLLIN, 0};
            if (poll(&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0)
                ++count;
        }
        return count;
    }

    // How many of the module's descriptors are its message queue (one once it is loaded).
    int queues() const
    {
        int count = 0;
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (hostOwn.count(fd) == 0 && isMessageQueue(fd))
                ++count;
        return count;
    }
};
#else
struct ModuleDescriptors
{
    void recordHostOwn() {}
    int waiting() const { return 0; }
    int queues() const { return 1; }
};
#endif

// The host's run loop turning while it waits for the next user action: it serves whatever the
// module left on its queue.
void turnUntilServed(const ModuleDescriptors& module)
{
    zorv::test::dispatchMessagesUntil([&module] { return module.waiting() == 0; }, 2000);
}

// A host window the editor is shown in, as a host shows a plug-in's editor.
std::unique_ptr<juce::Component> showInHostWindow(juce::AudioProcessorEditor& editor)
{
    auto window = std::make_unique<juce::Component>();
    window->setSize(editor.getWidth(), editor.getHeight());
    window->addAndMakeVisible(editor);
    window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window->setVisible(true);
    return window;
}

class Vst3Soak : public ::testing::TestWithParam<int>
{
};
} // namespace

// Instances are created, played, shown and deleted in a JUCE host round after round; each round
// starts with the module unloaded (the last instance's deletion unloads it), so the deletion also
// releases the host's last context. When the host deletes an instance, nothing the module left
// for the host's run loop may be waiting: a JUCE host that serves it in the same turn uses its
// run-loop glue after the deletion freed it.
TEST_P(Vst3Soak, InstancesAreCreatedPlayedShownAndDeletedColdAndWarm)
{
    juce::VST3PluginFormat format;
    const auto description = zorv::test::describeVst3Bundle(format);
    ASSERT_TRUE(description.name.isNotEmpty());

#if JUCE_LINUX
    // Makes the atoms a bare X server lacks, reads the server's pixels, and records every X error
    // of the process where the default handler would end it.
    zorv::test::X11Host x11;
    ASSERT_TRUE(x11.isOpen());
#endif
    // The host's own window system is up before the first round, so its descriptors are the host's.
    {
        juce::Component probe;
        probe.setSize(10, 10);
        probe.addToDesktop(0);
    }
    zorv::test::dispatchPendingMessages();
    ModuleDescriptors module;
    module.recordHostOwn();

    const int rounds = roundsPerShard();
    for (int r = 0; r < rounds; ++r)
    {
        const int round = GetParam() * rounds + r;
        const auto kind = roundKind(round);
        SCOPED_TRACE(round);
        std::unique_ptr<juce::AudioPluginInstance> instance;

        // What the build left is still waiting as the host's message ends; a host that deletes
        // the instance with its next message meets it in that turn. The framework's tree starts
        // its timer before it fills its tables, so a build slower than the timer's first period
        // (under a sanitizer, on a busy machine) can leave that timer's message; only a quicker
        // build shows that nothing else of the instance's posts.
        int waitingAfterBuild = 0;
        double buildMs = 0.0;
        ASSERT_TRUE(runAsHostMessage([&] {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            instance = zorv::test::createVst3Instance(format, description);
            buildMs = juce::Time::getMillisecondCounterHiRes() - start;
            waitingAfterBuild = module.waiting();
        }));
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(module.queues(), 1);
        if (buildMs < treeTimerFirstPeriodMs)
            EXPECT_EQ(waitingAfterBuild, 0) << "built in " << buildMs << " ms";
        else
            turnUntilServed(module);

        if (kind.warm)
        {
            bool finite = true;
            ASSERT_TRUE(runAsHostMessage([&] {
                instance->setPlayConfigDetails(2, 2, 48000.0, 256);
                instance->prepareToPlay(48000.0, 256);
                juce::AudioBuffer<float> buffer(2, 256);
                juce::MidiBuffer midi;
                juce::Random random(round);
                for (int block = 0; block < 4; ++block)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            buffer.setSample(ch, i, random.nextFloat() - 0.5f);
                    instance->processBlock(buffer, midi);
                    finite = finite && allFinite(buffer);
                }
            }));
            EXPECT_TRUE(finite);
        }

        if (kind.editor)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            std::unique_ptr<juce::Component> window;
            ASSERT_TRUE(runAsHostMessage([&] {
                editor.reset(instance->createEditorIfNeeded());
                if (editor != nullptr && kind.onScreen)
                    window = showInHostWindow(*editor);
            }));
            ASSERT_NE(editor, nullptr);
            EXPECT_GE(editor->getWidth(), 915);
            EXPECT_GE(editor->getHeight(), 564);
            if (kind.onScreen)
            {
                ASSERT_TRUE(editor->isShowing());
#if JUCE_LINUX
                // The module's view paints into the host's window (the server's pixels show it).
                const auto hostWindow = reinterpret_cast<zorv::test::X11Host::WindowId>(window->getPeer()->getNativeHandle());
                // Reading the window's pixels is slow; it is looked at every 100 ms.
                auto nextLook = juce::Time::getMillisecondCounter();
                EXPECT_TRUE(zorv::test::dispatchMessagesUntil([&] {
                    if (juce::Time::getMillisecondCounter() < nextLook)
                        return false;
                    nextLook = juce::Time::getMillisecondCounter() + 100;
                    return x11.geometry(hostWindow).viewable && x11.paintedShare(hostWindow) > 0.05;
                }, 10000));
#endif
                // A few more of its frames.
                const auto until = juce::Time::getMillisecondCounter() + 100;
                zorv::test::dispatchMessagesUntil([&] { return juce::Time::getMillisecondCounter() > until; }, 1000);
            }
            ASSERT_TRUE(runAsHostMessage([&] {
                window.reset();
                editor.reset();
            }));
        }

        // The tree's timer runs while the instance is prepared: a turn of it that the timer thread
        // was posting as the release stopped it still arrives, as it would in any host, which
        // turns its loop between releasing an instance and deleting it.
        if (kind.warm)
        {
            ASSERT_TRUE(runAsHostMessage([&] { instance->releaseResources(); }));
            turnUntilServed(module);
        }

        int waitingAtDeletion = 0;
        ASSERT_TRUE(runAsHostMessage([&] {
            waitingAtDeletion = module.waiting();
            instance.reset();
        }));
        EXPECT_EQ(waitingAtDeletion, 0) << (kind.warm ? "warm" : "cold") << (kind.editor ? ", editor" : "")
                                        << (kind.onScreen ? " on screen" : "");
    }
#if JUCE_LINUX
    // The X side of hosting is the GUI-thread host tests' concern: there the host's windows are
    // plain X windows. Here JUCE's own host code queries windows as they go, which a JUCE
    // application's X error handlers tolerate; what arrived is shown, not judged.
    for (const auto& error : zorv::test::X11Host::takeErrors())
        std::cout << "[ soak ] X error: " << error << std::endl;
#endif
}

INSTANTIATE_TEST_SUITE_P(Shards, Vst3Soak, ::testing::Range(0, soakShards));
