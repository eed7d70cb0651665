#pragma once

#include <span>
#include <string_view>

struct EffectParameterSpec;

// Effect type identifiers: the index of a type in the catalogue, the factory and every table.
namespace EffectType
{
enum : int
{
    apertureFilter = 0,
    comb = 1,
    vowel = 2,
    corrode = 3,
    ringMod = 4,
    resonator = 5,
    frequencyShifter = 6,
    ratchet = 7,
    afterimageDelay = 8,
    nullspaceReverb = 9,
    flange = 10,
    phaser = 11,
    doubler = 12,
    hyperprismChorus = 13,
    pitchShifter = 14,
    wavefolder = 15,
    granularDelay = 16,
    spectralDoppler = 17,
    tranceGate = 18,
    barberpolePhaser = 19,
    beatRepeater = 20,
    bufferShuffler = 21,
    timeSlicer = 22,
    multibandPanner = 23
};
} // namespace EffectType

// Reorderable effect slots of the chain.
constexpr int numEffectSlots = 10;
constexpr int numEffectTypes = 24;

// The deep-editor section that lays out a type; types without special rules share the grid.
enum class DeepLayout : unsigned char
{
    grid,
    tempoSynced, // a free rate or length knob that gives way to a division while synced
    apertureFilter,
    ratchet,
    afterimageDelay,
    nullspaceReverb,
    pitchShifter,
    granularDelay,
    tranceGate,
    barberpolePhaser,
    beatRepeater,
    timeSlicer,
    multibandPanner
};

// How the slot dice set one of a type's amounts from the profile amount `base` (0..1).
enum class DiceDraw : unsigned char
{
    scaled,       // normalised: the shaped base (at most `maximum`) times a draw
    plainUp,      // plain: a draw times `maximum` times the shaped base
    plainBipolar, // plain: the shaped base times `maximum` times a draw spread over -1..1
    capPlain      // plain: the current value, at most `maximum`; draws nothing
};

enum class DiceCurve : unsigned char
{
    linear,
    squareRoot,
    power
};

struct DiceAmount
{
    const char* id;
    DiceDraw draw = DiceDraw::scaled;
    DiceCurve curve = DiceCurve::linear;
    float exponent = 1.0f;
    float maximum = 1.0f;
    // Left alone while a Time Slicer runs its granular engine.
    bool slicedOnly = false;
};

// What every roll of a slot's parameters leaves behind, in order: a fixed value, a ceiling on the
// current value, or on (1) with the given chance and off (0) otherwise.
enum class DiceRuleKind : unsigned char
{
    set,
    cap,
    chance
};

struct DiceRule
{
    const char* id;
    DiceRuleKind kind;
    float value;
};

// The lowest plain value a roll gives one parameter.
struct DiceFloor
{
    const char* id = nullptr;
    float plainMinimum = 0.0f;
};

// The slot dice of a type: its amounts in draw order, the rules after a roll, and whether the slot
// restarts after one.
struct SlotDice
{
    std::span<const DiceAmount> amounts;
    std::span<const DiceRule> rules;
    bool resetAfterRoll = false;
    DiceFloor floor{};
    // The switch of a granular engine: while it is on, the dice move none of the slot's parameters
    // and skip its sliced-only amounts; a type the structural roll draws starts with it off.
    const char* granularSwitch = nullptr;
    // When not empty, the only parameters a nudge or a roll toward a fresh draw moves.
    std::span<const std::string_view> movedIds{};
    // The dice move none of its parameters and the profile gives it no dice amounts.
    bool leavesParameters = false;
};

// Where a type stands in whole-processor randomisation.
enum class RandomScope : unsigned char
{
    full,     // the structural roll draws it, presence may silence it, random routes reach it
    unrouted, // drawn and silenced, but random routes leave its parameters as set
    kept      // never drawn, replaced or silenced; random routes leave it as set
};

constexpr bool isDrawnByTypeRoll(RandomScope scope) noexcept
{
    return scope != RandomScope::kept;
}
constexpr bool isReachedByRandomRoutes(RandomScope scope) noexcept
{
    return scope == RandomScope::full;
}

// How the rack card's quick knob writes its value.
enum class QuickKnobText : unsigned char
{
    value,       // the parameter's own number and suffix
    captureBeats // a capture length: "1/16" to "1/2", then whole beats
};

// The rack card's quick knob: the parameter it edits and how its value reads.
struct QuickKnob
{
    const char* parameter;
    QuickKnobText text = QuickKnobText::value;
};

// One row of the effect-type registry: everything the model knows about a type. The catalogue,
// the slot identifiers, the factory and the randomisation profile all read these rows.
struct EffectTypeRecord
{
    int type;
    const char* id;          // in slot parameter identifiers ("slot01_aperture_cutoff")
    const char* title;       // upper case, as the rack and the deep editor show it
    const char* sections;    // deep-editor sections, "|"-separated
    const char* displayName; // title case, for lists that name the type in full
    // The type's constant parameter records; empty for a type whose list is generated.
    std::span<const EffectParameterSpec> parameters;
    // Profile defaults of whole-processor randomisation: amount and presence.
    float randomAmount;
    float randomPresence;
    DeepLayout deepLayout;
    // Parameters the deep editor shows outside its grid (header, pattern), "|"-separated; "#"
    // stands for one digit.
    const char* deepShownElsewhere;
    SlotDice dice;
    RandomScope randomScope;
    QuickKnob quickKnob;
    // Profile default of the effect-order roll's bias.
    float randomOrderBias = 0.0f;
    // The first randomisation-profile version that holds tuned values for the type; an older
    // profile gets the defaults for it.
    int firstProfileVersion = 0;
    // Linking its bands takes a linked band's pan away from the matrix: routes aimed at it are
    // parked while the link holds.
    bool parksLinkedBandRoutes = false;
};

// The registry row of a type; any type outside 0..23 gives type 0's row.
const EffectTypeRecord& effectTypeRecord(int type);

// Whether the type's row lists the parameter among those the deep editor shows outside its grid.
bool isShownOutsideDeepGrid(int type, const char* parameterId);
