// A Linux host in the manner of Ardour's: one GUI thread of its own loads the module, builds the
// instances, asks whether there is an editor by creating a view and releasing it, and shows views
// in X windows of its own; it lends the plug-in a run loop through the view's frame and runs it
// between its own work. The plug-in's framework meanwhile has its message thread elsewhere until
// that run loop takes over. X errors of the whole process are recorded as a strict host's handler
// would meet them.

#include <gtest/gtest.h>

#include "tests/plugin/RawVst3Instance.h"
#include "tests/plugin/X11HostWindows.h"
#include "tests/support/StressIterations.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;
using zorv::test::X11Host;

// Objects of the host that the plug-in holds references to; the test owns them and outlives
// every reference.
#define ZORV_TEST_HOST_REFCOUNT                                                                                     \
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refCount); }                                \
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refCount); }                               \
    std::atomic<int> refCount{1};

class HostRunLoop : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    ZORV_TEST_HOST_REFCOUNT

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> lock(mutex);
        handlers.push_back({handler, fd});
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(handlers, [handler](const auto& entry) { return entry.handler == handler; });
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> lock(mutex);
        timers.push_back({handler, static_cast<double>(ms), juce::Time::getMillisecondCounterHiRes() + ms});
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(timers, [handler](const auto& entry) { return entry.handler == handler; });
        return kResultOk;
    }

    // One turn of the loop: waits up to a few milliseconds for a registered descriptor, then calls
    // the ready handlers and the due timers. A handler may unregister others on the way, so each is
    // looked up again right before its call.
    void runOnce()
    {
        std::vector<pollfd> fds;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (const auto& entry : handlers)
                fds.push_back({entry.fd, POLLIN, 0});
        }
        if (!fds.empty())
            poll(fds.data(), fds.size(), 5);
        else
            juce::Thread::sleep(5);

        for (const auto& ready : fds)
            if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                if (auto* handler = handlerFor(ready.fd))
                    handler->onFDIsSet(ready.fd);

        const auto now = juce::Time::getMillisecondCounterHiRes();
        std::vector<Linux::ITimerHandler*> due;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto& timer : timers)
                if (timer.dueMs <= now)
                {
                    timer.dueMs = now + timer.periodMs;
                    due.push_back(timer.handler);
                }
        }
        for (auto* handler : due)
            if (isTimerRegistered(handler))
                handler->onTimer();
    }

    bool runUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (!condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            runOnce();
        }
        return true;
    }

    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

    bool hasHandlers()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return !handlers.empty();
    }

private:
    Linux::IEventHandler* handlerFor(int fd)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : handlers)
            if (entry.fd == fd)
                return entry.handler;
        return nullptr;
    }

    bool isTimerRegistered(Linux::ITimerHandler* handler)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(timers.begin(), timers.end(), [handler](const auto& t) { return t.handler == handler; });
    }

    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        double periodMs;
        double dueMs;
    };
    std::mutex mutex;
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

// The frame of one view: hands out the run loop and follows the view's size requests with the
// host window, telling the view its new size as hosts do.
class HostFrame : public IPlugFrame
{
public:
    HostFrame(HostRunLoop& loop, X11Host& x, const X11Host::WindowId& w) : runLoop(loop), x11(x), window(w) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            return runLoop.queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    ZORV_TEST_HOST_REFCOUNT

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        ++resizeRequests;
        if (window != 0)
            x11.resize(window, newSize->getWidth(), newSize->getHeight());
        return view->onSize(newSize);
    }

    int resizeRequests = 0;

private:
    HostRunLoop& runLoop;
    X11Host& x11;
    const X11Host::WindowId& window; // 0 once the host window is gone
};

// Everything of the host runs on this thread, as in Ardour; the test's own thread only waits.
void onHostGuiThread(const std::function<void()>& work)
{
    struct GuiThread : juce::Thread
    {
        explicit GuiThread(const std::function<void()>& w) : juce::Thread("host gui"), work(w) {}
        void run() override { work(); }
        const std::function<void()>& work;
    } thread(work);
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(thread.waitForThreadToExit(280000)) << "the host's GUI thread hangs";
}

// Asks whether there is an editor the way Ardour's has_editor() does: builds the view, asks for
// X11 embedding and releases it at once, never attached.
bool probeForEditor(Vst::IEditController& controller)
{
    auto* view = controller.createView(Vst::ViewType::kEditor);
    if (view == nullptr)
        return false;
    const bool embeds = view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue;
    view->release();
    return embeds;
}

// One view shown in a window of the host's, from creation to release.
class ShownView
{
public:
    ShownView(Vst::IEditController& controller, HostRunLoop& loop, X11Host& x, int round)
        : runLoop(loop), x11(x), window(x.createTopLevel(320, 200)), frame(loop, x, window)
    {
        SCOPED_TRACE(round);
        open(controller);
    }

    ~ShownView()
    {
        if (view == nullptr)
            return;
        if (attached)
        {
            if (const auto embedded = embeddedWindow())
                x11.unfocusEmbedded(embedded);
            EXPECT_EQ(view->removed(), kResultOk);
            // Its window goes with the view, before the host's does.
            if (window != 0)
                EXPECT_TRUE(runLoop.runUntil([this] { return x11.children(window).empty(); }, 5000));
        }
        view->setFrame(nullptr);
        view->release();
        if (window != 0)
            x11.destroy(window);
        EXPECT_EQ(frame.refCount.load(), 1) << "the view keeps its frame";
    }

    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;

    bool isShown() const { return attached; }

    // Some hosts take their window down first and tell the view afterwards; the plug-in's own
    // window went with it, and the plug-in meets that while it paints and when it removes it.
    void destroyHostWindowFirst()
    {
        x11.destroy(std::exchange(window, 0));
        runLoop.runFor(100);
    }

    // The host's socket tells the view each time its top-level gains or loses the focus.
    void sendFocusChanges(int count)
    {
        const auto embedded = embeddedWindow();
        ASSERT_NE(embedded, 0u);
        for (int i = 0; i < count; ++i)
        {
            x11.sendFocus(embedded, i % 2 == 0);
            runLoop.runOnce();
        }
    }

    // Other tests' windows share the X server and may cover this one for a moment, so it is
    // raised before each look. Under the thread sanitizer on a loaded machine the first paint has
    // taken 20 s, so the deadline is generous; each look reads back the whole window, so the loop
    // runs longer between looks the longer the paint takes.
    double paintedShare()
    {
        double share = 0.0;
        int runMs = 30;
        runLoop.runUntil(
            [&] {
                x11.show(window);
                runLoop.runFor(runMs);
                runMs = std::min(2 * runMs, 1000);
                share = x11.paintedShare(window);
                return share >= 0.2;
            },
            60000);
        return share;
    }


    // The host's window is made larger as a user drags it: the view settles the size it can take,
    // and its window follows.
    void resizeBy(float factor)
    {
        ASSERT_EQ(view->canResize(), kResultTrue);
        ViewRect current;
        ASSERT_EQ(view->getSize(&current), kResultOk);
        ViewRect wanted(0, 0, juce::roundToInt(current.getWidth() * factor),
                        juce::roundToInt(current.getHeight() * factor));
        ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
        EXPECT_NE(wanted.getWidth(), current.getWidth());
        x11.resize(window, wanted.getWidth(), wanted.getHeight());
        ASSERT_EQ(view->onSize(&wanted), kResultTrue);
        const auto expected = std::pair(wanted.getWidth(), wanted.getHeight());
        EXPECT_TRUE(runLoop.runUntil([&] { return sizeOfEmbedded() == expected; }, 5000))
            << sizeOfEmbedded().first << "x" << sizeOfEmbedded().second;
        ViewRect after;
        ASSERT_EQ(view->getSize(&after), kResultOk);
        EXPECT_EQ(std::pair(after.getWidth(), after.getHeight()), expected);
    }

private:
    void open(Vst::IEditController& controller)
    {
        x11.show(window);
        view = controller.createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID), kResultTrue);
        attached = true;

        // The editor's own window appears inside the host's, at the size the view reports.
        ASSERT_TRUE(runLoop.runUntil([this] { return embeddedWindow() != 0 && x11.geometry(embeddedWindow()).viewable; },
                                     10000))
            << "no shown window of the plug-in inside the host's";
        ViewRect size;
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_GE(size.getWidth(), 915);
        EXPECT_GE(size.getHeight(), 564);
        EXPECT_GE(frame.resizeRequests, 1); // the view asked the host for its size
        EXPECT_TRUE(runLoop.runUntil([&] { return sizeOfEmbedded() == std::pair(size.getWidth(), size.getHeight()); },
                                     5000));
        x11.focusEmbedded(window, embeddedWindow());
    }

    X11Host::WindowId embeddedWindow()
    {
        const auto children = x11.children(window);
        return children.size() == 1 ? children.front() : 0;
    }

    std::pair<int, int> sizeOfEmbedded()
    {
        const auto g = x11.geometry(embeddedWindow());
        return {g.width, g.height};
    }

    HostRunLoop& runLoop;
    X11Host& x11;
    X11Host::WindowId window;
    HostFrame frame;
    IPlugView* view = nullptr;
    bool attached = false;
};

void expectNoXErrors()
{
    const auto errors = X11Host::takeErrors();
    EXPECT_TRUE(errors.empty()) << errors.size() << " X errors, first: " << errors.front();
}
} // namespace

TEST(Vst3HostGuiThread, ProbingForTheEditorBuildsAndReleasesItsViewOffTheMessageThread)
{
    X11Host x11;
    ASSERT_TRUE(x11.isOpen()) << "no X display";
    onHostGuiThread([&] {
        zorv::test::RawVst3Instance first;
        ASSERT_TRUE(first.isReady());
        for (int round = 0; round < 5; ++round)
            EXPECT_TRUE(probeForEditor(first.getController())) << round;

        // Another instance is probed while the first lives on; both still build views.
        zorv::test::RawVst3Instance second;
        ASSERT_TRUE(second.isReady());
        EXPECT_TRUE(probeForEditor(second.getController()));
        EXPECT_TRUE(probeForEditor(first.getController()));
        second.release(false);
        EXPECT_TRUE(probeForEditor(first.getController()));
    });
    expectNoXErrors();
}

TEST(Vst3HostGuiThread, OneInstanceShowsResizesAndRemovesItsViewFiftyTimes)
{
    X11Host x11;
    ASSERT_TRUE(x11.isOpen()) << "no X display";
    onHostGuiThread([&] {
        zorv::test::RawVst3Instance instance;
        ASSERT_TRUE(instance.isReady());
        HostRunLoop runLoop;
        const int rounds = zorv::test::stressIterations(50);
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_TRUE(probeForEditor(instance.getController()));
            ShownView view(instance.getController(), runLoop, x11, round);
            ASSERT_TRUE(view.isShown());
            if (round % 10 == 0)
                EXPECT_GE(view.paintedShare(), 0.2) << "the editor does not paint";
            view.resizeBy(round % 2 == 0 ? 1.25f : 0.85f);
            runLoop.runFor(20);
        }
        // Nothing of the plug-in is left in the loop once its last view is gone.
        EXPECT_FALSE(runLoop.hasHandlers());
        EXPECT_EQ(runLoop.refCount.load(), 1);
    });
    expectNoXErrors();
}

// A window manager takes down the window that holds the focus while the view handles the host's
// focus messages (as when a host closes the plug-in's window): the plug-in's questions about
// that window must never end a host whose X error handler is strict.
TEST(Vst3HostGuiThread, FocusMessagesWhileTheFocusedWindowGoesAwayRaiseNoXError)
{
    X11Host x11;
    ASSERT_TRUE(x11.isOpen()) << "no X display";
    int framesTornDown = 0;
    onHostGuiThread([&] {
        zorv::test::RawVst3Instance instance;
        ASSERT_TRUE(instance.isReady());
        HostRunLoop runLoop;
        ShownView view(instance.getController(), runLoop, x11, 0);
        ASSERT_TRUE(view.isShown());
        zorv::test::FocusChurn windowManager;
        view.sendFocusChanges(zorv::test::stressIterations(300));
        // The window manager runs on a thread of its own: on a busy machine the focus traffic
        // goes on until enough of its frames have come and gone in the middle of it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (windowManager.framesTornDown() <= 100 && std::chrono::steady_clock::now() < deadline)
            view.sendFocusChanges(20);
        framesTornDown = windowManager.framesTornDown();
    });
    EXPECT_GT(framesTornDown, 100);
    expectNoXErrors();
}

TEST(Vst3HostGuiThread, AViewWhoseHostWindowWentFirstIsRemovedWithoutAnXError)
{
    X11Host x11;
    ASSERT_TRUE(x11.isOpen()) << "no X display";
    onHostGuiThread([&] {
        zorv::test::RawVst3Instance instance;
        ASSERT_TRUE(instance.isReady());
        HostRunLoop runLoop;
        for (int round = 0; round < 3; ++round)
        {
            ShownView view(instance.getController(), runLoop, x11, round);
            ASSERT_TRUE(view.isShown());
            view.destroyHostWindowFirst();
        }
        // The instance still shows a view afterwards.
        ShownView view(instance.getController(), runLoop, x11, 3);
        EXPECT_TRUE(view.isShown());
    });
    expectNoXErrors();
}

TEST(Vst3HostGuiThread, TwoInstancesShowTheirViewsTogetherAndRemoveThemInEitherOrder)
{
    X11Host x11;
    ASSERT_TRUE(x11.isOpen()) << "no X display";
    onHostGuiThread([&] {
        zorv::test::RawVst3Instance a;
        zorv::test::RawVst3Instance b;
        ASSERT_TRUE(a.isReady());
        ASSERT_TRUE(b.isReady());
        HostRunLoop runLoop;
        const int rounds = zorv::test::stressIterations(10);
        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE(round);
            // The host's windows overlap: each is looked at while it is the top one.
            auto first = std::make_unique<ShownView>(a.getController(), runLoop, x11, round);
            if (round == 0)
                EXPECT_GE(first->paintedShare(), 0.2);
            auto second = std::make_unique<ShownView>(b.getController(), runLoop, x11, round);
            ASSERT_TRUE(first->isShown() && second->isShown());
            if (round == 0)
                EXPECT_GE(second->paintedShare(), 0.2);
            second->resizeBy(1.2f);
            first->resizeBy(0.9f);
            if (round % 2 == 0)
                first.reset();
            second.reset();
            first.reset();
            runLoop.runFor(20);
        }
        // The instances go with no view open, in the order other hosts use.
        b.release(false);
        a.release(true);
        EXPECT_FALSE(runLoop.hasHandlers());
    });
    expectNoXErrors();
}
