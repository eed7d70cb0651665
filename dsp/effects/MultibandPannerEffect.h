#pragma once

#include "dsp/Effect.h"

#include <array>

namespace ZorvSlotDSP
{
// Stereo panner: "1 BAND" pans the whole signal and sets mid and side levels; "3 BAND" splits
// the signal with fourth-order Linkwitz-Riley crossovers, pans each band and balances mid
// against side. Linking neighbouring band pans is the editor's and the processor's business.
class MultibandPannerEffect final : public EffectOfType<EffectType::multibandPanner>
{
    struct Param
    {
        enum : int
        {
            mix, mode, panLaw, smooth, lowPan, midPan, highPan, msBalance, lowMidX, midHighX, pan, mid, side, output,
            numParams
        };
    };
    static constexpr std::array<const char*, Param::numParams> parameterIds{"mix", "mode", "panLaw", "smooth", "lowPan", "midPan", "highPan", "msBalance", "lowMidX", "midHighX", "pan", "mid", "side", "output"};

public:
    static constexpr int panLawTableSize = 2048;

    // Transposed direct form II; a new biquad passes its input.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process(float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void reset() noexcept
        {
            s1 = 0.0f;
            s2 = 0.0f;
        }
    };

    struct Bands
    {
        float low = 0.0f;
        float high = 0.0f;
    };

    // Two cascaded second-order Butterworth sections per side: low-pass 1, low-pass 2,
    // high-pass 1, high-pass 2.
    struct LinkwitzRileyCrossover
    {
        std::array<Biquad, 4> filters{};

        void setCutoff(double sampleRate, double cutoffHz) noexcept;
        Bands split(float x) noexcept
        {
            return { filters[1].process(filters[0].process(x)), filters[3].process(filters[2].process(x)) };
        }
        void reset() noexcept
        {
            for (auto& filter : filters)
                filter.reset();
        }
    };

    struct PanLawEntry
    {
        float sine = 0.0f;
        float cosine = 1.0f;
    };
    using PanLawTable = std::array<PanLawEntry, panLawTableSize>;

    MultibandPannerEffect();
    ~MultibandPannerEffect() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) override;

    static void designButterworthLowPass(Biquad& biquad, double sampleRate, double cutoffHz) noexcept;
    static void designButterworthHighPass(Biquad& biquad, double sampleRate, double cutoffHz) noexcept;
    // 2048 pairs (sin, cos) of i / 2047 * pi / 2, built once per process on first use.
    static const PanLawTable& panLawTable() noexcept;
    // Moves signal of (left, right) towards one side by the amount (-1 to 1).
    static void applyPanLaw(float& left, float& right, float amount, bool triangular,
                            const PanLawTable& table) noexcept;
    // 0 at -59.9 dB or below, else 10^(min(dB, 6) / 20).
    static float panLevelDbToGain(float decibels) noexcept;

private:
    void clearState() noexcept;

    double sampleRate = 48000.0;
    // 0/1 low-mid split L/R, 2/3 mid-high split of the rest L/R, 4/5 mid-high split of the low band L/R.
    std::array<LinkwitzRileyCrossover, 6> crossovers{};
    float lowCrossoverHz = 250.0f;
    float highCrossoverHz = 3500.0f;
    float pan = 0.0f;
    float midGain = 1.0f;
    float sideGain = 1.0f;
    float lowPan = 0.0f;
    float midPan = 0.0f;
    float highPan = 0.0f;
    float balance = 0.0f;
};
} // namespace ZorvSlotDSP
