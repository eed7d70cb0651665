#pragma once

#include "dsp/DspHelpers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZorvSlotDSP
{
// Read once per block by the Ratchet effect.
struct RatchetParams
{
    float mix = 0.0f;
    int count = 1;
    int multiplier = 1;
    bool sync = false;
    float rate = 0.0f; // ms
    int division = 0;
    float curve = 0.0f;
    float pitch = 0.0f; // semitones at the last repeat
    float pan = 0.0f;
    float probability = 0.0f;
    int trigger = 0; // 0 audio, 1 MIDI, 2 both
    float threshold = 0.0f; // dB
};

// Captures a short segment at a trigger and replays it at scheduled, optionally accelerating
// onsets, each repeat pitched and panned further along its progression.
class RatchetEngine
{
public:
    static constexpr int maxOnsets = 128;

    RatchetEngine();

    void prepare(double sampleRate); // allocates
    void reset() noexcept;

    // Starts a burst unless the probability roll says no.
    void trigger(const RatchetParams& params, double tempoBpm) noexcept;
    void process(juce::AudioBuffer<float>& buffer, const RatchetParams& params, double tempoBpm, bool noteOn) noexcept;

    // Testing aid: with the idle shortcut off every block runs the per-sample path.
    void setIdleShortcutEnabled(bool enabled) noexcept { idleShortcutEnabled = enabled; }

    bool isPlaying() const noexcept { return playing; }
    bool isCapturing() const noexcept { return capturing; }
    int getOnsetCount() const noexcept { return onsetCount; }
    double getOnsetTime(int index) const noexcept;
    int getSegmentLength() const noexcept { return segmentLength; }
    int getCapacity() const noexcept { return capacity; }
    int getHoldOff() const noexcept { return holdOff; }
    float getFollower() const noexcept { return follower; }
    std::uint64_t getRandomState() const noexcept { return random.state; }

    static double divisionBeats(int index) noexcept;

private:
    void clearState() noexcept;
    // Each onset's playback rate and pan gains, from the burst's onset count and the block's
    // pitch and pan: worked out once, not for every sample.
    void tabulateOnsets(const RatchetParams& params) noexcept;

    double sampleRate = 48000.0;
    int capacity = 0;
    std::vector<float> captureLeft, captureRight;
    int capturedLength = 0;
    bool capturing = false;
    bool playing = false;
    std::int64_t playCounter = 0;
    int onsetCount = 0;
    int segmentLength = 0;
    int firstUnfinished = 0;
    int lastStarted = -1;
    std::array<double, maxOnsets> onsetTimes {};
    std::array<double, maxOnsets> onsetRates {};
    std::array<float, maxOnsets> onsetGainsLeft {}, onsetGainsRight {};
    bool onsetsTabulated = false;
    Lcg48 random { fourCharSeed('R', 'T', 'C', 'H') };
    float follower = 0.0f;
    int holdOff = 0;
    bool idleShortcutEnabled = true;
};
} // namespace ZorvSlotDSP
