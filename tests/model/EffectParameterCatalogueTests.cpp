/*
 * Checks the effect parameter catalogue from the outside, through its list, section and lookup
 * functions. One test compares the size and make-up of each type's list with a table counted by
 * hand, and another walks through the records of each type and applies the general rules. The rest
 * pin down single facts: what an invalid type gives, the order of the generated list of type 18,
 * chosen values, and the two ways to look up a record. Several checks compare addresses, because
 * the catalogue is expected to hand out the same stored lists and records each time.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "tests/support/ExactlyEqual.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
// One row for each type: the type number, the length of its list, and how that length splits into
// the four kinds. The last four numbers add up to the total, as in type 8, where 12 + 1 + 5 + 4 =
// 22.
struct KindCounts
{
    int type;
    int total;
    int floats;
    int ints;
    int choices;
    int toggles;
};

// Counted by hand from the design tables of the 24 types.
constexpr KindCounts expectedCounts[] = {
    {0, 9, 7, 0, 2, 0},    {1, 7, 7, 0, 0, 0},    {2, 5, 5, 0, 0, 0},    {3, 5, 5, 0, 0, 0},
    {4, 5, 4, 0, 1, 0},    {5, 6, 6, 0, 0, 0},    {6, 5, 5, 0, 0, 0},    {7, 12, 7, 1, 4, 0},
    {8, 22, 12, 1, 5, 4},  {9, 23, 17, 0, 4, 2},  {10, 9, 7, 0, 2, 0},   {11, 9, 6, 1, 2, 0},
    {12, 7, 7, 0, 0, 0},   {13, 9, 8, 1, 0, 0},   {14, 7, 6, 0, 1, 0},   {15, 9, 7, 1, 1, 0},
    {16, 13, 10, 0, 2, 1}, {17, 9, 9, 0, 0, 0},   {18, 41, 36, 0, 3, 2}, {19, 9, 5, 1, 3, 0},
    {20, 10, 6, 2, 2, 0},  {21, 9, 7, 1, 1, 0},   {22, 14, 10, 1, 3, 0}, {23, 16, 12, 0, 2, 2},
};

// Counts the labels in a text divided by bars, which is one more than the number of bars: "-6
// dB|-12 dB|-18 dB|-24 dB" has three bars and four labels. Empty text is handled first, as it
// would otherwise count as one label.
int countLabels(const char* choices)
{
    std::string text(choices);
    if (text.empty())
        return 0;
    int labels = 1;
    for (char c : text)
        labels += (c == '|') ? 1 : 0;
    return labels;
}

// The cast to int drops the fraction, so -3.0 survives the round trip and 0.5 does not. The value
// has to fit into an int.
bool isWhole(float v)
{
    return zorv::test::exactlyEqual(v, static_cast<float>(static_cast<int>(v)));
}
} // namespace

TEST(EffectParameterCatalogue, EachTypeHasItsRecordCountAndKinds)
{
    int total = 0;
    for (const auto& expected : expectedCounts)
    {
        const auto& specs = effectParameterSpecs(expected.type);
        // The total comes from the list itself and the kinds are counted one by one, so a record
        // of an unknown kind shows up both as a failure of its own and as a missing count.
        KindCounts got{expected.type, static_cast<int>(specs.size()), 0, 0, 0, 0};
        for (const auto& spec : specs)
        {
            switch (spec.kind)
            {
                case effectParameterFloat: ++got.floats; break;
                case effectParameterInt: ++got.ints; break;
                case effectParameterChoice: ++got.choices; break;
                case effectParameterToggle: ++got.toggles; break;
                default: ADD_FAILURE() << "unknown kind in type " << expected.type << ": " << spec.id;
            }
        }
        EXPECT_EQ(got.total, expected.total) << "type " << expected.type;
        EXPECT_EQ(got.floats, expected.floats) << "type " << expected.type;
        EXPECT_EQ(got.ints, expected.ints) << "type " << expected.type;
        EXPECT_EQ(got.choices, expected.choices) << "type " << expected.type;
        EXPECT_EQ(got.toggles, expected.toggles) << "type " << expected.type;
        total += got.total;
    }
    // The sum over all rows, which also catches a row dropped from the table above.
    EXPECT_EQ(total, 270);
}

TEST(EffectParameterCatalogue, OutOfRangeTypesGiveTheApertureList)
{
    // Addresses are compared, not contents: an invalid type must give the very list of type 0, not
    // an equal copy. Type 24 is the first one past the end, since the table above runs from 0 to
    // 23.
    const auto& aperture = effectParameterSpecs(0);
    EXPECT_EQ(&effectParameterSpecs(24), &aperture);
    EXPECT_EQ(&effectParameterSpecs(-1), &aperture);
    EXPECT_EQ(&effectParameterSpecs(1000), &aperture);
    ASSERT_EQ(aperture.size(), 9u);
    EXPECT_STREQ(aperture.front().id, "type");
}

TEST(EffectParameterCatalogue, EveryRecordObeysTheRecordRules)
{
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto& specs = effectParameterSpecs(type);
        const auto sections = effectSectionNames(type).size();
        // Both sets start afresh for each type, so ids and numbers need to be unique only within
        // one type; "feedback", for one, appears in several.
        std::set<std::string> ids;
        std::set<int> numbers;
        for (const auto& spec : specs)
        {
            SCOPED_TRACE(std::to_string(type) + ":" + spec.id);
            // Inserting into a set reports false when the entry is already there, which is how a
            // repeat is found.
            EXPECT_TRUE(ids.insert(spec.id).second) << "duplicate id";
            ASSERT_NE(spec.name, nullptr);
            EXPECT_EQ(juce::String(spec.name), juce::String(spec.name).toUpperCase());
            // A unit brings its own leading space, as " Hz" does, so it can be put straight after
            // the number.
            EXPECT_TRUE(spec.suffix[0] == '\0' || spec.suffix[0] == ' ');
            EXPECT_GE(spec.decimals, 0);
            EXPECT_LE(spec.decimals, 2);
            EXPECT_GE(spec.section, 0);
            EXPECT_LT(spec.section, sections);
            EXPECT_LE(spec.minimum, spec.defaultValue);
            EXPECT_GE(spec.maximum, spec.defaultValue);
            EXPECT_NE(spec.genericNumber, 50);
            EXPECT_NE(spec.genericNumber, 65);
            EXPECT_GE(spec.genericNumber, 0);
            EXPECT_LE(spec.genericNumber, 73);
            // Number 0 may repeat, as it does for all the steps of type 18. The other exception is
            // 60 in type 16, which more than one record may carry.
            if (spec.genericNumber != 0 && !(type == 16 && spec.genericNumber == 60))
            {
                EXPECT_TRUE(numbers.insert(spec.genericNumber).second) << "generic number repeats";
            }
            // Number 66 is reserved for a single record, "beat" in type 20.
            if (spec.genericNumber == 66)
            {
                EXPECT_TRUE(type == 20 && std::strcmp(spec.id, "beat") == 0);
            }

            switch (spec.kind)
            {
                // The value of a choice is the index of its label, so it runs in whole steps from
                // 0 to one less than the number of labels: four labels give a maximum of 3. An
                // empty label text cannot pass, because it would ask for a maximum of -1, below
                // the minimum of 0. Spaces beside a bar are refused because they would become part
                // of a label.
                case effectParameterChoice:
                    EXPECT_EQ(spec.minimum, 0.0f);
                    EXPECT_EQ(spec.interval, 1.0f);
                    EXPECT_EQ(spec.maximum, static_cast<float>(countLabels(spec.choices) - 1));
                    EXPECT_TRUE(isWhole(spec.defaultValue));
                    EXPECT_EQ(std::strstr(spec.choices, " |"), nullptr);
                    EXPECT_EQ(std::strstr(spec.choices, "| "), nullptr);
                    break;
                case effectParameterToggle:
                    EXPECT_EQ(spec.minimum, 0.0f);
                    EXPECT_EQ(spec.maximum, 1.0f);
                    EXPECT_EQ(spec.interval, 1.0f);
                    EXPECT_TRUE(zorv::test::exactlyEqual(spec.defaultValue, 0.0f)
                                || zorv::test::exactlyEqual(spec.defaultValue, 1.0f));
                    break;
                case effectParameterInt:
                    EXPECT_EQ(spec.interval, 1.0f);
                    EXPECT_TRUE(isWhole(spec.minimum) && isWhole(spec.maximum) && isWhole(spec.defaultValue));
                    break;
                // Takes the float records. Their label text has to be empty, not null, as the
                // string comparison tells the two apart.
                default:
                    EXPECT_GT(spec.interval, 0.0f);
                    EXPECT_STREQ(spec.choices, "");
                    break;
            }
        }

        // The dry-by-default mix: first everywhere except the Aperture Filter, where it is fifth.
        const size_t mixPosition = type == 0 ? 4 : 0;
        // Stops the test before the index below could run past the end of a short list.
        ASSERT_GT(specs.size(), mixPosition);
        const auto& mix = specs[mixPosition];
        EXPECT_STREQ(mix.id, "mix") << type;
        EXPECT_STREQ(mix.name, "MIX");
        EXPECT_EQ(mix.kind, effectParameterFloat);
        EXPECT_EQ(mix.minimum, 0.0f);
        EXPECT_EQ(mix.maximum, 1.0f);
        EXPECT_FLOAT_EQ(mix.interval, 0.001f);
        EXPECT_EQ(mix.defaultValue, 0.0f);
        EXPECT_EQ(mix.skewCentre, 0.0f);
        EXPECT_EQ(mix.genericNumber, 1);
        EXPECT_EQ(mix.decimals, 2);
        EXPECT_EQ(mix.section, 0);
        // Type 23 is the one whose mix a randomiser must leave alone.
        EXPECT_EQ(mix.randomisable, type != 23) << type;
    }
}

TEST(EffectParameterCatalogue, TranceGateListIsGeneratedInOrder)
{
    const auto& specs = effectParameterSpecs(18);
    // The positions used below rest on this length: seven settings at 0 to 6, the steps at 7 to
    // 22, one toggle position at 23, the probabilities at 24 to 39, and the gate length mode at
    // 40.
    ASSERT_EQ(specs.size(), 41u);
    std::vector<std::string> expected = {"mix", "division", "stepLength", "patternLength", "smooth", "depth",
                                         "autoRandomise"};
    // Ids are padded to two digits, "step01" to "step16", while the names checked further down are
    // not: "STEP 1".
    for (int n = 1; n <= 16; ++n)
        expected.push_back((n < 10 ? "step0" : "step") + std::to_string(n));
    expected.push_back("autoRandomiseBinary");
    for (int n = 1; n <= 16; ++n)
        expected.push_back((n < 10 ? "prob0" : "prob") + std::to_string(n));
    expected.push_back("gateLengthMode");
    for (size_t i = 0; i < specs.size(); ++i)
        EXPECT_EQ(specs[i].id, expected[i]) << i;

    for (int n = 1; n <= 16; ++n)
    {
        // With n counted from 1, the steps are found at 7 to 22 and the probabilities at 24 to 39.
        const auto& step = specs[static_cast<size_t>(6 + n)];
        const auto& prob = specs[static_cast<size_t>(23 + n)];
        EXPECT_EQ(juce::String(step.name), "STEP " + juce::String(n));
        // Every fourth step starts switched on: 1, 5, 9 and 13.
        EXPECT_EQ(step.defaultValue, (n == 1 || n == 5 || n == 9 || n == 13) ? 1.0f : 0.0f) << n;
        EXPECT_EQ(step.section, 1);
        EXPECT_TRUE(step.randomisable);
        EXPECT_EQ(step.genericNumber, 0);
        EXPECT_EQ(juce::String(prob.name), "STEP " + juce::String(n) + " PROBABILITY");
        EXPECT_EQ(prob.defaultValue, 1.0f);
        EXPECT_EQ(prob.section, 0);
        EXPECT_FALSE(prob.randomisable);
    }
    // Generated texts stay put: a later call hands out the same pointers.
    EXPECT_EQ(effectParameterSpecs(18)[7].id, specs[7].id);
    // The lookup must return a pointer into the list itself; step 16 sits at 6 + 16 = 22.
    EXPECT_EQ(findEffectParameterSpec(18, "step16"), &specs[22]);
    EXPECT_EQ(findEffectParameterSpec(18, "stepLength")->section, 1);
    EXPECT_EQ(findEffectParameterSpec(18, "patternLength")->section, 0);
}

TEST(EffectParameterCatalogue, SpotChecksOfRecords)
{
    const auto* cutoff = findEffectParameterSpec(0, "cutoff");
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(cutoff->minimum, 20.0f);
    EXPECT_EQ(cutoff->maximum, 20000.0f);
    EXPECT_EQ(cutoff->defaultValue, 15000.0f);
    EXPECT_EQ(cutoff->skewCentre, 2000.0f);
    EXPECT_STREQ(cutoff->suffix, " Hz");
    EXPECT_EQ(cutoff->genericNumber, 2);

    // The same id can stand for different records in different types, with another name, range or
    // default. The checks down to the gate releases hold such pairs apart, so an entry copied from
    // one type to another would show.
    EXPECT_STREQ(findEffectParameterSpec(0, "bias")->name, "RESONANCE BIAS");
    EXPECT_STREQ(findEffectParameterSpec(1, "bias")->name, "BIAS");
    EXPECT_EQ(findEffectParameterSpec(1, "feedback")->minimum, -0.985f);
    EXPECT_EQ(findEffectParameterSpec(5, "feedback")->minimum, 0.0f);
    EXPECT_EQ(findEffectParameterSpec(12, "feedback")->maximum, 0.6f);
    EXPECT_EQ(findEffectParameterSpec(8, "gateRelease")->minimum, 0.0f);
    EXPECT_EQ(findEffectParameterSpec(9, "gateRelease")->maximum, 3000.0f);
    EXPECT_EQ(findEffectParameterSpec(8, "time")->skewCentre, 0.0f);

    EXPECT_EQ(findEffectParameterSpec(7, "timing")->maximum, 1.0f);
    EXPECT_EQ(findEffectParameterSpec(8, "division")->maximum, 16.0f);
    EXPECT_EQ(findEffectParameterSpec(16, "division")->maximum, 23.0f);
    EXPECT_EQ(findEffectParameterSpec(16, "division")->defaultValue, 4.0f);
    EXPECT_STREQ(findEffectParameterSpec(15, "gainReduction")->choices, "-6 dB|-12 dB|-18 dB|-24 dB");

    // A whole-number record whose range reaches below zero, so code that reads it must not take
    // the minimum to be 0.
    const auto* repeats = findEffectParameterSpec(20, "repeats");
    ASSERT_NE(repeats, nullptr);
    EXPECT_EQ(repeats->kind, effectParameterInt);
    EXPECT_EQ(repeats->minimum, -3.0f);
    EXPECT_EQ(repeats->maximum, 16.0f);
    EXPECT_EQ(repeats->defaultValue, 1.0f);

    // The number belongs to the record and not to the id: "division" has 27 in type 21 but 0 in
    // type 22, where it cannot be found by number.
    EXPECT_EQ(findEffectParameterSpec(21, "division")->genericNumber, 27);
    EXPECT_EQ(findEffectParameterSpec(22, "division")->genericNumber, 0);
    EXPECT_EQ(findEffectParameterSpec(23, "mode")->maximum, 1.0f);

    // Records a randomiser must leave alone.
    const std::pair<int, const char*> fixed[] = {{1, "clickReduction"}, {5, "clickReduction"}, {7, "countMultiplier"},
                                                 {7, "trigger"},        {7, "threshold"},      {8, "freeze"},
                                                 {8, "bbd"},            {9, "freeze"},         {14, "algorithm"},
                                                 {15, "gainReduction"}, {16, "timing"},        {16, "freeze"},
                                                 {22, "engine"},        {22, "window"}};
    for (const auto& [type, id] : fixed)
        EXPECT_FALSE(findEffectParameterSpec(type, id)->randomisable) << type << ":" << id;
    // The counterpart to the list above, where "timing" is fixed for type 16: the flag is set for
    // each type separately.
    EXPECT_TRUE(findEffectParameterSpec(10, "timing")->randomisable);
}

TEST(EffectParameterCatalogue, LookupsByIdentifierAndNumber)
{
    // Upper and lower case count in an id, and a null id gives a null result.
    EXPECT_EQ(findEffectParameterSpec(1, "Tune"), nullptr);
    EXPECT_EQ(findEffectParameterSpec(1, nullptr), nullptr);
    EXPECT_EQ(findEffectParameterSpec(11, "centre")->genericNumber, 34);

    // In type 16 the number 60 may be on several records, so this settles which one the lookup
    // returns.
    const auto* sixty = findEffectParameterSpecByNumber(16, 60);
    ASSERT_NE(sixty, nullptr);
    EXPECT_STREQ(sixty->id, "delay");
    EXPECT_STREQ(findEffectParameterSpecByNumber(20, 66)->id, "beat");
    // A number that exists in one type must not be found through another, and 65 is one the record
    // rules forbid everywhere.
    EXPECT_EQ(findEffectParameterSpecByNumber(19, 66), nullptr);
    EXPECT_EQ(findEffectParameterSpecByNumber(0, 65), nullptr);
    // Number 0 means "no destination"; it must not find the records that carry it.
    EXPECT_EQ(findEffectParameterSpecByNumber(0, 0), nullptr);
    EXPECT_EQ(findEffectParameterSpecByNumber(0, -1), nullptr);
}
