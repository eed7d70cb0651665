/*
 * Carries out the solo, init and bypass edits on the effect slots and loads the slots' effect
 * types from the tree. An edit runs as a closure handed to edits.perform with its undo name, and
 * writes parameters through the host-notifying setters. Solo relies on soloedSlot and
 * soloSavedBypass, which last from one call to the next. Slot types live both in the tree and in
 * slotChain, so code that changes one side has to bring the other along.
 */
#include "processor/SlotActions.h"

#include "dsp/SlotChain.h"
#include "processor/EditTransaction.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterAccess.h"
#include "processor/ParameterIndex.h"
#include "processor/RandomLocks.h"
#include "processor/ResetRequest.h"

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"

namespace
{
// Compared against normalised values, 0 to 1, so it absorbs float rounding only; a parameter
// already at its default gets no write.
constexpr float unchangedTolerance = 1.0e-7f;

// A default write with a gesture, only when the value is really elsewhere.
void resetParameterToDefault(juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter)
{
    const float target = parameter.getDefaultValue();
    if (std::abs(parameter.getValue() - target) > unchangedTolerance)
        ::setParameterNormalisedNotifyingHost(tree, parameter.getParameterID(), target);
}
} // namespace

// Solos the slot by bypassing the others, or ends the solo when this slot already holds it.
// Soloing 2, then 5, then 5 again brings back the bypass states from before the 2.
void SlotActions::soloSlot(int slot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    edits.perform("Solo " + getSlotDisplayName(s),
                  [this, s]
                  {
                      if (soloedSlot == s)
                      {
                          for (int i = 0; i < numEffectSlots; ++i)
                              ::setParameterNotifyingHost(tree, slotBypassParameterId(i),
                                                          soloSavedBypass[static_cast<size_t>(i)] ? 1.0f : 0.0f);
                          soloedSlot = -1;
                          return;
                      }
                      // Moving the solo keeps the states saved by the first one.
                      if (soloedSlot < 0)
                          for (int i = 0; i < numEffectSlots; ++i)
                              soloSavedBypass[static_cast<size_t>(i)]
                                  = readRawParameter(tree, slotBypassParameterId(i)) >= 0.5f;
                      for (int i = 0; i < numEffectSlots; ++i)
                          ::setParameterNotifyingHost(tree, slotBypassParameterId(i), i == s ? 0.0f : 1.0f);
                      soloedSlot = s;
                  });
}

void SlotActions::initSlot(int slot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    edits.perform("Init " + getSlotDisplayName(s),
                  [this, s]
                  {
                      // Parameter ids depend on slot and type, so only the parameters of the
                      // effect the slot holds now are reset; ids the tree lacks are skipped.
                      const int type = slotChain.getSlotEffectType(s);
                      for (const auto& spec : effectParameterSpecs(type))
                          if (auto* parameter = tree.getParameter(slotParameterId(s, type, spec.id)))
                              resetParameterToDefault(tree, *parameter);
                  });
    slotChain.requestSlotReset(s);
}

void SlotActions::initAll()
{
    edits.perform("Init",
                  [this]
                  {
                      // The saved bypass states describe the rack before the init, so the solo
                      // ends without restoring them.
                      soloedSlot = -1;
                      matrix.clearSuspendedVeskRoutes();

                      for (auto* parameter : allParameters.list())
                          if (parameter != nullptr)
                              resetParameterToDefault(tree, *parameter);

                      auto* undo = &edits.getUndoManager();
                      // Order and slot types are tree properties, so they take the undo manager
                      // directly to land in the same step as the parameter resets.
                      setEffectOrder(makeIdentityOrder(), undo);
                      for (int i = 0; i < numEffectSlots; ++i)
                      {
                          tree.state.setProperty(juce::Identifier(slotTypePropertyId(i)), i, undo);
                          slotChain.setSlotEffectType(i, i);
                      }
                  });

    // The lock is held in locks and mirrored in the state; the null undo manager keeps it out of
    // the undo step.
    locks.setLimiterRandomLocked(false);
    tree.state.setProperty(RandomLocks::limiterLockProperty, false, nullptr);
    reset.request();
}

// A raw value of 0.5 or more counts as bypassed and is written as 0; anything lower is written as
// 1.
void SlotActions::toggleBypassParameter(const char* parameterId, const juce::String& transactionName)
{
    edits.perform(
        transactionName, [this, parameterId]
        { ::setParameterNotifyingHost(tree, parameterId, readRawParameter(tree, parameterId) >= 0.5f ? 0.0f : 1.0f); });
}

void SlotActions::toggleInputBypass()
{
    toggleBypassParameter("inputBypass", "Toggle input bypass");
}

void SlotActions::toggleOutputBypass()
{
    toggleBypassParameter("outputBypass", "Toggle output bypass");
}

bool SlotActions::isInputBypassed() const
{
    return readRawParameter(tree, "inputBypass") >= 0.5f;
}

bool SlotActions::isOutputBypassed() const
{
    return readRawParameter(tree, "outputBypass") >= 0.5f;
}

void SlotActions::refreshSlotTypesFromState()
{
    const auto& state = tree.state;
    for (int s = 0; s < numEffectSlots; ++s)
    {
        // A slot without a stored type takes its own index, so slot 3 falls back to type 3;
        // out-of-range numbers are clamped before the chain gets them.
        const auto stored = state.getProperty(slotTypePropertyId(s), s);
        slotChain.setSlotEffectType(s, juce::jlimit(0, numEffectTypes - 1, static_cast<int>(stored)));
    }
}
