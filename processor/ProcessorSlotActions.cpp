/*
 * Carries out the slot, init and bypass actions as named undo transactions. An action opens its
 * transaction, writes parameters through host-notifying helpers, then flushes the values into the
 * state tree. Solo memory and the limiter lock are kept in members beside the parameters, so they
 * need their own handling here.
 */
#include "processor/PluginProcessor.h"

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr float unchangedTolerance = 1.0e-7f;
const juce::Identifier limiterLockProperty{"limiterRandomLocked"};

// A default write with a gesture, only when the value is really elsewhere.
void resetParameterToDefault(juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter)
{
    const float target = parameter.getDefaultValue();
    // Both values are normalised to 0..1, so the tolerance only absorbs rounding.
    if (std::abs(parameter.getValue() - target) > unchangedTolerance)
        ::setParameterNormalisedNotifyingHost(tree, parameter.getParameterID(), target);
}
} // namespace

void ZorvVeskAudioProcessor::soloSlot(int slot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    editTransaction.begin("Solo " + getSlotDisplayName(s));

    // A second solo of the same slot ends the solo and writes back the bypass states saved when it
    // began.
    if (soloedSlot == s)
    {
        for (int i = 0; i < numEffectSlots; ++i)
            ::setParameterNotifyingHost(parameters, slotBypassParameterId(i), soloSavedBypass[static_cast<size_t>(i)] ? 1.0f : 0.0f);
        soloedSlot = -1;
    }
    else
    {
        // Moving the solo keeps the states saved by the first one.
        if (soloedSlot < 0)
            for (int i = 0; i < numEffectSlots; ++i)
                soloSavedBypass[static_cast<size_t>(i)] = readRawParameter(parameters, slotBypassParameterId(i)) >= 0.5f;
        for (int i = 0; i < numEffectSlots; ++i)
            ::setParameterNotifyingHost(parameters, slotBypassParameterId(i), i == s ? 0.0f : 1.0f);
        soloedSlot = s;
    }
    flushParameterValuesToState();
}

void ZorvVeskAudioProcessor::initSlot(int slot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    editTransaction.begin("Init " + getSlotDisplayName(s));
    // Parameter ids depend on slot and type, so only the current type's values are reset; those of
    // the slot's other types stay.
    const int type = slotChain.getSlotEffectType(s);
    for (const auto& spec : effectParameterSpecs(type))
        if (auto* parameter = parameters.getParameter(slotParameterId(s, type, spec.id)))
            resetParameterToDefault(parameters, *parameter);
    flushParameterValuesToState();
    slotChain.requestSlotReset(s);
}

void ZorvVeskAudioProcessor::initAll()
{
    editTransaction.begin("Init");
    // Without this, the next solo would count as a move and keep bypass states saved before the
    // init.
    soloedSlot = -1;
    suspendedVeskRoutes.fill(0);

    for (auto* parameter : parameterList)
        if (parameter != nullptr)
            resetParameterToDefault(parameters, *parameter);

    // Order and slot types are not parameters, so the loop above misses them; passing the undo
    // manager puts them in the same transaction.
    setEffectOrder(makeIdentityOrder(), &undoManager);
    for (int i = 0; i < numEffectSlots; ++i)
    {
        // Slot i goes back to type i in two places: the tree, which undo can revert, and the
        // chain, which must be told separately.
        parameters.state.setProperty(juce::Identifier(slotTypePropertyId(i)), i, &undoManager);
        slotChain.setSlotEffectType(i, i);
    }
    flushParameterValuesToState();

    limiterRandomLockedFlag.store(false);
    // No undo manager is passed, so undoing the init does not bring the limiter lock back.
    parameters.state.setProperty(limiterLockProperty, false, nullptr);
    requestResetAll();
}

void ZorvVeskAudioProcessor::toggleBypassParameter(const char* parameterId, const juce::String& transactionName)
{
    editTransaction.begin(transactionName);
    ::setParameterNotifyingHost(parameters, parameterId, readRawParameter(parameters, parameterId) >= 0.5f ? 0.0f : 1.0f);
    flushParameterValuesToState();
}

void ZorvVeskAudioProcessor::toggleInputBypass()
{
    toggleBypassParameter("inputBypass", "Toggle input bypass");
}

void ZorvVeskAudioProcessor::toggleOutputBypass()
{
    toggleBypassParameter("outputBypass", "Toggle output bypass");
}

bool ZorvVeskAudioProcessor::isInputBypassed() const
{
    return readRawParameter(parameters, "inputBypass") >= 0.5f;
}

bool ZorvVeskAudioProcessor::isOutputBypassed() const
{
    return readRawParameter(parameters, "outputBypass") >= 0.5f;
}

void ZorvVeskAudioProcessor::toggleLimiterRandomLock()
{
    const bool locked = !limiterRandomLockedFlag.load();
    limiterRandomLockedFlag.store(locked);
    parameters.state.setProperty(limiterLockProperty, locked, nullptr);
}
