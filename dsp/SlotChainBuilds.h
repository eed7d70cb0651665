#pragma once

#include "dsp/Effect.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// New effects prepared and reset on worker threads while the caller goes on. Preparing zeroes
// an effect's lines (megabytes for the long delays), and the effects of one restore need not
// wait for each other. The workers are a few threads of the process, started on first use and
// stopped by the framework's shutdown; they never run an effect's audio and nothing here is
// touched by the audio thread.
class SlotEffectBuilds
{
public:
    struct Build
    {
        int slot = 0;
        int type = 0;
        // Created and bound by the caller; prepared and reset here.
        ZorvSlotDSP::EffectPtr effect;
    };

    SlotEffectBuilds(std::vector<Build> builds, double sampleRate, int maximumBlockSize);
    // Joins: a build still running is waited for, and whatever was not taken is freed here.
    ~SlotEffectBuilds();

    SlotEffectBuilds(const SlotEffectBuilds&) = delete;
    SlotEffectBuilds& operator=(const SlotEffectBuilds&) = delete;

    // Waits until every build has finished, running those no worker has started yet.
    void join();
    // After join: the prepared effect of that slot and type, once; empty when there is none
    // (or its preparation failed).
    ZorvSlotDSP::EffectPtr take(int slot, int type);

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    // The work the threads share: shared with them, so a worker that comes late finds it done.
    struct Work;

private:
    std::shared_ptr<Work> work;
    double sampleRate;
    int maximumBlockSize;
    bool joined = false;
};

// Frees effects that no thread holds any more on a build thread (here when there is none):
// giving back megabytes of lines costs the caller nothing then.
void freeEffectsElsewhere(std::vector<ZorvSlotDSP::EffectPtr> effects);
