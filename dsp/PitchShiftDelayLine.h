#pragma once

#include <vector>

namespace ZorvSlotDSP
{
// Two-tap crossfading delay-line pitch shifter: two taps half a cycle apart sweep through a
// window while Hann gains hide each tap's jump. Storage is sized only in prepare().
class PitchShiftDelayLine
{
public:
    void prepare(double sampleRate, float maximumMs);
    // Zeroes the storage and restarts the taps; the silent step's increment cache stays.
    void reset() noexcept;

    // One stereo sample; an unprepared shifter passes its input through.
    void process(float inL, float inR, float semitones, float windowMs, float& outL, float& outR) noexcept;

    // True for a shift so small that process() passes its input through.
    static bool passesThrough(float semitones) noexcept;

    // process() without its output: the input goes into the line and phase and write position
    // move on exactly as there.
    void feed(float inL, float inR, float semitones, float windowMs) noexcept;
    // feed() for count samples.
    void feed(const float* inL, const float* inR, int count, float semitones, float windowMs) noexcept;

    // count silent samples at one shift: writes zeros and keeps phase and write position moving
    // as process() would, without computing output.
    void processSilence(int count, float semitones, float windowMs) noexcept;

    // True when every stored sample of both channels is bitwise zero.
    bool isSilent() const noexcept;
    // True when every stored sample has threshold > |v|.
    bool isBelow(float threshold) const noexcept;
    // Zeroes the stored samples; taps, phase and write position stay.
    void clearStore() noexcept;

    bool isEmpty() const noexcept { return channels[0].empty(); }
    int getLength() const noexcept { return static_cast<int>(channels[0].size()); }
    int getWritePosition() const noexcept { return writePosition; }
    double getReadPhase() const noexcept { return phase; }
    double getSampleRate() const noexcept { return sampleRate; }

    // The tap sweep window in samples for a window in milliseconds.
    double windowSamples(float windowMs) const noexcept;

private:
    double increment(float semitones, float windowMs) noexcept;
    float readTap(int channel, double delaySamples) const noexcept;
    void advanceWrite() noexcept;

    double cachedIncrement = 0.0;
    float lastSemitones = 0.0f;
    float lastWindowMs = 0.0f;
    bool cacheValid = false;

    double sampleRate = 48000.0;
    std::vector<float> channels[2];
    int writePosition = 0;
    double phase = 0.0;
};
} // namespace ZorvSlotDSP
