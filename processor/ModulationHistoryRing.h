#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Per-block values of the nine internal modulation sources (LFO 1..6, Displace, Affect, Alter),
// handed from the audio thread to the editor's live displays without a lock. One writer (the
// audio thread); any number of readers, each with its own position.
class ModulationHistoryRing
{
public:
    static constexpr int numEntries = 2048;
    static constexpr int numValues = 9;
    // Readers stay this far behind the writer, so an entry is never read while it is rewritten.
    static constexpr int maxReadCount = numEntries - 64;

    struct Entry
    {
        std::array<float, numValues> values{};
        int sampleCount = 0;
    };

    ModulationHistoryRing() = default;

    // Audio thread: the values, then the counter with release order.
    void push(const std::array<float, numValues>& values, int sampleCount) noexcept;

    // Copies the entries written since `position` (at most min(capacity, maxReadCount), the
    // newest ones when more are waiting) and advances `position`; returns the count.
    int read(std::uint32_t& position, Entry* output, int capacity) const noexcept;

    std::uint32_t getWriteCounter() const noexcept { return writeCounter.load(std::memory_order_acquire); }

    // A reader registers before its first read and starts at the current write counter.
    std::uint32_t addReader() noexcept;
    void removeReader() noexcept;
    bool hasReaders() const noexcept { return readerCount.load(std::memory_order_relaxed) > 0; }

private:
    struct Slot
    {
        std::array<std::atomic<float>, numValues> values{};
        std::atomic<int> sampleCount{0};
    };

    std::array<Slot, numEntries> entries{};
    std::atomic<std::uint32_t> writeCounter{0};
    std::atomic<int> readerCount{0};
};
