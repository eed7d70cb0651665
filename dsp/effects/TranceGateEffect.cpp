/*
 * Shapes the buffer's volume with a repeating pattern of steps that follows the host tempo.
 * process reads its parameters once per block, then walks a position counted in steps through the
 * samples: each new step may open a gate, and a smoothed gain chases that gate's level. The levels
 * come from the step parameters or, when auto-randomise is on, from a pattern that drawPattern
 * makes once per cycle. Position, gate and gain persist between blocks, and prepare and reset both
 * clear them. The editor sees the result only through the display atomics.
 */
#include "dsp/effects/TranceGateEffect.h"

#include "dsp/ModulationEngine.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"

#include <cmath>

namespace ZorvSlotDSP
{
namespace
{
// A level at or below this counts as an empty step: it opens no gate, and gateSpan looks past it.
constexpr float silentLevel = 1.0e-4f;
constexpr int stepLengthNumber = 50; // the generic Step Length destination
} // namespace

TranceGateEffect::TranceGateEffect()
{
    declareParameters(parameterIds);
}
TranceGateEffect::~TranceGateEffect() = default;

void TranceGateEffect::prepare(double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(maximumBlockSize);
    sampleRate = juce::jmax(newSampleRate, 1.0);
    clearState();
}

void TranceGateEffect::reset()
{
    clearState();
}

// The random generator is left out, so its sequence runs on across resets instead of repeating.
void TranceGateEffect::clearState() noexcept
{
    gateGain = 1.0f;
    position = 0.0;
    drawnPattern.fill(0.0f);
    parameterPattern.fill(0.0f);
    drawnPatternValid = false;
    lastCycle = none;
    lastStep = none;
    currentStep = -1;
    // With a span of 1 and a step length of at most 1, this gate ends by -1, so it is already over
    // at position 0.
    gateStart = -2.0;
    gateSpanSteps = 1;
    gateLevel = 0.0f;
    lastAutoMode = 0;

    displayStep.store(-1, std::memory_order_relaxed);
    for (auto& level : displayLevels)
        level.store(0.0f, std::memory_order_relaxed);
}

int TranceGateEffect::getDisplayStep() const
{
    return displayStep.load(std::memory_order_relaxed);
}

// An index out of range reads the nearest end slot instead of running past the array.
float TranceGateEffect::getDisplayStepLevel(int step) const
{
    return displayLevels[static_cast<size_t>(juce::jlimit(0, numSteps - 1, step))].load(std::memory_order_relaxed);
}

// Steps from patternLength upward keep their parameter values. An audible step in level mode takes
// a second draw, so the number of draws per pattern varies with the outcome.
void TranceGateEffect::drawPattern(int patternLength, bool binary) noexcept
{
    drawnPattern = parameterPattern;

    for (int k = 0; k < patternLength; ++k)
    {
        random.next();
        const bool on = ((random.state >> 46) & 1u) != 0;

        if (binary)
            drawnPattern[static_cast<size_t>(k)] = on ? 1.0f : 0.0f;
        else
            drawnPattern[static_cast<size_t>(k)] = on ? 0.15f + 0.85f * random.next() : 0.0f;
    }

    random.next();
    // The 32-bit value times three, shifted down, gives 0, 1 or 2. It is nonzero from 1431655766
    // upward, so two thirds of the values force the first step fully on. The 64-bit type keeps the
    // product from wrapping.
    const auto top = static_cast<std::uint64_t>(static_cast<std::uint32_t>(random.state >> 16));
    if (((3u * top) >> 32) != 0)
        drawnPattern[0] = 1.0f;

    for (int k = 0; k < numSteps; ++k)
        displayLevels[static_cast<size_t>(k)].store(k < patternLength ? drawnPattern[static_cast<size_t>(k)] : 0.0f,
                                                    std::memory_order_relaxed);
}

// Tells how many steps a gate opened at index may cover. In next-gate mode that is the distance to
// the next audible step, wrapping at the pattern end: with length 8, index 6 and the next level at
// step 1, the result is 3. Probabilities are ignored, so a step that later fails to fire still
// ends the span.
int TranceGateEffect::gateSpan(const std::array<float, numSteps>& levels, int index, int patternLength,
                               bool nextGateMode) const noexcept
{
    if (! nextGateMode || patternLength < 2 || patternLength > numSteps)
        return 1;

    for (int k = 1; k < patternLength; ++k)
        if (levels[static_cast<size_t>((index + k) % patternLength)] > silentLevel)
            return k;

    // No other step is audible, so the gate may last until its own step comes round again.
    return patternLength;
}

// Both offsets are summed before one offsetBy call, so they act as a single modulation amount.
float TranceGateEffect::stepLengthValue(const EffectProcessContext& context) const noexcept
{
    const auto& stepLength = param(Param::stepLength);
    if (context.modulation == nullptr)
        return stepLength.value();

    // Its own Gate Length destination and the Step Length destination both move the step length.
    const auto offset = context.modulation->getDestinationOffset(stepLength.destination)
                        + context.modulation->getDestinationOffset(slotDestinationId(context.slot, stepLengthNumber));
    return stepLength.offsetBy(offset);
}

void TranceGateEffect::process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context)
{
    juce::ScopedNoDenormals noDenormals;

    const float mix = juce::jlimit(0.0f, 1.0f, param(Param::mix).modulated(context));
    const int division = juce::jlimit(0, 15, roundHalfEven(param(Param::division).modulated(context)));
    const double beatsPerStep = tranceGateDivisionBeats(division);
    const float stepLength = juce::jlimit(0.02f, 1.0f, stepLengthValue(context));
    const float smooth = juce::jlimit(0.0f, 1.0f, param(Param::smooth).modulated(context));
    const float depth = juce::jlimit(0.0f, 1.0f, param(Param::depth).modulated(context));
    const int patternLength = tranceGatePatternLengths[static_cast<size_t>(juce::jlimit(0, 6, param(Param::patternLength).asInt()))];
    const bool autoRandomise = param(Param::autoRandomise).on();
    const bool binary = param(Param::autoRandomiseBinary).on();
    const bool nextGateMode = param(Param::gateLengthMode).on();

    // Refreshed every block, so an edited level applies from the next step, while a drawn pattern
    // stays fixed until its cycle ends.
    for (size_t k = 0; k < static_cast<size_t>(numSteps); ++k)
    {
        parameterPattern[k] = param(Param::firstStep + static_cast<int>(k)).value();
        probabilities[k] = juce::jlimit(0.0f, 1.0f, param(Param::firstProbability + static_cast<int>(k)).value());
    }

    const int autoMode = autoRandomise ? (binary ? 2 : 1) : 0;
    // Any switch between off, level and binary modes drops the old drawing. Clearing lastCycle
    // makes the next sample count as a new cycle, which draws at once.
    if (autoMode != lastAutoMode)
    {
        drawnPatternValid = false;
        lastCycle = none;
        lastAutoMode = autoMode;
    }
    if (autoMode == 0)
        drawnPatternValid = false;

    // Handled before the empty-buffer return, so a restart arriving with no samples still takes
    // effect.
    if (context.restarted)
    {
        position = 0.0;
        lastCycle = none;
        drawnPatternValid = false;
        gateGain = 1.0f;
        lastStep = none;
        gateStart = -2.0;
        gateSpanSteps = 1;
        gateLevel = 0.0f;
    }

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // At 120 BPM, 48000 Hz and 0.25 beats per step this is 1/6000, so a step lasts 6000 samples.
    // When stopped it is zero and the position holds still.
    const double stepsPerSample = context.playing
                                      ? (juce::jmax(context.tempoBpm, 1.0) / (sampleRate * 60.0)) / beatsPerStep
                                      : 0.0;
    // Share of the remaining distance covered per sample: 0.352 with no smoothing, 0.002 at full.
    // It stays above zero so the gain can still move.
    const float gainRate = (1.0f - smooth) * 0.35f + 0.002f;
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = static_cast<std::int64_t>(std::floor(position));
        auto cycle = n / patternLength;
        auto index = static_cast<int>(n % patternLength);
        // Integer division truncates toward zero, so a negative step needs correcting: step -1
        // with length 8 becomes index 7 of cycle -1.
        if (index < 0)
        {
            index += patternLength;
            --cycle;
        }

        if (cycle != lastCycle)
        {
            if (autoMode != 0)
            {
                drawPattern(patternLength, autoMode == 2);
                drawnPatternValid = true;
            }
            lastCycle = cycle;
        }

        currentStep = index;

        // While stopped, the gate follows the step's parameter level directly, without drawing a
        // probability.
        if (! context.playing)
        {
            gateLevel = parameterPattern[static_cast<size_t>(index)];
            gateStart = static_cast<double>(n);
            gateSpanSteps = gateSpan(parameterPattern, index, patternLength, nextGateMode);
        }
        else if (n != lastStep)
        {
            lastStep = n;
            const auto& pattern = drawnPatternValid ? drawnPattern : parameterPattern;
            const float level = pattern[static_cast<size_t>(index)];
            const float p = probabilities[static_cast<size_t>(index)];
            // Probabilities of 1 and 0 are settled without using up a random number.
            const bool fires = p >= 1.0f || (p > 0.0f && p > random.next());

            // A step that is empty or fails its chance leaves the previous gate alone, so a long
            // gate can ring on across it.
            if (level > silentLevel && fires)
            {
                gateLevel = level;
                gateStart = static_cast<double>(n);
                gateSpanSteps = gateSpan(pattern, index, patternLength, nextGateMode);
            }
        }

        // A gate started at step 4 with span 3 and step length 0.5 closes at 5.5.
        const double gateEnd = gateStart + juce::jmax(gateSpanSteps, 1) * static_cast<double>(stepLength);
        const float target = position < gateEnd ? gateLevel : 0.0f;
        // Depth sets how far a closed gate pulls down: at 0.5 the gain settles at 0.5, at 1 it
        // reaches silence.
        gateGain += (1.0f - depth + target * depth - gateGain) * gainRate;

        const float gain = 1.0f - mix + mix * gateGain;
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.getWritePointer(ch)[i] *= gain;

        position += stepsPerSample;
    }

    displayStep.store(currentStep, std::memory_order_relaxed);
}
} // namespace ZorvSlotDSP
