/*
 * Pins down the numbering of modulation destinations: slot and parameter number to identifier, the
 * way back, the display names, and the older destinations that map onto slot ones. The identifiers
 * form one flat range in which 0 is "Off", 3 to 53 are legacy entries, 54 to 793 belong to ten
 * slots and 794 is global. The tests combine the functions, so that a legacy entry is turned into
 * a slot and number and then encoded by slotDestinationId. Fixed numbers stand beside the round
 * trips because an encoder and decoder that shifted together would still agree with each other.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"

TEST(ModulationDestinations, SlotDestinationIdCases)
{
    struct Case
    {
        int slot;
        int number;
        int expected;
    };
    // Numbers 1 to 64 lie in blocks of 65 per slot: 54 + 65 * slot + number, so slot 1 number 5
    // gives 54 + 65 + 5 = 124. Numbers 65 to 73 follow in runs of ten, one entry per slot: 704 +
    // 10 * (number - 65) + slot, so slot 3 number 66 gives 704 + 10 + 3 = 717. A slot outside 0 to
    // 9 or a number outside 1 to 73 gives 0, the "Off" entry.
    const Case cases[] = {
        {0, 1, 55},   {9, 64, 703}, {3, 65, 707}, {3, 66, 717}, {0, 67, 724}, {9, 73, 793}, {9, 67, 733},
        {1, 1, 120},  {1, 5, 124},  {10, 1, 0},   {-1, 1, 0},   {0, 0, 0},    {0, 74, 0},   {0, -3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotDestinationId(c.slot, c.number), c.expected) << c.slot << "/" << c.number;
}

TEST(ModulationDestinations, EncodeAndDecodeRoundTripForEverySlotAndNumber)
{
    // One flag per identifier, to prove that no two pairs of slot and number share one.
    std::vector<bool> seen(numModulationDestinations, false);
    for (int slot = 0; slot < 10; ++slot)
    {
        for (int number = 1; number <= 73; ++number)
        {
            const int id = slotDestinationId(slot, number);
            // These two bounds stop the test on failure, because the identifier indexes the flags
            // next.
            ASSERT_GE(id, 54) << slot << "/" << number;
            ASSERT_LE(id, 793) << slot << "/" << number;
            EXPECT_FALSE(seen[static_cast<size_t>(id)]) << "identifier used twice: " << id;
            seen[static_cast<size_t>(id)] = true;
            // Starts from -1, which no valid pair contains, so a decoder that leaves an output
            // unwritten is noticed.
            int decodedSlot = -1, decodedNumber = -1;
            EXPECT_TRUE(decodeSlotDestination(id, decodedSlot, decodedNumber)) << id;
            EXPECT_EQ(decodedSlot, slot) << id;
            EXPECT_EQ(decodedNumber, number) << id;
        }
    }
    // Every identifier 54..793 but the ten reserved entries is a slot destination.
    int used = 0;
    for (int id = 54; id <= 793; ++id)
        used += seen[static_cast<size_t>(id)] ? 1 : 0;
    // There are 793 - 54 + 1 = 740 identifiers in the range, and 10 slots times 73 numbers use 730
    // of them. The ten left over are the first entry of each slot block: 54, 119 and so on up to
    // 639.
    EXPECT_EQ(used, 740 - 10);
}

TEST(ModulationDestinations, DecodeRejectsWhatIsNoSlotDestination)
{
    struct Case
    {
        int id;
        bool valid;
        int slot;
        int number;
    };
    // A reserved entry is refused but still writes its slot and number 0: 119 is 54 + 65, hence
    // slot 1, number 0. The pairs 703 and 704, then 723 and 733, cover the change from slot blocks
    // to runs of ten and the runs themselves.
    const Case cases[] = {
        {54, false, 0, 0},  {119, false, 1, 0}, {120, true, 1, 1},  {703, true, 9, 64},
        {704, true, 0, 65}, {723, true, 9, 66}, {733, true, 9, 67}, {793, true, 9, 73},
    };
    for (const auto& c : cases)
    {
        // The start value -7 matches no expected output, so the checks below show that the decoder
        // wrote both, even for the refused entries.
        int slot = -7, number = -7;
        EXPECT_EQ(decodeSlotDestination(c.id, slot, number), c.valid) << c.id;
        EXPECT_EQ(slot, c.slot) << c.id;
        EXPECT_EQ(number, c.number) << c.id;
    }
    for (int id : {794, 795, 53, 2, 0, -1, 100000})
    {
        int slot = -7, number = -7;
        EXPECT_FALSE(decodeSlotDestination(id, slot, number)) << id;
    }
    // Below 54 and above the table the outputs stay untouched.
    int slot = -7, number = -7;
    decodeSlotDestination(53, slot, number);
    EXPECT_EQ(slot, -7);
    EXPECT_EQ(number, -7);
}

TEST(ModulationDestinations, NamesInIdentifierOrder)
{
    const auto& names = modulationDestinationNames();
    // Identifiers 0 to 794 need 795 names; a wrong count stops the test before the names are
    // indexed.
    ASSERT_EQ(names.size(), 795);
    EXPECT_EQ(names[0], "Off");
    EXPECT_EQ(names[1], "Global Input");
    EXPECT_EQ(names[2], "Global Output");
    EXPECT_EQ(names[3], "Legacy Aperture Mix");
    EXPECT_EQ(names[8], "Legacy Comb Tune");
    EXPECT_EQ(names[41], "Legacy Ring Waveform");
    EXPECT_EQ(names[53], "Legacy Corrode Clip Level");
    // Names count slots from 1 while identifiers count them from 0, so identifier 54 in slot 0
    // reads "Slot 1".
    EXPECT_EQ(names[54], "Slot 1 Reserved");
    EXPECT_EQ(names[55], "Slot 1 Mix");
    EXPECT_EQ(names[56], "Slot 1 Cutoff");
    EXPECT_EQ(names[119], "Slot 2 Reserved");
    EXPECT_EQ(names[124], "Slot 2 Tune");
    EXPECT_EQ(names[703], "Slot 10 Stereo");
    // From here on neighbouring entries share a parameter and differ in slot, the reverse of the
    // blocks before.
    EXPECT_EQ(names[704], "Slot 1 I|O");
    EXPECT_EQ(names[713], "Slot 10 I|O");
    EXPECT_EQ(names[714], "Slot 1 Beat");
    EXPECT_EQ(names[724], "Slot 1 Decel / Accel");
    EXPECT_EQ(names[733], "Slot 10 Decel / Accel");
    EXPECT_EQ(names[734], "Slot 1 Mid");
    EXPECT_EQ(names[793], "Slot 10 M/S Balance");
    EXPECT_EQ(names[794], "Global VESK");

    // Each slot destination's name is its slot and generic name.
    for (int slot = 0; slot < 10; ++slot)
        for (int number = 1; number <= 73; ++number)
            EXPECT_EQ(names[slotDestinationId(slot, number)],
                      "Slot " + juce::String(slot + 1) + " " + genericParameterName(number));
}

TEST(ModulationDestinations, GenericNamesAndLegacyDestinations)
{
    EXPECT_STREQ(genericParameterName(1), "Mix");
    EXPECT_STREQ(genericParameterName(26), "Gate On/Off");
    EXPECT_STREQ(genericParameterName(50), "Step Length");
    EXPECT_STREQ(genericParameterName(64), "Stereo");
    EXPECT_STREQ(genericParameterName(65), "I|O");
    EXPECT_STREQ(genericParameterName(73), "M/S Balance");
    // Numbers just outside 1 to 73 give the text "Off" rather than a null pointer.
    for (int n : {0, 74, -1})
        EXPECT_STREQ(genericParameterName(n), "Off") << n;

    EXPECT_EQ(findLegacyDestination(2), nullptr);
    EXPECT_EQ(findLegacyDestination(54), nullptr);
    const auto* combTune = findLegacyDestination(8);
    ASSERT_NE(combTune, nullptr);
    EXPECT_STREQ(combTune->name, "Legacy Comb Tune");
    // The legacy record holds a slot and a generic number, not an identifier: slot 1 with number 5
    // encodes to 124.
    EXPECT_EQ(slotDestinationId(combTune->slot, combTune->genericNumber), 124);
    EXPECT_EQ(slotDestinationId(findLegacyDestination(30)->slot, findLegacyDestination(30)->genericNumber), 597);
    EXPECT_EQ(slotDestinationId(findLegacyDestination(53)->slot, findLegacyDestination(53)->genericNumber), 262);

    // Old destinations and the slot destinations they become.
    const std::pair<int, int> migrated[] = {{3, 55},   {8, 124},  {16, 259}, {23, 461}, {30, 597}, {31, 580},
                                            {37, 655}, {41, 329}, {44, 395}, {48, 600}, {50, 602}, {53, 262}};
    for (const auto& [old, target] : migrated)
    {
        const auto mapped = legacyGenericNumber(old);
        EXPECT_EQ(slotDestinationId(mapped.slot, mapped.genericNumber), target) << old;
    }
    // Destinations that are not legacy ones, slot identifiers included, give slot -1 and number 0,
    // a pair that slotDestinationId turns into 0.
    for (int other : {0, 1, 2, 54, 794, -5})
    {
        const auto mapped = legacyGenericNumber(other);
        EXPECT_EQ(mapped.genericNumber, 0) << other;
        EXPECT_EQ(mapped.slot, -1) << other;
    }

    // Every legacy destination moved a parameter that its slot's effect type still has:
    // the effect of legacy index i sat in slot i and had type i.
    for (int d = firstLegacyDestination; d <= lastLegacyDestination; ++d)
    {
        const auto* legacy = findLegacyDestination(d);
        ASSERT_NE(legacy, nullptr);
        EXPECT_TRUE(slotTypeHasDestination(legacy->slot, legacy->genericNumber)) << d;
    }
}

TEST(ModulationDestinations, TypesOfferTheirDestinations)
{
    // The first argument is an effect type, not a slot, and the second a generic number. Close
    // pairs show that the answer depends on the type: type 20 offers 66 and type 19 does not.
    // Number 0 is refused because it names no parameter.
    EXPECT_TRUE(slotTypeHasDestination(20, 66));
    EXPECT_FALSE(slotTypeHasDestination(19, 66));
    EXPECT_TRUE(slotTypeHasDestination(0, 65));
    EXPECT_TRUE(slotTypeHasDestination(23, 65));
    EXPECT_TRUE(slotTypeHasDestination(0, 2));
    EXPECT_FALSE(slotTypeHasDestination(1, 2));
    EXPECT_TRUE(slotTypeHasDestination(22, 67));
    EXPECT_TRUE(slotTypeHasDestination(23, 73));
    EXPECT_FALSE(slotTypeHasDestination(18, 50));
    EXPECT_FALSE(slotTypeHasDestination(0, 0));
}
