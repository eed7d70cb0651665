#include "dsp/SlotChainBuilds.h"

#include <algorithm>
#include <deque>
#include <optional>

struct SlotEffectBuilds::Work
{
    Work(std::vector<Build> newBuilds, double rate, int block)
        : builds(std::move(newBuilds)), remaining(builds.size()), sampleRate(rate), maximumBlockSize(block)
    {
    }

    // Claims builds until none is left; any thread.
    void run() noexcept
    {
        for (auto i = next.fetch_add(1); i < builds.size(); i = next.fetch_add(1))
        {
            auto& build = builds[i];
            try
            {
                build.effect->prepare(sampleRate, maximumBlockSize);
                build.effect->reset();
            }
            catch (...)
            {
                // The slot builds its effect again itself, where a failure reaches the caller.
                failed[i] = true;
            }
            if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
                finished.signal();
        }
    }

    std::vector<Build> builds;
    // One flag per build, written only by the thread that claimed it.
    std::unique_ptr<std::atomic<bool>[]> failed{new std::atomic<bool>[builds.size()]()};
    std::atomic<size_t> next{0};
    std::atomic<size_t> remaining;
    juce::WaitableEvent finished{true};
    const double sampleRate;
    const int maximumBlockSize;
};

namespace
{
// The process's build threads. Deleted by the framework's shutdown (made again if used after
// it), which stops them: none outlives the module.
class BuildThreads final : private juce::DeletedAtShutdown
{
public:
    BuildThreads()
    {
        const auto count = juce::jlimit(0, maximumThreads, juce::SystemStats::getNumCpus() - 1);
        for (int i = 0; i < count; ++i)
        {
            auto worker = std::make_unique<Worker>(*this);
            if (worker->startThread())
                workers.push_back(std::move(worker));
        }
    }

    ~BuildThreads() override
    {
        for (auto& worker : workers)
        {
            worker->signalThreadShouldExit();
            worker->notify();
        }
        for (auto& worker : workers)
            worker->stopThread(10000);
        queue.clear();
        clearSingletonInstance();
    }

    // Hands the work to up to one worker per build beyond the first (the caller takes a share
    // when it joins).
    void post(const std::shared_ptr<SlotEffectBuilds::Work>& work, size_t builds)
    {
        const auto helpers = std::min(workers.size(), builds > 0 ? builds - 1 : 0);
        if (helpers == 0)
            return;
        {
            const juce::ScopedLock scope(lock);
            for (size_t i = 0; i < helpers; ++i)
                queue.push_back({work, {}});
        }
        for (size_t i = 0; i < helpers; ++i)
            workers[i]->notify();
    }

    // Takes back what no worker has picked up, once the work is done.
    void withdraw(const std::shared_ptr<SlotEffectBuilds::Work>& work)
    {
        const juce::ScopedLock scope(lock);
        queue.erase(std::remove_if(queue.begin(), queue.end(), [&work](const Task& task) { return task.work == work; }),
                    queue.end());
    }

    // False when there is no worker to take them.
    bool free(std::vector<ZorvSlotDSP::EffectPtr>& effects)
    {
        if (workers.empty())
            return false;
        {
            const juce::ScopedLock scope(lock);
            queue.push_back({nullptr, std::move(effects)});
        }
        workers.front()->notify();
        return true;
    }

    JUCE_DECLARE_SINGLETON_INLINE(BuildThreads, false)

private:
    static constexpr int maximumThreads = 3;

    struct Worker final : juce::Thread
    {
        explicit Worker(BuildThreads& threads) : juce::Thread("Zorv effect builds"), owner(threads) {}

        void run() override
        {
            while (!threadShouldExit())
            {
                if (auto task = owner.pop())
                {
                    if (task->work != nullptr)
                        task->work->run();
                }
                else
                {
                    wait(-1);
                }
            }
        }

        BuildThreads& owner;
    };

    // Builds to help with, or effects to free (they go with the task).
    struct Task
    {
        std::shared_ptr<SlotEffectBuilds::Work> work;
        std::vector<ZorvSlotDSP::EffectPtr> garbage;
    };

    std::optional<Task> pop()
    {
        const juce::ScopedLock scope(lock);
        if (queue.empty())
            return std::nullopt;
        auto task = std::move(queue.front());
        queue.pop_front();
        return task;
    }

    juce::CriticalSection lock;
    std::deque<Task> queue;
    std::vector<std::unique_ptr<Worker>> workers;
};
} // namespace

SlotEffectBuilds::SlotEffectBuilds(std::vector<Build> builds, double rate, int block)
    : sampleRate(rate), maximumBlockSize(block)
{
    const auto count = builds.size();
    work = std::make_shared<Work>(std::move(builds), rate, block);
    if (count > 1)
        BuildThreads::getInstance()->post(work, count);
}

SlotEffectBuilds::~SlotEffectBuilds()
{
    join();
    // Element by element: a worker that comes late still reads the list's size.
    for (auto& build : work->builds)
        build.effect.reset();
}

void SlotEffectBuilds::join()
{
    if (joined)
        return;
    work->run();
    // The last build to finish signals after its count, which follows every other build's.
    if (work->remaining.load(std::memory_order_acquire) > 0)
        work->finished.wait(-1);
    if (auto* threads = BuildThreads::getInstanceWithoutCreating())
        threads->withdraw(work);
    joined = true;
}

ZorvSlotDSP::EffectPtr SlotEffectBuilds::take(int slot, int type)
{
    join();
    for (size_t i = 0; i < work->builds.size(); ++i)
    {
        auto& build = work->builds[i];
        if (build.slot == slot && build.type == type && build.effect != nullptr)
        {
            auto effect = std::move(build.effect);
            if (work->failed[i].load())
                return {};
            return effect;
        }
    }
    return {};
}

void freeEffectsElsewhere(std::vector<ZorvSlotDSP::EffectPtr> effects)
{
    if (effects.empty())
        return;
    if (!BuildThreads::getInstance()->free(effects))
        effects.clear();
}
