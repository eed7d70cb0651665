#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

#include "model/EffectTypes.h"

// Weights, probabilities and amounts that every randomisation action reads. Values are stored as
// given; readers clamp where they use them (orderBias to -1..1, everything else to 0..1).
constexpr int numProfileLfos = 6;
constexpr int numProfileModulators = 11;
constexpr int numProfileValues = 169;

// Index of a modulator in the per-modulator arrays.
enum ModulatorIndex
{
    modulatorLfo1 = 0,
    modulatorDisplace = 6,
    modulatorAffect = 7,
    modulatorAlter = 8,
    modulatorStepSequencer1 = 9,
    modulatorStepSequencer2 = 10
};

struct RandomisationProfile
{
    std::array<float, numEffectTypes> orderBias{};
    std::array<float, numEffectTypes> allAmount{};
    std::array<float, numEffectTypes> allPresence{};
    // The slot dice: how far "Nudge" moves a slot's parameters, and "Randomise" toward a fresh draw.
    std::array<float, numEffectTypes> nudgeAmounts{};
    std::array<float, numEffectTypes> randomiseAmounts{};
    std::array<float, numProfileLfos> shuffleLeft{};
    std::array<float, numProfileLfos> shuffleRight{};
    std::array<float, numProfileModulators> modsLeft{};
    std::array<float, numProfileModulators> modsRight{};
    std::array<float, numProfileModulators> headerRandom{};
    float matrixScrambleLeft = 1.0f;
    float matrixScrambleRight = 1.0f;
    float matrixRandomLeft = 1.0f;
    float matrixRandomRight = 1.0f;

    RandomisationProfile() { setDefaults(); }

    void setDefaults();
    // Every amount to `amount` (clamped to 0..1), the Multiband Panner's entries to 0; orderBias kept.
    void setAllAmounts(float amount);

    // The file form: tree "ZorvVeskRandomisationProfile", version 6, one property per value.
    juce::ValueTree toValueTree() const;
    // Defaults first, then every value the tree holds, clamped; an invalid tree changes nothing.
    // The tree's type is not checked here (callers that care do).
    void fromValueTree(const juce::ValueTree& tree);
};

inline constexpr const char* randomisationProfileTreeType = "ZorvVeskRandomisationProfile";
inline constexpr int randomisationProfileVersion = 6;

// The settings page's built-in profiles (applyRandomisationPreset); other numbers do nothing.
enum RandomisationPreset
{
    randomisationPresetFactory = 1,
    randomisationPresetMicroAdjust = 2,
    randomisationPresetLight = 3,
    randomisationPresetMedium = 4,
    randomisationPresetStrong = 5,
    randomisationPresetFull = 6
};

// The built-in profiles in preset-number order: Factory restores the defaults, every other one
// sets all amounts to its level.
struct RandomisationPresetEntry
{
    RandomisationPreset preset;
    const char* name;
    float level; // unused for Factory
};

inline constexpr std::array<RandomisationPresetEntry, 6> randomisationPresets{{
    {randomisationPresetFactory, "Factory", 0.0f},
    {randomisationPresetMicroAdjust, "Micro-adjust", 0.05f},
    {randomisationPresetLight, "Light", 0.15f},
    {randomisationPresetMedium, "Medium", 0.5f},
    {randomisationPresetStrong, "Strong", 0.77f},
    {randomisationPresetFull, "Full", 1.0f},
}};

// Properties named prefix + index ("allAmount0" ...). The reader stores a present, finite number
// clamped to lowest..highest and leaves the element alone when the property is missing.
void writeFloatArrayProperty(juce::ValueTree& tree, const char* prefix, const float* values, int count);
void readFloatArrayProperty(const juce::ValueTree& tree, const char* prefix, float* values, int count, float lowest,
                            float highest);
// One property, clamped to 0..1.
void readClampedFloatProperty(const juce::ValueTree& tree, const char* name, float& value);
void fillProfileArray(std::array<float, numEffectTypes>& values, float v);

// "LFO 1" .. "Step Sequencer 2" in ModulatorIndex order.
const juce::StringArray& modulationSourceNames();

// Default allAmount / allPresence of an effect type (0 outside 0..23).
float defaultAllAmount(int type);
float defaultAllPresence(int type);
