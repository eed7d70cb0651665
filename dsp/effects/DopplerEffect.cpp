/*
 * Shifts the input in frequency by an amount that swings with a slow sine, rotates the stereo pair
 * with the same sine, and mixes the result with a saved dry copy. process reads the targets once
 * and cuts the block into chunks that fit the copy; processChunk then smooths the controls, saves
 * the dry signal, shifts, rotates and mixes. Chunks must run in order, since each passes its
 * phase, smoothed controls and shifter state to the next. The dry copy gets its size in prepare.
 */
#include "dsp/effects/DopplerEffect.h"

#include "dsp/DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float quarterPi = 0.78539816339744830962f;

// Non-finite becomes 0; the tail of the shifter's feedback is flushed before it turns denormal.
float limited(float v) noexcept
{
    if (!std::isfinite(v) || std::abs(v) < 1.0e-15f)
        return 0.0f;
    return juce::jlimit(-4.0f, 4.0f, v);
}
} // namespace

DopplerEffect::DopplerEffect()
{
    declareParameters(parameterIds);
}
DopplerEffect::~DopplerEffect() = default;

void DopplerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    shifter.sampleRate = juce::jmax(newSampleRate, 1.0);
    shifter.clear();
    const int capacity = juce::jmax(maximumBlockSize, 1);
    // The copy is reallocated just when the block size changes; otherwise the zeroing below is
    // enough.
    if (capacity != dryCapacity)
    {
        for (auto& channel : dry)
            channel.assign(static_cast<size_t>(capacity), 0.0f);
        dryCapacity = capacity;
    }
    zeroDryCopy();
    phase = 0.0;
    // The controls restart from their default values and glide to the targets over the following
    // blocks.
    smoothed = Controls{};
}

void DopplerEffect::reset()
{
    shifter.clear();
    if (!dryKnownZero)
        zeroDryCopy();
    phase = 0.0;
    smoothed = Controls{};
}

void DopplerEffect::zeroDryCopy() noexcept
{
    for (auto& channel : dry)
        std::fill(channel.begin(), channel.end(), 0.0f);
    // Lets reset and later cleared blocks skip a fill that would change nothing.
    dryKnownZero = true;
}

void DopplerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples < 1 || dryCapacity < 1)
        return;

    Controls target;
    target.mix = param(Param::mix).modulated(context);
    target.doppler = param(Param::doppler).modulated(context);
    target.rate = param(Param::rate).modulated(context);
    target.depth = param(Param::depth).modulated(context);
    target.width = param(Param::width).modulated(context);
    target.focus = param(Param::focus).modulated(context);
    target.stereo = param(Param::stereo).modulated(context);
    target.feedback = juce::jlimit(0.0f, 0.68f, param(Param::feedback).modulated(context));
    // Orbit is taken as dialled, without modulation, though it is still smoothed.
    target.orbit = param(Param::orbit).value();

    // A block longer than the dry copy runs as consecutive chunks that each fit it, so that
    // every sample is mixed, rotated and widened.
    const bool inputCleared = buffer.hasBeenCleared();
    // With room for 512 samples, a block of 1000 runs as 512 and then 488.
    for (int start = 0; start < numSamples; start += dryCapacity)
        processChunk(buffer, start, juce::jmin(dryCapacity, numSamples - start), target, inputCleared);
}

void DopplerEffect::processChunk(juce::AudioBuffer<float>& buffer, int start, int count, const Controls& target,
                                 bool inputCleared) noexcept
{
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);

    const double rateForSmoothing = juce::jmax(sampleRate, 1.0);
    const auto steps = static_cast<double>(juce::jmax(count, 1));
    // The factor depends on the chunk length, so the glide takes the same time at any block size.
    // A chunk of 480 samples at 48 kHz is 10 ms, which gives about 0.72 and closes some 28% of the
    // gap to the target.
    const auto c30 = static_cast<float>(std::exp(-steps / (rateForSmoothing * 0.03)));
    const auto c60 = static_cast<float>(std::exp(-steps / (rateForSmoothing * 0.06)));
    const auto towards = [](float& value, float goal, float c) { value = goal + (value - goal) * c; };
    towards(smoothed.mix, target.mix, c30);
    towards(smoothed.doppler, target.doppler, c60);
    towards(smoothed.rate, target.rate, c60);
    towards(smoothed.depth, target.depth, c60);
    towards(smoothed.width, target.width, c60);
    towards(smoothed.focus, target.focus, c60);
    towards(smoothed.stereo, target.stereo, c60);
    towards(smoothed.feedback, target.feedback, c60);
    towards(smoothed.orbit, target.orbit, c60);

    if (inputCleared)
    {
        if (!dryKnownZero)
            zeroDryCopy();
    }
    else
    {
        // The copy has to come before the shifter, which works in place and overwrites the input.
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n(buffer.getReadPointer(ch, start), count, dry[ch].data());
        dryKnownZero = false;
    }

    const double theta = twoPi * phase;
    FrequencyShifterParams params;
    // Fully wet, because the dry part is added back from the saved copy at the end.
    params.wet = 1.0f;
    // A doppler of 100 with a depth of 0.5 swings between 50 and 150. The absolute value makes
    // negative shifts rise and fall with the sine as well. The swing is computed once per chunk.
    params.shift = smoothed.doppler + std::abs(smoothed.doppler) * static_cast<float>(std::sin(theta)) * smoothed.depth;
    params.fine = 0.0f;
    params.feedback = smoothed.feedback;
    // Orbit can move the stereo setting by up to 0.35 times its value before the limit applies.
    params.stereo = juce::jlimit(-1.0f, 1.0f, static_cast<float>(std::cos(theta)) * smoothed.orbit * 0.35f + smoothed.stereo);

    // Referencing a channel window allocates nothing for two channels.
    juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), numChannels, start, count);
    FrequencyShifterCore(shifter, chunk, params);

    float* left = chunk.getWritePointer(0);
    float* right = numChannels > 1 ? chunk.getWritePointer(1) : nullptr;
    const float* dryLeft = dry[0].data();
    const float* dryRight = numChannels > 1 ? dry[1].data() : dry[0].data();
    const double rotationStep = twoPi * static_cast<double>(smoothed.rate) / juce::jmax(sampleRate, 1.0);
    // Focus sets the wet level, from a quarter at 0 to full at 1.
    const float gain = 0.25f + 0.75f * smoothed.focus;
    const float mix = smoothed.mix;
    const float width = smoothed.width;
    const float orbit = smoothed.orbit;
    const bool still = orbit == 0.0f;

    // Silent dry and shifted signals rotate and mix to positive zeros, which the buffer holds.
    bool silent = true;
    for (int ch = 0; ch < numChannels; ++ch)
        silent = silent && isSilent(dry[ch].data(), count) && isSilent(chunk.getReadPointer(ch), count);

    for (int i = 0; i < count && ! silent; ++i)
    {
        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;
        // Without orbit the rotation is by a (signed) zero angle: cos 1 and sin 0, and the sign
        // of that zero only ever reaches zero sums, which limited() turns into +0.
        const float rho = still ? 0.0f : static_cast<float>(std::sin(rotationStep * i + theta)) * orbit * quarterPi;
        const float cr = still ? 1.0f : std::cos(rho);
        const float sr = still ? 0.0f : std::sin(rho);
        // Both results use the unrotated pair, so neither may overwrite l or r before the other is
        // computed.
        const float rl = cr * l - sr * r;
        const float rr = cr * r + sr * l;
        const float side = (rl - rr) * 0.5f * width;
        const float mid = (rl + rr) * 0.5f;
        const float outL = limited(mid + side);
        const float outR = limited(mid - side);

        left[i] = dryLeft[i] + (gain * outL - dryLeft[i]) * mix;
        if (right != nullptr)
            right[i] = dryRight[i] + (gain * outR - dryRight[i]) * mix;
    }

    // The phase advances for silent chunks too, so the motion does not pause with the input.
    const double advanced = phase + static_cast<double>(count) * static_cast<double>(smoothed.rate) / juce::jmax(sampleRate, 1.0);
    phase = advanced - std::floor(advanced);
    // Written as a negated range test so that NaN, which fails both comparisons, also resets to 0,
    // as does a value rounded up to 1.
    if (!(phase >= 0.0 && phase < 1.0))
        phase = 0.0;
}
} // namespace ZorvSlotDSP
