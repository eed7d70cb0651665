/*
 * Builds the identifiers, display names, value ranges and parameter objects of every effect slot
 * from the effect catalogue. Two static tables, one of identifiers and one of host texts, are
 * filled on first use and only read afterwards. addSlotParameters walks slots, types and catalogue
 * records in order, and createSlotParameter joins an identifier, a name and a range into one
 * parameter. Both tables index a parameter by slot, type and its position in the catalogue list,
 * so that list must keep its order once they are built.
 */
#include "model/SlotParameterIds.h"
#include "model/EffectTypes.h"
#include "model/ValueText.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
int clampType(int type)
{
    return juce::jlimit(0, numEffectTypes - 1, type);
}

// Turns the zero-based slot into the one-based, two-digit number used in identifiers: slot 0 gives
// "01", slot 11 gives "12".
juce::String slotNumberText(int slot)
{
    return juce::String(slot + 1).paddedLeft('0', 2);
}

// Every identifier of the slot scheme, built once; afterwards only read.
struct SlotIdentifierTables
{
    std::array<juce::String, numEffectSlots> bypass;
    std::array<juce::String, numEffectSlots> lock;
    std::array<juce::String, numEffectSlots> typeProperty;
    std::array<juce::Identifier, numEffectSlots> typeIdentifier;
    std::array<juce::String, numEffectSlots> longDivision;
    // [slot][type][position of the record in the type's catalogue list]
    std::array<std::array<std::vector<juce::String>, numEffectTypes>, numEffectSlots> parameters;
    // Returned by reference when a lookup finds nothing, so it has to live as long as the tables.
    juce::String empty;

    // For slot 0 this yields "slot01Bypass", "slot01Lock" and "slot01Type"; a parameter becomes
    // "slot01_", the type's id, "_" and the record's id.
    SlotIdentifierTables()
    {
        for (int slot = 0; slot < numEffectSlots; ++slot)
        {
            const auto prefix = "slot" + slotNumberText(slot);
            const auto s = static_cast<size_t>(slot);
            bypass[s] = prefix + "Bypass";
            lock[s] = prefix + "Lock";
            typeProperty[s] = prefix + "Type";
            // Constructing a juce::Identifier looks its text up in a shared string pool; doing it
            // here spares slotTypeProperty that work on each call.
            typeIdentifier[s] = typeProperty[s];
            // Kept apart from the catalogue lists, so slotParameterId can answer it without a
            // search.
            longDivision[s] = prefix + "_" + effectTypeRecord(EffectType::afterimageDelay).id + "_longDivision";

            for (int type = 0; type < numEffectTypes; ++type)
            {
                const auto& specs = effectParameterSpecs(type);
                auto& ids = parameters[s][static_cast<size_t>(type)];
                ids.reserve(specs.size());
                const auto typePrefix = prefix + "_" + effectTypeRecord(type).id + "_";
                for (const auto& spec : specs)
                    ids.push_back(typePrefix + spec.id);
            }
        }
    }
};

const SlotIdentifierTables& tables()
{
    // C++ initialises a local static once even when threads race here, but the first caller pays
    // for all the allocations.
    static const SlotIdentifierTables built;
    return built;
}

// The skew is log(0.5) / log((440 - 35) / (8000 - 35)), about 0.233. Raising 440 Hz's linear
// proportion, about 0.051, to that power gives 0.5.
const juce::NormalisableRange<float>& innerTuneRange()
{
    // 35 Hz to 8 kHz with 440 Hz at the middle of the travel.
    static const juce::NormalisableRange<float> inner(35.0f, 8000.0f, 0.01f,
                                                      static_cast<float>(std::log(0.5) / std::log(405.0 / 7965.0)));
    return inner;
}

constexpr float tuneStart = 22.0f;
constexpr float tuneEnd = 8000.0f;
constexpr float tuneKnee = 0.092f;       // normalised position of 35 Hz
constexpr float tuneLowRatio = 1.5909091f; // 35 / 22
} // namespace

int clampSlotIndex(int slot)
{
    return juce::jlimit(0, numEffectSlots - 1, slot);
}

// Clamps slot and type, then compares parameterId with the type's records one by one. A null or
// unknown id gives the empty string, not an error, so callers can test for that. The reference
// stays valid while the tables exist.
const juce::String& slotParameterId(int slot, int type, const char* parameterId)
{
    const auto& t = tables();
    if (parameterId == nullptr)
        return t.empty;

    const auto s = static_cast<size_t>(clampSlotIndex(slot));
    const auto clampedType = clampType(type);
    if (clampedType == EffectType::afterimageDelay && std::strcmp(parameterId, "longDivision") == 0)
        return t.longDivision[s];

    // The constructor pushed one identifier per record in this same order, so a match at position
    // i here is also position i in the table.
    const auto& specs = effectParameterSpecs(clampedType);
    for (size_t i = 0; i < specs.size(); ++i)
        if (std::strcmp(specs[i].id, parameterId) == 0)
            return t.parameters[s][static_cast<size_t>(clampedType)][i];
    return t.empty;
}

juce::String slotParameterIdCopy(int slot, int type, const char* parameterId)
{
    return slotParameterId(slot, type, parameterId);
}

const juce::String& slotBypassParameterId(int slot)
{
    return tables().bypass[static_cast<size_t>(clampSlotIndex(slot))];
}

juce::String slotBypassParameterIdCopy(int slot)
{
    return slotBypassParameterId(slot);
}

juce::String slotLockParameterId(int slot)
{
    return tables().lock[static_cast<size_t>(clampSlotIndex(slot))];
}

juce::String slotTypePropertyId(int slot)
{
    return tables().typeProperty[static_cast<size_t>(clampSlotIndex(slot))];
}

// Compares faster than the string form, because identifiers are matched by their pooled address.
const juce::Identifier& slotTypeProperty(int slot)
{
    return tables().typeIdentifier[static_cast<size_t>(clampSlotIndex(slot))];
}

const char* effectTypeId(int type)
{
    return effectTypeRecord(type).id;
}

const char* effectTypeTitle(int type)
{
    return effectTypeRecord(type).title;
}

const juce::StringArray& effectTypeDisplayNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int type = 0; type < numEffectTypes; ++type)
            list.add(effectTypeRecord(type).displayName);
        return list;
    }();
    return names;
}

// A type's sections are stored as one text separated by "|" and split once for all types. Unlike
// clampType, a type above the range reads as type 0, not as the last type.
const juce::StringArray& effectSectionNames(int type)
{
    static const auto sectionLists = [] {
        std::array<juce::StringArray, numEffectTypes> lists;
        for (size_t i = 0; i < lists.size(); ++i)
            lists[i] = juce::StringArray::fromTokens(effectTypeRecord(static_cast<int>(i)).sections, "|", "");
        return lists;
    }();
    // Out-of-range types fall on a type with the single "CORE" section.
    if (type < 0 || type >= numEffectTypes)
        type = 0;
    return sectionLists[static_cast<size_t>(type)];
}

// The slot number is one-based but not padded here: slot 0 reads "Slot 1", while its identifier
// says "slot01".
juce::String slotParameterDisplayName(int slot, int type, const EffectParameterSpec& spec)
{
    return "Slot " + juce::String(slot + 1) + " / " + juce::String(effectTypeTitle(type)).toUpperCase() + " / "
           + juce::String(effectParameterHostName(clampType(type), spec));
}

// Decides which parameters get the extended range in createSlotParameter. The null test must come
// before strcmp, which may not be given a null pointer.
bool isTuneParameter(int type, const char* parameterId)
{
    return (type == EffectType::comb || type == EffectType::resonator) && parameterId != nullptr
           && std::strcmp(parameterId, "tune") == 0;
}

namespace ZorvEffects
{
// Joins two curves at the knee. Below it the pitch rises exponentially from 22 to 35 Hz; above it
// the rest of the travel is stretched over innerTuneRange. Position 0.046 gives about 27.7 Hz,
// 0.092 gives 35 Hz, and 0.546 gives (0.546 - 0.092) / 0.908 = 0.5, hence 440 Hz. The two
// conversions must stay inverses of each other.
juce::NormalisableRange<float> extendedTuneRange()
{
    innerTuneRange(); // built here, on the message thread, before any conversion needs it

    auto fromNormalised = [](float, float, float p) {
        p = juce::jlimit(0.0f, 1.0f, p);
        if (p < tuneKnee)
            return tuneStart * std::pow(tuneLowRatio, p / tuneKnee);
        return innerTuneRange().convertFrom0to1((p - tuneKnee) / (1.0f - tuneKnee));
    };
    auto toNormalised = [](float, float, float v) {
        // Limiting first keeps the logarithm's argument at 1 or more, so 22 Hz and anything below
        // it map to 0.
        v = juce::jlimit(tuneStart, tuneEnd, v);
        if (v >= 35.0f)
            return tuneKnee + (1.0f - tuneKnee) * innerTuneRange().convertTo0to1(v);
        return tuneKnee * std::log(v / tuneStart) / std::log(tuneLowRatio);
    };
    // Rounds to hundredths, so 440.126 becomes 440.13; limiting last keeps the rounded value
    // inside the range.
    auto snap = [](float, float, float v) { return juce::jlimit(tuneStart, tuneEnd, std::round(v * 100.0f) / 100.0f); };
    return {tuneStart, tuneEnd, fromNormalised, toNormalised, snap};
}
} // namespace ZorvEffects

namespace
{
// Places skewCentre at the middle of the travel: for 0 to 100 with centre 25 the skew is log(0.5)
// / log(0.25) = 0.5. A centre on or outside the bounds leaves the range linear, which also keeps
// log(0) and a division by log(1) out of the formula.
juce::NormalisableRange<float> catalogueRange(const EffectParameterSpec& spec)
{
    juce::NormalisableRange<float> range(spec.minimum, spec.maximum, spec.interval);
    const auto c = spec.skewCentre;
    if (c > spec.minimum && c < spec.maximum)
        range.skew = static_cast<float>(std::log(0.5)
                                        / std::log((static_cast<double>(c) - spec.minimum)
                                                   / (static_cast<double>(spec.maximum) - spec.minimum)));
    return range;
}

// The catalogue's value text for the host, the cards and every attached control; typed text
// without a number keeps the value.
class CatalogueFloatParameter : public juce::AudioParameterFloat
{
public:
    // The text function holds spec by reference, so the record must outlive the parameter; pass a
    // catalogue record, never a temporary.
    CatalogueFloatParameter(const juce::ParameterID& id, const juce::String& hostName,
                            juce::NormalisableRange<float> valueRange, const EffectParameterSpec& spec)
        : juce::AudioParameterFloat(id, hostName, valueRange, spec.defaultValue,
                                    juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                                        [&spec](float plain, int) { return catalogueValueText(spec, plain); }))
    {
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        // get() supplies the current value as the fallback. The conversion snaps to a legal value
        // first, so a number beyond the range ends at its limit.
        return convertTo0to1(static_cast<float>(readTypedNumber(text, get())));
    }
};

// The integer counterpart: the catalogue's float bounds and default are rounded, and typed text is
// too, so "3.7" sets 4.
class CatalogueIntParameter : public juce::AudioParameterInt
{
public:
    CatalogueIntParameter(const juce::ParameterID& id, const juce::String& hostName, const EffectParameterSpec& spec)
        : juce::AudioParameterInt(id, hostName, juce::roundToInt(spec.minimum), juce::roundToInt(spec.maximum),
                                  juce::roundToInt(spec.defaultValue),
                                  juce::AudioParameterIntAttributes().withStringFromValueFunction(
                                      [&spec](int plain, int) { return catalogueValueText(spec, plain); }))
    {
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        return convertTo0to1(static_cast<float>(juce::roundToInt(readTypedNumber(text, get()))));
    }
};

// The names and choice lists of every slot parameter, built once per process: every instance
// builds its few thousand parameters from the same texts.
struct SlotParameterTexts
{
    // [slot][type][position of the record in the type's catalogue list]
    std::array<std::array<std::vector<juce::String>, numEffectTypes>, numEffectSlots> names;
    // [type][position]; empty for a record that is no choice
    std::array<std::vector<juce::StringArray>, numEffectTypes> choices;

    SlotParameterTexts()
    {
        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto& specs = effectParameterSpecs(type);
            auto& lists = choices[static_cast<size_t>(type)];
            // Records that are no choice still push an empty list, which keeps positions equal to
            // those in the catalogue.
            for (const auto& spec : specs)
                lists.push_back(spec.kind == effectParameterChoice ? juce::StringArray::fromTokens(spec.choices, "|", "")
                                                                    : juce::StringArray());
            for (int slot = 0; slot < numEffectSlots; ++slot)
            {
                auto& slotNames = names[static_cast<size_t>(slot)][static_cast<size_t>(type)];
                slotNames.reserve(specs.size());
                for (const auto& spec : specs)
                    slotNames.push_back(slotParameterDisplayName(slot, type, spec));
            }
        }
    }
};

const SlotParameterTexts& slotParameterTexts()
{
    static const SlotParameterTexts built;
    return built;
}

// Indexes the tables without clamping, so slot, type and index must be in range, as the loops in
// addSlotParameters ensure.
std::unique_ptr<juce::RangedAudioParameter> createSlotParameter(int slot, int type, size_t index)
{
    const auto& spec = effectParameterSpecs(type)[index];
    const auto s = static_cast<size_t>(slot);
    const auto t = static_cast<size_t>(type);
    // The 1 is JUCE's version hint for the parameter, not part of its name.
    const juce::ParameterID id{tables().parameters[s][t][index], 1};
    const auto& name = slotParameterTexts().names[s][t][index];
    switch (spec.kind)
    {
        case effectParameterInt:
            return std::make_unique<CatalogueIntParameter>(id, name, spec);
        case effectParameterChoice:
            return std::make_unique<juce::AudioParameterChoice>(id, name, slotParameterTexts().choices[t][index],
                                                                juce::roundToInt(spec.defaultValue));
        // A toggle's default is stored as a float; 0.5 and above means on.
        case effectParameterToggle:
            return std::make_unique<juce::AudioParameterBool>(id, name, spec.defaultValue >= 0.5f);
        // Any other kind becomes a float parameter below.
        default:
            break;
    }
    // The extended tune range has no step of its own; the catalogue's decimals keep its text short.
    return std::make_unique<CatalogueFloatParameter>(
        id, name, isTuneParameter(type, spec.id) ? ZorvEffects::extendedTuneRange() : catalogueRange(spec), spec);
}
} // namespace

// Registers the parameters of all types for each slot, so changing a slot's type leaves the host's
// parameter list as it is. The order is bypass, lock, then each type's records.
void addSlotParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // Added in one go: the layout grows its list by exactly what each call adds, so one call per
    // parameter would copy the list a few thousand times.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    for (int slot = 0; slot < numEffectSlots; ++slot)
    {
        const auto n = juce::String(slot + 1);
        parameters.push_back(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{slotBypassParameterId(slot), 1},
                                                                        "Slot " + n + " Bypass", false));
        parameters.push_back(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{slotLockParameterId(slot), 1},
                                                                        "Slot " + n + " Random Lock", false));
        for (int type = 0; type < numEffectTypes; ++type)
            for (size_t i = 0; i < effectParameterSpecs(type).size(); ++i)
                parameters.push_back(createSlotParameter(slot, type, i));
    }
    // The layout moves the pointers out of the vector and owns the parameters from here on.
    layout.add(parameters.begin(), parameters.end());
}
