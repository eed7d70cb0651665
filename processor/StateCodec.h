#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

class ZorvVeskAudioProcessor;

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
    explicit StateCodec(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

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
    ZorvVeskAudioProcessor& processor;

    // Puts the stored "MidiCcMappings" child (invalid when the state held none) into the new tree.
    void mergeStoredMidiMappings(juce::ValueTree& newState, const juce::ValueTree& storedMappings,
                                 StateRestoreMode mode) const;
    // The restore mode of a preset load; presets carry MIDI assignments only once the MIDI settings say so.
    StateRestoreMode presetRestoreMode() const;
    // Migrates a parsed state and applies it; false (and nothing changes) when parsing refused it.
    bool migrateAndApply(juce::ValueTree state, StateRestoreMode mode);

    JUCE_DECLARE_NON_COPYABLE(StateCodec)
};
