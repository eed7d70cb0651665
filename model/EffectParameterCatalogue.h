#pragma once

#include "model/EffectTypes.h"

#include <array>
#include <cstdint>
#include <vector>

// One record of the effect parameter catalogue: constant data, texts are static strings that
// live for the whole process.
enum EffectParameterKind : std::int32_t
{
    effectParameterFloat = 0,
    effectParameterInt = 1,
    effectParameterChoice = 2,
    effectParameterToggle = 3
};

struct EffectParameterSpec
{
    const char* id;
    const char* name;
    std::int32_t kind;
    float minimum;
    float maximum;
    float interval;
    float defaultValue;
    float skewCentre;
    const char* choices;
    std::int32_t genericNumber;
    const char* suffix;
    std::int32_t decimals;
    std::int32_t section;
    bool randomisable;
};

// The ordered list of an effect type; any type outside 0..23 gives type 0's list.
// List order is binding: host order, slot parameter identifiers, deep-editor order.
const std::vector<EffectParameterSpec>& effectParameterSpecs(int type);

// First record of the type's list with this id (exact, case-sensitive), or nullptr.
const EffectParameterSpec* findEffectParameterSpec(int type, const char* parameterId);

// First record in list order whose generic number equals the number, or nullptr; numbers 0 and
// below name no destination and find nothing.
const EffectParameterSpec* findEffectParameterSpecByNumber(int type, int genericNumber);

// The name a host lists the record under: its display name, or, for the few records whose display
// name repeats within their type, a name that tells them apart.
const char* effectParameterHostName(int type, const EffectParameterSpec& spec);

// The Trance Gate's sixteen steps: the lengths its "patternLength" index chooses and the short
// identifiers of each step's level ("step01".."step16") and probability ("prob01".."prob16"),
// step 0..15 (clamped).
inline constexpr int tranceGateSteps = 16;
inline constexpr std::array<int, 7> tranceGatePatternLengths{2, 3, 4, 6, 8, 12, 16};
const char* tranceGateStepParameterId(int step);
const char* tranceGateProbabilityParameterId(int step);
