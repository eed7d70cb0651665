/*
 * Pins both directions between numbers and the text of a value: formatting with decimals and a
 * unit, and reading back what a user typed. Text that yields no finite number leaves the current
 * value in place.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"
#include "model/ValueText.h"
#include "tests/support/ExactlyEqual.h"

#include <limits>

TEST(ValueText, DecimalsUnitAndTrimmedZeros)
{
    // Spare zeros go but one decimal stays, so 12.5 at two decimals shows "12.5" and 3 shows
    // "3.0". Zero decimals does not round a fraction away: 1/3 shows "0.333333". A negative count
    // works like zero for 7.
    const struct
    {
        double value;
        int decimals;
        const char* suffix;
        const char* shown;
    } cases[] = {
        {15000.0, 0, " Hz", "15000 Hz"}, {12.5, 2, " Hz", "12.5 Hz"}, {3.0, 2, "", "3.0"},
        {0.05, 2, "", "0.05"},           {0.5, 2, "", "0.5"},         {-0.25, 2, "", "-0.25"},
        {250.0, 1, " ms", "250.0 ms"},   {-12.0, 1, " dB", "-12.0 dB"}, {7.0, -3, " st", "7 st"},
        {1.0 / 3.0, 0, "", "0.333333"},  {440.0, 2, " Hz", "440.0 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValueText(c.value, c.decimals, c.suffix), juce::String(c.shown)) << c.shown;

    // A catalogue record brings its own unit and decimals.
    const auto* cutoff = findEffectParameterSpec(EffectType::apertureFilter, "cutoff");
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(catalogueValueText(*cutoff, 15000.0), formatValueText(15000.0, cutoff->decimals, cutoff->suffix));
    EXPECT_TRUE(catalogueValueText(*cutoff, 15000.0).endsWith(" Hz"));
}

TEST(ValueText, TypedTextWithoutANumberKeepsTheValue)
{
    // Differs from each number in the texts below, so a result of 7.5 can only mean that the text
    // was refused.
    constexpr double current = 7.5;
    const struct
    {
        const char* text;
        double read;
    } cases[] = {
        {"250 ms", 250.0}, {"  80", 80.0},  {"-.5", -0.5},     {"+3", 3.0},     {"0", 0.0},
        {"12abc", 12.0},   {"abc", current}, {"", current},     {"   ", current}, {"-", current},
        {"x12", current},  {"dB", current},  {"inf", current},  {"nan", current}, {"1e999", current},
        {".", current},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(readTypedNumber(c.text, current), c.read) << '"' << c.text << '"';
        // A changed value means the text began with a number. "1e999" is the exception: it starts
        // with digits but overflows, so the current value stays.
        EXPECT_EQ(startsWithNumber(c.text), ! zorv::test::exactlyEqual(c.read, current) || juce::String(c.text) == "1e999")
            << c.text;
    }
}
