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

// Halves round to even, as the host's stepped values do; non-finite values give 0.
int roundHalfToEven(float value) noexcept;

// One parameter of the slot that holds an effect, bound once from its catalogue record: the
// tree's raw value, the parameter object and the slot destination of the record's generic
// number. Reads allocate nothing and compare no strings; an unbound handle reads 0.
struct ParameterHandle
{
    std::atomic<float>* rawValue = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    int destination = 0;

    float value() const noexcept
    {
        jassert(rawValue != nullptr); // read before binding, or an id the catalogue lacks
        return rawValue != nullptr ? rawValue->load(std::memory_order_relaxed) : 0.0f;
    }
    bool on() const noexcept { return value() >= 0.5f; }
    int asInt() const noexcept { return roundHalfToEven(value()); }
    // The value moved by its destination's offset in the block's modulation.
    float modulated(const EffectProcessContext& context) const noexcept;
    // The value moved by an offset the caller gathered.
    float offsetBy(float offset) const noexcept;
};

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

protected:
    // Constructors name the parameters process() reads, in the order of the effect's Param
    // enum; bindParameters resolves each once.
    template <size_t N>
    void declareParameters(const std::array<const char*, N>& ids)
    {
        handleIds = ids.data();
        handles.assign(N, {});
    }
    const ParameterHandle& param(int index) const noexcept { return handles[static_cast<size_t>(index)]; }

private:
    struct CacheEntry
    {
        const char* key = nullptr;
        const ParameterBinding* binding = nullptr;
    };

    std::vector<ParameterBinding> bindings;
    std::array<CacheEntry, 128> cache{};
    const char* const* handleIds = nullptr;
    std::vector<ParameterHandle> handles;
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
