/*
 * Shifts pitch by taking overlapping frames apart into magnitude and phase, moving the bins and
 * adding the resynthesised frames into an output ring. processSample stores the input, reads one
 * finished output sample and, once a full frame has arrived, calls runFrame every hop. runFrame
 * depends on phases kept from the frame before, so each channel has its own state, and clear makes
 * the next frame a first frame again. The transform and window are shared by both channels.
 */
#include "dsp/SpectralPitchShifter.h"

#include <algorithm>
#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;
// Expected phase advance per bin for a 256 hop on 1024 points.
constexpr float binAdvance = pi * 0.5f;
// Overlap-add gain of the squared Hann window at 75 % overlap.
constexpr float overlapNormalisation = 0.6666667f;

// Into -pi..pi by whole turns.
float wrapPhase(double phase) noexcept
{
    // The running phase is fed back through here, so a NaN let through would stay in its bin for
    // good; 0 lets it recover.
    if (!std::isfinite(phase))
        return 0.0f;
    constexpr double turn = 6.283185307179586476925286766559;
    // The result includes -pi but not pi. A phase of 4.0 gives floor(1.14) = 1 turn and comes out
    // as about -2.28.
    return static_cast<float>(phase - turn * std::floor((phase + 0.5 * turn) / turn));
}
} // namespace

SpectralPitchShifter::SpectralPitchShifter()
{
    // Dividing by frameSize - 1 makes the window symmetric, with zero at both its first and last
    // sample.
    for (int i = 0; i < frameSize; ++i)
        window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / (frameSize - 1)));
}

void SpectralPitchShifter::clear() noexcept
{
    for (auto& state : channels)
    {
        state.input.fill(0.0f);
        state.output.fill(0.0f);
        state.transform.fill(0.0f);
        state.previousPhase.fill(0.0f);
        state.synthesisPhase.fill(0.0f);
        state.shiftedMagnitude.fill(0.0f);
        state.shiftedFrequency.fill(0.0f);
        state.inputIndex = 0;
        state.outputIndex = 0;
        state.sinceFrame = 0;
        state.received = 0;
        state.hasPreviousFrame = false;
    }
}

float SpectralPitchShifter::processSample(int channel, float input, float ratio) noexcept
{
    auto& state = channels[static_cast<size_t>(channel == 0 ? 0 : 1)];

    state.input[static_cast<size_t>(state.inputIndex)] = input;
    state.inputIndex = (state.inputIndex + 1) % frameSize;
    ++state.sinceFrame;
    // The count stops at frameSize, so it cannot overflow however long the stream runs.
    if (state.received < frameSize)
        ++state.received;

    const float y = state.output[static_cast<size_t>(state.outputIndex)];
    // The cell must be emptied after reading because runFrame adds to the ring; old sound would
    // otherwise return after 4096 samples.
    state.output[static_cast<size_t>(state.outputIndex)] = 0.0f;
    state.outputIndex = (state.outputIndex + 1) % outputSize;

    // The first frame runs on call 1024, later ones every 256 calls. outputIndex has already moved
    // on, so the frame's oldest sample leaves on call 1025, which gives the 1024-sample delay.
    if (state.received > frameSize - 1 && state.sinceFrame > hopSize - 1)
    {
        state.sinceFrame = 0;
        runFrame(state, ratio);
    }
    return y;
}

void SpectralPitchShifter::runFrame(ChannelState& state, float ratio) noexcept
{
    auto& buffer = state.transform;
    // inputIndex has just passed the newest sample and so points at the oldest, which puts the
    // frame in time order.
    for (int j = 0; j < frameSize; ++j)
        buffer[static_cast<size_t>(j)] = state.input[static_cast<size_t>((state.inputIndex + j) % frameSize)] * window[static_cast<size_t>(j)];
    std::fill(buffer.begin() + frameSize, buffer.end(), 0.0f);
    fft.performRealOnlyForwardTransform(buffer.data(), true);

    const float k = std::clamp(std::isfinite(ratio) ? ratio : 1.0f, 0.25f, 4.0f);
    state.shiftedMagnitude.fill(0.0f);
    state.shiftedFrequency.fill(0.0f);

    // The first frame seeds the synthesis phases with the analysis phases: a running phase
    // that started at 0 in every bin would lose the phase relation between neighbouring bins
    // and smear even an unshifted tone.
    const bool firstFrame = !state.hasPreviousFrame;
    for (int j = 0; j < numBins; ++j)
    {
        const float re = buffer[static_cast<size_t>(2 * j)];
        const float im = buffer[static_cast<size_t>(2 * j + 1)];
        const float magnitude = std::hypot(re, im);
        const float phase = std::atan2(im, re);
        float trueBin = static_cast<float>(j);
        if (!firstFrame)
        {
            // j * pi/2 taken modulo a whole turn keeps high bins precise.
            const float deviation = wrapPhase(static_cast<double>(phase) - state.previousPhase[static_cast<size_t>(j)]
                                              - static_cast<double>(j & 3) * binAdvance);
            // The deviation lies within half a turn and a bin is worth a quarter turn per hop, so
            // the true frequency can lie up to 2 bins from j.
            trueBin = static_cast<float>(j) + deviation / binAdvance;
        }
        state.previousPhase[static_cast<size_t>(j)] = phase;
        if (firstFrame)
            state.synthesisPhase[static_cast<size_t>(j)] = phase;

        // At a ratio of 1.5, bin 100 moves to 150 and bin 400 to 600, which is above the last bin,
        // 512, and is dropped.
        const float target = std::nearbyint(k * static_cast<float>(j));
        if (target <= static_cast<float>(numBins - 1))
        {
            const auto b = static_cast<size_t>(target);
            state.shiftedMagnitude[b] += magnitude;
            // Several source bins can land on one target when shifting down, so frequencies are
            // summed weighted by magnitude and divided later: 10 at magnitude 3 and 12 at
            // magnitude 1 give 42 / 4 = 10.5.
            state.shiftedFrequency[b] += trueBin * k * magnitude;
        }
    }

    state.hasPreviousFrame = true;
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    for (int j = 0; j < numBins; ++j)
    {
        const float magnitude = state.shiftedMagnitude[static_cast<size_t>(j)];
        // The negated test also skips a NaN magnitude, and it keeps the division below away from
        // zero.
        if (!(magnitude > 1.0e-12f))
            continue;
        auto& running = state.synthesisPhase[static_cast<size_t>(j)];
        if (!firstFrame)
        {
            const double bins = static_cast<double>(state.shiftedFrequency[static_cast<size_t>(j)] / magnitude);
            // Four bins make a whole turn per hop, so whole fours can go: 102.5 bins leave 2.5, an
            // advance of 1.25 pi.
            running = wrapPhase(running + std::fmod(bins, 4.0) * binAdvance);
        }
        buffer[static_cast<size_t>(2 * j)] = std::cos(running) * magnitude;
        buffer[static_cast<size_t>(2 * j + 1)] = std::sin(running) * magnitude;
    }
    // The lowest and highest bins of a real signal have no imaginary part.
    buffer[1] = 0.0f;
    buffer[static_cast<size_t>(2 * (numBins - 1) + 1)] = 0.0f;

    fft.performRealOnlyInverseTransform(buffer.data());

    for (int i = 0; i < frameSize; ++i)
    {
        const float v = window[static_cast<size_t>(i)] * buffer[static_cast<size_t>(i)] * overlapNormalisation;
        state.output[static_cast<size_t>((state.outputIndex + i) % outputSize)] += std::isfinite(v) ? v : 0.0f;
    }
}
} // namespace ZorvSlotDSP
