/*
 * Measures what the process costs at rest from counts the kernel keeps per thread. A row comes
 * from two readings of those counts with the message loop running between them, their difference
 * divided by the wall time that passed. A load such as the audio thread must be under way before
 * the first reading, or its start-up falls into the row.
 */
#include "benchmarks/IdleMeasure.h"

#include "tests/support/X11Desktop.h"

#include <cstdio>

namespace juce::detail
{
// The framework's own message pump: the tools run no application object.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace zorv::idle
{
namespace
{
// schedulerCount() finds the audio thread by this name in /proc, where Linux keeps at most 15
// characters: a longer name would be cut and never match.
const juce::String audioThreadName{"silent audio"};
} // namespace

bool canMeasureHere()
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty() || !zorv::test::x11::holdWindowManagerAtoms())
    {
        std::fprintf(stderr, "no X display: run it under an X server, e.g. xvfb-run\n");
        return false;
    }
    // The count keeps its initial -1 when no thread directory was found, so a negative value means
    // unreadable, not idle.
    if (schedulerCount().cpuSeconds < 0.0)
    {
        std::fprintf(stderr, "no /proc/self/task: the process's CPU time cannot be read here\n");
        return false;
    }
    return true;
}

void runMessageLoop(double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    // The call may block past the end time while no message comes, which is why measure() divides
    // by the time really taken.
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::detail::dispatchNextMessageOnSystemQueue(false);
}

void servePendingMessages()
{
    for (int i = 0; i < 10000 && juce::detail::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

SchedulerCount schedulerCount()
{
    SchedulerCount count;
    const auto tasks = juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false);
    if (tasks.isEmpty())
        return count;
    count.cpuSeconds = 0.0;
    for (const auto& task : tasks)
    {
        // Nanoseconds on a core, nanoseconds waiting for one, times put on one.
        juce::StringArray fields;
        fields.addTokens(task.getChildFile("schedstat").loadFileAsString(), " \n", {});
        fields.removeEmptyStrings();
        // A thread may end between the listing and this read; its file then yields no fields and
        // it is left out.
        if (fields.size() < 3)
            continue;
        const auto seconds = static_cast<double>(fields[0].getLargeIntValue()) / 1.0e9;
        count.cpuSeconds += seconds;
        count.wakeUps += static_cast<double>(fields[2].getLargeIntValue());
        if (task.getChildFile("comm").loadFileAsString().trim() == audioThreadName)
            count.audioCpuSeconds += seconds;
    }
    return count;
}

SilentAudio::SilentAudio(juce::AudioProcessor& p) : juce::Thread(audioThreadName), processor(p)
{
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    // Started last: run() calls processBlock() at once, and the processor must be prepared by
    // then.
    startThread(juce::Thread::Priority::highest);
}

SilentAudio::~SilentAudio()
{
    // The thread must be out of processBlock() before the resources go; stopping also wakes it
    // from wait().
    stopThread(2000);
    processor.releaseResources();
}

void SilentAudio::run()
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const double blockMs = 1000.0 * blockSize / sampleRate;
    auto due = juce::Time::getMillisecondCounterHiRes();
    while (!threadShouldExit())
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
        // A block lasts 512 / 48000 s, about 10.67 ms. Stepping the due time rather than the
        // present time keeps the rounding in wait() from piling up; after a late block the next
        // ones run without a wait until they have caught up.
        due += blockMs;
        const auto ahead = due - juce::Time::getMillisecondCounterHiRes();
        if (ahead >= 1.0)
            wait(static_cast<int>(ahead));
    }
}

void printHead()
{
    std::printf("%-60s %10s %8s %11s %10s\n", "state at rest (nothing moving)", "CPU (core)", "of audio", "wake-ups/s",
                "queries/s");
    std::fflush(stdout);
}

void measure(const char* name, double seconds, const std::function<long long()>& windowQueries)
{
    const auto queriesBefore = windowQueries ? windowQueries() : 0;
    const auto before = schedulerCount();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop(seconds * 1000.0);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    const auto after = schedulerCount();
    // For example, 0.25 s of CPU time over 10 s of wall time prints 2.5 %.
    std::printf("%-60s %9.1f %%", name, 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall);
    const auto audio = after.audioCpuSeconds - before.audioCpuSeconds;
    if (audio > 0.0)
        std::printf(" %6.1f %%", 100.0 * audio / wall);
    else
        std::printf(" %8s", "-");
    std::printf(" %11.0f", (after.wakeUps - before.wakeUps) / wall);
    if (windowQueries)
        std::printf(" %10.1f\n", static_cast<double>(windowQueries() - queriesBefore) / wall);
    else
        std::printf(" %10s\n", "-");
    std::fflush(stdout);
}
void measureEmptyWindow(const char* name, double seconds)
{
    juce::DocumentWindow empty("empty", juce::Colours::black, juce::DocumentWindow::allButtons);
    empty.setSize(1560, 1006);
    empty.setTopLeftPosition(20, 20);
    empty.setVisible(true);
    movePointerAwayFrom(empty);
    runMessageLoop(2000.0);
    measure(name, seconds);
}

void movePointerAwayFrom(const juce::Component& window)
{
    zorv::test::x11::movePointer(window.getScreenBounds().getBottomRight().translated(60, 60));
}
} // namespace zorv::idle
