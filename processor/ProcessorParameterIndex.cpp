#include "processor/PluginProcessor.h"

#include "model/SlotParameterIds.h"

void ZorvVeskAudioProcessor::cacheParameterPointers()
{
    limiterAmountValue = parameters.getRawParameterValue("limiterAmount");
    inputBypassValue = parameters.getRawParameterValue("inputBypass");
    outputBypassValue = parameters.getRawParameterValue("outputBypass");
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const auto s = static_cast<size_t>(slot);
        slotBypassValues[s] = parameters.getRawParameterValue(slotBypassParameterId(slot));
        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto t = static_cast<size_t>(type);
            const auto& mixId = slotParameterId(slot, type, "mix");
            slotHasMix[s][t] = mixId.isNotEmpty();
            slotMixValues[s][t] = mixId.isNotEmpty() ? parameters.getRawParameterValue(mixId) : nullptr;
        }
    }
}

void ZorvVeskAudioProcessor::buildParameterIndex()
{
    const auto& all = getParameters();
    parameterList.clear();
    parameterIsBool.clear();
    parameterIndexById.clear();
    parameterList.reserve(static_cast<size_t>(all.size()));
    parameterIsBool.reserve(static_cast<size_t>(all.size()));
    parameterIndexById.reserve(static_cast<size_t>(all.size()));
    for (auto* parameter : all)
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            parameterIndexById[ranged->getParameterID()] = static_cast<int>(parameterList.size());
            parameterList.push_back(ranged);
            parameterIsBool.push_back(dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr);
        }
    }
}

int ZorvVeskAudioProcessor::getParameterIndex(const juce::String& parameterId) const
{
    const auto found = parameterIndexById.find(parameterId);
    return found != parameterIndexById.end() ? found->second : -1;
}

bool ZorvVeskAudioProcessor::isParameterBool(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, static_cast<int>(parameterIsBool.size()))
           && parameterIsBool[static_cast<size_t>(index)];
}
