/*
 * Shifts pitch by writing each stereo sample into a circular line and reading it back through two
 * taps whose delay steadily grows or shrinks. The calls that process, feed or skip silence all
 * move the same write position and phase, so they can replace one another between samples without
 * making the taps jump. The phase step comes from the semitones and the window length and is
 * cached between calls. The line must be sized by prepare first; until then input is passed
 * through or ignored.
 */
#include "dsp/PitchShiftDelayLine.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZorvSlotDSP
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float bypassSemitones = 1.0e-4f;

double frac(double v) noexcept
{
    return v - std::floor(v);
}

// A NaN matches itself this way, so it does not defeat the cache. In return, 0 and -0 count as
// different.
bool sameBits(float a, float b) noexcept
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

void PitchShiftDelayLine::prepare(double newSampleRate, float maximumMs)
{
    // The cached step depends on the sample rate and the line length through windowSamples, and
    // both may change here.
    cacheValid = false;
    sampleRate = std::max(newSampleRate, 1.0);
    // For 100 ms at 48000 Hz this is 4800 + 8 samples. The extra 8 leave room for the fixed
    // 4-sample delay of the taps and for interpolation.
    const auto length = static_cast<size_t>(std::ceil(static_cast<double>(std::max(maximumMs, 0.0f)) * newSampleRate * 0.001)) + 8;
    for (auto& channel : channels)
        channel.assign(length, 0.0f);
    reset();
}

void PitchShiftDelayLine::reset() noexcept
{
    for (auto& channel : channels)
        std::fill(channel.begin(), channel.end(), 0.0f);
    // The cached increment needs no clearing, since it depends on the arguments, the sample rate
    // and the line length, none of which change here.
    phase = 0.0;
    writePosition = 0;
}

double PitchShiftDelayLine::windowSamples(float windowMs) const noexcept
{
    const double window = static_cast<double>(std::clamp(windowMs, 10.0f, 180.0f)) * sampleRate * 0.001;
    if (window < 16.0)
        return 16.0;
    // The cap keeps the longest delay, just under window + 4, inside the line. A line prepared for
    // 100 ms at 48000 Hz holds 4808 samples, so a request for 180 ms, 8640 samples, is cut to
    // 4800.
    return std::min(static_cast<double>(getLength() - 8), window);
}

float PitchShiftDelayLine::readTap(int channel, double delaySamples) const noexcept
{
    const auto& data = channels[channel];
    const int length = static_cast<int>(data.size());
    // In a line of 100 samples, write position 2 and delay 5.25 give -3.25, which wraps to 96.75:
    // a quarter of sample 96 plus three quarters of sample 97.
    double position = static_cast<double>(writePosition) - delaySamples;
    // Taps lie at most one window behind, but a tiny line may need more than one wrap.
    if (position < 0.0 || position >= static_cast<double>(length))
        position -= std::floor(position / static_cast<double>(length)) * static_cast<double>(length);
    int index = static_cast<int>(position);
    if (index >= length)
        index = 0;
    const float fraction = static_cast<float>(position - static_cast<double>(index));
    const int next = index + 1 < length ? index + 1 : 0;
    return data[static_cast<size_t>(index)] + (data[static_cast<size_t>(next)] - data[static_cast<size_t>(index)]) * fraction;
}

void PitchShiftDelayLine::advanceWrite() noexcept
{
    if (++writePosition >= getLength())
        writePosition = 0;
}

// The power and the division only when the pitch or the window changed: both usually hold
// still for whole blocks.
double PitchShiftDelayLine::increment(float semitones, float windowMs) noexcept
{
    if (!cacheValid || !sameBits(semitones, lastSemitones) || !sameBits(windowMs, lastWindowMs))
    {
        const double ratio = std::pow(2.0, static_cast<double>(semitones) / 12.0);
        lastSemitones = semitones;
        lastWindowMs = windowMs;
        cacheValid = true;
        // An octave up has ratio 2 and a step of -1 / window, so the delay shrinks by one sample
        // per sample and the tap reads at double speed. An octave down steps by +0.5 / window and
        // reads at half speed.
        cachedIncrement = (1.0 - ratio) / windowSamples(windowMs);
    }
    return cachedIncrement;
}

void PitchShiftDelayLine::process(float inL, float inR, float semitones, float windowMs, float& outL, float& outR) noexcept
{
    if (isEmpty())
    {
        outL = inL;
        outR = inR;
        return;
    }

    channels[0][static_cast<size_t>(writePosition)] = inL;
    channels[1][static_cast<size_t>(writePosition)] = inR;

    // The input is already stored at this point, so a shift that starts later finds recent sound
    // behind the write position. The phase rests meanwhile.
    if (std::abs(semitones) < bypassSemitones)
    {
        advanceWrite();
        outL = inL;
        outR = inR;
        return;
    }

    const double window = windowSamples(windowMs);
    // Upward shifts step backwards, and frac brings them round again: 0 - 0.001 becomes 0.999.
    phase = frac(phase + increment(semitones, windowMs));

    const double phase2 = frac(phase + 0.5);
    // The 4 samples keep both points of the interpolation behind the sample just written, even at
    // phase 0.
    const double d1 = phase * window + 4.0;
    const double d2 = phase2 * window + 4.0;
    // A tap jumps across the window when its phase wraps, and there its gain is 0 while the other
    // tap, at phase 0.5, has gain 1. With an exact cosine the two gains add up to 1; dividing by
    // norm takes out any deviation, and its floor prevents a division by zero.
    const auto g1 = static_cast<float>(0.5 - 0.5 * static_cast<double>(fast::cos(twoPi * phase)));
    const auto g2 = static_cast<float>(0.5 - 0.5 * static_cast<double>(fast::cos(twoPi * phase2)));
    const float norm = std::max(g1 + g2, 0.001f);

    outL = (readTap(0, d2) * g2 + readTap(0, d1) * g1) / norm;
    outR = (readTap(1, d2) * g2 + readTap(1, d1) * g1) / norm;

    advanceWrite();
}

bool PitchShiftDelayLine::passesThrough(float semitones) noexcept
{
    return std::abs(semitones) < bypassSemitones;
}

void PitchShiftDelayLine::feed(float inL, float inR, float semitones, float windowMs) noexcept
{
    if (isEmpty())
        return;

    channels[0][static_cast<size_t>(writePosition)] = inL;
    channels[1][static_cast<size_t>(writePosition)] = inR;
    // The negated test sends a NaN shift the same way as in process, where it also fails the
    // less-than comparison.
    if (!(std::abs(semitones) < bypassSemitones))
        phase = frac(phase + increment(semitones, windowMs));
    advanceWrite();
}

void PitchShiftDelayLine::feed(const float* inL, const float* inR, int count, float semitones, float windowMs) noexcept
{
    if (isEmpty())
        return;
    if (!passesThrough(semitones))
    {
        for (int i = 0; i < count; ++i)
            feed(inL[i], inR[i], semitones, windowMs);
        return;
    }

    // Without a shift only the line moves: the samples go in as up to two contiguous copies.
    const int length = getLength();
    for (int done = 0; done < count;)
    {
        // With length 100, write position 90 and 30 samples to go, the pieces are 10 and then 20
        // from slot 0. A count beyond the line length simply goes round again.
        const int piece = std::min(count - done, length - writePosition);
        std::copy_n(inL + done, piece, channels[0].data() + writePosition);
        std::copy_n(inR + done, piece, channels[1].data() + writePosition);
        writePosition += piece;
        if (writePosition >= length)
            writePosition = 0;
        done += piece;
    }
}

void PitchShiftDelayLine::processSilence(int count, float semitones, float windowMs) noexcept
{
    if (isEmpty() || count < 1)
        return;

    if (!passesThrough(semitones))
    {
        // Step by step, as process() moves it: a sum of many steps rounds otherwise.
        const double step = increment(semitones, windowMs);
        for (int i = 0; i < count; ++i)
            phase = frac(phase + step);
    }

    const int length = getLength();
    for (int done = 0; done < count;)
    {
        const int piece = std::min(count - done, length - writePosition);
        std::fill_n(channels[0].data() + writePosition, piece, 0.0f);
        std::fill_n(channels[1].data() + writePosition, piece, 0.0f);
        writePosition += piece;
        if (writePosition >= length)
            writePosition = 0;
        done += piece;
    }
}

bool PitchShiftDelayLine::isSilent() const noexcept
{
    const int length = getLength();
    // The namespace has to be spelled out, because inside the class the member of the same name
    // hides the free function.
    return ZorvSlotDSP::isSilent(channels[0].data(), length) && ZorvSlotDSP::isSilent(channels[1].data(), length);
}

bool PitchShiftDelayLine::isBelow(float threshold) const noexcept
{
    const int length = getLength();
    return ZorvSlotDSP::isBelow(channels[0].data(), length, threshold)
        && ZorvSlotDSP::isBelow(channels[1].data(), length, threshold);
}

void PitchShiftDelayLine::clearStore() noexcept
{
    for (auto& channel : channels)
        std::fill(channel.begin(), channel.end(), 0.0f);
}
} // namespace ZorvSlotDSP
