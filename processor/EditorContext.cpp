/*
 * Forwards the calls of two small handles to the processor, which is a complete type here but only
 * declared in the header. LiveValues sends slot questions to the slot chain, source and sequencer
 * questions to the modulation engine, and transport and sample rate to the processor itself.
 * EditorContext hands out references to parts the processor gives it. Both handles hold nothing
 * but a reference, so neither may be used after the processor is gone.
 */
#include "processor/EditorContext.h"

#include "model/ModulationSources.h"
#include "processor/PluginProcessor.h"

int LiveValues::slotEffectType(int slot) const noexcept
{
    // The slot is passed on as given, unlike the source id in sourceValue, which is limited before
    // the call.
    return processor.getSlotChain().getSlotEffectType(slot);
}

float LiveValues::slotDisplayPhase(int slot) const noexcept
{
    return processor.getSlotChain().getSlotDisplayPhase(slot);
}

int LiveValues::slotDisplayStep(int slot) const noexcept
{
    return processor.getSlotChain().getSlotDisplayStep(slot);
}

float LiveValues::slotDisplayStepLevel(int slot, int step) const noexcept
{
    return processor.getSlotChain().getSlotDisplayStepLevel(slot, step);
}

EffectOrder LiveValues::effectOrder() const noexcept
{
    return processor.getSlotChain().getEffectOrder();
}

float LiveValues::sourceValue(int sourceId) const noexcept
{
    // An id out of range reads the nearest end of the table: -1 gives source 0.
    return processor.getModulationEngine().getSourceValue(juce::jlimit(0, numModulationSources - 1, sourceId));
}

int LiveValues::stepSequencerStep(int sequencer) const noexcept
{
    return processor.getModulationEngine().getStepSequencerStep(sequencer);
}

bool LiveValues::hostIsPlaying() const noexcept
{
    return processor.hostIsPlaying();
}

double LiveValues::sampleRate() const noexcept
{
    return processor.getSampleRate();
}

juce::AudioProcessorValueTreeState& EditorContext::getParameterTree() const noexcept
{
    // The method is const, yet the tree can be changed through the result: constness of the handle
    // does not reach through its reference member.
    return processor.getParameterTree();
}

const std::vector<juce::RangedAudioParameter*>& EditorContext::getParameterList() const noexcept
{
    return processor.getParameterList();
}

int EditorContext::getParameterIndex(const juce::String& parameterId) const
{
    return processor.getParameterIndex(parameterId);
}

const ParameterIndex& EditorContext::getParameterIndexTable() const noexcept
{
    return processor.getParameterIndexTable();
}

juce::UndoManager& EditorContext::getUndoManager() const noexcept
{
    return processor.getUndoManager();
}

void EditorContext::flushParameterValuesToState() const
{
    processor.flushParameterValuesToState();
}

SlotActions& EditorContext::getSlotActions() const noexcept
{
    return processor.getSlotActions();
}

ModulationMatrix& EditorContext::getModulationMatrix() const noexcept
{
    return processor.getModulationMatrix();
}

Randomiser& EditorContext::getRandomiser() const noexcept
{
    return processor.getRandomiser();
}

MidiLearn& EditorContext::getMidiLearn() const noexcept
{
    return processor.getMidiLearn();
}

StateCodec& EditorContext::getStateCodec() const noexcept
{
    return processor.getStateCodec();
}

ZorvUpdate::Service& EditorContext::getUpdateService() const noexcept
{
    return processor.getUpdateService();
}

ModulationHistoryRing& EditorContext::getModulationHistoryRing() const noexcept
{
    return processor.getModulationHistoryRing();
}

int EditorContext::readModulationHistory(std::uint32_t& position, ModulationHistoryRing::Entry* output,
                                         int capacity) const noexcept
{
    // The position goes on by reference so the callee can move it; output needs room for capacity
    // entries.
    return processor.readModulationHistory(position, output, capacity);
}

std::array<bool, 4>& EditorContext::uiBrightnessModes() const noexcept
{
    // These are plain bools without a lock, so reads and writes have to stay on one thread.
    return processor.uiBrightnessModes;
}
