#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/FreeverbCore.h"
#include "dsp/PitchShiftDelayLine.h"
#include "dsp/StateVariableFilter.h"

#include <vector>

namespace ZorvSlotDSP
{
// Read once per block by the Nullspace Reverb.
struct ReverbParams
{
    float mix = 0.0f;
    int algorithm = 0;
    float preDelay = 0.0f; // ms
    float size = 0.0f;
    float decay = 0.0f; // s
    float damping = 0.0f;
    float width = 0.0f;
    float lowCut = 0.0f; // Hz
    float highCut = 0.0f; // Hz
    float motionRate = 0.0f; // Hz
    float motionDepth = 0.0f;
    float gravity = 0.0f; // semitones
    float gravityFeedback = 0.0f;
    bool freeze = false;
    bool gateEnabled = false;
    bool gateSync = false;
    float gateLength = 0.0f; // ms
    int gateDivision = 0;
    float gateHold = 0.0f; // ms
    float gateRelease = 0.0f; // ms
    float gateThreshold = 0.0f; // dB
    int gateRetrigger = 0;
    float gateCurve = 0.0f;
};

// Freeverb-style reverb behind a swept pre-delay, with a pitch-shifted "gravity" feedback
// loop, wet low and high cuts, algorithm presets and a triggered gate.
class NullspaceReverbEngine
{
public:
    NullspaceReverbEngine();

    void prepare(double sampleRate, int maximumBlockSize); // allocates
    void reset() noexcept;
    void process(juce::AudioBuffer<float>& buffer, const ReverbParams& params, double tempoBpm, bool trigger) noexcept;

    // Reverb core settings that the parameters ask for.
    static FreeverbCore::Parameters coreParameters(const ReverbParams& params) noexcept;
    // Gate length in seconds: each division choice is the note value its label names.
    static double gateLengthSeconds(const ReverbParams& params, double tempoBpm) noexcept;

    // Testing aid: with the shortcut off every block runs the per-sample path.
    void setSilenceShortcutEnabled(bool enabled) noexcept { silenceShortcutEnabled = enabled; }

    bool isKnownSilent() const noexcept { return knownSilent; }
    // True while the output filters rest at mix 0 (cleared, skipped) and until the wet share
    // has ramped back in.
    bool isWetResting() const noexcept { return wetResting; }
    static constexpr double wetRampSeconds = 0.02;
    bool isGateOpen() const noexcept { return gateOpen; }
    float getGateLevel() const noexcept { return gateLevel; }
    double getMotionPhase() const noexcept { return motionPhase; }
    const FreeverbCore& getCore() const noexcept { return reverb; }

private:
    void processChunk(float* left, float* right, int numSamples, const ReverbParams& params, double tempoBpm, bool trigger) noexcept;
    bool engineSilent(int numSamples) noexcept;
    void updateFilters(const ReverbParams& params) noexcept;
    float readPreDelay(const std::vector<float>& line, double delaySamples) const noexcept;

    double sampleRate = 48000.0;
    FreeverbCore reverb;
    juce::AudioBuffer<float> dryBuffer, wetBuffer, spareBuffer;
    std::vector<float> preDelayLeft, preDelayRight;
    int preDelayLength = 0;
    int writePosition = 0;
    PitchShiftDelayLine shifter;
    float gravityLeft = 0.0f, gravityRight = 0.0f;
    juce::LinearSmoothedValue<float> gravityFeedbackRamp { 0.0f };
    juce::LinearSmoothedValue<float> gravityPitchRamp { 0.0f };
    StateVariableFilter lowCutFilter, highCutFilter;
    double motionPhase = 0.0;

    bool gateOpen = false;
    double gateCountdown = 0.0;
    float gateLevel = 1.0f;
    bool aboveBefore = false;

    bool knownSilent = false;
    bool wetSilent = false; // last wet block below the tail floor
    bool wetResting = false;
    int wetRampDone = 0;     // samples of the ramp in taken before this chunk
    int wetRampLength = 960; // samples
    int recheckCountdown = 0;
    bool silenceShortcutEnabled = true;
};
} // namespace ZorvSlotDSP
