/*
 * Pans a buffer in place, either as one band with mid and side gains or as three bands that are
 * each balanced and then panned. Targets are read once per block, and the member values glide
 * towards them sample by sample, so they must survive between blocks. The crossovers run only in
 * three-band mode and keep their memories while the other mode is active. The pan-law table is
 * shared by all instances and built during prepare, so that process finds it ready.
 */
#include "dsp/effects/MultibandPannerEffect.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float silentMix = 1.0e-6f;
constexpr double sqrtTwo = 1.4142135623730951;

// Shared parts of a low-pass and high-pass pair at one cutoff: k2n scales the low-pass numerator,
// n the high-pass one, and both use the same a1 and a2.
struct ButterworthTerms
{
    double k2n = 0.0;
    double n = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Bilinear-transform design, with the tangent compensating for frequency warping. The cutoff stays
// between 10 Hz and 0.45 of the rate, which keeps the tangent's argument below pi / 2. For 12 kHz
// at 48 kHz, k is 1, n about 0.293, a1 practically 0 and a2 about 0.172.
ButterworthTerms butterworthTerms(double sampleRate, double cutoffHz) noexcept
{
    const double rate = juce::jmax(sampleRate, 1.0);
    const double cutoff = cutoffHz < 10.0 ? 10.0 : juce::jmin(0.45 * rate, cutoffHz);
    const double k = std::tan(juce::MathConstants<double>::pi * cutoff / rate);
    const double k2 = k * k;
    const double n = 1.0 / (1.0 + sqrtTwo * k + k2);
    return { k2 * n, n, 2.0 * (k2 - 1.0) * n, (1.0 - sqrtTwo * k + k2) * n };
}

// Leaves s1 and s2 alone, so a running filter can be retuned between blocks without losing its
// memory.
void setCoefficients(MultibandPannerEffect::Biquad& biquad, double b0, double b1, double b2, double a1,
                     double a2) noexcept
{
    biquad.b0 = static_cast<float>(b0);
    biquad.b1 = static_cast<float>(b1);
    biquad.b2 = static_cast<float>(b2);
    biquad.a1 = static_cast<float>(a1);
    biquad.a2 = static_cast<float>(a2);
}

// One band's mid/side balance: M scaled by midFactor, S by sideFactor.
void balanceBand(float& left, float& right, float midFactor, float sideFactor) noexcept
{
    const float mid = (left + right) * 0.5f * midFactor;
    const float side = (left - right) * 0.5f * sideFactor;
    left = mid + side;
    right = mid - side;
}
} // namespace

MultibandPannerEffect::MultibandPannerEffect()
{
    declareParameters(parameterIds);
}
MultibandPannerEffect::~MultibandPannerEffect() = default;

// Each side gets two identical sections. One Butterworth section is 3 dB down at the cutoff, so
// the pair is 6 dB down, and the low and high outputs add up to a flat level.
void MultibandPannerEffect::LinkwitzRileyCrossover::setCutoff(double rate, double cutoffHz) noexcept
{
    designButterworthLowPass(filters[0], rate, cutoffHz);
    designButterworthLowPass(filters[1], rate, cutoffHz);
    designButterworthHighPass(filters[2], rate, cutoffHz);
    designButterworthHighPass(filters[3], rate, cutoffHz);
}

void MultibandPannerEffect::designButterworthLowPass(Biquad& biquad, double rate, double cutoffHz) noexcept
{
    const auto t = butterworthTerms(rate, cutoffHz);
    // The 1, 2, 1 numerator puts a double zero at the Nyquist frequency, and k2n makes the gain at
    // DC exactly one in theory.
    setCoefficients(biquad, t.k2n, 2.0 * t.k2n, t.k2n, t.a1, t.a2);
}

void MultibandPannerEffect::designButterworthHighPass(Biquad& biquad, double rate, double cutoffHz) noexcept
{
    const auto t = butterworthTerms(rate, cutoffHz);
    // The 1, -2, 1 numerator blocks DC, while n brings the gain at the Nyquist frequency to one.
    setCoefficients(biquad, t.n, -2.0 * t.n, t.n, t.a1, t.a2);
}

const MultibandPannerEffect::PanLawTable& MultibandPannerEffect::panLawTable() noexcept
{
    // A function-local static: built once, thread-safely, on first use; no heap involved.
    static const PanLawTable builtTable = []
    {
        PanLawTable t{};
        for (int i = 0; i < panLawTableSize; ++i)
        {
            // Dividing by the size minus one makes the last entry land on pi / 2, so full pan
            // reads a sine of 1 and a cosine of practically 0.
            const double theta = static_cast<double>(i) / static_cast<double>(panLawTableSize - 1)
                                 * juce::MathConstants<double>::halfPi;
            t[static_cast<size_t>(i)] = { static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)) };
        }
        return t;
    }();
    return builtTable;
}

// Fades one channel by keep and adds its lost share, feed, to the other; the receiving channel is
// never attenuated. With the triangular law, left 1.0, right 0.2 and amount 0.5 give left 0.5 and
// right 0.7. The other law uses about 0.707 for both factors at that amount.
void MultibandPannerEffect::applyPanLaw(float& left, float& right, float amount, bool triangular,
                                        const PanLawTable& table) noexcept
{
    const float x = juce::jlimit(-1.0f, 1.0f, amount);
    // Written with negated comparisons so that a NaN amount also leaves the signal as it is.
    if (!(x > 0.0f) && !(x < 0.0f))
        return; // pan 0 changes nothing

    const float a = std::abs(x);
    float keep = 1.0f - a;
    float feed = a;
    if (!triangular)
    {
        // Interpolates between neighbouring entries: amount 0.5 gives position 1023.5, halfway
        // between entries 1023 and 1024. At full pan, next is held at the last entry.
        const float position = a * static_cast<float>(panLawTableSize - 1);
        const int index = juce::jlimit(0, panLawTableSize - 1, static_cast<int>(position));
        const int next = juce::jmin(index + 1, panLawTableSize - 1);
        const float fraction = position - static_cast<float>(index);
        const auto& p = table[static_cast<size_t>(index)];
        const auto& q = table[static_cast<size_t>(next)];
        keep = p.cosine + (q.cosine - p.cosine) * fraction;
        feed = p.sine + (q.sine - p.sine) * fraction;
    }

    if (x > 0.0f)
    {
        // The receiving channel is updated first, because it needs the other channel's value
        // before keep scales it.
        right = right + left * feed;
        left = left * keep;
    }
    else
    {
        left = left + right * feed;
        right = right * keep;
    }
}

float MultibandPannerEffect::panLevelDbToGain(float decibels) noexcept
{
    // The negated test sends NaN to silence along with the low levels.
    if (!(decibels > -59.9f))
        return 0.0f;
    return std::pow(10.0f, juce::jmin(decibels, 6.0f) / 20.0f);
}

void MultibandPannerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    juce::ignoreUnused(panLawTable()); // built here, at the first prepare of the process
    clearState();
}

void MultibandPannerEffect::reset()
{
    clearState();
}

// Puts the glides at neutral and empties the filter memories. After a reset the controls therefore
// move from centre and unity gain to their settings. Filter coefficients stay, but each three-band
// block sets them again before use.
void MultibandPannerEffect::clearState() noexcept
{
    for (auto& crossover : crossovers)
        crossover.reset();

    lowCrossoverHz = 250.0f;
    highCrossoverHz = 3500.0f;
    pan = 0.0f;
    midGain = 1.0f;
    sideGain = 1.0f;
    lowPan = 0.0f;
    midPan = 0.0f;
    highPan = 0.0f;
    balance = 0.0f;
}

void MultibandPannerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const float mix = juce::jlimit(0.0f, 1.0f, param(Param::mix).modulated(context));
    // Leaves the buffer untouched at zero mix; the glides and filter memories also stand still
    // until the mix rises.
    if (!(mix > silentMix))
        return;

    juce::ScopedNoDenormals noDenormals;

    const bool threeBand = juce::jlimit(0, 1, param(Param::mode).asInt()) == 1;
    const bool triangular = param(Param::panLaw).asInt() > 0;
    const float smoothMs = juce::jmin(param(Param::smooth).value(), 250.0f);
    // One-pole coefficient with smoothMs as its time constant: 10 ms at 48 kHz gives about 0.998,
    // covering some 63 % of the way in 480 samples. A g of 0 makes glide jump straight to the
    // target.
    const float g = smoothMs > 0.01f
                        ? static_cast<float>(std::exp(-1.0 / (static_cast<double>(smoothMs) * sampleRate * 0.001)))
                        : 0.0f;

    // The other mode's controls glide back to neutral.
    float panTarget = 0.0f;
    float midGainTarget = 1.0f;
    float sideGainTarget = 1.0f;
    float lowPanTarget = 0.0f;
    float midPanTarget = 0.0f;
    float highPanTarget = 0.0f;
    float balanceTarget = 0.0f;
    float outputGain = 1.0f;

    if (threeBand)
    {
        lowPanTarget = juce::jlimit(-1.0f, 1.0f, param(Param::lowPan).modulated(context));
        midPanTarget = juce::jlimit(-1.0f, 1.0f, param(Param::midPan).modulated(context));
        highPanTarget = juce::jlimit(-1.0f, 1.0f, param(Param::highPan).modulated(context));
        balanceTarget = juce::jlimit(-1.0f, 1.0f, param(Param::msBalance).modulated(context));

        const float lowTarget = juce::jlimit(80.0f, 2000.0f, param(Param::lowMidX).value());
        // Keeps the upper split at least 100 Hz above the lower one: a low target of 2000 with a
        // high setting of 1000 gives 2100.
        const float highTarget = juce::jmax(lowTarget + 100.0f,
                                            juce::jlimit(1000.0f, 12000.0f, param(Param::midHighX).value()));
        // Crossover frequencies move once per block with their own 30 ms time constant,
        // independent of smooth. Using the block length in the exponent keeps the speed the same
        // for different block sizes. At 48 kHz a block of 480 steps by about 0.28, so 250 Hz
        // heading for 1000 Hz reaches about 463 Hz.
        const double tau = juce::jmax(sampleRate, 1.0) * 0.03;
        const auto step = static_cast<float>(1.0 - std::exp(-static_cast<double>(juce::jmax(numSamples, 1)) / tau));
        lowCrossoverHz += (lowTarget - lowCrossoverHz) * step;
        highCrossoverHz += (highTarget - highCrossoverHz) * step;

        crossovers[0].setCutoff(sampleRate, lowCrossoverHz);
        crossovers[1].setCutoff(sampleRate, lowCrossoverHz);
        for (size_t c = 2; c < crossovers.size(); ++c)
            crossovers[c].setCutoff(sampleRate, highCrossoverHz);
    }
    else
    {
        panTarget = juce::jlimit(-1.0f, 1.0f, param(Param::pan).modulated(context));
        midGainTarget = panLevelDbToGain(param(Param::mid).modulated(context));
        sideGainTarget = panLevelDbToGain(param(Param::side).modulated(context));
        const float outputDb = param(Param::output).value();
        // This gain is fixed for the block and does not glide; -100 dB or less means full silence.
        outputGain = outputDb <= -100.0f ? 0.0f : std::pow(10.0f, outputDb / 20.0f);
    }

    const auto& table = panLawTable();
    auto glide = [g](float& value, float target) noexcept { value = (value - target) * g + target; };

    auto* left = buffer.getWritePointer(0);
    auto* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // All seven values glide in both modes, so a mode switch fades the old mode's controls out
        // while the new ones move in.
        glide(pan, panTarget);
        glide(midGain, midGainTarget);
        glide(sideGain, sideGainTarget);
        glide(lowPan, lowPanTarget);
        glide(midPan, midPanTarget);
        glide(highPan, highPanTarget);
        glide(balance, balanceTarget);

        const float inL = left[i];
        // A mono buffer is treated as two equal channels, which makes its side signal zero; only
        // the left result is written back.
        const float inR = right != nullptr ? right[i] : inL;
        float outL = 0.0f;
        float outR = 0.0f;

        if (threeBand)
        {
            const auto splitL = crossovers[0].split(inL);
            const auto splitR = crossovers[1].split(inR);
            const auto restL = crossovers[2].split(splitL.high);
            const auto restR = crossovers[3].split(splitR.high);
            // The low band also passes through the upper crossover and is summed again at once.
            // This leaves its level flat but gives it the phase shift the other two bands
            // received, so that the three add up evenly.
            const auto lowPartsL = crossovers[4].split(splitL.low);
            const auto lowPartsR = crossovers[5].split(splitR.low);

            float lowL = lowPartsL.low + lowPartsL.high;
            float lowR = lowPartsR.low + lowPartsR.high;
            float midL = restL.low;
            float midR = restR.low;
            float highL = restL.high;
            float highR = restR.high;

            // Positive balance lowers mid and negative lowers side: 0.25 gives mid 0.75 and side
            // 1, while -1 removes side altogether.
            const float midFactor = balance < 0.0f ? 1.0f : 1.0f - balance;
            const float sideFactor = balance < 0.0f ? balance + 1.0f : 1.0f;
            balanceBand(lowL, lowR, midFactor, sideFactor);
            balanceBand(midL, midR, midFactor, sideFactor);
            balanceBand(highL, highR, midFactor, sideFactor);

            applyPanLaw(lowL, lowR, lowPan, triangular, table);
            applyPanLaw(midL, midR, midPan, triangular, table);
            applyPanLaw(highL, highR, highPan, triangular, table);

            outL = lowL + midL + highL;
            outR = lowR + midR + highR;
        }
        else
        {
            const float mid = (inL + inR) * 0.5f * midGain;
            const float side = (inL - inR) * 0.5f * sideGain;
            outL = mid + side;
            outR = mid - side;
            applyPanLaw(outL, outR, pan, triangular, table);
            outL *= outputGain;
            outR *= outputGain;
        }

        // Blends from the input saved before the write, so a mix of 1 leaves only the processed
        // signal.
        left[i] = inL + (outL - inL) * mix;
        if (right != nullptr)
            right[i] = inR + (outR - inR) * mix;
    }
}
} // namespace ZorvSlotDSP
