#pragma once

#include <array>

// Weights, probabilities and amounts that every randomisation action reads. Values are stored as
// given; readers clamp where they use them (orderBias to -1..1, everything else to 0..1).
constexpr int numProfileEffectTypes = 24;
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
    std::array<float, numProfileEffectTypes> orderBias{};
    std::array<float, numProfileEffectTypes> allAmount{};
    std::array<float, numProfileEffectTypes> allPresence{};
    std::array<float, numProfileEffectTypes> deepLeft{};
    std::array<float, numProfileEffectTypes> deepRight{};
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
};

// Default allAmount / allPresence of an effect type (0 outside 0..23).
float defaultAllAmount(int type);
float defaultAllPresence(int type);
