#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/PitchShiftDelayLine.h"

#include <vector>

namespace ZorvSlotDSP
{
// Read once per block by the Afterimage Delay.
struct DelayParams
{
    float mix = 0.0f;
    float feedback = 0.0f;
    float tone = 0.0f; // Hz
    bool pingPong = false;
    bool freeze = false;
    bool sync = false;
    float time = 0.0f; // ms
    int division = 0;
    float stereoOffset = 0.0f;
    float diffusion = 0.0f;
    bool bbd = false;
    float bbdAge = 0.0f;
    float bbdClock = 0.0f;
    int bbdStages = 0;
    float pitch = 0.0f; // semitones
    float pitchWindow = 0.0f; // ms
    int gateMode = 0; // 0 off, 1 repeats, 2 time
    int gateRepeats = 0;
    float gateTime = 0.0f; // ms
    float gateRelease = 0.0f; // ms
    bool hardCutoff = false;
};

// Stereo feedback delay with tone, diffusion, ping-pong, freeze, pitched repeats, a
// bucket-brigade character and a gate that lets the echoes ring for a while after a trigger.
class AfterimageDelayEngine
{
public:
    AfterimageDelayEngine();

    void prepare(double sampleRate); // allocates
    void reset() noexcept;
    void process(juce::AudioBuffer<float>& buffer, const DelayParams& params, double tempoBpm, bool trigger) noexcept;

    // Beats of a "division" choice (clamped to the list).
    static double divisionBeats(int index) noexcept;
    // The delay time in seconds that the parameters ask for (tempo as the engine limits it).
    static double delaySeconds(const DelayParams& params, double tempoBpm) noexcept;

    // Testing aid: with the shortcut off every block runs the per-sample path.
    void setSilenceShortcutEnabled(bool enabled) noexcept { silenceShortcutEnabled = enabled; }

    int getBufferLength() const noexcept { return length; }
    double getCurrentDelay(int channel) const noexcept { return channel == 0 ? currentLeft : currentRight; }
    double getTargetDelay(int channel) const noexcept { return channel == 0 ? targetLeft : targetRight; }
    bool isCrossfading() const noexcept { return crossfadeLength > 0; }
    bool isKnownSilent() const noexcept { return knownSilent; }
    bool isGateArmed() const noexcept { return gateArmed; }
    bool isGateReleased() const noexcept { return gateReleased; }
    float getGateLevel() const noexcept { return gateLevel; }
    int getFilledCount() const noexcept { return filled; }

private:
    void loopClear() noexcept;
    float readTap(const std::vector<float>& channel, double delaySamples) const noexcept;
    // One sample pair into the loop at a position, tiny values flushed, the silent run counted.
    void writeLoop(int position, float left, float right) noexcept;
    // Gate counting and release of one sample; true when the release ended and cleared the loop.
    bool stepGate(const DelayParams& params, double baseDelay, double releaseSamples) noexcept;

    double sampleRate = 48000.0;
    int length = 0;
    std::vector<float> bufferLeft, bufferRight;
    int writePosition = 0;
    int filled = 0;

    float toneLeft = 0.0f, toneRight = 0.0f;
    float heldLeft = 0.0f, heldRight = 0.0f;
    float smoothLeft = 0.0f, smoothRight = 0.0f;
    int clockCounter = 0;

    double currentLeft = 12000.0, currentRight = 12000.0;
    double targetLeft = 12000.0, targetRight = 12000.0;
    int crossfadeCounter = 0;
    int crossfadeLength = 0;
    bool delaysInitialised = false;

    juce::LinearSmoothedValue<float> pitchRamp { 0.0f };
    juce::LinearSmoothedValue<float> blendRamp { 0.0f };
    juce::LinearSmoothedValue<float> makeUpRamp { 1.0f };
    juce::LinearSmoothedValue<float> mixRamp { 0.0f };
    juce::LinearSmoothedValue<float> levelMatchRamp { 1.0f };

    PitchShiftDelayLine mainShifter, octaveShifter;

    float bbdAverage = 0.0f, cleanAverage = 0.0f;
    bool levelMatching = false;

    float dcInLeft = 0.0f, dcInRight = 0.0f, dcOutLeft = 0.0f, dcOutRight = 0.0f;
    float octaveInLeft = 0.0f, octaveInRight = 0.0f, octaveOutLeft = 0.0f, octaveOutRight = 0.0f;

    bool frozenBefore = false;
    double frozenLeft = 1.0, frozenRight = 1.0;

    Lcg48 random { fourCharSeed('B', 'B', 'D', '1') };

    bool gateArmed = false, gateReleased = false, gateCleared = false;
    double gateCounter = 0.0;
    float gateLevel = 1.0f;

    bool bbdOnBefore = false;
    int silentRun = 0;
    bool knownSilent = false;
    int recheckCountdown = 0;
    bool silenceShortcutEnabled = true;
};
} // namespace ZorvSlotDSP
