/*
 * Passes blocks of values from one writer to several readers through a ring of atomics indexed by
 * a counter that keeps growing. The release store of the counter in push pairs with the acquire
 * load in read, so a reader that sees the new count also sees the values stored before it. Each
 * reader keeps its own position, and read never changes the ring.
 */
#include "processor/ModulationHistoryRing.h"

#include <algorithm>

void ModulationHistoryRing::push(const std::array<float, numValues>& values, int sampleCount) noexcept
{
    const auto counter = writeCounter.load(std::memory_order_relaxed);
    auto& slot = entries[counter % static_cast<std::uint32_t>(numEntries)];
    for (size_t i = 0; i < static_cast<size_t>(numValues); ++i)
        slot.values[i].store(values[i], std::memory_order_relaxed);
    slot.sampleCount.store(sampleCount, std::memory_order_relaxed);
    writeCounter.store(counter + 1u, std::memory_order_release);
}

int ModulationHistoryRing::read(std::uint32_t& position, Entry* output, int capacity) const noexcept
{
    const auto limit = static_cast<std::uint32_t>(std::clamp(capacity, 0, maxReadCount));
    const auto counter = writeCounter.load(std::memory_order_acquire);
    // Unsigned subtraction stays right when the counter wraps: counter 5 and position 4294967290
    // give 11.
    auto available = counter - position;
    if (available > limit)
    {
        // With counter 3000, position 0 and limit 1984, reading resumes at 1016.
        position = counter - limit;
        available = limit;
    }
    for (std::uint32_t i = 0; i < available; ++i)
    {
        const auto& slot = entries[(position + i) % static_cast<std::uint32_t>(numEntries)];
        for (size_t v = 0; v < static_cast<size_t>(numValues); ++v)
            output[i].values[v] = slot.values[v].load(std::memory_order_relaxed);
        output[i].sampleCount = slot.sampleCount.load(std::memory_order_relaxed);
    }
    position += available;
    return static_cast<int>(available);
}

std::uint32_t ModulationHistoryRing::addReader() noexcept
{
    readerCount.fetch_add(1, std::memory_order_relaxed);
    return writeCounter.load(std::memory_order_acquire);
}

void ModulationHistoryRing::removeReader() noexcept
{
    readerCount.fetch_sub(1, std::memory_order_relaxed);
}
