/*
 * Turns MIDI notes, transport position and bound parameter copies into modulation source values
 * once per block, then routes those values into destination offsets and slot activations.
 * processBlock fixes the order: last block's modulator values are saved, the LFOs, motions and
 * step sequencers advance, the MIDI sources are set, and the matrix runs last on the results.
 * Modulators can bend each other's rates, and they do so through the saved values, so the loop
 * between them is one block late. prepare has to run first, because it supplies the sample rate,
 * the bindings and the starting state. Results sit in relaxed atomics, and the parameter getters
 * at the end add the matching offset to a parameter's own value.
 */
#include "dsp/ModulationEngine.h"

#include "dsp/DspHelpers.h"
#include "model/ModulationIds.h"
#include "model/NoteDivisions.h"
#include "model/SlotParameterIds.h"
#include "model/ModulationSources.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Halves to even, like the host-visible choice and integer parameters.
int roundParameter(float value) noexcept
{
    // NaN and infinities become 0, and the clamp to a thousand million keeps the cast inside int
    // range. With the default rounding mode 0.5 gives 0 and 1.5 gives 2.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e9f, 1.0e9f, value)));
}

// Based on floor rather than truncation, so negative phases wrap upwards: -0.25 gives 0.75.
double frac(double v) noexcept
{
    return v - std::floor(v);
}

// A fixed seed, so every new engine starts on the same random sequence; reset draws on from the
// current state instead of reseeding.
constexpr std::uint64_t engineSeed = ZorvSlotDSP::fourCharSeed('Z', 'V', 'I', 'F');

// Row is the modulator whose rate is bent, column the one that bends it, matching the index target
// * numRateModulators + source in bound. The nine rows and columns are written out by hand, so a
// change of numRateModulators needs a change here too.
const char* const rateIntermodIds[numRateModulators][numRateModulators] = {
#define ZORV_ROW(t)                                                                                              \
    {"rateIntermod_" #t "_0", "rateIntermod_" #t "_1", "rateIntermod_" #t "_2", "rateIntermod_" #t "_3",          \
     "rateIntermod_" #t "_4", "rateIntermod_" #t "_5", "rateIntermod_" #t "_6", "rateIntermod_" #t "_7",          \
     "rateIntermod_" #t "_8"}
    ZORV_ROW(0), ZORV_ROW(1), ZORV_ROW(2), ZORV_ROW(3), ZORV_ROW(4), ZORV_ROW(5), ZORV_ROW(6), ZORV_ROW(7), ZORV_ROW(8)
#undef ZORV_ROW
};
} // namespace

// Shapes a source value and keeps its sign, with input and result within -1 to 1. Curve 1 lifts
// small values (0.25 becomes 0.5), curve 2 flattens them (-0.5 becomes -0.25), and any other index
// is linear.
float applyModulationCurve(float value, int curve) noexcept
{
    const float x = juce::jlimit(-1.0f, 1.0f, value);
    switch (curve)
    {
        case 1:
            return (x < 0.0f ? -1.0f : 1.0f) * std::sqrt(std::abs(x));
        case 2:
            return x * std::abs(x);
        default:
            return x;
    }
}

// One beat at 120 BPM and 48000 Hz gives 60 / 120 * 48000 = 24000 samples. A tempo that is not
// finite or not positive counts as 120. The floor of one sample matters to processStepSequencer,
// whose catch-up loop ends only if each step adds something.
double stepLengthSamples(int division, int modifier, double tempoBpm, double sampleRate) noexcept
{
    const double beats = withNoteFeel(divisionBeats(NoteDivisions::shortUnits, division), modifier);
    const double tempo = (std::isfinite(tempoBpm) && tempoBpm > 0.0) ? tempoBpm : 120.0;
    return std::max(60.0 / tempo * sampleRate * beats, 1.0);
}

// Looks the index up in the cycle table, not the short-unit table of stepLengthSamples, so an
// index must not be carried from one to the other.
double syncedDivisionBeats(int division, int modifier) noexcept
{
    return withNoteFeel(divisionBeats(NoteDivisions::modulatorCycles, division), modifier);
}

// Cycles per second for a synced modulator: a four-beat cycle at 120 BPM gives 120 / (4 * 60) =
// 0.5 Hz. An unusable tempo falls back to 120, as in stepLengthSamples.
double syncedRateHz(int division, int modifier, double tempoBpm) noexcept
{
    const double tempo = (std::isfinite(tempoBpm) && tempoBpm > 0.0) ? tempoBpm : 120.0;
    return tempo / (syncedDivisionBeats(division, modifier) * 60.0);
}

// Gives the published values a defined start. Slot activation is 0 here and becomes 1 only in
// reset, so slots read as inactive until prepare has run.
ModulationEngine::ModulationEngine() : randomState(engineSeed)
{
    for (auto& v : sourceValues)
        v.store(0.0f, std::memory_order_relaxed);
    for (auto& o : offsets)
        o.store(0.0f, std::memory_order_relaxed);
    for (auto& a : publishedSlotActivation)
        a.store(0.0f, std::memory_order_relaxed);
    for (auto& f : publishedSlotModulated)
        f.store(false, std::memory_order_relaxed);
    for (auto& r : rates)
        r.store(0.0, std::memory_order_relaxed);
    slotActivation.fill(0.0f);
    slotActivationModulated.fill(false);
}

// A 48-bit linear congruential generator whose upper 32 state bits are scaled to 0 up to, but not
// including, 1. It changes shared state, so the number and order of draws decide what each
// modulator gets.
float ModulationEngine::draw() noexcept
{
    randomState = (randomState * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
    const double u = static_cast<double>(static_cast<std::uint32_t>(randomState >> 16)) * (1.0 / 4294967296.0);
    // A double just under 1 would round to 1.0f in the cast; the cap keeps the result below 1.
    return static_cast<float>(u < 0.9999999 ? u : 0.9999999);
}

void ModulationEngine::prepare(double newSampleRate, juce::AudioProcessorValueTreeState& tree)
{
    // The sample rate is a divisor in the block and rate calculations, so it is held at 1 or more.
    sampleRate = std::max(newSampleRate, 1.0);
    // Binding again is needed only for another tree or when the mirror is not listening; a
    // repeated prepare on the same tree just resets the state.
    if (!mirror.isListening() || mirror.getTree() != &tree)
        bindParameters(tree, &tree);
    reset();
}

// Connects the parameters read per block to their copies in bound. A non-null listened must be the
// same tree as the first argument and is attached for listening; with null, the mirror polls the
// const tree instead.
void ModulationEngine::bindParameters(const juce::AudioProcessorValueTreeState& tree,
                                      juce::AudioProcessorValueTreeState* listened)
{
    using namespace ZorvModIds;
    jassert(listened == nullptr || listened == &tree);
    if (listened != nullptr)
        mirror.attach(*listened);
    else
    {
        mirror.detach();
        mirror.attachPolling(tree);
    }
    auto bind = [this](Value& copy, const char* id) { mirror.add(id, copy); };

    for (int t = 0; t < numRateModulators; ++t)
        for (int s = 0; s < numRateModulators; ++s)
        {
            auto& copy = bound.rateIntermod[t * numRateModulators + s];
            // A modulator does not bend its own rate. The diagonal copy has no parameter behind
            // it, so it is set to 0 by hand, and rateIntermodFactor skips it as well.
            if (t == s)
                copy.store(0.0f, std::memory_order_relaxed);
            else
                bind(copy, rateIntermodIds[t][s]);
        }

    for (int k = 0; k < 6; ++k)
    {
        auto& v = bound.lfo[k];
        bind(v.mode, lfoMode[k]);
        bind(v.playbackSync, lfoPlaybackSync[k]);
        bind(v.runStopped, lfoRunStopped[k]);
        bind(v.phase, lfoPhase[k]);
        bind(v.rate, lfoRate[k]);
        bind(v.division, lfoDivision[k]);
        bind(v.modifier, lfoModifier[k]);
        bind(v.retrigger, lfoRetrigger[k]);
        bind(v.fade, lfoFade[k]);
        bind(v.smooth, lfoSmooth[k]);
        bind(v.shape, lfoShape[k]);
        bind(v.unipolar, lfoUnipolar[k]);
    }
    for (int m = 0; m < 3; ++m)
    {
        auto& v = bound.motion[m];
        bind(v.mode, motionMode[m]);
        bind(v.rate, motionRate[m]);
        bind(v.division, motionDivision[m]);
        bind(v.modifier, motionModifier[m]);
        bind(v.range, motionRange[m]);
        bind(v.smooth, motionSmooth[m]);
        bind(v.unipolar, motionUnipolar[m]);
    }
    // Indexed by display position, the same index that intermodInput and isSourceUnipolar use to
    // read it.
    for (int j = 0; j < numRateModulators; ++j)
        bind(bound.modulatorUnipolar[j], modulatorUnipolar[j]);
    for (int q = 0; q < 2; ++q)
    {
        const auto& ids = stepSequencer[q];
        auto& v = bound.stepSequencer[q];
        bind(v.patternLength, ids.patternLength);
        bind(v.retrigger, ids.retrigger);
        bind(v.sync, ids.sync);
        bind(v.division, ids.division);
        bind(v.modifier, ids.modifier);
        bind(v.bipolar, ids.bipolar);
        bind(v.smooth, ids.smooth);
        for (int i = 0; i < 16; ++i)
            bind(v.steps[i], ids.steps[i]);
    }
    for (int r = 0; r < numModulationRoutes; ++r)
    {
        auto& v = bound.routes[r];
        bind(v.enabled, routes[r].enabled);
        bind(v.source, routes[r].source);
        bind(v.destination, routes[r].destination);
        bind(v.amount, routes[r].amount);
        bind(v.curve, routes[r].curve);
    }
    for (int i = 0; i < 10; ++i)
        bind(bound.slotBypass[i], slotBypassParameterId(i).toRawUTF8());
    bind(bound.vesk, vesk);
}

// Returns the running state to its start but leaves sample rate and bindings alone. The random
// draws below come from the continuing sequence, so two resets in a row give different starting
// values.
void ModulationEngine::reset() noexcept
{
    heldNotes[0] = heldNotes[1] = 0;
    velocity = note = modWheel = randomPerHit = driftValue = noteEnvelope = 0.0f;
    driftTarget = drawBipolar();

    for (auto& v : sourceValues)
        v.store(0.0f, std::memory_order_relaxed);
    previousBlockValues.fill(0.0f);
    for (auto& o : offsets)
        o.store(0.0f, std::memory_order_relaxed);
    // All offsets were just zeroed, so the list of destinations evaluateMatrix would have to clear
    // is empty.
    numWrittenDestinations = 0;

    // Slots count as fully active until the first evaluateMatrix has read the bypass parameters.
    slotActivation.fill(1.0f);
    slotActivationModulated.fill(false);
    for (auto& a : publishedSlotActivation)
        a.store(1.0f, std::memory_order_relaxed);
    for (auto& f : publishedSlotModulated)
        f.store(false, std::memory_order_relaxed);
    for (auto& r : rates)
        r.store(0.0, std::memory_order_relaxed);

    for (auto& lfo : lfos)
    {
        lfo.accumulator = 0.0;
        lfo.lastCycle = 0;
        // With no synced block behind it, the first block that follows the transport counts as a
        // new cycle.
        lfo.syncedLastBlock = false;
        lfo.fadeLevel = 1.0f;
        const float r1 = drawBipolar();
        // Held, previous and smoothed values share one draw, so the smooth random shape starts at
        // its own level instead of gliding in from 0.
        lfo.holdValue = lfo.previousRandom = lfo.smoothOutput = r1;
        lfo.nextRandom = drawBipolar();
        lfo.randomInitialised = true;
    }

    for (auto& motion : motions)
    {
        motion.value = 0.0f;
        // A count of 0 makes the first processMotion call draw a target at once. The target drawn
        // here still matters there, because the third motion takes its first direction from the
        // sign.
        motion.samplesUntilNextTarget = 0.0;
        motion.target = drawBipolar();
    }

    for (auto& sequencer : stepSequencers)
    {
        sequencer.step.store(0, std::memory_order_relaxed);
        // Nothing left means the next block loads a full step length, so step 0 is played in full.
        sequencer.samplesLeft = 0.0;
        sequencer.level = 0.0f;
    }
}

void ModulationEngine::handleMidiEvent(const juce::MidiMessage& message) noexcept
{
    // A note-on with velocity 0 is refused here and accepted by the note-off test below, since
    // MIDI uses it as a release.
    if (message.isNoteOn(false))
    {
        const int n = std::min(message.getNoteNumber(), 127);
        // Held notes are a 128-bit set in two words: note 69 is bit 5 of word 1. A repeated
        // note-on for the same key therefore needs only one note-off.
        heldNotes[n >> 6] |= (1ULL << (n & 63));
        velocity = static_cast<float>(message.getVelocity()) / 127.0f;
        note = static_cast<float>(n) / 127.0f;
        randomPerHit = drawBipolar();
        noteEnvelope = 1.0f;
        noteOnFlag = true;
    }
    else if (message.isNoteOff(true))
    {
        const int n = std::min(message.getNoteNumber(), 127);
        // Only the held bit goes; velocity, note and envelope keep their values, and the envelope
        // fades in processBlock.
        heldNotes[n >> 6] &= ~(1ULL << (n & 63));
    }
    else if (message.isController())
    {
        const int controller = message.getControllerNumber();
        if (controller == 1)
            modWheel = static_cast<float>(message.getControllerValue()) / 127.0f;
        else if (controller == 123 || controller == 120)
            heldNotes[0] = heldNotes[1] = 0;
    }
}

// Advances every source by one block and evaluates the matrix. The values are per block, so n
// samples pass in a single step, and an empty block counts as one sample.
void ModulationEngine::processBlock(const juce::AudioProcessorValueTreeState& tree, double tempoBpm, int numSamples,
                                    bool restarted, Transport position, bool playing) noexcept
{
    const int n = std::max(numSamples, 1);
    const float dt = static_cast<float>(n) / static_cast<float>(sampleRate);

    // A decay with a time constant of 0.65 s that does not depend on block size. While a key is
    // held the level stops at 0.12 instead of fading out.
    noteEnvelope *= std::exp(-dt / 0.65f);
    if ((heldNotes[0] | heldNotes[1]) != 0)
        noteEnvelope = std::max(noteEnvelope, 0.12f);

    // The drift only creeps up on its target, so coming within 0.02 counts as arrival and a new
    // target is drawn.
    if (std::abs(driftTarget - driftValue) < 0.02f)
        driftTarget = drawBipolar();
    // At 48000 Hz a block of 480 samples moves 0.007 of the remaining distance. A block of 64
    // would give 0.00093 and is raised to 0.001.
    driftValue += (driftTarget - driftValue) * juce::jlimit(0.001f, 0.25f, 0.7f * dt);

    // Has to come before these entries are rewritten below. Each modulator then sees the others as
    // they were one block ago, whatever order they are processed in.
    for (int j = 0; j < numRateModulators; ++j)
        previousBlockValues[static_cast<size_t>(j)] =
            sourceValues[static_cast<size_t>(19 + j)].load(std::memory_order_relaxed);

    bindIfOther(tree);

    for (int k = 0; k < 6; ++k)
        processLfo(tree, k, tempoBpm, n, dt, restarted, position, playing);
    for (int m = 0; m < 3; ++m)
        processMotion(tree, m, tempoBpm, n, dt);
    // Repeats the LFO and motion results in display order from index 19 on, so it must follow both
    // loops. These entries are also what the next block saves as its rate modulation input.
    for (int j = 0; j < numRateModulators; ++j)
        setSource(19 + j, getSourceValue(modulationSourceOfDisplay(j).id));

    processStepSequencer(0, tempoBpm, n, dt, restarted);
    processStepSequencer(1, tempoBpm, n, dt, restarted);

    setSource(ModulationSourceId::velocity, velocity);
    // Note 0 becomes -1 and note 127 becomes 1, so the keyboard works as a source around its
    // middle.
    setSource(ModulationSourceId::midiNote, 2.0f * note - 1.0f);
    setSource(ModulationSourceId::modWheel, modWheel);
    setSource(ModulationSourceId::randomPerHit, randomPerHit);
    setSource(ModulationSourceId::continuousRandom, driftValue);
    // Set afresh each block from the parameter, so what evaluateMatrix adds to this source does
    // not build up.
    setSource(ModulationSourceId::vesk, raw(bound.vesk));
    setSource(ModulationSourceId::envelope, std::max(inputEnvelope, noteEnvelope));

    // Runs last because routes read this block's source values.
    evaluateMatrix(tree);
}

float ModulationEngine::intermodInput(const juce::AudioProcessorValueTreeState& tree, int source) noexcept
{
    bindIfOther(tree);
    const int j = juce::jlimit(0, numRateModulators - 1, source);
    float v = juce::jlimit(-1.0f, 1.0f, previousBlockValues[static_cast<size_t>(j)]);
    if (raw(bound.modulatorUnipolar[j]) >= 0.5f)
        v = 2.0f * v - 1.0f;
    return juce::jlimit(-1.0f, 1.0f, v);
}

// Averages the enabled inputs and raises 4 to the result, so the factor stays between 0.25 and 4
// however many inputs are on. An average of 0.5 doubles the rate. With no input on, or a target
// out of range, the rate is left alone with a factor of 1.
double ModulationEngine::rateIntermodFactor(const juce::AudioProcessorValueTreeState& tree, int target) noexcept
{
    bindIfOther(tree);
    // The unsigned comparison also catches negative targets.
    if (static_cast<unsigned>(target) >= static_cast<unsigned>(numRateModulators))
        return 1.0;
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < numRateModulators; ++j)
    {
        if (j == target)
            continue;
        if (raw(bound.rateIntermod[target * numRateModulators + j]) < 0.5f)
            continue;
        sum += intermodInput(tree, j);
        ++count;
    }
    if (count == 0)
        return 1.0;
    return std::pow(4.0, juce::jlimit(-1.0, 1.0, sum / count));
}

// Tells evaluateMatrix whether a source spans 0 to 1 or -1 to 1. Modulators and step sequencers
// follow their own switch, the sources in the last line are fixed as unipolar, and whatever is not
// named counts as bipolar.
bool ModulationEngine::isSourceUnipolar(const juce::AudioProcessorValueTreeState& tree, int source) noexcept
{
    bindIfOther(tree);
    using namespace ModulationSourceId;
    if (source >= lfo1 && source <= alter)
        return raw(bound.modulatorUnipolar[modulationSource(source).display]) >= 0.5f;
    if (source == stepSequencer1)
        return raw(bound.stepSequencer[0].bipolar) < 0.5f;
    if (source == stepSequencer2)
        return raw(bound.stepSequencer[1].bipolar) < 0.5f;
    return source == velocity || source == modWheel || source == vesk || source == envelope;
}

// Returns one value for the phase reached at this block. Shapes 5 and 6 keep memory in state and
// draw new random values only on a new cycle or after randomInitialised was cleared; the others
// depend on phase alone.
float ModulationEngine::computeLfoWaveform(int shape, double phase, bool newCycle, LfoState& state,
                                           float smooth) noexcept
{
    const double x = frac(phase);
    switch (shape)
    {
        case 1:
            // Starts at -1, reaches 1 at half the cycle and returns.
            return static_cast<float>(1.0 - 4.0 * std::abs(x - 0.5));
        case 2:
            return static_cast<float>(2.0 * x - 1.0);
        case 3:
            return static_cast<float>(1.0 - 2.0 * x);
        case 4:
            return x < 0.5 ? 1.0f : -1.0f;
        case 5:
            if (newCycle || !state.randomInitialised)
            {
                state.holdValue = drawBipolar();
                state.randomInitialised = true;
            }
            return state.holdValue;
        case 6:
        {
            if (newCycle || !state.randomInitialised)
            {
                // The old goal becomes the new start, so the curve joins up where one cycle meets
                // the next.
                state.previousRandom = state.nextRandom;
                state.nextRandom = drawBipolar();
                state.randomInitialised = true;
            }
            const float xf = static_cast<float>(x);
            // An S-curve between the two values, flat at both ends: at phase 0.5 the weight is (3
            // - 1) * 0.25 = 0.5.
            const float target =
                state.previousRandom + (state.nextRandom - state.previousRandom) * (3.0f - 2.0f * xf) * xf * xf;
            // Moves half of the way to the curve per call at smooth 0 and 0.02 of it at smooth 1.
            // The step is per block and not scaled by time, so short blocks settle sooner.
            state.smoothOutput +=
                (target - state.smoothOutput) * ((1.0f - juce::jlimit(0.0f, 1.0f, smooth)) * 0.48f + 0.02f);
            return state.smoothOutput;
        }
        default:
            return static_cast<float>(std::sin(twoPi * x));
    }
}

// Takes the phase either from the song position or from a free-running accumulator, then applies
// waveform, fade and polarity. The accumulator excludes the phase offset in both cases, so the two
// can hand over to each other.
void ModulationEngine::processLfo(const juce::AudioProcessorValueTreeState& tree, int k, double tempoBpm, int n,
                                  float dt, bool restarted, Transport position, bool playing) noexcept
{
    using namespace ZorvModIds;
    auto& state = lfos[static_cast<size_t>(k)];

    const bool synced = raw(bound.lfo[k].mode) >= 0.5f;
    const bool follow = synced && raw(bound.lfo[k].playbackSync) >= 0.5f;
    // A free-rate LFO runs on when the transport stops; a synced one does so only if its switch
    // allows it.
    const bool runsWhenStopped = !synced || raw(bound.lfo[k].runStopped) >= 0.5f;
    const double phaseOffset = raw(bound.lfo[k].phase);
    const float fade = raw(bound.lfo[k].fade);
    const int division = roundParameter(raw(bound.lfo[k].division));
    const int modifier = roundParameter(raw(bound.lfo[k].modifier));

    const double f = rateIntermodFactor(tree, k);
    const double base = synced ? syncedRateHz(division, modifier, tempoBpm) : static_cast<double>(raw(bound.lfo[k].rate));
    // The bounds hold the rate above 0 and at 160 Hz or less, even after the cross modulation
    // factor.
    const double rate = juce::jlimit(1.0e-5, 160.0, f * base);
    rates[static_cast<size_t>(k)].store(rate, std::memory_order_relaxed);

    double phase = 0.0;
    bool newCycle = false;
    bool followed = false;

    if (follow)
    {
        if (restarted)
        {
            state.fadeLevel = fade > 0.0f ? 0.0f : 1.0f;
            state.randomInitialised = false;
            state.syncedLastBlock = false;
        }
        // Phase comes straight from the song position, so a jump in the song lands on the right
        // phase. At quarter note 6 with a four-beat cycle, factor 1 and offset 0.25, g is 1.75:
        // cycle 1, phase 0.75.
        if (playing && position.valid && std::isfinite(position.quarterNotes))
        {
            const double beats = syncedDivisionBeats(division, modifier);
            const double g = position.quarterNotes / beats * f + phaseOffset;
            const double cycleFloor = std::floor(g);
            // Clamped before the cast, because a double outside the 64-bit range has no defined
            // conversion.
            const auto cycle = static_cast<std::int64_t>(juce::jlimit(-9.0e18, 9.0e18, cycleFloor));
            // Any change of cycle number counts, also backwards after a jump, as does a restart or
            // the first block after running free.
            newCycle = !(state.syncedLastBlock && cycle == state.lastCycle && !restarted);
            state.lastCycle = cycle;
            phase = g - cycleFloor;
            // Keeps the accumulator in step, so that the free-running branch goes on from this
            // phase when the transport stops.
            state.accumulator = frac(phase - phaseOffset);
            state.syncedLastBlock = true;
            followed = true;
        }
        else if (restarted)
        {
            state.accumulator = 0.0;
        }
    }
    else if (noteOnFlag && raw(bound.lfo[k].retrigger) >= 0.5f)
    {
        // A note starts the cycle over and restarts the fade. Clearing randomInitialised makes the
        // random shapes draw again even though no cycle boundary is crossed.
        state.accumulator = 0.0;
        state.fadeLevel = fade > 0.0f ? 0.0f : 1.0f;
        state.randomInitialised = false;
        state.syncedLastBlock = false;
    }

    if (!followed)
    {
        // The offset takes part in the search for a cycle boundary, so random shapes change where
        // the heard phase wraps. It is taken out again before storing; otherwise it would be added
        // anew each block.
        const double h = phaseOffset + state.accumulator;
        double x = h;
        if (playing || runsWhenStopped)
        {
            x = h + static_cast<double>(n) * rate / sampleRate;
            newCycle = std::floor(x) != std::floor(h);
        }
        state.accumulator = frac(x - phaseOffset);
        phase = frac(x);
        state.syncedLastBlock = false;
    }

    // A linear rise lasting fade seconds: with 2 s and a block of 10 ms the level gains 0.005.
    // Dividing is possible only for a fade above 0, and without one the level is full at once.
    if (fade > 0.0f)
        state.fadeLevel = std::min(state.fadeLevel + dt / fade, 1.0f);
    else
        state.fadeLevel = 1.0f;

    float v = computeLfoWaveform(roundParameter(raw(bound.lfo[k].shape)), phase, newCycle, state,
                                 raw(bound.lfo[k].smooth))
              * state.fadeLevel;
    // Applied after the fade, so a unipolar LFO that is faded out rests at 0.5 and not at 0.
    if (raw(bound.lfo[k].unipolar) >= 0.5f)
        v = 0.5f * v + 0.5f;
    setSource(ModulationSourceId::lfo1 + k, v);
}

// Draws a random target once per period and glides towards it. The motions use modulator indexes 6
// to 8, after the six LFOs, for rate modulation and published rates.
void ModulationEngine::processMotion(const juce::AudioProcessorValueTreeState& tree, int m, double tempoBpm, int n,
                                     float dt) noexcept
{
    using namespace ZorvModIds;
    auto& state = motions[static_cast<size_t>(m)];

    const double base = raw(bound.motion[m].mode) >= 0.5f
                            ? syncedRateHz(roundParameter(raw(bound.motion[m].division)),
                                           roundParameter(raw(bound.motion[m].modifier)), tempoBpm)
                            : static_cast<double>(raw(bound.motion[m].rate));
    const double hz = juce::jlimit(1.0e-5, 16.0, rateIntermodFactor(tree, 6 + m) * base);
    rates[static_cast<size_t>(6 + m)].store(hz, std::memory_order_relaxed);
    const float range = juce::jlimit(0.0f, 1.0f, raw(bound.motion[m].range));

    // The remainder is carried into the next period, so block edges do not slow the average rate.
    // The period is read only when a target is drawn, so a rate change does not shorten a wait
    // already running.
    state.samplesUntilNextTarget -= n;
    if (state.samplesUntilNextTarget <= 0.0)
    {
        const float u = draw();
        float t = 0.0f;
        // Motion 0 spreads evenly from -1 to 1. Motion 1 stays at or below 0 and leans towards -1:
        // a draw of 0.5 gives about -0.75. Motion 2 has a size from 0.45 to 1 and the sign
        // opposite to the stored target.
        if (m == 0)
            t = 2.0f * u - 1.0f;
        else if (m == 1)
            t = -std::pow(u, 0.42f);
        else
            t = (0.55f * u + 0.45f) * (state.target >= 0.0f ? -1.0f : 1.0f);
        state.target = t * range;
        // Moves the span from -range..range to 0..range: with range 0.8 a target of -0.4 becomes
        // 0.2.
        if (raw(bound.motion[m].unipolar) >= 0.5f)
            state.target = 0.5f * state.target + 0.5f * range;
        state.samplesUntilNextTarget += sampleRate / hz;
    }

    const double s = juce::jlimit(0.0f, 1.0f, raw(bound.motion[m].smooth));
    const double period = 1.0 / hz;
    // The glide time grows with the period, from 1 % to 72 % of it, with floors of 4 and 20 ms for
    // fast rates. At 1 Hz and smooth 0.5 it is 0.01 + 0.71 * 0.5 = 0.365 s.
    const double tauMin = std::max(0.01 * period, 0.004);
    const double tauMax = std::max(0.72 * period, 0.02);
    const double tau = tauMin + (tauMax - tauMin) * s;
    state.value += static_cast<float>(1.0 - std::exp(-static_cast<double>(dt) / tau)) * (state.target - state.value);
    setSource(ModulationSourceId::displace + m, juce::jlimit(-1.0f, 1.0f, state.value));
}

// Counts down samples to the next step and glides to that step's level. The transport can only
// send it back to step 0; it does not follow the song position.
void ModulationEngine::processStepSequencer(int sequencer,
                                            double tempoBpm, int n, float dt, bool restarted) noexcept
{
    const auto& ids = bound.stepSequencer[sequencer];
    auto& state = stepSequencers[static_cast<size_t>(sequencer)];

    // The parameter is a choice index, so 0 means 2 steps and 14 means 16.
    const int length = juce::jlimit(2, 16, roundParameter(raw(ids.patternLength)) + 2);
    int step = state.step.load(std::memory_order_relaxed);
    // The pattern may have been shortened since the last block: step 10 of a pattern now 8 long
    // becomes step 2.
    if (step >= length)
        step %= length;
    if (step < 0)
        step = 0;

    if ((noteOnFlag && raw(ids.retrigger) >= 0.5f) || (restarted && raw(ids.sync) >= 0.5f))
    {
        step = 0;
        state.samplesLeft = 0.0;
    }

    const double stepSamples = stepLengthSamples(roundParameter(raw(ids.division)),
                                                 roundParameter(raw(ids.modifier)), tempoBpm, sampleRate);
    if (state.samplesLeft <= 0.0)
        state.samplesLeft = stepSamples;
    state.samplesLeft -= n;
    // A block can be longer than a step. With 400 samples per step, 400 left and a block of 1000,
    // the count goes -600, -200, 200: two steps on, with 200 samples left.
    while (state.samplesLeft <= 0.0)
    {
        step = (step + 1) % length;
        state.samplesLeft += stepSamples;
    }
    // Stored once after the loop, so a reader does not see the steps passed over.
    state.step.store(step, std::memory_order_relaxed);

    const int g = juce::jlimit(0, 7, roundParameter(raw(ids.steps[step])));
    // Levels 0 to 7 map to 0..1, or to -1..1 when bipolar. Bipolar levels have no exact zero: 3
    // gives about -0.14 and 4 about 0.14.
    const float target = raw(ids.bipolar) >= 0.5f ? static_cast<float>(g) * 2.0f / 7.0f - 1.0f
                                                        : static_cast<float>(g) / 7.0f;
    const float smooth = raw(ids.smooth);
    // The time constant runs from about 2 ms to 250 ms. Written as a negated comparison so that
    // NaN, like a value near 0, jumps straight to the target.
    const float k = (!(smooth > 1.0e-4f)) ? 1.0f : 1.0f - std::exp(-dt / (std::min(smooth, 1.0f) * 0.248f + 0.002f));
    state.level += (target - state.level) * k;
    setSource(sequencer == 0 ? ModulationSourceId::stepSequencer1 : ModulationSourceId::stepSequencer2, juce::jlimit(-1.0f, 1.0f, state.level));
}

// Sums the enabled routes into destination offsets in two passes. Routes to destination 794 go
// first, because they alter a source that routes in the second pass may read.
void ModulationEngine::evaluateMatrix(const juce::AudioProcessorValueTreeState& tree) noexcept
{
    using namespace ZorvModIds;
    // Clears only what the last run wrote instead of the whole table. An offset stored without a
    // call to written would stay in place in later blocks.
    for (int i = 0; i < numWrittenDestinations; ++i)
        offsets[static_cast<size_t>(writtenDestinations[static_cast<size_t>(i)])].store(0.0f, std::memory_order_relaxed);
    numWrittenDestinations = 0;
    auto written = [this](int destination) noexcept
    {
        // Takes one entry for the first pass and one per route in the second, repeats included, so
        // the list needs room for numModulationRoutes + 1.
        writtenDestinations[static_cast<size_t>(numWrittenDestinations++)] = destination;
    };

    std::array<float, 10> baseActivation{};
    std::array<float, 10> activationSum{};
    std::array<bool, 10> modulated{};
    for (int i = 0; i < 10; ++i)
        baseActivation[static_cast<size_t>(i)] =
            raw(bound.slotBypass[i]) >= 0.5f ? 0.0f : 1.0f;

    // A bipolar source swings twice as far as a unipolar one; halving it gives both the same total
    // span for the same amount.
    auto scale = [this, &tree](int source) { return isSourceUnipolar(tree, source) ? 1.0f : 0.5f; };

    float veskSum = 0.0f;
    for (const auto& route : bound.routes)
    {
        if (raw(route.enabled) < 0.5f || roundParameter(raw(route.destination)) != 794)
            continue;
        int s = roundParameter(raw(route.source));
        if (s < 0)
            continue;
        s = std::min(s, numModulationSources - 1);
        // A source that is off adds nothing, and the source being altered here may not feed
        // itself.
        if (s == ModulationSourceId::off || s == veskModulationSource)
            continue;
        const float w = applyModulationCurve(getSourceValue(s), roundParameter(raw(route.curve)));
        // Clamped after each route, so order counts once the limit is reached: 0.8, then 0.5, then
        // -0.5 ends at 0.5 and not at 0.8.
        veskSum = juce::jlimit(-1.0f, 1.0f, veskSum + raw(route.amount) * w * scale(s));
    }
    offsets[veskDestination].store(veskSum, std::memory_order_relaxed);
    written(veskDestination);
    if (veskSum != 0.0f)
        setSource(veskModulationSource, juce::jlimit(0.0f, 1.0f, getSourceValue(veskModulationSource) + veskSum));

    for (const auto& route : bound.routes)
    {
        if (raw(route.enabled) < 0.5f)
            continue;
        const int s = juce::jlimit(0, numModulationSources - 1, roundParameter(raw(route.source)));
        const int d = juce::jlimit(0, numModulationDestinations - 1, roundParameter(raw(route.destination)));
        // Index 0 stands for no source or no destination, and 794 was handled in the first pass.
        if (s == 0 || d == 0 || d == 794)
            continue;
        const float a = raw(route.amount);
        const float w = applyModulationCurve(getSourceValue(s), roundParameter(raw(route.curve)));
        auto& offset = offsets[static_cast<size_t>(d)];
        written(d);
        // These ten destinations act on slot activation with the sign turned round: a positive
        // amount takes activation away, so amount 1 with a unipolar source at 1 switches an active
        // slot fully off. Bipolar sources are not halved here.
        if (d >= 704 && d <= 713)
        {
            const float level = isSourceUnipolar(tree, s) ? juce::jlimit(0.0f, 1.0f, w) : juce::jlimit(-1.0f, 1.0f, w);
            const float c = -juce::jlimit(-1.0f, 1.0f, a) * level;
            // This sum is left unclamped until all routes are in, so unlike the offset below it
            // does not depend on route order.
            activationSum[static_cast<size_t>(d - 704)] += c;
            modulated[static_cast<size_t>(d - 704)] = true;
            offset.store(juce::jlimit(-1.0f, 1.0f, offset.load(std::memory_order_relaxed) + c), std::memory_order_relaxed);
        }
        else
        {
            offset.store(juce::jlimit(-1.0f, 1.0f, offset.load(std::memory_order_relaxed) + a * w * scale(s)),
                         std::memory_order_relaxed);
        }
    }

    for (size_t i = 0; i < 10; ++i)
    {
        // A bypassed slot starts from 0 and can be opened by modulation: amount -0.6 with a
        // unipolar source at 1 gives 0.6.
        slotActivation[i] = juce::jlimit(0.0f, 1.0f, baseActivation[i] + activationSum[i]);
        slotActivationModulated[i] = modulated[i];
        publishedSlotActivation[i].store(slotActivation[i], std::memory_order_relaxed);
        // The flag is needed beside the value, since a routed slot can also sit at exactly 0 or 1.
        publishedSlotModulated[i].store(modulated[i], std::memory_order_relaxed);
    }
}

// Looks the parameter up by its id on each call and adds the destination's offset. An unknown id
// gives 0, not an error.
float ModulationEngine::getModulatedParameterValue(const juce::AudioProcessorValueTreeState& tree,
                                                   juce::StringRef parameterId, int destination) const noexcept
{
    auto* rawValue = tree.getRawParameterValue(parameterId);
    auto* parameter = tree.getParameter(parameterId);
    if (rawValue == nullptr || parameter == nullptr)
        return 0.0f;
    return applyModulationOffset(*this, rawValue->load(std::memory_order_relaxed), *parameter, destination);
}

// Gives the same result through the lookup cache. It is not const, unlike the version above,
// because it goes through the cache member.
float ModulationEngine::getModulatedParameterValueCached(const juce::AudioProcessorValueTreeState& tree,
                                                         const char* parameterId, int destination) noexcept
{
    const auto& entry = parameterCache.lookup(tree, parameterId);
    if (entry.rawValue == nullptr || entry.parameter == nullptr)
        return 0.0f;
    return applyModulationOffset(*this, entry.rawValue->load(std::memory_order_relaxed), *entry.parameter, destination);
}

float applyModulationOffset(const ModulationEngine& engine, float value, const juce::RangedAudioParameter& parameter,
                            int destination) noexcept
{
    // Destination 0 means none, and the check also keeps an index outside the table from reaching
    // the offsets; either way the value comes back unchanged.
    if (destination < 1 || destination > numModulationDestinations - 1)
        return value;

    return applyNormalisedOffset(value, parameter, engine.getDestinationOffset(destination));
}
