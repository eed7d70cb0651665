/*
 * Pushes numbered entries into a ring and reads them back through a position that the reader
 * itself holds. addReader hands out the starting position; read copies the newest entries and
 * moves the position up to the push counter. The numbers written tell exactly which pushes came
 * back.
 */
#include <gtest/gtest.h>

#include "processor/ModulationHistoryRing.h"

#include <memory>
#include <vector>

namespace
{
// Slot 3 of push 3100 holds 31003, so a value read back names its push.
std::array<float, ModulationHistoryRing::numValues> valuesFor(int k)
{
    std::array<float, ModulationHistoryRing::numValues> v{};
    for (int i = 0; i < ModulationHistoryRing::numValues; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(k * 10 + i);
    return v;
}
} // namespace

TEST(ModulationHistoryRing, ALaggingReaderGetsOnlyTheNewestEntries)
{
    auto ring = std::make_unique<ModulationHistoryRing>();
    auto position = ring->addReader();
    for (int k = 0; k < 3000; ++k)
        ring->push(valuesFor(k), k % 512 + 1);

    std::vector<ModulationHistoryRing::Entry> out(4096);
    // The oldest entry copied is push 3000 - 1984 = 1016. The position still jumps to 3000, so the
    // skipped pushes are not offered later.
    EXPECT_EQ(ring->read(position, out.data(), 4096), 1984);
    EXPECT_EQ(out[0].values[0], valuesFor(3000 - 1984)[0]);
    EXPECT_EQ(out[1983].values[8], valuesFor(2999)[8]);
    EXPECT_EQ(out[1983].sampleCount, 2999 % 512 + 1);
    EXPECT_EQ(position, 3000u);

    // A smaller capacity bounds the copy; the reader then carries on with the next pushes.
    for (int k = 3000; k < 3100; ++k)
        ring->push(valuesFor(k), 64);
    // Pushes 3070 to 3099 come out. 3000 to 3069 are passed over for good, which is why the next
    // read returns just 1.
    EXPECT_EQ(ring->read(position, out.data(), 30), 30);
    EXPECT_EQ(out[0].values[0], valuesFor(3070)[0]);
    ring->push(valuesFor(3100), 64);
    EXPECT_EQ(ring->read(position, out.data(), 30), 1);
    EXPECT_EQ(out[0].values[3], valuesFor(3100)[3]);
    EXPECT_EQ(ring->read(position, out.data(), 30), 0);
}

TEST(ModulationHistoryRing, ALateReaderStartsAtTheCurrentCounter)
{
    auto ring = std::make_unique<ModulationHistoryRing>();
    EXPECT_FALSE(ring->hasReaders());
    for (int k = 0; k < 10; ++k)
        ring->push(valuesFor(k), 1);
    // The position starts at 10, so the ten earlier pushes stay invisible to this reader.
    auto position = ring->addReader();
    EXPECT_TRUE(ring->hasReaders());
    std::vector<ModulationHistoryRing::Entry> out(16);
    EXPECT_EQ(ring->read(position, out.data(), 16), 0);
    ring->push(valuesFor(10), 1);
    EXPECT_EQ(ring->read(position, out.data(), 16), 1);
    EXPECT_EQ(out[0].values[0], 100.0f);
    ring->removeReader();
    EXPECT_FALSE(ring->hasReaders());
}
