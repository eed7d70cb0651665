#pragma once

#include "dsp/Effect.h"
#include "dsp/SlotChainBuilds.h"
#include "model/EffectOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class ModulationEngine;

// One shared effect pointer. Every access copies the pointer and its reference count under a
// short spin lock of its own (never a mutex), so the audio thread can load it safely.
class EffectPointerCell
{
public:
    EffectPointerCell() = default;
    EffectPointerCell(const EffectPointerCell&) = delete;
    EffectPointerCell& operator=(const EffectPointerCell&) = delete;

    ZorvSlotDSP::EffectPtr load() const noexcept;
    // Without copying the pointer: its count lives in another allocation, one more cache line.
    bool isEmpty() const noexcept;
    // Returns the previous pointer, so the caller decides where it dies.
    ZorvSlotDSP::EffectPtr exchange(ZorvSlotDSP::EffectPtr replacement) noexcept;

private:
    mutable juce::SpinLock lock;
    ZorvSlotDSP::EffectPtr pointer;
};

struct EffectSlot
{
    EffectPointerCell current;
    EffectPointerCell outgoing;
    std::atomic<int> type{0};
    std::atomic<int> crossfadeSamplesLeft{0};
    std::atomic<bool> resetRequested{false};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> activation{1.0f};
};

// The ten effect slots and their processing order. Type changes, reorders and reset requests
// come from the message thread while the audio thread processes.
class SlotChain
{
public:
    static constexpr int minimumCrossfadeSamples = 65536;
    static constexpr int minimumDrySamples = 262144;

    SlotChain();
    ~SlotChain();

    void setParameterTree(juce::AudioProcessorValueTreeState* tree,
                          const std::array<std::atomic<float>*, numEffectSlots>& bypassValues);

    void setSlotEffectType(int slot, int type);
    // Binds, prepares (when the chain is prepared), resets and publishes an effect; the slot
    // takes the effect's type and crossfades from the effect it replaces.
    void installEffect(int slot, ZorvSlotDSP::EffectPtr effect);
    int getSlotEffectType(int slot) const noexcept;

    // Builds, on worker threads while the caller goes on, the effects that the slots will need
    // for these types; setSlotEffectType takes them instead of building its own. An unprepared
    // chain builds nothing ahead: its effects are not prepared.
    void buildEffectsAhead(const std::array<int, numEffectSlots>& types);
    // Waits for what was built ahead and frees what no slot took.
    void dropEffectsBuiltAhead();

    EffectOrder getEffectOrder() const noexcept;
    // Ignored unless the order is a permutation of 0..9; true when accepted.
    bool setEffectOrder(const EffectOrder& order) noexcept;

    void requestSlotReset(int slot) noexcept;
    bool isSlotBypassed(const juce::AudioProcessorValueTreeState& tree, int slot) const noexcept;

    void prepare(double sampleRate, int maximumBlockSize);
    void resetAll() noexcept;

    // Audio thread. The context carries the block's tree, engine and transport; the slot and
    // the effect fields are filled in here.
    void processSlot(int slot, juce::AudioBuffer<float>& buffer, const ZorvSlotDSP::EffectProcessContext& blockContext) noexcept;
    // Input gain, the slots in the current order, output gain.
    void processChain(juce::AudioBuffer<float>& buffer, juce::AudioProcessorValueTreeState& tree, ModulationEngine& engine,
                      const ZorvSlotDSP::EffectProcessContext& blockContext) noexcept;

    int getSlotDisplayStep(int slot) const noexcept;
    float getSlotDisplayStepLevel(int slot, int step) const noexcept;
    float getSlotDisplayPhase(int slot) const noexcept;

    // A copy of the slot's current (or outgoing) effect; empty when there is none.
    ZorvSlotDSP::EffectPtr getSlotEffect(int slot) const noexcept;
    ZorvSlotDSP::EffectPtr getOutgoingEffect(int slot) const noexcept;

    // Frees replaced effects that no other thread still holds. Message thread; also runs on
    // every type change and prepare.
    void releaseRetiredEffects();
    int getNumRetiredEffects() const;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getActivationRampLength() const noexcept;
    bool isPrepared() const noexcept { return prepared; }
    int getCrossfadeSamplesLeft(int slot) const noexcept;
    float getSlotActivationLevel(int slot) const noexcept;
    // How many times processSlot found an effect in the slot (wraps); relaxed, any thread.
    std::uint32_t getSlotProcessCount(int slot) const noexcept;

private:
    static int clampSlot(int slot) noexcept { return juce::jlimit(0, numEffectSlots - 1, slot); }
    bool isSlotBypassed(int slot) const noexcept;
    void retire(ZorvSlotDSP::EffectPtr effect);
    std::vector<ZorvSlotDSP::EffectPtr> takeUnusedRetiredEffects();
    // Publishes a bound, prepared and reset effect; the slot crossfades from the one it had.
    void publishEffect(int slot, ZorvSlotDSP::EffectPtr effect);

    static std::uint64_t packOrder(const EffectOrder& order) noexcept;
    static EffectOrder unpackOrder(std::uint64_t packed) noexcept;

    // A chain-level parameter bound from the tree once.
    struct BoundParameter
    {
        std::atomic<float>* rawValue = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
    };
    float modulatedGainDb(const juce::AudioProcessorValueTreeState& chainTree, ModulationEngine& engine,
                          const BoundParameter& bound, const char* id, int destination) const noexcept;

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::array<std::atomic<float>*, numEffectSlots> bypassValues{};
    BoundParameter inputGain, outputGain;
    std::array<EffectSlot, numEffectSlots> slots;
    // Slots run one after another on the audio thread, so one pair of scratch buffers serves
    // all ten: the outgoing effect's output during a crossfade and the dry copy for the
    // activation blend.
    juce::AudioBuffer<float> crossfadeBuffer;
    juce::AudioBuffer<float> dryBuffer;
    std::array<std::atomic<std::uint32_t>, numEffectSlots> processCounts{};

    // The whole order in one word (4 bits per entry), so a reader never sees half of one order
    // and half of another.
    std::atomic<std::uint64_t> packedOrder;

    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    int crossfadeLength = 960;
    int activationRampLength = 0;
    bool prepared = false;

    // Replaced effects wait here until the audio thread has dropped its copies, so their memory
    // is always freed on the message thread. Never touched by the audio thread.
    juce::CriticalSection retiredLock;
    std::vector<ZorvSlotDSP::EffectPtr> retired;

    // Last, so that it is joined before the rest goes.
    std::unique_ptr<SlotEffectBuilds> builtAhead;
    const juce::AudioProcessorValueTreeState* builtAheadTree = nullptr;

    JUCE_DECLARE_NON_COPYABLE(SlotChain)
};
