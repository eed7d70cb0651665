/*
 * Holds the state behind a record-and-replay effect: two stereo banks that trade places at the end
 * of a period, a clock that both engines follow, and separate members for the slice and grain
 * engines. The settings structs are filled per block, while the capture, slice and grain members
 * carry over between blocks.
 */
#pragma once

#include "dsp/DspHelpers.h"
#include "dsp/Effect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZorvSlotDSP
{
// Records the input in tempo-sized periods into one of two banks and, while the next period
// records, replays the last one through a slice engine or a grain engine.
class TimeSlicerEffect final : public EffectOfType<EffectType::timeSlicer>
{
    struct Param
    {
        enum : int
        {
            mix, division, engine, decelAccel, pitch, jitter, slices, probability, gate, crossfade, grainSize, overlap, stereoSpread, window,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "division", "engine", "decelAccel", "pitch", "jitter", "slices", "probability", "gate", "crossfade", "grainSize", "overlap", "stereoSpread", "window"};

public:
    // The last table index, 2047, is written out as a number in runGrains, so a new size has to be
    // changed there too.
    static constexpr int windowSize = 2048;
    static constexpr int maximumGrains = 32;
    static constexpr int maximumSlices = 128;

    TimeSlicerEffect();
    ~TimeSlicerEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    // Maps a period position x (0 to 1) to warped time for a warp amount -1 to 1, and back.
    static double warp(double x, double amount) noexcept;
    static double inverseWarp(double y, double amount) noexcept;

    // [0] Hann, [1] triangle, [2] sine, each windowSize points over 0 to 1.
    using WindowTables = std::array<std::array<float, windowSize>, 3>;
    static const WindowTables& windowTables();

private:
    // One playing grain. Per output sample position advances by ratio and age by 1; the grain is
    // removed once age reaches length.
    struct Grain
    {
        // May lie outside the recording, where readPlay gives silence.
        double position = 0.0;
        double ratio = 1.0;
        int age = 0;
        int length = 8;
        float windowStep = 1.0f;
        float leftGain = 0.70710677f;
        float rightGain = 0.70710677f;
    };

    struct SliceSettings
    {
        int slices = 32;
        float probability = 0.0f;
        float gate = 0.94f;
        float crossfade = 0.08f;
    };

    struct GrainSettings
    {
        int grainLength = 8;
        int interval = 8;
        float spread = 0.0f;
        int window = 0;
    };

    void clearState() noexcept;
    void dropGrains() noexcept;
    float readPlay(int channel, double x) const noexcept;
    void runSlices(const SliceSettings& settings, float pitch, float jitter, float& left, float& right) noexcept;
    void runGrains(const GrainSettings& settings, float pitch, float jitter, float& left, float& right) noexcept;
    void runEngine(int which, const SliceSettings& slices, const GrainSettings& grainSettings, float pitch,
                   float jitter, float& left, float& right) noexcept;
    int fadeSamples() const noexcept;

    double sampleRate = 48000.0;
    int capacity = 0;
    // [bank][channel]
    std::array<std::array<std::vector<float>, 2>, 2> banks;
    int captureBank = 0;
    int playBank = 1;
    int writePosition = 0;
    int clock = 0;
    // Length of the period being recorded, which also spans the replay; 0 means not chosen yet.
    int captureTarget = 0;
    // Length of the finished recording; can differ from captureTarget after a tempo or division
    // change.
    int playLength = 0;
    bool hasCapture = false;
    float warpAmount = 0.0f;

    // A value of -1 makes runSlices draw a new source, jitter and pitch.
    int currentSlice = -1;
    int sourceSlice = 0;
    float sliceJitter = 0.0f;
    double slicePitchRatio = 1.0;
    std::array<double, maximumSlices + 1> boundaries{};
    // These keys hold the inputs the boundaries were last built from; 99 lies outside the warp
    // range and so forces a rebuild.
    int boundarySlicesKey = 0;
    int boundaryTargetKey = 0;
    double boundaryAmountKey = 99.0;

    std::array<Grain, maximumGrains> grains{};
    int grainCount = 0;
    int spawnCountdown = 0;

    // Stays -1 until the first processed block after a reset selects an engine.
    int engine = -1;
    int previousEngine = -1;
    int crossfadeCounter = 0;
    int crossfadeLength = 1;
    int startFadeCounter = 0;

    const WindowTables* windows = nullptr;
    Lcg48 random{ fourCharSeed('T', 'I', 'M', 'E') };
};
} // namespace ZorvSlotDSP
