#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace ZorvSlotDSP
{
// Phase-vocoder pitch shifter: 1024-point frames every 256 samples, bins moved to
// round(ratio * bin) with their true frequencies scaled. Latency is exactly 1024 samples.
class SpectralPitchShifter
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int frameSize = 1 << fftOrder;
    static constexpr int hopSize = 256;
    static constexpr int numBins = frameSize / 2 + 1;
    static constexpr int outputSize = 4096;
    static constexpr int latencySamples = frameSize;

    SpectralPitchShifter();

    // Zeroes both channel states; the window and the transform stay.
    void clear() noexcept;

    // One sample of one channel (0 or 1) at a pitch ratio; returns the sample 1024 steps late.
    float processSample(int channel, float input, float ratio) noexcept;

private:
    struct ChannelState
    {
        std::array<float, frameSize> input{};
        std::array<float, outputSize> output{};
        std::array<float, 2 * frameSize> transform{};
        std::array<float, numBins> previousPhase{};
        std::array<float, numBins> synthesisPhase{};
        std::array<float, numBins> shiftedMagnitude{};
        std::array<float, numBins> shiftedFrequency{};
        int inputIndex = 0;
        int outputIndex = 0;
        int sinceFrame = 0;
        int received = 0;
        bool hasPreviousFrame = false;
    };

    void runFrame(ChannelState& state, float ratio) noexcept;

    juce::dsp::FFT fft{fftOrder};
    std::array<float, frameSize> window{};
    std::array<ChannelState, 2> channels{};
};
} // namespace ZorvSlotDSP
