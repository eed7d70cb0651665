/*
 * Filters up to two channels in place, through a driven tanh stage, one of three filter structures
 * and a second tanh in the dry/wet mix. Modes 0 to 3 use a pair of state variable filters, mode 4
 * a feedback comb and mode 5 four parallel formant filters. Each block, process() limits the
 * parameters, sets the coefficients, decides whether the filters may rest or be skipped, and
 * otherwise runs one of the sample loops. The resting flag and ramp counter are shared by all
 * modes: they fade the wet share in after a rest at mix 0. prepare() must run first, as it sizes
 * the comb lines.
 */
#include "dsp/FilterEngine.h"

#include "dsp/DspHelpers.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZorvSlotDSP
{
namespace
{
// The comb is never cleared by the silence clean-up, so its decaying tail is flushed once it is
// far below hearing, before it can turn into denormals.
constexpr float combFlushLevel = 1.0e-15f;
// About -200 dB. Filter states below this level are reset after a block of silent input.
constexpr float stateCleanLevel = 1.0e-10f;

inline float flushTiny(float value) noexcept
{
    return std::abs(value) < combFlushLevel ? 0.0f : value;
}

// The squared term has the same sign for both halves of the wave, so bias makes the following tanh
// asymmetric. With bias 1 and driveGain 1, an input of 0.5 gives 0.53 and -0.5 gives -0.47.
inline float shapeArgument(float x, float bias, float driveGain) noexcept
{
    return 0.12f * bias * x * x + driveGain * x;
}

inline void shapeArguments(const float* x, float* arguments, int count, float bias, float driveGain) noexcept
{
    for (int i = 0; i < count; ++i)
        arguments[i] = shapeArgument(x[i], bias, driveGain);
}

// The per-sample loops run in chunks of this length, so that the saturations that feed no
// state can run over a whole chunk at once.
constexpr int chunkLength = 128;
} // namespace

void FilterEngine::prepare(double newSampleRate, int maximumBlockSize)
{
    // The block size is not needed: the sample loops use fixed stack arrays of chunkLength and
    // split longer blocks.
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = std::max(newSampleRate, 1.0);

    filterA.prepare(sampleRate);
    filterB.prepare(sampleRate);
    for (auto& formant : formants)
    {
        formant.prepare(sampleRate);
        formant.setType(StateVariableFilter::Type::bandpass);
    }

    // At least one sample, because mixIn divides by this length.
    wetRampLength = std::max(1, static_cast<int>(sampleRate * wetRampSeconds));

    // A quarter of a second plus a margin, 12008 samples at 48 kHz. The longest comb delay, at 22
    // Hz, is about 2182 samples there, so it fits well within the line.
    const auto length = static_cast<std::size_t>(std::ceil(sampleRate * 0.25)) + 8;
    for (auto& line : combBuffers)
        line.assign(length, 0.0f);

    reset();
}

void FilterEngine::reset() noexcept
{
    filterA.reset();
    filterB.reset();
    for (auto& formant : formants)
        formant.reset();
    for (auto& line : combBuffers)
        std::fill(line.begin(), line.end(), 0.0f);
    combWritePosition = 0;
    combFeedbackState = {};
    smoothedDelay = 0.0f;
    // Makes the next block start at its target delay instead of gliding up from 0.
    delayInitialised = false;
    envelope = 0.0f;
    combSilent = false;
    wetResting = false;
    wetRampDone = 0;
}

// An index outside 0 to 3 gives the nearest formant.
const StateVariableFilter& FilterEngine::getFormant(int index) const noexcept
{
    return formants[static_cast<std::size_t>(std::clamp(index, 0, 3))];
}

void FilterEngine::process(juce::AudioBuffer<float>& buffer, const FilterEngineParams& params,
                                 float noteNumber) noexcept
{
    const int numSamples = buffer.getNumSamples();
    // Channels beyond the second pass through untouched, since the comb storage and its state
    // exist for two.
    const int numChannels = std::min(buffer.getNumChannels(), 2);
    if (numSamples < 1 || numChannels < 1)
        return;

    const int mode = std::clamp(params.mode, 0, 5);
    const int combLength = static_cast<int>(combBuffers[0].size());
    if (mode == 4 && combLength < 1)
        return; // not prepared: no comb storage

    // Drive is in decibels: 6 gives a gain of about 2, negative values count as 0 dB and the top
    // is 24 dB, about 15.8.
    const float driveGain = params.drive < 0.0f ? 1.0f : std::pow(10.0f, std::min(params.drive, 24.0f) / 20.0f);
    const float mix = std::clamp(params.mix, 0.0f, 1.0f);
    const float bias = std::clamp(params.bias, -1.0f, 1.0f);

    const float weight1 = 1.0f + 0.22f * bias;
    const float weight2 = 0.9f - 0.22f * bias;
    // Root of the summed squares of the four formant weights in processVowel; the two constants
    // are 0.48 and 0.22 squared. At bias 0 it is about 1.445.
    const float norm = std::sqrt(weight2 * weight2 + weight1 * weight1 + 0.2304f + 0.0484f);

    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        peak = std::max(peak, buffer.getMagnitude(channel, 0, numSamples));
    // Follows a rising block peak at once and falls by a factor of 0.92 per block. It is updated
    // ahead of the early returns below, so it keeps following the input while the filters rest.
    envelope = std::max(envelope * 0.92f, peak);

    // At mix 0 the filters are not heard and their memory is a few milliseconds: they rest,
    // cleared, and the wet share ramps in from that state when the mix rises.
    if (mode != 4 && mix <= 0.0f)
    {
        if (! wetResting)
        {
            filterA.reset();
            filterB.reset();
            for (auto& formant : formants)
                formant.reset();
            wetResting = true;
            // The comb may have left a longer ramp here, so the length is set again for the
            // filters.
            wetRampLength = std::max(1, static_cast<int>(sampleRate * wetRampSeconds));
        }
        // Held at 0 during the rest, so the ramp starts with the first block whose mix is above 0.
        // The resting flag stays up until that ramp has ended.
        wetRampDone = 0;
        return;
    }

    // Note 60 leaves the tuning alone. Note 72 raises it by one octave at full key tracking and by
    // half an octave at 0.5.
    const float keyOctaves = (noteNumber - 60.0f) / 12.0f * std::clamp(params.keyTrack, 0.0f, 1.0f);
    const float nyquistLimit = static_cast<float>(0.45 * sampleRate);

    if (mode <= 3)
    {
        // The envelope can shift the cutoff by five octaves at a level and amount of 1: 200 Hz
        // then becomes 6400 Hz.
        float cutoff = params.cutoff * std::exp2(keyOctaves + envelope * params.envelope * 5.0f);
        cutoff = cutoff < 20.0f ? 20.0f : std::min(cutoff, nyquistLimit);
        const float q = std::clamp(std::abs(bias) * 0.1f + params.resonance, 0.1f, 1.0f);

        const auto type = mode == 0 ? StateVariableFilter::Type::lowpass
                          : mode == 2 ? StateVariableFilter::Type::highpass
                                      : StateVariableFilter::Type::bandpass;
        filterA.setType(type);
        filterA.setCutoffFrequency(cutoff);
        filterA.setResonance(q);
        filterB.setType(type);
        // Bias detunes the second filter by up to 8 %. The cutoff was limited before this step, so
        // filterB can reach 0.486 of the sample rate, still below Nyquist.
        filterB.setCutoffFrequency(cutoff * std::clamp(1.0f + 0.08f * bias, 0.85f, 1.15f));
        filterB.setResonance(std::clamp((1.0f - 0.12f * bias) * q, 0.1f, 1.0f));
    }
    else if (mode == 5)
    {
        // Spreads morph over the five table rows: 0.6 gives position 2.4, which is row 2 plus 0.4
        // of the way to row 3. At morph 1 the row is 4 with fraction 0, and the limited upper
        // index keeps the read inside the table.
        const float position = std::clamp(params.morph, 0.0f, 1.0f) * 4.0f;
        const int row = std::clamp(static_cast<int>(position), 0, 4);
        const float fraction = position - static_cast<float>(row);
        const auto& lower = vowelFormantTable[static_cast<std::size_t>(row)];
        const auto& upper = vowelFormantTable[static_cast<std::size_t>(std::min(row + 1, 4))];
        std::array<float, 4> formantHz {};
        for (std::size_t j = 0; j < 4; ++j)
            formantHz[j] = lower[j] + (upper[j] - lower[j]) * fraction;

        const float spread = std::clamp(params.spread, 0.5f, 2.0f);
        const float spreadRoot = std::sqrt(spread);
        // Dividing the first formant and multiplying the second by the root changes their ratio by
        // exactly the spread. The upper two move less, by factors of 0.88 to 1.12 and 0.92 to
        // 1.18.
        formantHz[0] /= spreadRoot;
        formantHz[1] *= spreadRoot;
        formantHz[2] *= 0.88f + (spread - 0.5f) * 0.24f / 1.5f;
        formantHz[3] *= 0.92f + (spread - 0.5f) * 0.26f / 1.5f;

        const float formantLimit = static_cast<float>(0.4 * sampleRate);
        // Maps a resonance of 0.1 to 1 onto 1.8 to 9. Positive bias then raises the value of the
        // first formant and lowers that of the second.
        const float r = (std::clamp(params.resonance, 0.1f, 1.0f) - 0.1f) * 7.2f / 0.9f + 1.8f;
        const float z = 0.05f * bias;
        const std::array<float, 4> formantQ { std::clamp((0.92f + z) * r, 1.4f, 9.0f),
                                              std::clamp((1.0f - z) * r, 1.4f, 9.5f),
                                              std::clamp(1.06f * r, 1.4f, 10.0f),
                                              std::clamp(1.1f * r, 1.4f, 10.5f) };
        for (std::size_t j = 0; j < 4; ++j)
        {
            const float hz = formantHz[j] < 80.0f ? 80.0f : std::min(formantHz[j], formantLimit);
            formants[j].setCutoffFrequency(hz);
            formants[j].setResonance(formantQ[j]);
        }
    }

    const float combFloor = std::clamp(params.tuneFloor, 22.0f, 35.0f);
    const float combHz = std::clamp(params.tune * std::exp2(keyOctaves), combFloor, 8000.0f);
    // One period of the comb pitch in samples: 100 Hz at 48 kHz is a delay of 480. The lower limit
    // on combHz keeps it within the line.
    const float targetDelay = static_cast<float>(sampleRate / combHz);
    if (! delayInitialised)
    {
        smoothedDelay = targetDelay;
        delayInitialised = true;
    }

    const float glideAmount = std::clamp(params.clickReduction * 0.01f, 0.0f, 1.0f);
    // The square gives finer control at short times: a clickReduction of 50 gives 20 ms, which at
    // 48 kHz closes about 0.1 % of the remaining distance per sample. At 0 the delay jumps to its
    // target.
    const double glideMs = 80.0 * glideAmount * glideAmount;
    const float glide = glideMs <= 0.001 ? 1.0f
                                         : static_cast<float>(1.0 - std::exp(-1.0 / (glideMs * sampleRate * 0.001)));
    // A magnitude below 1 makes the ring decay, and keeps the logarithm in the ring length below
    // away from 0.
    const float feedback = std::clamp(params.feedback, -0.985f, 0.985f);
    const float damping = std::clamp(params.damping * 0.985f, 0.0f, 0.995f);

    // The comb rests at mix 0 like the filters only while its ring (to -60 dB, at the loop gain
    // of its feedback alone, so never shorter than it really is) ends within its line; then its
    // wet ramps in over that ring. A longer ring keeps the line fed, as a delay does.
    if (mode == 4)
    {
        const double loopGain = std::abs(static_cast<double>(feedback));
        // Counts the passes through the loop until the level falls to a thousandth. With a delay
        // of 480, a feedback of 0.5 rings for about 4784 samples and can rest in a line of 12008,
        // while 0.9 needs about 31500 and stays fed. The longer of the two delays covers a glide
        // still under way.
        const double ringSamples = loopGain <= 0.0 ? 0.0
                                                   : static_cast<double>(std::max(targetDelay, smoothedDelay))
                                                         * std::log(1000.0) / -std::log(loopGain);
        if (mix <= 0.0f && ringSamples <= static_cast<double>(combLength))
        {
            if (! wetResting)
            {
                for (auto& line : combBuffers)
                    std::fill(line.begin(), line.end(), 0.0f);
                combFeedbackState = {};
                combSilent = true;
                wetResting = true;
                wetRampLength = std::max({ 1, static_cast<int>(sampleRate * wetRampSeconds), static_cast<int>(ringSamples) });
            }
            // Back from the rest the delay starts at its target, as after a reset.
            delayInitialised = false;
            wetRampDone = 0;
            return;
        }
        if (mix <= 0.0f)
            wetResting = false; // fed at mix 0: nothing to ramp in from
    }

    const bool inputSilent = isBufferSilent(buffer, numChannels);
    if (inputSilent)
    {
        if (mode <= 3)
        {
            // The second filter counts only while slope puts it in the path. On this return the
            // buffer stays as it is, since silent input and silent filters add nothing.
            if (isFilterSilent(filterA) && (params.slope < 1 || isFilterSilent(filterB)))
            {
                advanceWetRamp(numSamples);
                return;
            }
        }
        else if (mode == 5)
        {
            if (std::all_of(formants.begin(), formants.end(), [](const auto& f) { return isFilterSilent(f); }))
            {
                advanceWetRamp(numSamples);
                return;
            }
        }
        else
        {
            // The scan of the whole line is costly, so it runs only once the feedback state is
            // silent, and combSilent remembers a positive answer for the following silent blocks.
            if (isSilent(combFeedbackState.data(), 2) && (combSilent || combHoldsOnlyZeros()))
            {
                // Keep the glide and the write position where continuous processing would be.
                combSilent = true;
                for (int i = 0; i < numSamples; ++i)
                    advanceSmoothedDelay(targetDelay, glide);
                // Moving the position without writing is enough here, as the skipped samples
                // already hold zeros.
                combWritePosition = (combWritePosition + numSamples % combLength) % combLength;
                advanceWetRamp(numSamples);
                return;
            }
            // The tail is still sounding, so the line must be processed even though the input is
            // silent.
            combSilent = false;
        }
    }
    else
    {
        // New input is about to enter the line, so an earlier scan no longer holds.
        combSilent = false;
    }

    if (mode <= 3)
        processFilterPair(buffer, numChannels, numSamples, mode, params.slope, driveGain, bias, mix);
    else if (mode == 5)
        processVowel(buffer, numChannels, numSamples, driveGain, bias, mix, weight1, weight2, norm);
    else
        processComb(buffer, numChannels, numSamples, driveGain, bias, mix, params.resonance, targetDelay, glide,
                    feedback, damping);

    // Must follow the sample loops: mixIn adds its own offset to the ramp count as it stood at the
    // start of the block.
    advanceWetRamp(numSamples);

    if (! inputSilent)
        return;

    if (mode <= 3)
    {
        // Only silent input gets this far, so resetting cuts off nothing but the inaudible end of
        // a tail. The comb has no branch here because it flushes its values sample by sample.
        const bool withB = params.slope >= 1;
        if (isFilterBelow(filterA, stateCleanLevel) && (! withB || isFilterBelow(filterB, stateCleanLevel)))
        {
            filterA.reset();
            if (withB)
                filterB.reset();
        }
    }
    else if (mode == 5)
    {
        if (std::all_of(formants.begin(), formants.end(),
                        [](const auto& f) { return isFilterBelow(f, stateCleanLevel); }))
        {
            for (auto& formant : formants)
                formant.reset();
        }
    }
}

void FilterEngine::processFilterPair(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                           int mode, int slope, float driveGain, float bias, float mix) noexcept
{
    const bool secondStage = slope >= 1;
    const bool notch = mode == 3;
    std::array<float, chunkLength> shaped;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int n = std::min(chunkLength, numSamples - start);
            float* x = samples + start;
            // The shaped input feeds no state, so its saturation runs over the whole chunk at
            // once. Tuned near Nyquist the pair cancels so much that the rare one-bit difference
            // from the library's tanh shows in its output, but far below -100 dB.
            shapeArguments(x, shaped.data(), n, bias, driveGain);
            fast::tanh(shaped.data(), shaped.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float u = shaped[static_cast<std::size_t>(i)];
                float y;
                if (notch)
                {
                    // The filters are set to bandpass in this mode, so subtracting their output
                    // leaves a notch. The second stage takes its notch from the result of the
                    // first.
                    y = u - filterA.processSample(channel, u);
                    if (secondStage)
                        y = y - filterB.processSample(channel, y);
                }
                else
                {
                    y = filterA.processSample(channel, u);
                    if (secondStage)
                        y = filterB.processSample(channel, y);
                }
                // The input at this index has already been read, so the same array can carry the
                // filter output on to mixIn.
                shaped[static_cast<std::size_t>(i)] = y;
            }
            // A fast-ringing filter can pass through the denormal range within one block,
            // before the block-end clean-up runs: no denormal leaves the effect.
            mixIn(shaped.data(), x, n, start, mix, true);
        }
    }
}

void FilterEngine::processVowel(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                      float driveGain, float bias, float mix, float weight1, float weight2,
                                      float norm) noexcept
{
    // Evens out the level as bias shifts the weights: at bias 0 the factor is about 0.775.
    const float scale = 1.12f / std::max(norm, 0.5f);
    std::array<float, chunkLength> shaped, summed;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int n = std::min(chunkLength, numSamples - start);
            float* x = samples + start;
            shapeArguments(x, shaped.data(), n, bias, driveGain);
            fast::tanh(shaped.data(), shaped.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float u = shaped[static_cast<std::size_t>(i)];
                // All four formants hear the same shaped sample, in parallel, and each must run
                // once per sample to keep its state in step.
                const float sum = weight1 * formants[0].processSample(channel, u)
                                  + weight2 * formants[1].processSample(channel, u)
                                  + 0.48f * formants[2].processSample(channel, u)
                                  + 0.22f * formants[3].processSample(channel, u);
                // A small share of the shaped input, 6 %, bypasses the formants.
                summed[static_cast<std::size_t>(i)] = sum * scale + 0.06f * u;
            }
            mixIn(summed.data(), x, n, start, mix, true);
        }
    }
}

// Unlike the other loops, this one handles both channels within each sample, because they share
// the smoothed delay and the write position, which may advance only once per sample.
void FilterEngine::processComb(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                     float driveGain, float bias, float mix, float resonance, float targetDelay,
                                     float glide, float feedback, float damping) noexcept
{
    const int length = static_cast<int>(combBuffers[0].size());
    // Ranges from 0.55 at resonance 0 to 1.1 at resonance 1.
    const float outputGain = 0.55f + 0.55f * resonance;
    std::array<float*, 2> channels { buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr };
    // Shaped inputs, then the outputs before their saturation, per channel.
    std::array<std::array<float, chunkLength>, 2> shaped, outputs;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min(chunkLength, numSamples - start);
        for (std::size_t channel = 0; channel < static_cast<std::size_t>(numChannels); ++channel)
        {
            shapeArguments(channels[channel] + start, shaped[channel].data(), n, bias, driveGain);
            fast::tanh(shaped[channel].data(), shaped[channel].data(), n);
        }

        for (int i = 0; i < n; ++i)
        {
            const float delay = advanceSmoothedDelay(targetDelay, glide);
            double position = static_cast<double>(combWritePosition) - static_cast<double>(delay);
            // Wraps a read position before the start of the line: writing at 100 with a delay of
            // 480.5 and a length of 12008 gives 11627.5, so the read lies halfway between samples
            // 11627 and 11628.
            while (position < 0.0)
                position += length;
            const double whole = std::floor(position);
            const auto fraction = static_cast<float>(position - whole);
            // The position is at least 0 here, so a compare does the modulo's work in the usual case.
            int index0 = static_cast<int>(whole);
            if (index0 >= length)
                index0 %= length;
            const int index1 = index0 + 1 < length ? index0 + 1 : 0;

            // Starts at zero so that the paired tanh below has a defined second value for a mono
            // buffer.
            std::array<float, 2> written {};
            for (std::size_t channel = 0; channel < static_cast<std::size_t>(numChannels); ++channel)
            {
                const auto& line = combBuffers[channel];
                auto& state = combFeedbackState[channel];
                const float u = shaped[channel][static_cast<std::size_t>(i)];
                const float a = line[static_cast<std::size_t>(index0)];
                const float v = a + (line[static_cast<std::size_t>(index1)] - a) * fraction;
                // A one-pole lowpass in the feedback path: damping 0 passes the delayed sample on
                // unchanged, and higher values darken each repeat more.
                state = flushTiny(damping * state + (1.0f - damping) * v);
                written[channel] = state * feedback + u;
                // The output takes the delayed sample before damping and feedback, so those two
                // shape only what is heard on later passes.
                outputs[channel][static_cast<std::size_t>(i)] = v * outputGain + u;
            }
            // Saturating before the write keeps the stored samples within -1 and 1, whatever the
            // drive and feedback add up to.
            fast::tanh(written[0], written[1]);
            for (std::size_t channel = 0; channel < static_cast<std::size_t>(numChannels); ++channel)
                combBuffers[channel][static_cast<std::size_t>(combWritePosition)] = flushTiny(written[channel]);
            if (++combWritePosition >= length)
                combWritePosition = 0;
        }

        // At mix 0 the output stage is not heard; the line above keeps running.
        if (mix > 0.0f)
            for (std::size_t channel = 0; channel < static_cast<std::size_t>(numChannels); ++channel)
                mixIn(outputs[channel].data(), channels[channel] + start, n, start, mix, false);
    }
}

// The ramp runs in time, also over silent blocks that skip the filters: otherwise an instance
// whose mix was raised in silence would ramp at the first sound, unlike one restored at that mix.
void FilterEngine::advanceWetRamp(int numSamples) noexcept
{
    if (! wetResting)
        return;
    wetRampDone += numSamples;
    // The flag drops only here, at a block end; within the block mixIn already holds the full mix
    // once the count is reached.
    if (wetRampDone >= wetRampLength)
        wetResting = false;
}

// Saturates wet in place, so its contents are used up, and writes the blend into dry. Offset is
// the position of the chunk within the block, which keeps the ramp continuous across chunks.
void FilterEngine::mixIn(float* wet, float* dry, int count, int offset, float mix, bool flushDenormals) const noexcept
{
    if (! wetResting)
    {
        saturateAndMix(wet, dry, count, mix, flushDenormals);
        return;
    }
    std::array<float, chunkLength> ramped;
    const float step = 1.0f / static_cast<float>(wetRampLength);
    for (int i = 0; i < count; ++i)
    {
        // Counts from 1, so the first sample already carries one step: with a length of 480 and a
        // mix of 0.5 it gets about 0.001, and sample 480 gets the full 0.5.
        const int done = wetRampDone + offset + i + 1;
        ramped[static_cast<std::size_t>(i)] = done >= wetRampLength ? mix : mix * static_cast<float>(done) * step;
    }
    fast::tanh(wet, wet, count);
    for (int i = 0; i < count; ++i)
    {
        const float m = ramped[static_cast<std::size_t>(i)];
        dry[i] = wet[i] * m + (1.0f - m) * dry[i];
    }
    if (flushDenormals)
        for (int i = 0; i < count; ++i)
            dry[i] = std::abs(dry[i]) < std::numeric_limits<float>::min() ? 0.0f : dry[i];
}

float FilterEngine::advanceSmoothedDelay(float targetDelay, float glide) noexcept
{
    // A coefficient this close to 1 means no glide, and assigning lands exactly on the target
    // without a rounding remainder.
    if (glide >= 0.999999f)
        smoothedDelay = targetDelay;
    else
        smoothedDelay += (targetDelay - smoothedDelay) * glide;
    return smoothedDelay;
}

// Stops at the first line that is not silent, so the full scan is paid only when the comb has
// really run out.
bool FilterEngine::combHoldsOnlyZeros() const noexcept
{
    for (const auto& line : combBuffers)
        if (! isSilent(line.data(), static_cast<int>(line.size())))
            return false;
    return true;
}
} // namespace ZorvSlotDSP
