#include "processor/MatrixDestinationCache.h"

#include "model/ModulationIds.h"

#include <cmath>

void MatrixDestinationCache::rebuild(const juce::AudioProcessorValueTreeState& tree, juce::uint32 nowMs)
{
    amounts.fill(0.0f);
    routed.fill(false);
    veskRouted.fill(false);

    for (const auto& route : ZorvModIds::routes)
    {
        const auto* enabled = tree.getRawParameterValue(route.enabled);
        const auto* destination = tree.getRawParameterValue(route.destination);
        if (enabled == nullptr || destination == nullptr || enabled->load() < 0.5f)
            continue;
        const int t = static_cast<int>(std::nearbyint(destination->load()));
        if (t < 1 || t >= numDestinations)
            continue;
        const auto index = static_cast<size_t>(t);
        routed[index] = true;
        if (const auto* amount = tree.getRawParameterValue(route.amount))
            amounts[index] += amount->load();
        // A route with source Off still counts as routed; only Vesk is told apart.
        if (const auto* source = tree.getRawParameterValue(route.source);
            source != nullptr && static_cast<int>(std::nearbyint(source->load())) == veskModulationSource)
            veskRouted[index] = true;
    }

    for (auto& amount : amounts)
        amount = juce::jlimit(-1.0f, 1.0f, amount);
    lastBuildMs = nowMs;
    valid = true;
}
