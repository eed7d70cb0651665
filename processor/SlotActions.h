#pragma once

#include "model/EffectOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class EditTransaction;
class ModulationMatrix;
class ParameterIndex;
class RandomLocks;
class ResetRequest;
class SlotChain;

// "effectOrder" text: ten distinct indices 0..9 joined with ","; anything else parses as the identity.
EffectOrder parseEffectOrder(const juce::String& text);
juce::String formatEffectOrder(const EffectOrder& order);

// The name undo steps and lists give a slot: its type's title, numbered in processing order when
// two slots hold the type. Types come from the state, the order from the chain.
juce::String slotDisplayName(const juce::ValueTree& state, const SlotChain& chain, int slot);

// Slot types and effect order kept in step between tree and chain, solo, init and bypass toggles.
class SlotActions
{
public:
    SlotActions(juce::AudioProcessorValueTreeState& parameterTree, EditTransaction& editTransaction, SlotChain& slots,
                const ParameterIndex& parameterIndex, ModulationMatrix& modulationMatrix, RandomLocks& randomLocks,
                ResetRequest& resetRequest) noexcept
        : tree(parameterTree), edits(editTransaction), slotChain(slots), allParameters(parameterIndex),
          matrix(modulationMatrix), locks(randomLocks), reset(resetRequest)
    {
    }

    // The state property holding the effect order text.
    static const juce::Identifier effectOrderProperty;

    // Each is one undo step.
    void soloSlot(int slot);
    void initSlot(int slot);
    void initAll();
    void toggleInputBypass();
    void toggleOutputBypass();
    bool isInputBypassed() const;
    bool isOutputBypassed() const;
    int getSoloedSlot() const noexcept { return soloedSlot; }
    // A restored state starts unsoloed; the bypass states the solo saved no longer apply.
    void forgetSolo() noexcept { soloedSlot = -1; }

    // Hands every slot the effect type stored in the tree's "slot01Type".."slot10Type".
    void refreshSlotTypesFromState();

    // Effect order and slot types: tree and slot chain are kept in step.
    void setSlotEffectType(int slot, int type, bool undoable);
    // False (and nothing changes) unless the order is a permutation of 0..9.
    bool reorderEffects(const EffectOrder& order);
    bool setEffectOrder(const EffectOrder& order, juce::UndoManager* undo);
    void applyEffectOrderFromState();
    juce::String getSlotDisplayName(int slot) const;

    // The rack's selected slot, so a reopened editor starts on it; not part of the saved state.
    int getSelectedSlot() const noexcept { return selectedSlot.load(); }
    void setSelectedSlot(int slot) noexcept { selectedSlot.store(slot); }

private:
    juce::AudioProcessorValueTreeState& tree;
    EditTransaction& edits;
    SlotChain& slotChain;
    const ParameterIndex& allParameters;
    ModulationMatrix& matrix;
    RandomLocks& locks;
    ResetRequest& reset;

    std::atomic<int> selectedSlot{0};
    int soloedSlot = -1;
    // Bypass states captured when a solo begins.
    std::array<bool, numEffectSlots> soloSavedBypass{};

    void toggleBypassParameter(const char* parameterId, const juce::String& transactionName);

    JUCE_DECLARE_NON_COPYABLE(SlotActions)
};
