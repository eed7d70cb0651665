#pragma once

#include "dsp/Effect.h"
#include "dsp/ModulationEngine.h"
#include "processor/PluginProcessor.h"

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
// id through the parameter's normalised setter, as a host or the editor would.
class EffectTestRig
{
public:
    explicit EffectTestRig(int type, int slot = 0);

    ZorvVeskAudioProcessor& getProcessor() { return *processor; }
    juce::AudioProcessorValueTreeState& getTree() { return processor->getParameterTree(); }
    ZorvSlotDSP::Effect& getEffect() { return *effect; }
    const ZorvSlotDSP::EffectPtr& getEffectPointer() const { return effect; }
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
    void setParameterNormalised(const char* id, float normalised);
    float getParameter(const char* id) const;
    void setAllParametersToDefaults();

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

    double getSampleRate() const { return sampleRate; }

private:
    std::unique_ptr<ZorvVeskAudioProcessor> processor;
    int type;
    int slot;
    double sampleRate = 48000.0;
    ZorvSlotDSP::EffectPtr effect;
};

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
