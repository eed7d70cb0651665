/*
 * Checks the note length tables against their own labels: beatsNamedBy() works out a length in
 * beats from a label's text, and each row of the listed tables has to agree with it, so a slip in
 * either the number or the label shows up. The other tests pin the feel and look-up helpers at
 * fixed values, and the choice texts in the effect catalogue character by character.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/NoteDivisions.h"

#include <cctype>
#include <cstring>
#include <span>
#include <string>

namespace
{
// The length a label names, read from its text alone: "a/b" of a whole note (4 beats) or "N bar(s)",
// then a trailing "T" for a triplet, "D" or "." for a dotted length.
double beatsNamedBy(std::string label)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    for (auto& c : label)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // No plain label ends in "t", "d" or ".": "bar" and "bars" end otherwise.
    double feel = 1.0;
    const char last = label.back();
    if (last == 't')
        feel = 2.0 / 3.0;
    if (last == 'd' || last == '.')
        feel = 1.5;
    if (last == 't' || last == 'd' || last == '.')
        label.pop_back();
    // Drops the space left in front of the feel mark: "2 bars d" has become "2 bars " and now ends
    // as "2 bars".
    while (!label.empty() && label.back() == ' ')
        label.pop_back();

    // "2 BARS D" gives 2 * 4 * 1.5 = 12 beats; searching for " bar" finds the plural as well.
    if (const auto bar = label.find(" bar"); bar != std::string::npos)
        return std::stod(label.substr(0, bar)) * 4.0 * feel;
    const auto slash = label.find('/');
    // "1/16T" gives 4 * 1 / 16 * 2/3, a sixth of a beat.
    return 4.0 * std::stod(label.substr(0, slash)) / std::stod(label.substr(slash + 1)) * feel;
}

struct NamedList
{
    const char* name;
    std::span<const NoteDivision> rows;
};

// A table has to be entered here for its rows to be checked; the name serves the failure message.
const NamedList lists[] = {
    {"ratchet", NoteDivisions::ratchet},       {"delay", NoteDivisions::delay},
    {"sweep", NoteDivisions::sweep},           {"granular", NoteDivisions::granular},
    {"tranceGate", NoteDivisions::tranceGate}, {"barberpole", NoteDivisions::barberpole},
    {"shortUnits", NoteDivisions::shortUnits}, {"buffers", NoteDivisions::buffers},
    {"modulatorCycles", NoteDivisions::modulatorCycles},
};
} // namespace

TEST(NoteDivisionTests, EveryLengthIsTheOneItsLabelNames)
{
    for (const auto& list : lists)
        for (const auto& row : list.rows)
            EXPECT_NEAR(row.beats, beatsNamedBy(row.label), 1.0e-12) << list.name << " " << row.label;
}

TEST(NoteDivisionTests, FeelsAndClampedLookUps)
{
    // Feel 0 keeps the length, 1 multiplies it by 1.5 and 2 by 2/3, so 0.75 beats become 0.5.
    EXPECT_EQ(withNoteFeel(0.5, 0), 0.5);
    EXPECT_EQ(withNoteFeel(0.5, 1), 0.75);
    EXPECT_EQ(withNoteFeel(0.75, 2), 0.5);
    EXPECT_EQ(divisionBeats(NoteDivisions::buffers, -1), 1.0);
    EXPECT_EQ(divisionBeats(NoteDivisions::buffers, 2), 4.0);
    EXPECT_EQ(divisionBeats(NoteDivisions::buffers, 99), 8.0);
}

// The texts hosts show and saved sessions were made with stay as they were.
TEST(NoteDivisionTests, EffectDivisionChoicesKeepTheirTexts)
{
    struct Case
    {
        int type;
        const char* id;
        const char* choices;
    };
    // Order, case and spacing all count: "1/128" stays behind "1/4" for type 18, and type 8 writes
    // "2 Bars" where type 9 writes "2 BARS".
    const Case cases[] = {
        {7, "division", "1/64|1/32|1/16T|1/16|1/8T|1/8"},
        {8, "division", "1/32|1/16T|1/16|1/8T|1/16.|1/8|1/4T|1/8.|1/4|1/2T|1/4.|1/2|1 BarT|1/2.|1 Bar|1 Bar.|2 Bars"},
        {9, "gateDivision", "1/32|1/16|1/8|1/4|1/2|1/1|2 BARS|4 BARS"},
        {10, "division", "1/32|1/16|1/8|1/4|1/2|1/1|2 BARS|4 BARS"},
        {11, "division", "1/32|1/16|1/8|1/4|1/2|1/1|2 BARS|4 BARS"},
        {16, "division",
         "1/64|1/32|1/16|1/8|1/4|1/2|1/1|2 BARS|1/64T|1/32T|1/16T|1/8T|1/4T|1/2T|1/1T|2 BARS T|"
         "1/64D|1/32D|1/16D|1/8D|1/4D|1/2D|1/1D|2 BARS D"},
        {18, "division", "1/64|1/32|1/16|1/8|1/4|1/128|1/64T|1/32T|1/16T|1/8T|1/4T|1/64D|1/32D|1/16D|1/8D|1/4D"},
        {19, "division", "1/32|1/32T|1/32D|1/16|1/16T|1/16D|1/8|1/8T|1/8D|1/4|1/4T|1/4D|1/2|1/2T|1/2D|1/1|1/1T|1/1D"},
        {20, "division", "1/64|1/32|1/16|1/8|1/4|1/2"},
        {21, "division", "1/4|1/2|1 BAR|2 BARS"},
        {22, "division", "1/4|1/2|1 BAR|2 BARS"},
    };
    for (const auto& c : cases)
    {
        const auto* spec = findEffectParameterSpec(c.type, c.id);
        ASSERT_NE(spec, nullptr) << c.type << " " << c.id;
        EXPECT_STREQ(spec->choices, c.choices) << "type " << c.type;
    }
}
