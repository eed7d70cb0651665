/*
 * Replays the previous tempo-sized stretch of input while recording the current one. process()
 * outputs a sample from the selected engine, then stores the dry input; when the period is full
 * the two banks swap roles and the new length and warp amount take effect. Both engines read the
 * finished recording through readPlay and follow the shared clock, so the output stays dry until a
 * first period has been recorded. prepare() has to run first, as it allocates the banks and sets
 * the window tables.
 */
#include "dsp/effects/TimeSlicerEffect.h"
#include "model/NoteDivisions.h"


#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
constexpr float mixThreshold = 1.0e-6f;
// Gain of a centred grain on either side; runGrains uses it to bring such a grain back to unity.
constexpr float sqrtHalf = 0.70710677f;
// Warp amounts smaller than this count as linear, because the curve formulas approach 0 / 0 as the
// amount goes to zero.
constexpr double warpEpsilon = 1.0e-7;

template <typename T>
T smoothStep(T v) noexcept
{
    // Expects v in 0 to 1 and flattens the slope at both ends, so fades start and stop without a
    // corner; 0.25 becomes 0.15625.
    return (T(3) - T(2) * v) * v * v;
}

// Keeps tiny tails from leaving as denormals.
float flushTiny(float value) noexcept
{
    return std::abs(value) < 1.0e-30f ? 0.0f : value;
}
} // namespace

TimeSlicerEffect::TimeSlicerEffect()
{
    declareParameters(parameterIds);
}
TimeSlicerEffect::~TimeSlicerEffect() = default;

const TimeSlicerEffect::WindowTables& TimeSlicerEffect::windowTables()
{
    // Built once on the first call. prepare() makes that call, which keeps the trigonometry out of
    // process().
    static const WindowTables tables = []
    {
        WindowTables t{};
        for (int i = 0; i < windowSize; ++i)
        {
            // Dividing by windowSize - 1 puts the last point exactly at 1, so the shapes close at
            // both ends.
            const double x = static_cast<double>(i) / static_cast<double>(windowSize - 1);
            const auto at = static_cast<size_t>(i);
            t[0][at] = static_cast<float>(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * x));
            t[1][at] = static_cast<float>(1.0 - std::abs(2.0 * x - 1.0));
            t[2][at] = static_cast<float>(std::sin(juce::MathConstants<double>::pi * x));
        }
        return t;
    }();
    return tables;
}

// Bends the line from 0 to 1 into an exponential curve with fixed end points. At full amount k is
// ln 32 and e is 31, so x = 0.5 maps to about 0.85 for amount 1 and 0.15 for amount -1. Positive
// amounts thus make early slices long and late ones short.
double TimeSlicerEffect::warp(double x, double amount) noexcept
{
    x = juce::jlimit(0.0, 1.0, x);
    amount = juce::jlimit(-1.0, 1.0, amount);
    if (std::abs(amount) < warpEpsilon)
        return x;
    const double k = std::log(32.0) * std::abs(amount);
    const double e = std::expm1(k);
    if (amount < 0.0)
        return std::expm1(x * k) / e;
    return 1.0 - std::expm1((1.0 - x) * k) / e;
}

// Solves warp() for x with the same k and e, so the two must change together. For amount -1, y =
// 0.15 gives ln(1 + 4.65) / ln 32, about 0.5.
double TimeSlicerEffect::inverseWarp(double y, double amount) noexcept
{
    y = juce::jlimit(0.0, 1.0, y);
    amount = juce::jlimit(-1.0, 1.0, amount);
    if (std::abs(amount) < warpEpsilon)
        return y;
    const double k = std::log(32.0) * std::abs(amount);
    const double e = std::expm1(k);
    if (amount < 0.0)
        return std::log1p(y * e) / k;
    return 1.0 - std::log1p((1.0 - y) * e) / k;
}

void TimeSlicerEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    // Room for 25 seconds plus a margin, allocated here so that process() need not allocate.
    // process() caps the period below this size.
    capacity = static_cast<int>(std::ceil(sampleRate * 25.0)) + 16;
    for (auto& bank : banks)
        for (auto& channel : bank)
            channel.assign(static_cast<size_t>(capacity), 0.0f);
    windows = &windowTables();
    clearState();
}

void TimeSlicerEffect::reset()
{
    clearState();
}

// The banks keep their old samples; with hasCapture false, readPlay returns silence and process()
// stays dry until a new period is complete. A captureTarget of 0 lets the next block choose its
// length at once. The random generator is not reseeded.
void TimeSlicerEffect::clearState() noexcept
{
    captureBank = 0;
    playBank = 1;
    writePosition = 0;
    clock = 0;
    captureTarget = 0;
    playLength = 0;
    hasCapture = false;
    warpAmount = 0.0f;
    currentSlice = -1;
    sourceSlice = 0;
    sliceJitter = 0.0f;
    slicePitchRatio = 1.0;
    boundaryAmountKey = 99.0;
    dropGrains();
    engine = -1;
    previousEngine = -1;
    crossfadeCounter = 0;
    crossfadeLength = 1;
    startFadeCounter = 0;
}

// A countdown of 0 makes the next runGrains call spawn a grain immediately.
void TimeSlicerEffect::dropGrains() noexcept
{
    grainCount = 0;
    spawnCountdown = 0;
}

int TimeSlicerEffect::fadeSamples() const noexcept
{
    // Five milliseconds, or 240 samples at 48000 Hz.
    return juce::jmax(8, static_cast<int>(sampleRate * 0.005));
}

// Reads between samples by linear interpolation: x = 10.25 gives three quarters of sample 10 and
// one quarter of sample 11. Positions outside the recording give silence, and the negated
// comparison also turns away a position that is not a number.
float TimeSlicerEffect::readPlay(int channel, double x) const noexcept
{
    if (! hasCapture || playLength < 2 || ! (x >= 0.0) || x > static_cast<double>(playLength - 1))
        return 0.0f;
    const auto& samples = banks[static_cast<size_t>(playBank)][static_cast<size_t>(channel)];
    const int index = static_cast<int>(x);
    const int next = juce::jmin(index + 1, playLength - 1);
    const auto fraction = static_cast<float>(x - static_cast<double>(index));
    const float a = samples[static_cast<size_t>(index)];
    return a + (samples[static_cast<size_t>(next)] - a) * fraction;
}

// Produces one output sample. Slots on the output timeline follow the warped boundaries over
// captureTarget, while source slices are equal parts of playLength; the two lengths can differ
// after a tempo change.
void TimeSlicerEffect::runSlices(const SliceSettings& settings, float pitch, float jitter, float& left, float& right) noexcept
{
    const int b = settings.slices;
    const int target = captureTarget;
    // Rebuilds the boundaries just when their inputs change, as the warp is costly per sample. The
    // slice index then no longer fits the old grid, so -1 forces a fresh draw.
    if (b != boundarySlicesKey || target != boundaryTargetKey
        || std::abs(static_cast<double>(warpAmount) - boundaryAmountKey) > warpEpsilon)
    {
        for (int i = 0; i <= b; ++i)
            boundaries[static_cast<size_t>(i)] = target * warp(static_cast<double>(i) / b, warpAmount);
        // Pins both ends exactly, free of rounding from the warp.
        boundaries[0] = 0.0;
        boundaries[static_cast<size_t>(b)] = target;
        boundarySlicesKey = b;
        boundaryTargetKey = target;
        boundaryAmountKey = warpAmount;
        currentSlice = -1;
    }

    const auto h = static_cast<double>(clock);
    int f = 0;
    if (b >= 2)
    {
        // The clock only rises within a period, so the search can go on from the current slice.
        // With 4 unwarped slices over 96000 samples, clock 50000 has passed 24000 and 48000 and
        // lands in slice 2.
        f = juce::jmax(0, currentSlice);
        while (f < b - 1 && h >= boundaries[static_cast<size_t>(f + 1)])
            ++f;
    }

    const double l = static_cast<double>(playLength) / b;
    if (f != currentSlice)
    {
        currentSlice = f;
        const float u1 = random.next();
        float u = 0.0f;
        if (settings.probability > u1)
        {
            // Advances the generator, whose state bits then pick the source: with 8 slices,
            // 0x40000000 / 2^32 is a quarter and picks slice 2.
            random.next();
            const auto drawn = static_cast<double>(static_cast<std::uint32_t>(random.state >> 16));
            sourceSlice = juce::jlimit(0, b - 1, static_cast<int>(std::floor(b * drawn / 4294967296.0)));
            u = random.next();
        }
        else
        {
            sourceSlice = f;
            u = random.next();
        }
        // At full jitter the read start moves by up to 45 percent of a source slice either way.
        sliceJitter = static_cast<float>((2.0 * u - 1.0) * jitter * l * 0.45);
        // Pitch ramps across the period: the first slice is unchanged and the last gets the full
        // amount. Slice 2 of 5 with 12 semitones gets 6, a ratio of about 1.414. A single slice
        // has no ramp, which also avoids dividing by zero.
        const double exponent = b < 2 ? 0.0 : static_cast<double>(f) / (b - 1) * pitch / 12.0;
        slicePitchRatio = std::exp2(exponent);
    }

    const double start = boundaries[static_cast<size_t>(f)];
    const double d = h - start;
    const double m = slicePitchRatio;
    // Sound stops at whichever comes first, the end of the source slice or the gated part of the
    // slot. A 6000-sample source at ratio 2 lasts 3000 samples, even if the gate leaves 5640.
    const double t = juce::jmin(l / juce::jmax(m, 1.0e-5),
                                juce::jmax(boundaries[static_cast<size_t>(f + 1)] - start, 1.0) * settings.gate);
    if (d >= 0.0 && d < t)
    {
        const double x = juce::jlimit(0.0, static_cast<double>(playLength - 1), sourceSlice * l + m * d + sliceJitter);
        // The order of these limits matters: the wanted fade is raised to 1.5 ms, then held to 45
        // percent of the sounding time so that fade-in and fade-out don't overlap, and last kept
        // at one sample or more because it is a divisor.
        double fade = settings.crossfade * juce::jmin(0.45 * l, 0.45 * t);
        fade = juce::jmax(fade, sampleRate * 0.0015);
        fade = juce::jmin(fade, 0.45 * t);
        fade = juce::jmax(fade, 1.0);
        const double g = juce::jmin(juce::jlimit(0.0, 1.0, d / fade), juce::jlimit(0.0, 1.0, (t - d) / fade));
        const auto gain = static_cast<float>(smoothStep(g));
        left = readPlay(0, x) * gain;
        right = readPlay(1, x) * gain;
    }
    else
    {
        left = 0.0f;
        right = 0.0f;
    }
}

// Spawns a grain when the countdown runs out, then mixes the live grains into one output sample.
// Live grains fill the first grainCount entries of the pool.
void TimeSlicerEffect::runGrains(const GrainSettings& settings, float pitch, float jitter, float& left, float& right) noexcept
{
    const int target = captureTarget;
    const auto h = static_cast<double>(clock);

    if (--spawnCountdown <= 0)
    {
        spawnCountdown = settings.interval;
        int slot = grainCount;
        if (grainCount >= maximumGrains)
        {
            // With the pool full, the grain that has played longest gives up its place.
            slot = 0;
            for (int i = 1; i < grainCount; ++i)
                if (grains[static_cast<size_t>(i)].age > grains[static_cast<size_t>(slot)].age)
                    slot = i;
        }
        else
        {
            ++grainCount;
        }

        const double p = juce::jlimit(0.0, 1.0, h / (target < 2 ? 1.0 : static_cast<double>(target)));
        // The inverse warp turns progress through the period into a place in the recording, so
        // grains follow the same time curve as the slice boundaries.
        const double q = inverseWarp(p, warpAmount);
        const float u1 = random.next();
        const float u2 = random.next();
        auto& grain = grains[static_cast<size_t>(slot)];
        grain.ratio = std::exp2(static_cast<double>(pitch) * p / 12.0);
        grain.age = 0;
        grain.length = juce::jmax(8, settings.grainLength);
        // Spreads the table over the grain so that its last sample lands on the last entry. The
        // minimum length of 8 keeps the divisor above zero.
        grain.windowStep = 2047.0f / static_cast<float>(grain.length - 1);
        // Jitter moves the start by up to 1.5 grain lengths. Subtracting half the source span,
        // which grows with the ratio, centres the grain on its target place.
        grain.position = (2.0 * u1 - 1.0) * jitter * settings.grainLength * 1.5
                         + juce::jmax(playLength - 1, 1) * q - grain.length * 0.5 * grain.ratio;
        // Equal-power panning: the squared gains add up to 1. A w of 0 gives 0.707 on both sides,
        // and 1 gives right only.
        const float w = (2.0f * u2 - 1.0f) * settings.spread;
        grain.leftGain = std::sqrt((1.0f - w) * 0.5f);
        grain.rightGain = std::sqrt((1.0f + w) * 0.5f);
    }

    const auto& table = (*windows)[static_cast<size_t>(settings.window == 2 ? 2 : 0)];
    float n = 0.0f;
    float sumLeft = 0.0f;
    float sumRight = 0.0f;
    for (int i = 0; i < grainCount;)
    {
        auto& grain = grains[static_cast<size_t>(i)];
        if (grain.age >= grain.length)
        {
            // The last grain fills the gap, so the index stays put and the moved grain is examined
            // next.
            grain = grains[static_cast<size_t>(--grainCount)];
            continue;
        }

        const float v = juce::jlimit(0.0f, 2047.0f, static_cast<float>(grain.age) * grain.windowStep);
        float window = 0.0f;
        if (settings.window == 1)
        {
            window = 1.0f - std::abs(2.0f * v / 2047.0f - 1.0f);
        }
        else
        {
            const int index = static_cast<int>(v);
            const int next = juce::jmin(index + 1, 2047);
            const float a = table[static_cast<size_t>(index)];
            window = a + (table[static_cast<size_t>(next)] - a) * (v - static_cast<float>(index));
        }

        const float sampleLeft = readPlay(0, grain.position);
        const float sampleRight = readPlay(1, grain.position);
        ++grain.age;
        grain.position += grain.ratio;
        // Sums the windows so that overlap doesn't change the level. One centred grain gives
        // window * sample * 0.707 / (window * 0.707), which is the sample itself.
        n += window * sqrtHalf;
        sumLeft += window * sampleLeft * grain.leftGain;
        sumRight += window * sampleRight * grain.rightGain;
        ++i;
    }

    // Near-zero window sums would blow up the division, so they give silence.
    if (n > 1.0e-4f)
    {
        left = sumLeft / n;
        right = sumRight / n;
    }
    else
    {
        left = 0.0f;
        right = 0.0f;
    }

    // Fades to silence at both ends of the period, where the grains are dropped and the bank
    // changes. The ramp is the shorter of a tenth of the period and 6 ms: 288 samples for a
    // 96000-sample period at 48000 Hz.
    const double edge = juce::jmin(static_cast<double>(target - 1) - h, h)
                        / juce::jmax(juce::jmin(target * 0.1, sampleRate * 0.006), 1.0);
    const auto gain = static_cast<float>(smoothStep(juce::jlimit(0.0, 1.0, edge)));
    left *= gain;
    right *= gain;
}

void TimeSlicerEffect::runEngine(int which, const SliceSettings& sliceSettings, const GrainSettings& grainSettings,
                                 float pitch, float jitter, float& left, float& right) noexcept
{
    if (which == 1)
        runGrains(grainSettings, pitch, jitter, left, right);
    else
        runSlices(sliceSettings, pitch, jitter, left, right);
}

void TimeSlicerEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (capacity < 32 || numSamples <= 0 || numChannels <= 0 || windows == nullptr)
        return;

    juce::ScopedNoDenormals noDenormals;

    const double bpm = context.tempoBpm > 0.0 ? juce::jlimit(20.0, 400.0, context.tempoBpm) : 120.0;
    const float mix = juce::jlimit(0.0f, 1.0f, param(Param::mix).modulated(context));
    const int division = juce::jlimit(0, 3, roundHalfEven(param(Param::division).value()));
    const int selected = juce::jlimit(0, 1, roundHalfEven(param(Param::engine).value()));

    // At 120 BPM, 48000 Hz and 4 beats this is 96000 samples. The cap below keeps writePosition
    // inside the banks.
    const auto periodLength = std::llround(60.0 / bpm * sampleRate * divisionBeats(NoteDivisions::buffers, division));
    const int nextLength = periodLength < 32 ? 32 : static_cast<int>(juce::jmin(periodLength, static_cast<long long>(capacity - 8)));
    // Adopts the length at once just after a reset; later changes wait for the end of the period,
    // since the engines measure time against captureTarget.
    if (captureTarget == 0)
        captureTarget = nextLength;

    if (selected != engine)
    {
        previousEngine = engine;
        crossfadeLength = fadeSamples();
        // Without a former engine or a recording there is nothing to fade from.
        crossfadeCounter = (engine == -1 || ! hasCapture) ? 0 : crossfadeLength;
        if (crossfadeCounter == 0)
            previousEngine = -1;
        // Restarts the incoming engine alone; the outgoing one keeps its state to play through the
        // crossfade.
        if (selected == 1)
            dropGrains();
        else
            currentSlice = -1;
        engine = selected;
    }

    // Held back until the next period starts, so the time curve doesn't shift while it is being
    // played.
    const float nextWarp = juce::jlimit(-1.0f, 1.0f, param(Param::decelAccel).modulated(context));
    const float pitch = juce::jlimit(-24.0f, 24.0f, param(Param::pitch).modulated(context));
    const float jitter = juce::jlimit(0.0f, 1.0f, param(Param::jitter).modulated(context));

    SliceSettings sliceSettings;
    GrainSettings grainSettings;
    if (engine == 0)
    {
        sliceSettings.slices = juce::jlimit(2, maximumSlices, roundHalfEven(param(Param::slices).modulated(context)));
        sliceSettings.probability = juce::jlimit(0.0f, 1.0f, param(Param::probability).modulated(context));
        sliceSettings.gate = juce::jlimit(0.05f, 1.0f, param(Param::gate).modulated(context));
        sliceSettings.crossfade = juce::jlimit(0.0f, 1.0f, param(Param::crossfade).modulated(context));
    }
    else
    {
        const double grainMs = juce::jlimit(5.0, 120.0, static_cast<double>(param(Param::grainSize).modulated(context)));
        const double overlap = juce::jlimit(0.0, 0.95, static_cast<double>(param(Param::overlap).modulated(context)));
        grainSettings.grainLength = juce::jmax(8, static_cast<int>(grainMs * 0.001 * sampleRate));
        grainSettings.interval = juce::jmax(8, static_cast<int>((1.0 - overlap) * grainSettings.grainLength));
        grainSettings.spread = juce::jlimit(0.0f, 1.0f, param(Param::stereoSpread).modulated(context));
        grainSettings.window = juce::jlimit(0, 2, roundHalfEven(param(Param::window).value()));
    }

    auto* leftChannel = buffer.getWritePointer(0);
    auto* rightChannel = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = leftChannel[i];
        const float inR = rightChannel != nullptr ? rightChannel[i] : inL;

        // At zero mix the engines rest and the buffer stays untouched, but recording below goes
        // on, so a later rise in mix has recent material.
        if (mix > mixThreshold)
        {
            float wetL = inL;
            float wetR = inR;
            if (hasCapture && playLength > 2 && captureTarget > 2)
            {
                runEngine(engine, sliceSettings, grainSettings, pitch, jitter, wetL, wetR);
                if (previousEngine >= 0 && crossfadeCounter > 0)
                {
                    float oldL = 0.0f;
                    float oldR = 0.0f;
                    runEngine(previousEngine, sliceSettings, grainSettings, pitch, jitter, oldL, oldR);
                    // The counter runs down to 1: with a length of 240 the fade position goes from
                    // 1/240 to exactly 1, after which the old engine is let go.
                    const int c = crossfadeCounter--;
                    const float s = smoothStep(1.0f - static_cast<float>(c - 1) / static_cast<float>(crossfadeLength));
                    wetL = oldL + (wetL - oldL) * s;
                    wetR = oldR + (wetR - oldR) * s;
                    if (c == 1)
                        previousEngine = -1;
                }

                // Eases from dry to wet once the first recording is ready.
                if (startFadeCounter > 0)
                {
                    const float v = juce::jlimit(0.0f, 1.0f, 1.0f - static_cast<float>(startFadeCounter - 1) / static_cast<float>(fadeSamples()));
                    --startFadeCounter;
                    const float s = smoothStep(v);
                    wetL = inL + (wetL - inL) * s;
                    wetR = inR + (wetR - inR) * s;
                }
            }

            leftChannel[i] = flushTiny(inL + (wetL - inL) * mix);
            if (rightChannel != nullptr)
                rightChannel[i] = flushTiny(inR + (wetR - inR) * mix);
        }

        // Stores the input saved before the output overwrote the buffer, so the effect never
        // records itself.
        auto& bank = banks[static_cast<size_t>(captureBank)];
        bank[0][static_cast<size_t>(writePosition)] = inL;
        bank[1][static_cast<size_t>(writePosition)] = inR;
        ++writePosition;
        ++clock;
        if (writePosition >= captureTarget || clock >= captureTarget)
        {
            if (! hasCapture)
                startFadeCounter = fadeSamples();
            // The bank just filled becomes the one to play, and its length must be taken before
            // captureTarget changes. The next period then overwrites the older bank.
            playBank = captureBank;
            playLength = captureTarget;
            hasCapture = true;
            captureBank = 1 - captureBank;
            writePosition = 0;
            clock = 0;
            captureTarget = nextLength;
            warpAmount = nextWarp;
            // Both engines start the period afresh: new slice draws, rebuilt boundaries and no
            // grains left pointing into the old recording.
            currentSlice = -1;
            boundaryAmountKey = 99.0;
            dropGrains();
        }
    }
}
} // namespace ZorvSlotDSP
