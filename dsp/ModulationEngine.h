#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ParameterMirror.h"
#include "dsp/ParameterPointerCache.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"

#include <array>
#include <atomic>
#include <cstdint>

constexpr int numRateModulators = numDisplayedModulationSources;

// Curve shaping of a route's source value: 0 linear, 1 soft, 2 hard.
float applyModulationCurve(float value, int curve) noexcept;

// Length of one step-sequencer step in samples (at least 1).
double stepLengthSamples(int division, int modifier, double tempoBpm, double sampleRate) noexcept;

// Beats of one cycle of an LFO or motion-source division (with its straight/dotted/triplet feel).
double syncedDivisionBeats(int division, int modifier) noexcept;
double syncedRateHz(int division, int modifier, double tempoBpm) noexcept;

// LFOs, motion sources, step sequencers, MIDI and random sources and the 32-route matrix,
// evaluated once per block on the audio thread. Values the editor reads are relaxed atomics.
class ModulationEngine
{
public:
    struct Transport
    {
        double quarterNotes = 0.0;
        bool valid = false;
    };

    ModulationEngine();

    // Message thread, while no block runs.
    void prepare(double sampleRate, juce::AudioProcessorValueTreeState& tree);
    void reset() noexcept;

    // Audio thread.
    void handleMidiEvent(const juce::MidiMessage& message) noexcept;
    void processBlock(const juce::AudioProcessorValueTreeState& tree, double tempoBpm, int numSamples, bool restarted,
                      Transport position, bool playing) noexcept;

    bool getNoteOnFlag() const noexcept { return noteOnFlag; }
    void clearNoteOnFlag() noexcept { noteOnFlag = false; }
    void setInputEnvelope(float level) noexcept { inputEnvelope = level; }

    // Offset of destinations 0..794 (each within -1..1); 0 for any other id.
    float getDestinationOffset(int destination) const noexcept
    {
        return static_cast<unsigned>(destination) < static_cast<unsigned>(numModulationDestinations)
                   ? offsets[static_cast<size_t>(destination)].load(std::memory_order_relaxed)
                   : 0.0f;
    }

    // Source ids 0..18; callers pass ids in range.
    float getSourceValue(int source) const noexcept
    {
        return sourceValues[static_cast<size_t>(source)].load(std::memory_order_relaxed);
    }

    // Final rate in Hz of modulator 0..8 (LFO 1..6, Displace, Affect, Alter) in the last block.
    double getModulatorRate(int modulator) const noexcept
    {
        return static_cast<unsigned>(modulator) < static_cast<unsigned>(numRateModulators)
                   ? rates[static_cast<size_t>(modulator)].load(std::memory_order_relaxed)
                   : 0.0;
    }

    // Current step (0..15) of step sequencer 0 or 1.
    int getStepSequencerStep(int sequencer) const noexcept
    {
        return stepSequencers[sequencer == 1 ? 1 : 0].step.load(std::memory_order_relaxed);
    }

    // Working activation of slots 0..9 for the slot chain; 1 for any other slot.
    float getSlotActivation(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u ? slotActivation[static_cast<size_t>(slot)] : 1.0f;
    }

    bool isSlotActivationModulated(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u && slotActivationModulated[static_cast<size_t>(slot)];
    }

    // Published copies for the editor.
    float getDisplaySlotActivation(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u
                   ? publishedSlotActivation[static_cast<size_t>(slot)].load(std::memory_order_relaxed)
                   : 1.0f;
    }

    bool getDisplaySlotModulated(int slot) const noexcept
    {
        return static_cast<unsigned>(slot) < 10u
               && publishedSlotModulated[static_cast<size_t>(slot)].load(std::memory_order_relaxed);
    }

    bool isSourceUnipolar(const juce::AudioProcessorValueTreeState& tree, int source) noexcept;
    double rateIntermodFactor(const juce::AudioProcessorValueTreeState& tree, int target) noexcept;
    float intermodInput(const juce::AudioProcessorValueTreeState& tree, int source) noexcept;

    // Parameter reads of the audio thread by identifier: the cached form keys on the string's
    // address; both give 0 when the tree lacks the parameter.
    float getModulatedParameterValue(const juce::AudioProcessorValueTreeState& tree, juce::StringRef parameterId,
                                     int destination) const noexcept;
    float getModulatedParameterValueCached(const juce::AudioProcessorValueTreeState& tree, const char* parameterId,
                                           int destination) noexcept;

    // Audio thread only.
    ParameterPointerCache& getParameterCache() noexcept { return parameterCache; }

    std::uint64_t getRandomState() const noexcept { return randomState; }

protected:
    struct LfoState
    {
        double accumulator = 0.0;
        float holdValue = 0.0f;
        float previousRandom = 0.0f;
        float nextRandom = 0.0f;
        float smoothOutput = 0.0f;
        float fadeLevel = 1.0f;
        bool randomInitialised = false;
        std::int64_t lastCycle = 0;
        bool syncedLastBlock = false;
    };

    struct MotionState
    {
        float value = 0.0f;
        float target = 0.0f;
        double samplesUntilNextTarget = 0.0;
    };

    struct StepSequencerState
    {
        std::atomic<int> step{0};
        double samplesLeft = 0.0;
        float level = 0.0f;
    };

    // Copies of the parameter values the engine reads, side by side and kept by the mirror:
    // no block looks an id up or touches the tree's own value objects.
    using Value = std::atomic<float>;
    struct LfoValues
    {
        Value mode, playbackSync, runStopped, phase, rate, division, modifier, retrigger, fade, smooth, shape,
            unipolar;
    };
    struct MotionValues
    {
        Value mode, rate, division, modifier, range, smooth, unipolar;
    };
    struct StepSequencerValues
    {
        Value patternLength, retrigger, sync, division, modifier, bipolar, smooth;
        Value steps[16];
    };
    struct RouteValues
    {
        Value enabled, source, destination, amount, curve;
    };
    struct BoundValues
    {
        // Target-major; the diagonal stays 0 (a source never modulates its own rate).
        Value rateIntermod[numRateModulators * numRateModulators]{};
        LfoValues lfo[6]{};
        MotionValues motion[3]{};
        Value modulatorUnipolar[numRateModulators]{};
        StepSequencerValues stepSequencer[2]{};
        RouteValues routes[numModulationRoutes]{};
        Value slotBypass[10]{};
        Value vesk{0.0f};
    };
    static_assert(sizeof(BoundValues) / sizeof(Value) <= ParameterMirror::capacity);

    // 0 for a parameter the tree lacks.
    static float raw(const Value& value) noexcept { return value.load(std::memory_order_relaxed); }
    // Listening to a tree given to prepare(), which outlives the engine; polling (refreshed at
    // each bind check) for any other tree.
    void bindParameters(const juce::AudioProcessorValueTreeState& tree, juce::AudioProcessorValueTreeState* listened);
    void bindIfOther(const juce::AudioProcessorValueTreeState& tree)
    {
        if (&tree != mirror.getTree())
            bindParameters(tree, nullptr);
        else
            mirror.refresh();
    }

    float draw() noexcept;
    float drawBipolar() noexcept { return 2.0f * draw() - 1.0f; }
    void setSource(int index, float value) noexcept
    {
        sourceValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    }

    void processLfo(const juce::AudioProcessorValueTreeState& tree, int lfo, double tempoBpm, int n, float dt,
                    bool restarted, Transport position, bool playing) noexcept;
    void processMotion(const juce::AudioProcessorValueTreeState& tree, int motion, double tempoBpm, int n,
                       float dt) noexcept;
    void processStepSequencer(int sequencer, double tempoBpm, int n,
                              float dt, bool restarted) noexcept;
    void evaluateMatrix(const juce::AudioProcessorValueTreeState& tree) noexcept;
    float computeLfoWaveform(int shape, double x, bool newCycle, LfoState& state, float smooth) noexcept;

    ParameterPointerCache parameterCache;
    BoundValues bound;
    ParameterMirror mirror;
    bool noteOnFlag = false;
    double sampleRate = 48000.0;
    std::array<LfoState, 6> lfos{};
    std::array<MotionState, 3> motions{};
    // 0..18 the current source values; 19..27 sources 1..9 at the end of the previous block's motion stage.
    std::array<std::atomic<float>, 28> sourceValues{};
    std::array<float, numRateModulators> previousBlockValues{};
    std::array<std::atomic<float>, numModulationDestinations> offsets{};
    // The destinations the last matrix pass wrote: every other offset is 0, so a pass clears
    // only these instead of all 795.
    std::array<int, numModulationRoutes + 1> writtenDestinations{};
    int numWrittenDestinations = 0;
    std::array<float, 10> slotActivation{};
    std::array<bool, 10> slotActivationModulated{};
    std::array<std::atomic<float>, 10> publishedSlotActivation{};
    std::array<std::atomic<bool>, 10> publishedSlotModulated{};
    std::array<std::atomic<double>, numRateModulators> rates{};
    std::uint64_t randomState = 0;
    std::uint64_t heldNotes[2] = {0, 0};
    float velocity = 0.0f;
    float note = 0.0f;
    float modWheel = 0.0f;
    float randomPerHit = 0.0f;
    float driftValue = 0.0f;
    float driftTarget = 0.0f;
    float noteEnvelope = 0.0f;
    float inputEnvelope = 0.0f;
    std::array<StepSequencerState, 2> stepSequencers{};
};

// Moves a parameter's value by a destination's offset in the parameter's normalised space;
// stepped parameters stay on their steps and the result never leaves the range.
float applyModulationOffset(const ModulationEngine& engine, float value, const juce::RangedAudioParameter& parameter,
                            int destination) noexcept;
