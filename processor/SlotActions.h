#pragma once

#include "dsp/SlotChain.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

class ZorvVeskAudioProcessor;

// "effectOrder" text: ten distinct indices 0..9 joined with ","; anything else parses as the identity.
EffectOrder parseEffectOrder(const juce::String& text);
juce::String formatEffectOrder(const EffectOrder& order);

// The nine internal modulation sources: LFO 1..6 (0..5) and the motion group Displace, Affect, Alter (6..8).
struct ModSourceTimingIds
{
    juce::String mode;
    juce::String rate;
    juce::String division;
    juce::String modifier;
};
bool isValidModSource(int index);
bool isSameModSourceGroup(int a, int b);
// Every setting of a source in a fixed order shared by its group; callers pass 0..8.
juce::StringArray sourceParameterIds(int index);
ModSourceTimingIds sourceTimingParameterIds(int index);

// Slot types and effect order kept in step between tree and chain, solo, init, bypass toggles and modulation-source drag actions.
class SlotActions
{
public:
    explicit SlotActions(ZorvVeskAudioProcessor& owner) noexcept : processor(owner) {}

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

    // Drag-and-drop between source displays; each is one undoable action, false when refused.
    bool swapModulationSources(int a, int b);
    bool copyModulationSource(int from, int to);
    bool copyModulationSourceWithinGroup(int from, int to);

    // The rack's selected slot, so a reopened editor starts on it; not part of the saved state.
    int getSelectedSlot() const noexcept { return selectedSlot.load(); }
    void setSelectedSlot(int slot) noexcept { selectedSlot.store(slot); }

private:
    ZorvVeskAudioProcessor& processor;

    std::atomic<int> selectedSlot{0};
    int soloedSlot = -1;
    // Bypass states captured when a solo begins.
    std::array<bool, numEffectSlots> soloSavedBypass{};

    void toggleBypassParameter(const char* parameterId, const juce::String& transactionName);

    JUCE_DECLARE_NON_COPYABLE(SlotActions)
};
