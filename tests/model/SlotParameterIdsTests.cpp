/*
 * Pins the texts and numbers built from a slot, an effect type and a parameter id: identifiers,
 * titles, section names and display names, together with the range used for tuning. Slots count
 * from 0 in calls and from 1 in texts, and most look-ups pull an out-of-range slot or type to the
 * nearest end, while an unknown id gives an empty string. The last test calls the same functions
 * under an allocation guard, after a first use has built their tables.
 */
#include <gtest/gtest.h>

#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "tests/support/AllocationGuard.h"

#include <cmath>

TEST(SlotParameterIds, SlotParameterIdCases)
{
    struct Case
    {
        int slot;
        int type;
        const char* id;
        const char* expected;
    };
    // Slots clamp to 0..9 and appear as two digits from 01, so 12 becomes slot10. Types clamp too:
    // -5 reads as aperture and 99 as panner. The id is never adjusted: one that is null, empty,
    // unknown to the type or in another case gives an empty string.
    const Case cases[] = {
        {0, 0, "cutoff", "slot01_aperture_cutoff"},
        {-1, 0, "cutoff", "slot01_aperture_cutoff"},
        {12, 0, "cutoff", "slot10_aperture_cutoff"},
        {0, -5, "cutoff", "slot01_aperture_cutoff"},
        {9, 18, "step16", "slot10_trancegate_step16"},
        {4, 99, "msBalance", "slot05_panner_msBalance"},
        {2, 8, "longDivision", "slot03_afterimage_longDivision"},
        {2, 30, "longDivision", ""},  // type 30 counts as 23, which has no such record
        {2, 9, "longDivision", ""},
        {0, 1, "Tune", ""},            // exact comparison
        {0, 1, "tune", "slot01_comb_tune"},
        {0, 3, "cutoff", ""},
        {0, 0, "", ""},
        {0, 0, nullptr, ""},
        {6, 12, "feedback", "slot07_doubler_feedback"},
    };
    // A null id is replaced in the message because streaming a null char pointer is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(slotParameterId(c.slot, c.type, c.id), juce::String(c.expected))
            << c.slot << "/" << c.type << "/" << (c.id != nullptr ? c.id : "null");

    EXPECT_EQ(slotParameterIdCopy(1, 16, "delay"), "slot02_granular_delay");
    // Same record, same shared string.
    EXPECT_EQ(&slotParameterId(3, 5, "decay"), &slotParameterId(3, 5, "decay"));
}

TEST(SlotParameterIds, PerSlotIdentifiersClampTheSlot)
{
    EXPECT_EQ(slotBypassParameterId(0), "slot01Bypass");
    EXPECT_EQ(slotBypassParameterId(-4), "slot01Bypass");
    EXPECT_EQ(slotBypassParameterId(9), "slot10Bypass");
    EXPECT_EQ(slotBypassParameterIdCopy(15), "slot10Bypass");
    EXPECT_EQ(slotLockParameterId(4), "slot05Lock");
    EXPECT_EQ(slotLockParameterId(100), "slot10Lock");
    EXPECT_EQ(slotTypePropertyId(-1), "slot01Type");
    EXPECT_EQ(slotTypePropertyId(9), "slot10Type");
    // The highest slot index is 9, so 10 is already out of range.
    EXPECT_EQ(clampSlotIndex(-1), 0);
    EXPECT_EQ(clampSlotIndex(5), 5);
    EXPECT_EQ(clampSlotIndex(10), 9);
}

TEST(SlotParameterIds, TypeNamesTitlesAndSections)
{
    EXPECT_STREQ(effectTypeId(-3), "aperture");
    EXPECT_STREQ(effectTypeId(18), "trancegate");
    EXPECT_STREQ(effectTypeId(99), "panner");
    EXPECT_STREQ(effectTypeTitle(-1), "APERTURE FILTER");
    EXPECT_STREQ(effectTypeTitle(4), "RING");
    EXPECT_STREQ(effectTypeTitle(99), "MULTIBAND PANNER");

    EXPECT_EQ(effectSectionNames(7), juce::StringArray({"CORE", "PROGRESSION"}));
    EXPECT_EQ(effectSectionNames(8), juce::StringArray({"CORE", "CHARACTER", "GATE"}));
    EXPECT_EQ(effectSectionNames(9), juce::StringArray({"CORE", "GRAVITY", "GATE"}));
    EXPECT_EQ(effectSectionNames(16), juce::StringArray({"CORE", "GRAINS"}));
    EXPECT_EQ(effectSectionNames(18), juce::StringArray({"CORE", "PATTERN"}));
    // -1 and 99 test the clamping at both ends, while 6, 10, 17 and 19 sit right beside types with
    // a second section, where a shift by one would show.
    for (int type : {-1, 0, 6, 10, 17, 19, 23, 24, 99})
        EXPECT_EQ(effectSectionNames(type), juce::StringArray("CORE")) << type;
}

TEST(SlotParameterIds, DisplayNamesAndTuneParameters)
{
    const auto* cutoff = findEffectParameterSpec(0, "cutoff");
    ASSERT_NE(cutoff, nullptr);
    // The last part of the name comes from the record passed in and is not looked up under the
    // type: further down, type 0's cutoff record is combined with type 40 and still reads CUTOFF.
    EXPECT_EQ(slotParameterDisplayName(0, 0, *cutoff), "Slot 1 / APERTURE FILTER / CUTOFF");
    const auto* delay = findEffectParameterSpec(16, "delay");
    EXPECT_EQ(slotParameterDisplayName(9, 16, *delay), "Slot 10 / GRANULAR DELAY / DELAY");
    // The title clamps the type; the slot number is written as given.
    EXPECT_EQ(slotParameterDisplayName(11, 40, *cutoff), "Slot 12 / MULTIBAND PANNER / CUTOFF");

    // Both the type and the exact id decide: type 0 is refused with the same id, and so is type 1
    // with a capital letter.
    EXPECT_TRUE(isTuneParameter(1, "tune"));
    EXPECT_TRUE(isTuneParameter(5, "tune"));
    EXPECT_FALSE(isTuneParameter(0, "tune"));
    EXPECT_FALSE(isTuneParameter(1, "Tune"));
    EXPECT_FALSE(isTuneParameter(5, nullptr));
}

TEST(SlotParameterIds, ExtendedTuneRangeMapsAndSnaps)
{
    const auto range = ZorvEffects::extendedTuneRange();
    EXPECT_EQ(range.start, 22.0f);
    EXPECT_EQ(range.end, 8000.0f);

    // Inner range: 35..8000 with 440 at its middle, value = 35 + 7965 * q^(1/skew).
    const double innerSkew = std::log(0.5) / std::log(405.0 / 7965.0);
    // Inverts the skew for a position q within the inner range: q = 0.5 gives 35 + 405 = 440 Hz,
    // and q = 0.75 about 2348 Hz.
    auto inner = [&](double q) { return 35.0 + 7965.0 * std::pow(q, 1.0 / innerSkew); };

    struct Point
    {
        float normalised;
        double value;
    };
    // The first 0.092 of the travel rises geometrically from 22 to 35 Hz, so its halfway point
    // 0.046 is 22 * sqrt(35 / 22), about 27.7 Hz. The other 0.908 covers the inner range: 0.092 +
    // 0.908 * 0.5 = 0.546 lands on 440 Hz, and 0.773 is q = 0.75.
    const Point points[] = {
        {0.0f, 22.0},
        {0.046f, 22.0 * std::pow(35.0 / 22.0, 0.5)},
        {0.092f, 35.0},
        {0.546f, 440.0},
        {0.773f, inner(0.75)},
        {1.0f, 8000.0},
    };
    for (const auto& p : points)
    {
        // The tolerance in Hz grows with the value, since a fixed one would be too loose at 22 or
        // too tight at 8000; positions share one absolute tolerance.
        EXPECT_NEAR(range.convertFrom0to1(p.normalised), p.value, p.value * 1.0e-4) << p.normalised;
        EXPECT_NEAR(range.convertTo0to1(static_cast<float>(p.value)), p.normalised, 1.0e-4) << p.value;
    }
    // Positions outside 0..1 and frequencies outside 22..8000 end at the nearest limit instead of
    // being extrapolated.
    EXPECT_NEAR(range.convertFrom0to1(-0.5f), 22.0f, 1.0e-4f);
    EXPECT_NEAR(range.convertFrom0to1(1.5f), 8000.0f, 0.01f);
    EXPECT_EQ(range.convertTo0to1(10.0f), 0.0f);
    EXPECT_NEAR(range.convertTo0to1(9000.0f), 1.0f, 1.0e-6f);

    // Legal values lie 0.01 Hz apart, so 440.126 goes up to 440.13 and 22.004 down to 22; values
    // beyond the ends are clamped.
    EXPECT_FLOAT_EQ(range.snapToLegalValue(22.004f), 22.0f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(440.126f), 440.13f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(5.0f), 22.0f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(9000.0f), 8000.0f);

    // The mapping never falls; just above 35 Hz the inner curve is flat to float precision.
    float previous = range.convertFrom0to1(0.0f);
    for (int i = 1; i <= 1000; ++i)
    {
        const auto v = range.convertFrom0to1(static_cast<float>(i) / 1000.0f);
        ASSERT_GE(v, previous) << i;
        // Strict growth is asked for below 0.092 alone. At i = 93 the inner curve adds about
        // 1.5e-9 Hz to 35, far less than the 3.8e-6 between neighbouring floats there, so equal
        // results are right.
        if (i < 92)
        {
            ASSERT_GT(v, previous) << i;
        }
        previous = v;
    }
    // The loop would also accept a curve that stayed flat above 0.092, so a real rise is checked
    // across a wider gap.
    EXPECT_GT(range.convertFrom0to1(0.2f), range.convertFrom0to1(0.15f));
}

TEST(SlotParameterIds, IdentifierFunctionsAllocateNothingOnceBuilt)
{
    // First use builds the tables.
    (void) slotParameterId(0, 0, "cutoff");
    (void) effectSectionNames(7);
    (void) modulationDestinationNames();
    const auto* spec = findEffectParameterSpec(18, "prob16");
    ASSERT_NE(spec, nullptr);

    // From here to the check of the guard, results are summed in an int, which keeps test messages
    // and their allocations out of the measured stretch.
    zorv::test::AllocationGuard guard;
    int found = 0;
    // Twelve slots, with one out of range at each end so that the clamping paths are measured too.
    for (int slot = -1; slot <= 10; ++slot)
    {
        found += slotParameterId(slot, 18, "prob16").isNotEmpty() ? 1 : 0;
        found += slotParameterId(slot, 8, "longDivision").isNotEmpty() ? 1 : 0;
        // A failed look-up counts as a hit here, because the path for an unknown id must not
        // allocate either.
        found += slotParameterId(slot, 3, "nothing").isEmpty() ? 1 : 0;
        found += slotBypassParameterId(slot).isNotEmpty() ? 1 : 0;
        const auto lock = slotLockParameterId(slot);
        const auto type = slotTypePropertyId(slot);
        found += (lock.isNotEmpty() && type.isNotEmpty()) ? 1 : 0;
        found += clampSlotIndex(slot) >= 0 ? 1 : 0;
    }
    found += effectTypeId(40)[0] != '\0' ? 1 : 0;
    found += effectTypeTitle(-2)[0] != '\0' ? 1 : 0;
    found += effectSectionNames(8).size();
    found += isTuneParameter(5, "tune") ? 1 : 0;
    found += findEffectParameterSpec(18, "gateLengthMode") != nullptr ? 1 : 0;
    found += findEffectParameterSpecByNumber(16, 60) != nullptr ? 1 : 0;
    found += slotDestinationId(3, 25) > 0 ? 1 : 0;
    int slot = 0, number = 0;
    found += decodeSlotDestination(733, slot, number) ? 1 : 0;
    found += slotTypeHasDestination(20, 66) ? 1 : 0;
    found += genericParameterName(50)[0] != '\0' ? 1 : 0;
    EXPECT_TRUE(guard.clean()) << guard.allocations() << " allocations, " << guard.frees() << " frees";
    // Each of the 12 slots adds 6. The calls after the loop add 12: three section names for type 8
    // and one for each of nine other checks. A new call above has to be added to this sum.
    EXPECT_EQ(found, 12 * 6 + 12);
    // Comes last because GTEST_SKIP leaves the test: the count of results is still checked where
    // allocations cannot be observed.
    if (!zorv::test::allocationHooksActive())
        GTEST_SKIP() << "allocation hooks unavailable on this platform";
}
