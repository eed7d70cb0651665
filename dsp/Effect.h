#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/EffectTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ModulationEngine;

namespace ZorvSlotDSP
{
class Effect;

// Maps one short parameter id of an effect type to the tree's raw value and parameter object
// for the slot that holds the effect.
struct ParameterBinding
{
    const char* id = nullptr;
    std::atomic<float>* rawValue = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::uint64_t hash = 0;
};

// Per-slot, per-block facts handed to Effect::process; never stored by an effect.
struct EffectProcessContext
{
    juce::AudioProcessorValueTreeState* tree = nullptr;
    const ModulationEngine* modulation = nullptr;
    int slot = 0;
    double tempoBpm = 120.0;
    float noteNumber = 63.5f;
    bool noteOn = false;
    bool transient = false;
    bool playing = false;
    bool restarted = false;
    struct Position
    {
        double quarterNotes = 0.0;
        bool valid = false;
    } position;
    Effect* effect = nullptr;
};

std::uint64_t fnv1a64(const char* text) noexcept;

// Base of the 24 slot effect types.
class Effect
{
public:
    Effect();
    virtual ~Effect();

    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual int typeId() const = 0;
    virtual void prepare(double sampleRate, int maximumBlockSize) = 0;
    virtual void reset() = 0;
    virtual void process(juce::AudioBuffer<float>& buffer, const EffectProcessContext& context) = 0;
    virtual int getDisplayStep() const { return -1; }
    virtual float getDisplayStepLevel(int step) const
    {
        juce::ignoreUnused(step);
        return -1.0f;
    }
    virtual float getDisplayPhase() const { return 0.0f; }

    // Message thread, only while no audio thread can run this effect.
    void bindParameters(juce::AudioProcessorValueTreeState& tree, int slot);
    // Audio thread only: writes the pointer-keyed cache.
    const ParameterBinding* findParameter(const char* id);
    // Any thread that does not race bindParameters.
    const ParameterBinding* findParameterSorted(const char* id) const;

    const std::vector<ParameterBinding>& getBindings() const { return bindings; }

private:
    struct CacheEntry
    {
        const char* key = nullptr;
        const ParameterBinding* binding = nullptr;
    };

    std::vector<ParameterBinding> bindings;
    std::array<CacheEntry, 128> cache{};
};

// An effect of one registry type: the type number is stated here and nowhere else.
template <int Type>
class EffectOfType : public Effect
{
public:
    static_assert(Type >= 0 && Type < numEffectTypes);
    static constexpr int effectType = Type;

    int typeId() const final { return Type; }
};

using EffectPtr = std::shared_ptr<Effect>;
} // namespace ZorvSlotDSP
