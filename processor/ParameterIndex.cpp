/*
 * Numbers the ranged parameters in list order and finds them again by identifier, filling three
 * containers side by side so that one index fits them all.
 */
#include "processor/ParameterIndex.h"

void ParameterIndex::build(const juce::Array<juce::AudioProcessorParameter*>& all)
{
    parameters.clear();
    isBoolAt.clear();
    indexById.clear();
    parameters.reserve(static_cast<size_t>(all.size()));
    isBoolAt.reserve(static_cast<size_t>(all.size()));
    indexById.reserve(static_cast<size_t>(all.size()));
    for (auto* parameter : all)
    {
        // Anything that is not a ranged parameter gets no index, so later parameters move up
        // against their place in the incoming list.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            indexById[ranged->getParameterID()] = static_cast<int>(parameters.size());
            parameters.push_back(ranged);
            isBoolAt.push_back(dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr);
        }
    }
}

int ParameterIndex::indexOf(const juce::String& parameterId) const
{
    const auto found = indexById.find(parameterId);
    return found != indexById.end() ? found->second : -1;
}

// An index outside the list, such as the -1 from indexOf, gives false.
bool ParameterIndex::isBool(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, static_cast<int>(isBoolAt.size())) && isBoolAt[static_cast<size_t>(index)];
}
