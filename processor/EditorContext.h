#pragma once

#include "model/EffectOrder.h"
#include "processor/ModulationHistoryRing.h"
#include "processor/ParameterAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

class ZorvVeskAudioProcessor;
class MidiLearn;
class ModulationMatrix;
class ParameterIndex;
class Randomiser;
class SlotActions;
class StateCodec;
namespace ZorvUpdate
{
class Service;
}

// What the audio side last published for displays, read-only: what each slot plays and shows, the
// effect order, the modulation sources' outputs and the transport. Any thread may read; nothing
// here changes the processor.
class LiveValues
{
public:
    explicit LiveValues(const ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

    // The effect type the slot plays, 0..23 (slot clamped to 0..9).
    int slotEffectType(int slot) const noexcept;
    // The phase display tap of the slot's effect, 0 while it has none (slot clamped).
    float slotDisplayPhase(int slot) const noexcept;
    int slotDisplayStep(int slot) const noexcept;
    float slotDisplayStepLevel(int slot, int step) const noexcept;
    EffectOrder effectOrder() const noexcept;
    // A modulation source's latest output by source id (clamped to the table).
    float sourceValue(int sourceId) const noexcept;
    int stepSequencerStep(int sequencer) const noexcept;
    bool hostIsPlaying() const noexcept;
    double sampleRate() const noexcept;

private:
    const ZorvVeskAudioProcessor& processor;
};

// What the editor may use of the processor: the parameters, the parts and the live values. A
// small handle to reach them with; a widget keeps only the parts it uses.
class EditorContext
{
public:
    explicit EditorContext(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept;
    const std::vector<juce::RangedAudioParameter*>& getParameterList() const noexcept;
    // The parameter's index in the list, or -1.
    int getParameterIndex(const juce::String& parameterId) const;
    // The index itself, for a widget that keeps only it.
    const ParameterIndex& getParameterIndexTable() const noexcept;
    juce::UndoManager& getUndoManager() const noexcept;
    // Writes pending parameter values into the tree, so they join the transaction open now.
    void flushParameterValuesToState() const;

    SlotActions& getSlotActions() const noexcept;
    ModulationMatrix& getModulationMatrix() const noexcept;
    Randomiser& getRandomiser() const noexcept;
    MidiLearn& getMidiLearn() const noexcept;
    StateCodec& getStateCodec() const noexcept;
    ZorvUpdate::Service& getUpdateService() const noexcept;

    // The modulation history a source display reads while it is registered.
    ModulationHistoryRing& getModulationHistoryRing() const noexcept;
    int readModulationHistory(std::uint32_t& position, ModulationHistoryRing::Entry* output,
                              int capacity) const noexcept;
    // The settings page's brightness switches, kept while the processor lives.
    std::array<bool, 4>& uiBrightnessModes() const noexcept;

    LiveValues live() const noexcept { return LiveValues(processor); }

private:
    ZorvVeskAudioProcessor& processor;
};
