#pragma once

#include "model/ModulationIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

// A snapshot of the 32 matrix routes for the editor's frequent questions (is a destination
// routed, by Vesk, with how much): rebuilt at most every 40 ms unless it is marked stale.
class MatrixDestinationCache
{
public:
    static constexpr int numDestinations = 795;
    static constexpr juce::uint32 rebuildIntervalMs = 40;

    using Clock = std::function<juce::uint32()>;

    // The framework's millisecond counter unless a test hands in its own.
    void setClock(Clock newClock) { clock = std::move(newClock); }
    juce::uint32 now() const { return clock ? clock() : juce::Time::getMillisecondCounter(); }

    void invalidate() noexcept { valid = false; }
    bool isValid() const noexcept { return valid; }
    // Unsigned arithmetic: the counter's wrap-around needs no special case.
    bool needsRebuild(juce::uint32 nowMs) const noexcept { return !valid || nowMs - lastBuildMs >= rebuildIntervalMs; }

    void rebuild(const juce::AudioProcessorValueTreeState& tree, juce::uint32 nowMs);

    // Callers pass destinations 1..794.
    bool isRouted(int destination) const noexcept { return routed[static_cast<size_t>(destination)]; }
    bool isVeskRouted(int destination) const noexcept { return veskRouted[static_cast<size_t>(destination)]; }
    float getAmount(int destination) const noexcept { return amounts[static_cast<size_t>(destination)]; }
    juce::uint32 getLastBuildMs() const noexcept { return lastBuildMs; }

private:
    std::array<float, numDestinations> amounts{};
    std::array<bool, numDestinations> routed{};
    std::array<bool, numDestinations> veskRouted{};
    // The routes' values, looked up by name once per tree: a rebuild runs on every editor tick.
    struct RouteValues
    {
        const std::atomic<float>* enabled = nullptr;
        const std::atomic<float>* source = nullptr;
        const std::atomic<float>* destination = nullptr;
        const std::atomic<float>* amount = nullptr;
    };
    void bind(const juce::AudioProcessorValueTreeState& tree);

    std::array<RouteValues, numModulationRoutes> routeValues{};
    const juce::AudioProcessorValueTreeState* boundTree = nullptr;
    juce::uint32 lastBuildMs = 0;
    bool valid = false;
    Clock clock;
};
