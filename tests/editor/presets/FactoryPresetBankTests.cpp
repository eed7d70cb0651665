/*
 * Builds preset banks as byte strings in memory, feeds them to loadFactoryBank and checks the
 * entries that come back. A bank here is an 8-byte magic, a 4-byte record count and then the
 * records, each with a 2-byte name length, a 4-byte data length, the name and the data, with
 * numbers stored low byte first. Most tests go through parse, which starts from a list that
 * already holds an entry, so an empty result also shows that a refused bank clears the list. A
 * bank is taken whole or not at all.
 */
#include "editor/presets/FactoryPresetBank.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Record
{
    std::string name;
    std::string data;
};

// Writes the low byte first: 0x0102 in two bytes becomes 02 01. Bits above the requested width are
// dropped silently, so a name must stay below 65536 bytes for its length to be true.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The count is passed apart from the records so that a bank can promise more or fewer than it
// holds.
std::string makeBank(const std::vector<Record>& records, std::uint32_t count, const std::string& magic = "ZVPBANK1")
{
    std::string bank = magic;
    putLittleEndian(bank, count, 4);
    for (const auto& r : records)
    {
        putLittleEndian(bank, static_cast<std::uint32_t>(r.name.size()), 2);
        putLittleEndian(bank, static_cast<std::uint32_t>(r.data.size()), 4);
        bank += r.name;
        bank += r.data;
    }
    return bank;
}

std::string makeBank(const std::vector<Record>& records)
{
    return makeBank(records, static_cast<std::uint32_t>(records.size()));
}

std::vector<FactoryPresetEntry> parse(const std::string& bank)
{
    std::vector<FactoryPresetEntry> entries;
    entries.emplace_back(); // whatever was listed before goes
    loadFactoryBank(bank.data(), bank.size(), entries);
    return entries;
}

std::string dataOf(const FactoryPresetEntry& e)
{
    // An entry without data has a null pointer, so the string is built from the pointer only when
    // there is a size.
    return e.size == 0 ? std::string() : std::string(e.data.get(), e.size);
}
} // namespace

TEST(FactoryPresetBank, ReadsRecordsInBankOrderWithOwnCopiesAndIgnoresTrailingBytes)
{
    auto bank = makeBank({{"Beat - One", "VC2!abc"}, {"", "xyz"}, {"Drone - \xc3\x9f", ""}});
    bank += "trailing garbage that is no record";
    auto entries = parse(bank);
    bank.assign(bank.size(), '\0'); // the entries hold copies, not views into the bank

    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Beat - One");
    EXPECT_EQ(dataOf(entries[0]), "VC2!abc");
    EXPECT_TRUE(entries[1].name.isEmpty());
    EXPECT_EQ(dataOf(entries[1]), "xyz");
    EXPECT_EQ(entries[2].name, juce::String::fromUTF8("Drone - \xc3\x9f"));
    EXPECT_EQ(entries[2].size, 0u);
    EXPECT_EQ(entries[2].data.get(), nullptr);
}

TEST(FactoryPresetBank, CountLimitIs2048Records)
{
    const std::vector<Record> many(2049, Record{"n", "d"});
    // The iterator pair leaves out one record, which gives exactly 2048; one more refuses the
    // whole bank instead of cutting it to the limit.
    EXPECT_EQ(parse(makeBank({many.begin(), many.end() - 1})).size(), 2048u);
    EXPECT_TRUE(parse(makeBank(many)).empty());
    // A huge count with nothing behind it is refused before anything is reserved for it.
    EXPECT_TRUE(parse(makeBank({}, 0xffffffffu)).empty());
    EXPECT_TRUE(parse(makeBank({}, 0)).empty());
}

TEST(FactoryPresetBank, DamagedBanksGiveAnEmptyListAndNeverReadPastTheEnd)
{
    const auto good = makeBank({{"Beat - A", "1234"}, {"Beat - B", "5678"}});
    ASSERT_EQ(parse(good).size(), 2u);

    struct Case
    {
        const char* what;
        std::string bank;
    };
    // The good bank has 12 header bytes and two records of 18, 48 in total. The header cut leaves
    // 33 bytes, three into the second record's six-byte header; the name cut leaves 39, three into
    // its eight-byte name.
    const std::vector<Case> cases{
        {"wrong magic", makeBank({{"Beat - A", "1234"}}, 1, "ZVPBANK2")},
        {"magic only", std::string("ZVPBANK1")},
        {"empty", std::string()},
        {"count promises one more record", makeBank({{"Beat - A", "1234"}, {"Beat - B", "5678"}}, 3)},
        {"record header cut", good.substr(0, good.size() - 4 - 8 - 3)},
        {"data cut short", good.substr(0, good.size() - 1)},
        {"name cut short", good.substr(0, 12 + 6 + 8 + 4 + 6 + 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(parse(c.bank).empty());
    }

    // Lengths near the type limits must not wrap the bounds checks.
    auto hugeData = makeBank({{"A", "1"}});
    // The first record starts at offset 12: two bytes of name length, then four of data length,
    // which become 0xffffffff here.
    hugeData[12 + 2] = hugeData[12 + 3] = hugeData[12 + 4] = hugeData[12 + 5] = '\xff';
    EXPECT_TRUE(parse(hugeData).empty());
    auto hugeName = makeBank({{"A", "1"}});
    hugeName[12] = hugeName[12 + 1] = '\xff';
    EXPECT_TRUE(parse(hugeName).empty());
}

TEST(FactoryPresetBank, NamesThatAreNotUtf8StaySafe)
{
    const auto entries = parse(makeBank({{std::string("Beat \xff\xfe - X", 12), "d"}}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].name.startsWith("Beat "));
    EXPECT_TRUE(entries[0].name.endsWith(" - X"));
}

TEST(FactoryPresetBank, EveryPrefixOfAGoodBankIsWholeOrEmpty)
{
    const auto good = makeBank({{"Beat - A", "1234"}, {"", ""}, {"Vocal - C", "xy"}});
    // A cut exactly between two records also gives nothing, because the count still promises
    // three.
    for (size_t length = 0; length < good.size(); ++length)
    {
        std::vector<FactoryPresetEntry> entries;
        loadFactoryBank(good.data(), length, entries);
        EXPECT_TRUE(entries.empty()) << length;
    }
}
