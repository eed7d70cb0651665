/*
 * Fills, scales, stores and restores the randomisation profile. Defaults for the per-type values
 * come from the effect type records, so they follow the table rather than constants here. Writing
 * and reading both go through visitProfileValues, which pairs each key with its member and lower
 * bound. Reading starts from the defaults, overlays the numbers the tree holds, and then puts back
 * the defaults of effect types that are newer than the stored version.
 */
#include "processor/RandomisationProfile.h"
#include "model/EffectTypes.h"
#include "model/ModulationSources.h"

#include "processor/ParameterLayout.h"
#include "services/GuardedReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float defaultNudgeAmount = 0.12f;

template <size_t N>
void fill(std::array<float, N>& values, float v)
{
    values.fill(v);
}

// The arrays and single values of the file form, in their written order; one list serves the
// writer and the reader.
template <typename Profile, typename ArrayVisitor, typename ValueVisitor>
void visitProfileValues(Profile& p, ArrayVisitor&& array, ValueVisitor&& value)
{
    // The third argument is the lowest value the reader accepts; the writer ignores it. Only
    // orderBias is signed. With 24 effect types the list covers 5 x 24 + 2 x 6 + 3 x 11 + 4 = 169
    // values, which is numProfileValues, so a new member needs an entry here and a new count.
    array("orderBias", p.orderBias, -1.0f);
    array("allAmount", p.allAmount, 0.0f);
    array("allPresence", p.allPresence, 0.0f);
    // The slot dice's amounts keep the keys of older files, so stored settings still load.
    array("deepLeft", p.nudgeAmounts, 0.0f);
    array("deepRight", p.randomiseAmounts, 0.0f);
    array("shuffleLeft", p.shuffleLeft, 0.0f);
    array("shuffleRight", p.shuffleRight, 0.0f);
    array("modsLeft", p.modsLeft, 0.0f);
    array("modsRight", p.modsRight, 0.0f);
    array("headerRandom", p.headerRandom, 0.0f);
    value("matrixScrambleLeft", p.matrixScrambleLeft);
    value("matrixScrambleRight", p.matrixScrambleRight);
    value("matrixRandomLeft", p.matrixRandomLeft);
    value("matrixRandomRight", p.matrixRandomRight);
}

// A property counts only when it holds a finite number; text that is not one ("1.2.3", "1e",
// "--1") counts as missing.
bool readNumber(const juce::ValueTree& tree, const juce::Identifier& name, double& result)
{
    const auto* property = tree.getPropertyPointer(name);
    if (property == nullptr)
        return false;
    const auto number = ZorvGuarded::numberFromVar(*property);
    if (!number)
        return false;
    result = *number;
    return true;
}

// Leaves the value as it was when the property is missing or not a number. Limiting happens in
// double before the narrowing, so a huge stored number becomes the nearest bound instead of
// overflowing the float.
void readClamped(const juce::ValueTree& tree, const juce::Identifier& name, float& value, float lowest, float highest)
{
    double number = 0.0;
    if (readNumber(tree, name, number))
        value = static_cast<float>(juce::jlimit(static_cast<double>(lowest), static_cast<double>(highest), number));
}

// Sets everything that is not indexed by effect type, including the modulator and matrix amounts.
void fillNonModulation(RandomisationProfile& p, float v)
{
    fill(p.shuffleLeft, v);
    fill(p.shuffleRight, v);
    fill(p.modsLeft, v);
    fill(p.modsRight, v);
    fill(p.headerRandom, v);
    p.matrixScrambleLeft = p.matrixScrambleRight = p.matrixRandomLeft = p.matrixRandomRight = v;
}
} // namespace

float defaultAllAmount(int type)
{
    // The range test must come first, because the type is then used to look up a record.
    return type >= 0 && type < numEffectTypes ? effectTypeRecord(type).randomAmount : 0.0f;
}

float defaultAllPresence(int type)
{
    return type >= 0 && type < numEffectTypes ? effectTypeRecord(type).randomPresence : 0.0f;
}

void writeFloatArrayProperty(juce::ValueTree& tree, const char* prefix, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        tree.setProperty(juce::String(prefix) + juce::String(i), static_cast<double>(values[i]), nullptr);
}

void readFloatArrayProperty(const juce::ValueTree& tree, const char* prefix, float* values, int count, float lowest,
                            float highest)
{
    for (int i = 0; i < count; ++i)
        readClamped(tree, juce::String(prefix) + juce::String(i), values[i], lowest, highest);
}

void readClampedFloatProperty(const juce::ValueTree& tree, const char* name, float& value)
{
    readClamped(tree, name, value, 0.0f, 1.0f);
}

void fillProfileArray(std::array<float, numEffectTypes>& values, float v)
{
    values.fill(v);
}

const juce::StringArray& modulationSourceNames()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int i = 0; i < numProfileModulators; ++i)
            list.add(modulationSourceOfModulator(i).name);
        return list;
    }();
    return names;
}

juce::ValueTree RandomisationProfile::toValueTree() const
{
    juce::ValueTree tree(randomisationProfileTreeType);
    tree.setProperty("version", randomisationProfileVersion, nullptr);
    visitProfileValues(
        *this,
        [&tree](const char* name, const auto& values, float) {
            writeFloatArrayProperty(tree, name, values.data(), static_cast<int>(values.size()));
        },
        [&tree](const char* name, float value) { tree.setProperty(name, static_cast<double>(value), nullptr); });
    return tree;
}

void RandomisationProfile::fromValueTree(const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;
    // A missing or unreadable version counts as 0, older than every type that states a first
    // version. The limit keeps the number inside the range of int, since converting a larger
    // double would be undefined.
    double versionNumber = 0.0;
    const int version = readNumber(tree, "version", versionNumber)
                            ? static_cast<int>(juce::jlimit(-1.0e6, 1.0e6, versionNumber))
                            : 0;
    // Without this reset, a property missing from the tree would keep the value of the previous
    // profile instead of its default.
    setDefaults();
    visitProfileValues(
        *this,
        [&tree](const char* name, auto& values, float lowest) {
            readFloatArrayProperty(tree, name, values.data(), static_cast<int>(values.size()), lowest, 1.0f);
        },
        [&tree](const char* name, float& value) { readClampedFloatProperty(tree, name, value); });

    const RandomisationProfile defaults;
    for (int type = 0; type < numEffectTypes; ++type)
    {
        // A type first known in version 5 gets its defaults back when the tree says 4, even if the
        // tree holds values at its index; from version 5 on, the stored values stand. A first
        // version of 0 or less switches the check off. orderBias is not part of this step and
        // keeps what was read.
        const int known = effectTypeRecord(type).firstProfileVersion;
        if (known <= 0 || version >= known)
            continue;
        const auto t = static_cast<size_t>(type);
        allAmount[t] = defaults.allAmount[t];
        allPresence[t] = defaults.allPresence[t];
        nudgeAmounts[t] = defaults.nudgeAmounts[t];
        randomiseAmounts[t] = defaults.randomiseAmounts[t];
    }
}

void RandomisationProfile::setDefaults()
{
    for (int t = 0; t < numEffectTypes; ++t)
    {
        const auto i = static_cast<size_t>(t);
        const auto& record = effectTypeRecord(t);
        // Types whose parameters the dice leave alone get 0 for both slot dice amounts, while
        // their order bias, amount and presence still come from the record.
        const bool rolled = !record.dice.leavesParameters;
        orderBias[i] = record.randomOrderBias;
        allAmount[i] = record.randomAmount;
        allPresence[i] = record.randomPresence;
        nudgeAmounts[i] = rolled ? defaultNudgeAmount : 0.0f;
        randomiseAmounts[i] = rolled ? 1.0f : 0.0f;
    }
    fillNonModulation(*this, 1.0f);
}

void RandomisationProfile::setAllAmounts(float amount)
{
    const float a = std::clamp(amount, 0.0f, 1.0f);
    for (int t = 0; t < numEffectTypes; ++t)
    {
        const auto i = static_cast<size_t>(t);
        // Unlike setDefaults, this also zeroes the amount and presence of types the dice leave
        // alone, whatever level is asked for.
        const float v = effectTypeRecord(t).dice.leavesParameters ? 0.0f : a;
        allAmount[i] = allPresence[i] = nudgeAmounts[i] = randomiseAmounts[i] = v;
    }
    fillNonModulation(*this, a);
}
