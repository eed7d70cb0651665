#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "model/EffectOrder.h"
#include "services/StateXmlWriter.h"

#include <atomic>
#include <vector>

class EditTransaction;
class EditorSizeStore;
class MidiLearn;
class ModulationMatrix;
class ParameterIndex;
class RandomLocks;
class SlotActions;
class SlotChain;

// How a restored state treats what lives beside the parameters (MIDI assignments, editor size).
enum class StateRestoreMode
{
    fullState = 0,
    preset = 1,
    presetWithMidi = 2
};

// The saved state: writing it, parsing a stored blob, migrating old layouts and applying the result.
class StateCodec
{
public:
    StateCodec(juce::AudioProcessorValueTreeState& tree, EditTransaction& editTransaction, SlotChain& slots,
               const ParameterIndex& parameterIndex, EditorSizeStore& editorSizeStore, RandomLocks& randomLocks,
               SlotActions& actions, ModulationMatrix& modulationMatrix, MidiLearn& midiLearnPart) noexcept
        : parameterTree(tree), edits(editTransaction), slotChain(slots), parameters(parameterIndex),
          editorSize(editorSizeStore), locks(randomLocks), slotActions(actions), matrix(modulationMatrix),
          midiLearn(midiLearnPart)
    {
    }

    // The properties a fresh tree carries beside the parameters; the processor's constructor calls it first.
    void setInitialStateProperties();

    // The state blob: the framework's binary XML form of the "ZorvVeskState" tree.
    void writeStateToBlock(juce::MemoryBlock& destination);
    // Parse, migrate, apply; a blob that is not ours changes nothing.
    void restoreStateFromBinary(const void* data, int sizeInBytes);
    void restoreStateFromXml(const juce::XmlElement& xml, StateRestoreMode mode);

    // The steps of a restore. Parsing gives an invalid tree for anything that is not a "ZorvVeskState".
    static juce::ValueTree parseState(const void* data, int sizeInBytes);
    static juce::ValueTree parseState(const juce::XmlElement& xml);
    // Brings a parsed tree of any older version to the current layout, in place.
    static void migrateState(juce::ValueTree& state);
    // Puts a current-layout tree into the processor: parameters, order, slot types, locks, assignments.
    void applyState(juce::ValueTree state, StateRestoreMode mode);

    // Translates a state of the old fixed effect layout (version below 20) to the slots; else nothing.
    static void migrateLegacyState(juce::ValueTree& state, int version);
    // Presets are state blobs; loading one keeps the editor size. False when nothing was loaded.
    bool loadPresetFromFile(const juce::File& file);
    bool loadPresetFromData(const void* data, int sizeInBytes);

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    EditTransaction& edits;
    SlotChain& slotChain;
    const ParameterIndex& parameters;
    EditorSizeStore& editorSize;
    RandomLocks& locks;
    SlotActions& slotActions;
    ModulationMatrix& matrix;
    MidiLearn& midiLearn;

    // The parameter behind each child of the processor's tree, by position. A restored tree is a
    // copy of the one before it, children in the same order, so the identifiers are looked up
    // again only when that order changed; the check is one text comparison per child.
    struct ParameterHandle
    {
        juce::String id; // the child's "id" (empty when it has none)
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* rawValue = nullptr;
    };
    std::vector<ParameterHandle> handles;
    const std::vector<ParameterHandle>& handlesFor(const juce::ValueTree& tree);
    // After the state is replaced the tree says exactly what each parameter holds.
    void writeParameterValuesBack();

    // The restored values and root settings written into the live tree; false (nothing written)
    // where only replacing the tree can make it say them.
    bool writeValuesInPlace(const juce::ValueTree& incoming, const std::vector<ZorvStateXml::PropertySetting>& rootSettings);
    void replaceWithRebuiltState(const juce::ValueTree& incoming,
                                 const std::vector<ZorvStateXml::PropertySetting>& rootSettings,
                                 const juce::ValueTree& storedMappings, StateRestoreMode mode);
    // Order, locks, assignments, slot types and undo history follow the restored tree.
    void finishRestore(const EffectOrder& order, bool limiterLocked);

    // Puts the stored "MidiCcMappings" child (invalid when the state held none) into the new tree.
    void mergeStoredMidiMappings(juce::ValueTree& newState, const juce::ValueTree& storedMappings,
                                 StateRestoreMode mode) const;
    // The restore mode of a preset load; presets carry MIDI assignments only once the MIDI settings say so.
    StateRestoreMode presetRestoreMode() const;
    // Migrates a parsed state and applies it; false (and nothing changes) when parsing refused it.
    bool migrateAndApply(juce::ValueTree state, StateRestoreMode mode);

    JUCE_DECLARE_NON_COPYABLE(StateCodec)
};
