/*
 * Folds the matrix routes into tables indexed by destination, so that each question costs one
 * array read. A rebuild looks up the value pointers when the tree is a different one, clears the
 * tables, adds up the enabled routes and stamps the time. The tables are plain arrays, so
 * rebuilding and reading must not overlap on different threads.
 */
#include "processor/MatrixDestinationCache.h"

#include <cmath>

void MatrixDestinationCache::bind(const juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < routeValues.size(); ++i)
    {
        const auto& ids = ZorvModIds::routes[i];
        routeValues[i] = {tree.getRawParameterValue(ids.enabled), tree.getRawParameterValue(ids.source),
                          tree.getRawParameterValue(ids.destination), tree.getRawParameterValue(ids.amount)};
    }
    boundTree = &tree;
}

void MatrixDestinationCache::rebuild(const juce::AudioProcessorValueTreeState& tree, juce::uint32 nowMs)
{
    if (boundTree != &tree)
        bind(tree);

    amounts.fill(0.0f);
    routed.fill(false);
    veskRouted.fill(false);

    for (const auto& route : routeValues)
    {
        if (route.enabled == nullptr || route.destination == nullptr || route.enabled->load() < 0.5f)
            continue;
        const int t = static_cast<int>(std::nearbyint(route.destination->load()));
        if (t < 1 || t >= numDestinations)
            continue;
        const auto index = static_cast<size_t>(t);
        routed[index] = true;
        if (route.amount != nullptr)
            amounts[index] += route.amount->load();
        // A route with source Off still counts as routed; only Vesk is told apart.
        if (route.source != nullptr && static_cast<int>(std::nearbyint(route.source->load())) == veskModulationSource)
            veskRouted[index] = true;
    }

    // Limited after the sum, not per route: 0.8 + 0.7 - 0.6 gives 0.9, where limiting along the
    // way would give 0.4.
    for (auto& amount : amounts)
        amount = juce::jlimit(-1.0f, 1.0f, amount);
    lastBuildMs = nowMs;
    valid = true;
}
