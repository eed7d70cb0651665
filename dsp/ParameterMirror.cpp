/*
 * Binds each added parameter to an atomic the caller owns and keeps the two equal. After attach,
 * each tap listens to the tree and writes changes as they come; after attachPolling, the same taps
 * are copied only by refresh. The listened pointer tells the modes apart, and detach removes
 * listeners only when it is set. Attaching empties the list, so add calls come after it.
 */
#include "dsp/ParameterMirror.h"

#include <bit>
#include <cstdint>

void ParameterMirror::attach(juce::AudioProcessorValueTreeState& newTree)
{
    detach();
    tree = &newTree;
    listened = &newTree;
}

void ParameterMirror::attachPolling(const juce::AudioProcessorValueTreeState& newTree) noexcept
{
    jassert(listened == nullptr);
    numTaps = 0;
    tree = &newTree;
}

void ParameterMirror::detach()
{
    if (listened != nullptr)
        for (int i = 0; i < numTaps; ++i)
            listened->removeParameterListener(taps[static_cast<size_t>(i)].id, &taps[static_cast<size_t>(i)]);
    listened = nullptr;
    tree = nullptr;
    numTaps = 0;
}

bool ParameterMirror::add(const char* id, std::atomic<float>& copy)
{
    // The zero also stays when all 448 taps are taken, not only for an unknown id.
    copy.store(0.0f, std::memory_order_relaxed);
    const auto* source = tree != nullptr ? tree->getRawParameterValue(id) : nullptr;
    if (source == nullptr)
        return false;
    jassert(numTaps < capacity);
    if (numTaps >= capacity)
        return false;

    auto& tap = taps[static_cast<size_t>(numTaps++)];
    tap.copy = &copy;
    tap.source = source;
    tap.id = id;
    // Registration comes after the tap is filled in, because a callback on another thread may
    // write through its copy pointer at once.
    if (listened != nullptr)
        listened->addParameterListener(id, &tap);

    // The tree stores a value before it calls its listeners, so a change racing this copy is
    // either read here or delivered to the tap afterwards; repeat until the copy is not stale.
    float seen;
    // Comparing bit patterns lets the loop end on a NaN, which never equals itself as a float.
    do
    {
        seen = source->load(std::memory_order_relaxed);
        copy.store(seen, std::memory_order_relaxed);
    } while (std::bit_cast<std::uint32_t>(source->load(std::memory_order_relaxed)) != std::bit_cast<std::uint32_t>(seen));
    return true;
}

void ParameterMirror::refresh() noexcept
{
    if (listened != nullptr)
        return;
    for (int i = 0; i < numTaps; ++i)
    {
        const auto& tap = taps[static_cast<size_t>(i)];
        tap.copy->store(tap.source->load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
}
