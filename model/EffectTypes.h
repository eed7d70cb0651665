#pragma once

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
