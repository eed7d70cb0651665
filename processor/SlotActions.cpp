#include "processor/SlotActions.h"

#include "processor/PluginProcessor.h"

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"

namespace
{
constexpr float unchangedTolerance = 1.0e-7f;

// A default write with a gesture, only when the value is really elsewhere.
void resetParameterToDefault(juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter)
{
    const float target = parameter.getDefaultValue();
    if (std::abs(parameter.getValue() - target) > unchangedTolerance)
        ::setParameterNormalisedNotifyingHost(tree, parameter.getParameterID(), target);
}
} // namespace

void SlotActions::soloSlot(int slot)
{
    auto& parameters = processor.getParameterTree();
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    processor.getEditTransaction().begin("Solo " + getSlotDisplayName(s));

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
    processor.flushParameterValuesToState();
}

void SlotActions::initSlot(int slot)
{
    auto& parameters = processor.getParameterTree();
    auto& slotChain = processor.getSlotChain();
    const int s = juce::jlimit(0, numEffectSlots - 1, slot);
    processor.getEditTransaction().begin("Init " + getSlotDisplayName(s));
    const int type = slotChain.getSlotEffectType(s);
    for (const auto& spec : effectParameterSpecs(type))
        if (auto* parameter = parameters.getParameter(slotParameterId(s, type, spec.id)))
            resetParameterToDefault(parameters, *parameter);
    processor.flushParameterValuesToState();
    slotChain.requestSlotReset(s);
}

void SlotActions::initAll()
{
    auto& parameters = processor.getParameterTree();
    auto& undoManager = processor.getUndoManager();
    processor.getEditTransaction().begin("Init");
    soloedSlot = -1;
    processor.getModulationMatrix().clearSuspendedVeskRoutes();

    for (auto* parameter : processor.getParameterList())
        if (parameter != nullptr)
            resetParameterToDefault(parameters, *parameter);

    setEffectOrder(makeIdentityOrder(), &undoManager);
    for (int i = 0; i < numEffectSlots; ++i)
    {
        parameters.state.setProperty(juce::Identifier(slotTypePropertyId(i)), i, &undoManager);
        processor.getSlotChain().setSlotEffectType(i, i);
    }
    processor.flushParameterValuesToState();

    processor.getRandomiser().setLimiterRandomLocked(false);
    parameters.state.setProperty(Randomiser::limiterLockProperty, false, nullptr);
    processor.requestResetAll();
}

void SlotActions::toggleBypassParameter(const char* parameterId, const juce::String& transactionName)
{
    auto& parameters = processor.getParameterTree();
    processor.getEditTransaction().begin(transactionName);
    ::setParameterNotifyingHost(parameters, parameterId, readRawParameter(parameters, parameterId) >= 0.5f ? 0.0f : 1.0f);
    processor.flushParameterValuesToState();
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
    return readRawParameter(processor.getParameterTree(), "inputBypass") >= 0.5f;
}

bool SlotActions::isOutputBypassed() const
{
    return readRawParameter(processor.getParameterTree(), "outputBypass") >= 0.5f;
}

void SlotActions::refreshSlotTypesFromState()
{
    const auto& state = processor.getParameterTree().state;
    auto& slotChain = processor.getSlotChain();
    for (int s = 0; s < numEffectSlots; ++s)
    {
        const auto stored = state.getProperty(slotTypePropertyId(s), s);
        slotChain.setSlotEffectType(s, juce::jlimit(0, numEffectTypes - 1, static_cast<int>(stored)));
    }
}
