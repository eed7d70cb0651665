#pragma once

#include "dsp/Effect.h"
#include "dsp/EffectFactory.h"
#include "dsp/ModulationEngine.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SignalHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace zorv::test
{
// A modulation engine whose offsets, activations and sources a test sets by hand; all zero
// (activations 1) until set.
class TestModulationEngine : public ModulationEngine
{
public:
    TestModulationEngine() { reset(); }

    void setOffset(int destination, float offset);
    void setSlotActivation(int slot, float activation, bool modulated);
    void setSourceValue(int source, float value);
};

// One effect of a type bound to a slot of a real processor's tree. Parameters are set by short
// id through the parameter's normalised setter, as a host or the editor would. The context
// always carries the rig's modulation engine; with every offset at zero it reads exactly as no
// engine would.
class EffectTestRig
{
public:
    struct Options
    {
        int slot = 0;
        double sampleRate = 48000.0;
        int maximumBlockSize = 512;
        bool prepared = true; // false: bound but never prepared, so it has no history to read
        float noteNumber = 63.5f;
        double tempoBpm = 120.0;
    };

    // Slot 0, bound, not prepared: the test calls prepare().
    explicit EffectTestRig(int type);
    // Bound and, unless the options say otherwise, prepared and reset ({} for every default).
    EffectTestRig(int type, const Options& options);

    ZorvVeskAudioProcessor& getProcessor() { return *processor; }
    juce::AudioProcessorValueTreeState& getTree() { return processor->getParameterTree(); }
    ZorvSlotDSP::Effect& getEffect() { return *effect; }
    const ZorvSlotDSP::Effect& getEffect() const { return *effect; }
    const ZorvSlotDSP::EffectPtr& getEffectPointer() const { return effect; }
    template <typename EffectClass>
    EffectClass& as()
    {
        return dynamic_cast<EffectClass&>(*effect);
    }
    int getType() const { return type; }
    int getSlot() const { return slot; }

    // Replaces the effect with a fresh, bound, unprepared one of the same type.
    void recreateEffect();
    void prepare(double sampleRate, int maximumBlockSize);
    void reset() { effect->reset(); }

    juce::RangedAudioParameter* findParameter(const char* id) const;
    bool hasParameter(const char* id) const { return findParameter(id) != nullptr; }
    // Sets the raw value and returns it as the parameter's range snapped it (0 when missing).
    float setParameter(const char* id, float rawValue);
    // The same, for a parameter the type must have: a missing id fails the test.
    float set(const char* id, float rawValue);
    void setParameterNormalised(const char* id, float normalised);
    float getParameter(const char* id) const;
    void setAllParametersToDefaults();
    // Normalised offset of the slot destination of a generic modulation number.
    void modulate(int genericNumber, float offset);

    // Block context fields; the rest of the context is derived from the rig.
    double tempoBpm = 120.0;
    bool playing = false;
    bool restarted = false;
    double positionQuarterNotes = 0.0;
    bool positionValid = false;
    float noteNumber = 63.5f;
    bool noteOn = false;
    bool transient = false;
    TestModulationEngine modulation;

    ZorvSlotDSP::EffectProcessContext makeContext() const;

    void process(juce::AudioBuffer<float>& buffer);
    // Runs the buffer in consecutive blocks of at most blockSize samples, advancing the
    // position by each block's length while playing.
    void processInBlocks(juce::AudioBuffer<float>& buffer, int blockSize);
    // A whole signal through in blocks (of the prepared maximum when not given); the processed copy.
    Channels run(const Channels& input, int blockSize);
    Channels run(const Channels& input) { return run(input, maximumBlockSize); }
    Signal runMono(const Signal& input, int blockSize) { return run({input}, blockSize)[0]; }
    // Eight blocks of a stereo impulse at the prepared maximum size with the allocation guard armed.
    bool processAllocatesNothing()
    {
        juce::AudioBuffer<float> buffer(2, maximumBlockSize);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        const auto context = makeContext();
        AllocationGuard guard;
        for (int i = 0; i < 8; ++i)
            effect->process(buffer, context);
        return guard.clean();
    }

    double getSampleRate() const { return sampleRate; }
    int getMaximumBlockSize() const { return maximumBlockSize; }

private:
    std::unique_ptr<ZorvVeskAudioProcessor> processor;
    int type;
    int slot;
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    ZorvSlotDSP::EffectPtr effect;
};

// Steady-state gain of a sine through the rig: output amplitude / input amplitude.
double measuredGain(EffectTestRig& rig, double hz, double seconds = 0.5);

// Deterministic test signals.
void fillNoise(juce::AudioBuffer<float>& buffer, std::uint32_t seed, float amplitude = 1.0f);
void fillImpulses(juce::AudioBuffer<float>& buffer, int spacing, float amplitude = 1.0f);
void fillSine(juce::AudioBuffer<float>& buffer, double frequencyHz, double sampleRate, float amplitude = 1.0f);

struct SampleCheck
{
    bool ok = true;
    int channel = -1;
    int index = -1;
    float value = 0.0f;
    const char* problem = "";
};

// First NaN, infinity or denormal of the buffer's channels, if any.
SampleCheck checkSamples(const juce::AudioBuffer<float>& buffer);
} // namespace zorv::test
