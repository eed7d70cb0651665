#pragma once

// What the two at-rest tools share: the message loop they run, what the scheduler counted for
// the process, the audio side on silence and the row each state prints.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace zorv::idle
{
// Whether this machine can measure: an X display (the window manager's atoms held before the
// framework first talks to it) and the scheduler's counts in /proc; says why not on stderr.
bool canMeasureHere();

// Runs the message loop (timers, repaints, window events) for at least the given time; the loop
// sleeps in the window system's wait between messages, as a program's own loop does.
void runMessageLoop(double ms);
// Serves what is already waiting and returns: once nothing is left that posts or draws, the
// loop above would wait for ever for its next message.
void servePendingMessages();

// What the scheduler counted for this process's threads so far: time on a core (exact, where the
// user and system times in /proc/self/stat come in whole clock ticks of 10 ms) and how often a
// thread was put on a core. At rest most of the cost is waking up (the timer thread and the message
// thread hand each tick over), so the wake-ups are the figure that a busy machine changes least.
struct SchedulerCount
{
    double cpuSeconds = -1.0; // negative where /proc/self/task is missing
    double wakeUps = 0.0;
    double audioCpuSeconds = 0.0; // of which the thread SilentAudio runs
};
SchedulerCount schedulerCount();

// The audio side as a host runs it with its transport stopped: silent blocks of 512 samples at
// 48 kHz on a thread of its own, each when the clock says it is due. The processor is prepared
// here and released when this ends.
class SilentAudio final : public juce::Thread
{
public:
    explicit SilentAudio(juce::AudioProcessor& p);
    ~SilentAudio() override;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

private:
    void run() override;
    juce::AudioProcessor& processor;
};

// The table's head, and one row: the loop runs for the given seconds and the row gives the CPU
// the process used as a share of one core (and of it, the audio thread's), its wake-ups and, where
// the tool can count them, the editor's window-system queries a second.
void printHead();
void measure(const char* name, double seconds, const std::function<long long()>& windowQueries = {});

// The floor under the other rows: an empty framework window of the editor's opening size, the
// pointer off it, measured as one row.
void measureEmptyWindow(const char* name, double seconds);

// Moves the pointer off the window, as a user at rest works elsewhere.
void movePointerAwayFrom(const juce::Component& window);
} // namespace zorv::idle
