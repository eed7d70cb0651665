/*
 * Holds the fixed parameter tables of the 24 effect types and answers lookups by type, id or
 * generic number. Compile-time arrays feed one registry row per type. On first use the rows are
 * expanded into run-time lists, where choice maximums are counted from the labels and the Trance
 * Gate's step records are generated. Later lookups scan those lists and hand out pointers and
 * references that stay valid until exit. Dice entries, registry rows and host names refer to
 * parameters by id text, so renaming an id means changing each of those places as well.
 */
#include "model/EffectParameterCatalogue.h"
#include "model/NoteDivisions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace
{
// Record builders: arguments follow the column order of the design tables (id, name, range,
// step, default, skew centre, suffix, decimals, section, generic number, randomisable).
constexpr EffectParameterSpec floatRecord(const char* id, const char* name, float minimum, float maximum,
                                          float interval, float defaultValue, float skewCentre,
                                          const char* suffix, int decimals, int section, int genericNumber,
                                          bool randomisable)
{
    // The values are in member order, which differs from the argument order: the generic number
    // comes before the suffix, not after the section. Generic number, decimals and section are all
    // ints, so swapping two of them here would still compile and quietly shift the meaning of
    // every float record.
    return {id, name, effectParameterFloat, minimum, maximum, interval, defaultValue, skewCentre, "",
            genericNumber, suffix, decimals, section, randomisable};
}

constexpr EffectParameterSpec intRecord(const char* id, const char* name, float minimum, float maximum,
                                        float defaultValue, int section, int genericNumber, bool randomisable)
{
    // Whole numbers use a step of 1, no suffix and no decimals. The Ratchet's count, for example,
    // runs from 1 to 16 in single steps and starts at 4.
    return {id, name, effectParameterInt, minimum, maximum, 1.0f, defaultValue, 0.0f, "",
            genericNumber, "", 0, section, randomisable};
}

// The maximum of a choice record is filled in from its labels when the list is built.
constexpr EffectParameterSpec choiceRecord(const char* id, const char* name, const char* choices,
                                           float defaultIndex, int section, int genericNumber, bool randomisable)
{
    // The default is a zero-based index into the labels, so 1 in "FREE|SYNC" selects SYNC. Minimum
    // and maximum are both 0 at this stage: a choice record taken straight from a table, without
    // passing through withChoiceMaximum, would allow its first label only.
    return {id, name, effectParameterChoice, 0.0f, 0.0f, 1.0f, defaultIndex, 0.0f, choices,
            genericNumber, "", 0, section, randomisable};
}

constexpr EffectParameterSpec toggleRecord(const char* id, const char* name, float defaultValue, int section,
                                           int genericNumber, bool randomisable)
{
    // A toggle is a number that is either 0 or 1, and the step of 1 rules out anything between. A
    // default of 1 starts it on, as with the Afterimage Delay's ping pong.
    return {id, name, effectParameterToggle, 0.0f, 1.0f, 1.0f, defaultValue, 0.0f, "",
            genericNumber, "", 0, section, randomisable};
}

// Every type carries the same dry-by-default mix.
constexpr EffectParameterSpec mixRecord(bool randomisable)
{
    // Because the id "mix" and the generic number 1 are the same in each list, a lookup by either
    // finds the mix whatever the type. The dice permission is the one thing that varies: the
    // Multiband Panner passes no, the other types pass yes.
    return floatRecord("mix", "MIX", 0.0f, 1.0f, 0.001f, 0.0f, 0.0f, "", 2, 0, 1, randomisable);
}

// Short names keep the tables below readable as columns.
constexpr bool yes = true;
constexpr bool no = false;
// Stands in the skew centre column of records that have none. It is the same 0 that the int,
// choice and toggle builders store there.
constexpr float none = 0.0f;

// Type 0: Aperture Filter
constexpr EffectParameterSpec apertureSpecs[] = {
    choiceRecord("type", "TYPE", "LOW PASS|BAND PASS|HIGH PASS|NOTCH", 0, 0, 0, yes),
    floatRecord("cutoff", "CUTOFF", 20, 20000, 0.01f, 15000, 2000, " Hz", 0, 0, 2, yes),
    floatRecord("resonance", "RESONANCE", 0.1f, 1, 0.001f, 0.25f, none, "", 2, 0, 3, yes),
    floatRecord("drive", "DRIVE", 0, 24, 0.01f, 0, none, " dB", 1, 0, 4, yes),
    mixRecord(yes),
    floatRecord("bias", "RESONANCE BIAS", -1, 1, 0.001f, 0, none, "", 2, 0, 41, yes),
    floatRecord("keyTrack", "KEY TRACK", 0, 1, 0.001f, 0, none, "", 2, 0, 0, yes),
    floatRecord("envelope", "ENVELOPE", -1, 1, 0.001f, 0, none, "", 2, 0, 0, yes),
    choiceRecord("slope", "SLOPE", "12 dB|24 dB", 0, 0, 0, yes),
};

// Type 1: Comb
constexpr EffectParameterSpec combSpecs[] = {
    mixRecord(yes),
    floatRecord("tune", "TUNE", 22, 8000, 0.01f, 440, 440, " Hz", 1, 0, 5, yes),
    floatRecord("feedback", "FEEDBACK", -0.985f, 0.985f, 0.001f, 0.55f, none, "", 2, 0, 6, yes),
    floatRecord("damping", "DAMPING", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 7, yes),
    floatRecord("bias", "BIAS", -1, 1, 0.001f, 0, none, "", 2, 0, 41, yes),
    floatRecord("keyTrack", "KEY TRACK", 0, 1, 0.001f, 0, none, "", 2, 0, 0, yes),
    floatRecord("clickReduction", "CLICK REDUCTION", 0, 100, 0.1f, 50, none, " %", 0, 0, 0, no),
};

// Type 2: Vowel
constexpr EffectParameterSpec vowelSpecs[] = {
    mixRecord(yes),
    floatRecord("morph", "MORPH", 0, 1, 0.001f, 0.25f, none, "", 2, 0, 8, yes),
    floatRecord("spread", "SPREAD", 0.5f, 2, 0.001f, 1, none, "", 2, 0, 9, yes),
    floatRecord("resonance", "RESONANCE", 0.1f, 1, 0.001f, 0.55f, none, "", 2, 0, 3, yes),
    floatRecord("drive", "DRIVE", 0, 24, 0.01f, 0, none, " dB", 1, 0, 4, yes),
};

// Type 3: Corrode
constexpr EffectParameterSpec corrodeSpecs[] = {
    mixRecord(yes),
    floatRecord("amount", "BIT DEPTH", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 10, yes),
    floatRecord("downsample", "DOWNSAMPLE", 0, 1, 0.001f, 0, none, "", 2, 0, 12, yes),
    floatRecord("bandLimit", "BAND LIMIT", 400, 20000, 1, 20000, 6000, " Hz", 0, 0, 11, yes),
    floatRecord("clipLevel", "CLIP LEVEL", 0.05f, 1, 0.001f, 1, none, "", 2, 0, 13, yes),
};

// Type 4: Ring Mod
constexpr EffectParameterSpec ringSpecs[] = {
    mixRecord(yes),
    floatRecord("carrier", "CARRIER", 0.1f, 16000, 0.01f, 180, 180, " Hz", 1, 0, 14, yes),
    choiceRecord("waveform", "WAVEFORM",
                 "SINE|TRIANGLE|SQUARE|SAW UP|SAW DOWN|PULSE 25|PULSE 75|RECTIFIED SINE|NOISE|SAMPLE & HOLD", 0, 0,
                 15, yes),
    floatRecord("noteTrack", "NOTE TRACK", 0, 1, 0.001f, 0, none, "", 2, 0, 0, yes),
    floatRecord("stereoPhase", "STEREO PHASE", -180, 180, 0.1f, 45, none, " deg", 0, 0, 64, yes),
};

// Type 5: Resonator
constexpr EffectParameterSpec resonatorSpecs[] = {
    mixRecord(yes),
    floatRecord("tune", "TUNE", 22, 8000, 0.01f, 440, 440, " Hz", 1, 0, 5, yes),
    floatRecord("decay", "DECAY", 0.03f, 4, 0.001f, 0.8f, 0.35f, " s", 2, 0, 16, yes),
    floatRecord("damping", "DAMPING", 0, 1, 0.001f, 0.4f, none, "", 2, 0, 7, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.985f, 0.001f, 0.65f, none, "", 2, 0, 6, yes),
    floatRecord("clickReduction", "CLICK REDUCTION", 0, 100, 0.1f, 50, none, " %", 0, 0, 0, no),
};

// Type 6: Frequency Shifter
constexpr EffectParameterSpec shiftSpecs[] = {
    mixRecord(yes),
    floatRecord("shift", "SHIFT AMOUNT", -4000, 4000, 0.01f, 0, none, " Hz", 1, 0, 17, yes),
    floatRecord("fine", "FINE", -50, 50, 0.01f, 0, none, " Hz", 2, 0, 0, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.95f, 0.001f, 0, none, "", 2, 0, 6, yes),
    floatRecord("stereo", "STEREO DIVERGENCE", -1, 1, 0.001f, 0.25f, none, "", 2, 0, 64, yes),
};

// Type 7: Ratchet
constexpr EffectParameterSpec ratchetSpecs[] = {
    mixRecord(yes),
    intRecord("count", "COUNT", 1, 16, 4, 0, 18, yes),
    choiceRecord("countMultiplier", "COUNT MULT", "1x|2x|4x|8x", 0, 0, 0, no),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 1, 0, 0, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::ratchet>, 3, 0, 27, yes),
    floatRecord("rate", "FREE RATE", 5, 500, 0.01f, 55, none, " ms", 1, 0, 19, yes),
    floatRecord("probability", "PROBABILITY", 0, 1, 0.001f, 1, none, "", 2, 0, 55, yes),
    floatRecord("curve", "ACCEL / DECEL", -1, 1, 0.001f, 0, none, "", 2, 1, 21, yes),
    floatRecord("pitch", "PITCH PROGRESSION", -24, 24, 0.01f, 0, none, " st", 1, 1, 20, yes),
    floatRecord("pan", "PAN PROGRESSION", -1, 1, 0.001f, 0, none, "", 2, 1, 22, yes),
    choiceRecord("trigger", "TRIGGER", "AUDIO|MIDI|BOTH", 0, 1, 0, no),
    floatRecord("threshold", "AUDIO THRESHOLD", -60, 0, 0.1f, -30, none, " dB", 1, 1, 61, no),
};

// Type 8: Afterimage Delay
constexpr EffectParameterSpec afterimageSpecs[] = {
    mixRecord(yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 1, 0, 0, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::delay>, 5, 0, 27, yes),
    floatRecord("time", "TIME", 1, 2000, 0.01f, 250, none, " ms", 1, 0, 23, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.97f, 0.001f, 0.42f, none, "", 2, 0, 6, yes),
    floatRecord("tone", "TONE", 500, 20000, 0.1f, 8500, 6500, " Hz", 0, 0, 24, yes),
    toggleRecord("pingPong", "PING PONG", 1, 0, 0, yes),
    toggleRecord("freeze", "FREEZE", 0, 0, 47, no),
    floatRecord("stereoOffset", "STEREO OFFSET", -0.5f, 0.5f, 0.001f, 0, none, "", 2, 1, 64, yes),
    floatRecord("diffusion", "DIFFUSION", 0, 1, 0.001f, 0, none, "", 2, 1, 32, yes),
    toggleRecord("bbd", "BUCKET BRIGADE", 0, 1, 0, no),
    floatRecord("bbdAge", "BBD AGE", 0, 1, 0.001f, 0.35f, none, "", 2, 1, 0, yes),
    floatRecord("bbdClock", "CLOCK INSTABILITY", 0, 1, 0.001f, 0.1f, none, "", 2, 1, 0, yes),
    choiceRecord("bbdStages", "BBD STAGES", "128|256|512|1024|2048|4096", 3, 1, 0, yes),
    floatRecord("pitch", "REPEAT PITCH", -24, 24, 0.01f, 0, none, " st", 1, 1, 20, yes),
    floatRecord("pitchWindow", "PITCH WINDOW", 5, 180, 0.1f, 45, 45, " ms", 1, 1, 38, yes),
    toggleRecord("gateEnabled", "GATE ENABLED", 0, 2, 26, yes),
    choiceRecord("gateMode", "GATE MODE", "OFF|REPEATS|TIME", 0, 2, 0, yes),
    intRecord("gateRepeats", "GATE REPEATS", 1, 32, 4, 2, 28, yes),
    floatRecord("gateTime", "GATE TIME", 10, 8000, 0.1f, 750, none, " ms", 1, 2, 25, yes),
    floatRecord("gateRelease", "GATE RELEASE", 0, 1000, 0.1f, 30, 0.35f, " ms", 1, 2, 0, yes),
    choiceRecord("gateCutoff", "GATE CUTOFF", "HARD|FADE", 1, 2, 0, yes),
};

// Type 9: Nullspace Reverb
constexpr EffectParameterSpec nullspaceSpecs[] = {
    mixRecord(yes),
    choiceRecord("algorithm", "ALGORITHM", "ROOM|CHAMBER|PLATE|HALL|CATHEDRAL|DIFFUSION|RESONANT SPACE|VOID", 3, 0,
                 0, yes),
    floatRecord("preDelay", "PRE-DELAY", 0, 250, 0.1f, 18, 0.4f, " ms", 1, 0, 60, yes),
    floatRecord("size", "SIZE", 0, 1, 0.001f, 0.55f, none, "", 2, 0, 29, yes),
    floatRecord("decay", "DECAY", 0.1f, 30, 0.001f, 4.5f, 0.28f, " s", 2, 0, 16, yes),
    floatRecord("damping", "DAMPING", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 7, yes),
    floatRecord("width", "WIDTH", 0, 1, 0.001f, 1, none, "", 2, 0, 31, yes),
    floatRecord("lowCut", "LOW CUT", 20, 3000, 0.1f, 80, 180, " Hz", 0, 0, 0, yes),
    floatRecord("highCut", "HIGH CUT", 1000, 20000, 0.1f, 16000, 8000, " Hz", 0, 0, 0, yes),
    floatRecord("motionRate", "MOTION RATE", 0.01f, 10, 0.001f, 0.25f, 0.35f, " Hz", 2, 1, 19, yes),
    floatRecord("motionDepth", "MOTION DEPTH", 0, 1, 0.001f, 0, none, "", 2, 1, 32, yes),
    floatRecord("gravity", "GRAVITY", -24, 24, 0.01f, 0, none, " st", 1, 1, 30, yes),
    floatRecord("gravityFeedback", "GRAVITY FEEDBACK", 0, 0.95f, 0.001f, 0, none, "", 2, 1, 6, yes),
    toggleRecord("freeze", "FREEZE", 0, 1, 47, no),
    toggleRecord("gateEnabled", "GATE ENABLED", 0, 2, 26, yes),
    choiceRecord("gateTiming", "GATE TIMING", "FREE|SYNC", 1, 2, 0, yes),
    floatRecord("gateLength", "GATE LENGTH", 10, 8000, 0.1f, 450, none, " ms", 1, 2, 25, yes),
    choiceRecord("gateDivision", "GATE DIVISION", divisionChoices<NoteDivisions::sweep>, 3, 2, 27, yes),
    floatRecord("gateHold", "GATE HOLD", 0, 2000, 0.1f, 50, 0.35f, " ms", 1, 2, 59, yes),
    floatRecord("gateRelease", "GATE RELEASE", 1, 3000, 0.1f, 180, none, " ms", 1, 2, 0, yes),
    floatRecord("gateThreshold", "GATE THRESHOLD", -60, 0, 0.1f, -28, none, " dB", 1, 2, 61, yes),
    choiceRecord("gateRetrigger", "RETRIGGER", "EVERY HIT|EXTEND|FIRST HIT", 1, 2, 0, yes),
    floatRecord("gateCurve", "GATE CURVE", -1, 1, 0.001f, 0, none, "", 2, 2, 21, yes),
};

// Type 10: Flange
constexpr EffectParameterSpec flangeSpecs[] = {
    mixRecord(yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 0, 0, 0, yes),
    floatRecord("rate", "RATE", 0.01f, 10, 0.001f, 0.22f, 0.4f, " Hz", 2, 0, 19, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::sweep>, 3, 0, 27, yes),
    floatRecord("baseDelay", "BASE DELAY", 0.1f, 12, 0.01f, 1.2f, none, " ms", 2, 0, 60, yes),
    floatRecord("depth", "DEPTH", 0, 10, 0.01f, 2.8f, none, " ms", 2, 0, 32, yes),
    floatRecord("feedback", "FEEDBACK", -0.95f, 0.95f, 0.001f, 0.6f, none, "", 2, 0, 6, yes),
    floatRecord("stereo", "STEREO PHASE", 0, 1, 0.001f, 0.5f, none, "", 2, 0, 64, yes),
    floatRecord("tone", "TONE", 600, 20000, 0.1f, 14000, 6000, " Hz", 0, 0, 24, yes),
};

// Type 11: Phaser
constexpr EffectParameterSpec phaserSpecs[] = {
    mixRecord(yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 0, 0, 0, yes),
    floatRecord("rate", "RATE", 0.01f, 10, 0.001f, 0.18f, 0.4f, " Hz", 2, 0, 19, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::sweep>, 3, 0, 27, yes),
    floatRecord("centre", "CENTRE", 80, 8000, 0.1f, 900, 900, " Hz", 0, 0, 34, yes),
    floatRecord("depth", "DEPTH", 0, 1, 0.001f, 0.75f, none, "", 2, 0, 32, yes),
    floatRecord("feedback", "FEEDBACK", -0.95f, 0.95f, 0.001f, 0.6f, none, "", 2, 0, 6, yes),
    intRecord("stages", "STAGES", 2, 12, 6, 0, 35, yes),
    floatRecord("stereo", "STEREO PHASE", 0, 1, 0.001f, 0.35f, none, "", 2, 0, 64, yes),
};

// Type 12: Doubler
constexpr EffectParameterSpec doublerSpecs[] = {
    mixRecord(yes),
    floatRecord("delay", "DELAY", 5, 45, 0.01f, 30, none, " ms", 2, 0, 60, yes),
    floatRecord("detune", "DETUNE", 0, 30, 0.01f, 8, none, " cents", 1, 0, 36, yes),
    floatRecord("rate", "DRIFT RATE", 0.03f, 3, 0.001f, 0.35f, 0.4f, " Hz", 2, 0, 19, yes),
    floatRecord("depth", "DRIFT DEPTH", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 32, yes),
    floatRecord("width", "WIDTH", 0, 2, 0.001f, 1, none, "", 2, 0, 31, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.6f, 0.001f, 0.4f, none, "", 2, 0, 6, yes),
};

// Type 13: Hyperprism Chorus
constexpr EffectParameterSpec hyperprismSpecs[] = {
    mixRecord(yes),
    floatRecord("rate", "RATE", 0.01f, 6000, 0.001f, 0.28f, 0.35f, " Hz", 2, 0, 19, yes),
    floatRecord("delay", "DELAY", 4, 45, 0.01f, 18, none, " ms", 2, 0, 60, yes),
    floatRecord("depth", "DEPTH", 0, 36, 0.01f, 2.3f, none, " ms", 2, 0, 32, yes),
    intRecord("voices", "VOICES", 2, 6, 2, 0, 63, yes),
    floatRecord("spread", "VOICE SPREAD", 0, 1, 0.001f, 0.7f, none, "", 2, 0, 9, yes),
    floatRecord("prism", "PRISM", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 37, yes),
    floatRecord("feedback", "FEEDBACK", -0.9f, 0.9f, 0.001f, 0.7f, none, "", 2, 0, 6, yes),
    floatRecord("width", "WIDTH", 0, 2, 0.001f, 1.15f, none, "", 2, 0, 31, yes),
};

// Type 14: Pitch Shifter
constexpr EffectParameterSpec pitchSpecs[] = {
    mixRecord(yes),
    choiceRecord("algorithm", "ALGORITHM", "TIME DOMAIN|FFT VOCODER", 0, 0, 0, no),
    floatRecord("pitch", "PITCH", -24, 24, 0.01f, 0, none, " st", 1, 0, 20, yes),
    floatRecord("fine", "FINE", -100, 100, 0.01f, 0, none, " cents", 1, 0, 36, yes),
    floatRecord("window", "WINDOW", 10, 180, 0.1f, 45, 45, " ms", 1, 0, 38, yes),
    floatRecord("stereo", "STEREO OFFSET", -12, 12, 0.01f, 0, none, " cents", 1, 0, 64, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.8f, 0.001f, 0, none, "", 2, 0, 6, yes),
};

// Type 15: Wavefolder
constexpr EffectParameterSpec wavefolderSpecs[] = {
    mixRecord(yes),
    floatRecord("drive", "DRIVE", 0.25f, 16, 0.001f, 2, 2, " x", 2, 0, 4, yes),
    floatRecord("folds", "FOLDS", 1, 12, 0.01f, 4, none, "", 1, 0, 39, yes),
    intRecord("stages", "STAGES", 1, 8, 1, 0, 35, yes),
    floatRecord("threshold", "THRESHOLD", 0.1f, 1, 0.001f, 1, none, "", 2, 0, 61, yes),
    floatRecord("symmetry", "SYMMETRY", -1, 1, 0.001f, 0, none, "", 2, 0, 40, yes),
    floatRecord("bias", "BIAS", -1, 1, 0.001f, 0, none, "", 2, 0, 41, yes),
    floatRecord("tone", "TONE", 500, 20000, 0.1f, 16000, 7000, " Hz", 0, 0, 24, yes),
    choiceRecord("gainReduction", "GAIN REDUCTION", "-6 dB|-12 dB|-18 dB|-24 dB", 1, 0, 0, no),
};

// Type 16: Granular Delay; delay and division share one destination, the delay comes first.
constexpr EffectParameterSpec granularSpecs[] = {
    mixRecord(yes),
    floatRecord("delay", "DELAY", 10, 2000, 0.1f, 380, none, " ms", 1, 0, 60, yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 0, 0, 0, no),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::granular>, 4, 0, 60, yes),
    floatRecord("attack", "ATTACK", 0.1f, 120, 0.1f, 12, 20, " ms", 1, 0, 42, yes),
    floatRecord("grainHold", "GRAIN HOLD", 5, 500, 0.1f, 90, 70, " ms", 1, 0, 43, yes),
    floatRecord("grainSpacing", "GRAIN SPACING", 2, 500, 0.1f, 65, 60, " ms", 1, 0, 44, yes),
    floatRecord("waveSpacing", "WAVE SPACING", 0, 250, 0.1f, 18, none, " ms", 1, 1, 45, yes),
    floatRecord("pitch", "PITCH", -24, 24, 0.01f, 0, none, " st", 1, 1, 20, yes),
    floatRecord("density", "DENSITY", 0.1f, 2, 0.001f, 0.8f, none, "", 2, 1, 46, yes),
    floatRecord("rate", "RATE", 0.25f, 4, 0.001f, 1, none, " x", 2, 1, 19, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.9f, 0.001f, 0.25f, none, "", 2, 1, 6, yes),
    toggleRecord("freeze", "FREEZE", 0, 1, 47, no),
};

// Type 17: Spectral Doppler
constexpr EffectParameterSpec dopplerSpecs[] = {
    mixRecord(yes),
    floatRecord("doppler", "DOPPLER", -1200, 1200, 0.01f, 55, none, " Hz", 1, 0, 48, yes),
    floatRecord("rate", "MOTION RATE", 0.01f, 33, 0.001f, 0.35f, 0.5f, " Hz", 2, 0, 19, yes),
    floatRecord("depth", "MOTION DEPTH", 0, 1, 0.001f, 0.55f, none, "", 2, 0, 32, yes),
    floatRecord("width", "WIDTH", 0, 2.5f, 0.001f, 1.2f, none, "", 2, 0, 31, yes),
    floatRecord("focus", "SPECTRAL FOCUS", 0, 1, 0.001f, 0.8f, none, "", 2, 0, 49, yes),
    floatRecord("stereo", "STEREO DIVERGENCE", -1, 1, 0.001f, 0.6f, none, "", 2, 0, 64, yes),
    floatRecord("feedback", "FEEDBACK", 0, 0.75f, 0.001f, 0.6f, none, "", 2, 0, 6, yes),
    floatRecord("orbit", "ORBIT", 0, 1, 0.001f, 0, none, "", 2, 0, 0, yes),
};

// Type 18: Trance Gate. The 32 step and probability records are generated between these groups.
constexpr EffectParameterSpec tranceGateHeadSpecs[] = {
    mixRecord(yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::tranceGate>, 2, 0, 27, yes),
    floatRecord("stepLength", "GATE LENGTH", 0.02f, 1, 0.001f, 0.82f, none, "", 2, 1, 25, yes),
    choiceRecord("patternLength", "PATTERN LENGTH", "2|3|4|6|8|12|16", 6, 0, 0, yes),
    floatRecord("smooth", "SMOOTH", 0, 1, 0.001f, 0.05f, none, "", 2, 0, 33, yes),
    floatRecord("depth", "DEPTH", 0, 1, 0.001f, 1, none, "", 2, 0, 32, yes),
    toggleRecord("autoRandomise", "AUTO RANDOM", 0, 0, 51, no),
};
// Kept apart from the head group because buildTranceGateList places it between the step records
// and the probability records.
constexpr EffectParameterSpec tranceGateBinarySpec =
    toggleRecord("autoRandomiseBinary", "AUTO RANDOM BINARY", 0, 0, 0, no);
// Comes last in the generated list. It is a choice, so it needs withChoiceMaximum just as the
// table records do.
constexpr EffectParameterSpec tranceGateTailSpec =
    choiceRecord("gateLengthMode", "GATE LENGTH MODE", "STEP|NEXT GATE", 0, 0, 0, no);

// Type 19: Barberpole Phaser
constexpr EffectParameterSpec barberpoleSpecs[] = {
    mixRecord(yes),
    choiceRecord("direction", "DIRECTION", "DOWN|UP", 1, 0, 62, yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 0, 0, 0, yes),
    floatRecord("rate", "RATE", 0.01f, 6.66f, 0.001f, 0.12f, 0.3f, " Hz", 2, 0, 19, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::barberpole>, 9, 0, 27, yes),
    floatRecord("depth", "DEPTH", 0, 1, 0.001f, 0.9f, none, "", 2, 0, 32, yes),
    floatRecord("feedback", "FEEDBACK", -0.9f, 0.9f, 0.001f, 0.22f, none, "", 2, 0, 6, yes),
    intRecord("stages", "STAGES", 4, 16, 8, 0, 35, yes),
    floatRecord("spread", "OCTAVE SPREAD", 0.5f, 4, 0.001f, 2, none, "", 2, 0, 9, yes),
};

// Type 20: Beat Repeater
constexpr EffectParameterSpec repeaterSpecs[] = {
    mixRecord(yes),
    choiceRecord("timing", "TIMING", "FREE|SYNC", 1, 0, 0, yes),
    floatRecord("length", "FREE LENGTH", 8, 1000, 0.1f, 125, none, " ms", 1, 0, 52, yes),
    choiceRecord("division", "DIVISION", divisionChoices<NoteDivisions::shortUnits>, 2, 0, 27, yes),
    intRecord("repeats", "CAPTURE BEATS", -3, 16, 1, 0, 53, yes),
    intRecord("beat", "BEAT", 1, 16, 1, 0, 66, yes),
    floatRecord("probability", "PROBABILITY", 0, 1, 0.001f, 0.5f, none, "", 2, 0, 55, yes),
    floatRecord("pitch", "PITCH", -12, 12, 0.01f, 0, none, " st", 1, 0, 20, yes),
    floatRecord("reverse", "REVERSE CHANCE", 0, 1, 0.001f, 0.15f, none, "", 2, 0, 54, yes),
    floatRecord("gate", "GATE", 0.05f, 1, 0.001f, 0.92f, none, "", 2, 0, 25, yes),
};

// Type 21: Buffer Shuffler
constexpr EffectParameterSpec shufflerSpecs[] = {
    mixRecord(yes),
    choiceRecord("division", "BUFFER", divisionChoices<NoteDivisions::buffers>, 2, 0, 27, yes),
    intRecord("slices", "SLICES", 2, 32, 8, 0, 56, yes),
    floatRecord("shuffle", "SHUFFLE", 0, 1, 0.001f, 0.55f, none, "", 2, 0, 57, yes),
    floatRecord("probability", "GLITCH CHANCE", 0, 1, 0.001f, 0.45f, none, "", 2, 0, 55, yes),
    floatRecord("reverse", "REVERSE CHANCE", 0, 1, 0.001f, 0.2f, none, "", 2, 0, 54, yes),
    floatRecord("jitter", "JITTER", 0, 1, 0.001f, 0.18f, none, "", 2, 0, 58, yes),
    floatRecord("pitch", "PITCH RANGE", 0, 12, 0.01f, 2, none, " st", 1, 0, 20, yes),
    floatRecord("gate", "SLICE GATE", 0.05f, 1, 0.001f, 0.94f, none, "", 2, 0, 25, yes),
};

// Type 22: Time Slicer
constexpr EffectParameterSpec timeSlicerSpecs[] = {
    mixRecord(yes),
    choiceRecord("division", "BUFFER", divisionChoices<NoteDivisions::buffers>, 2, 0, 0, yes),
    intRecord("slices", "SLICES", 2, 128, 32, 0, 56, yes),
    floatRecord("decelAccel", "DECEL / ACCEL", -1, 1, 0.001f, 0, none, "", 2, 0, 67, yes),
    floatRecord("pitch", "PITCH PROGRESSION", -24, 24, 0.01f, 0, none, " st", 1, 0, 20, yes),
    floatRecord("jitter", "JITTER", 0, 1, 0.001f, 0, none, "", 2, 0, 58, yes),
    floatRecord("probability", "GLITCH CHANCE", 0, 1, 0.001f, 0, none, "", 2, 0, 55, yes),
    floatRecord("gate", "SLICE GATE", 0.05f, 1, 0.001f, 0.94f, none, "", 2, 0, 25, yes),
    floatRecord("crossfade", "CROSSFADE", 0, 1, 0.001f, 0.08f, none, "", 2, 0, 33, yes),
    choiceRecord("engine", "ENGINE", "HARD|GRANULAR", 0, 0, 0, no),
    floatRecord("grainSize", "GRAIN SIZE", 5, 120, 0.1f, 35, none, " ms", 1, 0, 43, no),
    floatRecord("overlap", "OVERLAP", 0, 0.95f, 0.001f, 0.65f, none, "", 2, 0, 46, no),
    floatRecord("stereoSpread", "STEREO SPREAD", 0, 1, 0.001f, 0.25f, none, "", 2, 0, 64, no),
    choiceRecord("window", "WINDOW", "HANN|TRIANGLE|COSINE", 0, 0, 0, no),
};

// Type 23: Multiband Panner; nothing of it is randomised, its mix included.
constexpr EffectParameterSpec pannerSpecs[] = {
    mixRecord(no),
    choiceRecord("mode", "MODE", "1 BAND|3 BAND", 0, 0, 0, no),
    floatRecord("pan", "PAN", -1, 1, 0.001f, 0, none, "", 2, 0, 22, no),
    floatRecord("mid", "MID", -60, 6, 0.1f, 0, none, " dB", 1, 0, 68, no),
    floatRecord("side", "SIDE", -60, 6, 0.1f, 0, none, " dB", 1, 0, 69, no),
    floatRecord("smooth", "SMOOTH", 0, 250, 0.1f, 25, none, " ms", 1, 0, 0, no),
    floatRecord("output", "OUTPUT", -12, 6, 0.1f, 0, none, " dB", 1, 0, 0, no),
    choiceRecord("panLaw", "PAN LAW", "CIRCULAR|TRIANGULAR", 0, 0, 0, no),
    floatRecord("lowPan", "LOW", -1, 1, 0.001f, 0, none, "", 2, 0, 70, no),
    toggleRecord("linkLowMid", "LINK", 0, 0, 0, no),
    floatRecord("midPan", "MID", -1, 1, 0.001f, 0, none, "", 2, 0, 71, no),
    toggleRecord("linkMidHigh", "LINK", 0, 0, 0, no),
    floatRecord("highPan", "HIGH", -1, 1, 0.001f, 0, none, "", 2, 0, 72, no),
    floatRecord("lowMidX", "LOW-MID X-OVER", 80, 2000, 1, 250, 450, " Hz", 0, 0, 0, no),
    floatRecord("midHighX", "MID-HIGH X-OVER", 1000, 12000, 1, 3500, 3500, " Hz", 0, 0, 0, no),
    floatRecord("msBalance", "M/S BALANCE", -1, 1, 0.001f, 0, none, "", 2, 0, 73, no),
};

// The slot dice. The Trance Gate's ceilings hold for its dice amounts and after every roll.
constexpr float tranceGateMaxMix = 0.5f;
// Used twice below, as the limit in the dice amount and again as the cap rule, so one edit changes
// both. The depth record itself still runs to 1, which leaves the upper part of the range to
// manual settings.
constexpr float tranceGateMaxDepth = 0.8f;
// Equal to the top of the drive range in vowelSpecs. The two are separate numbers, so a change to
// that record has to be repeated here.
constexpr float vowelMaxDriveDb = 24.0f;
// Equal to the limit of the shift record, which runs from -4000 to 4000 Hz. A change to that range
// has to be repeated here.
constexpr float frequencyShifterMaxHz = 4000.0f;

// Entries name a parameter by its id in the type's own list. One that gives only the id leaves the
// remaining fields at their declared defaults.
constexpr DiceAmount mixOnly[] = {{"mix"}};
// The drive is the single amount here. The mix is left out, as it is in the lists for the
// Afterimage Delay and the Nullspace Reverb.
constexpr DiceAmount apertureAmounts[] = {{"drive"}};
// Fields are positional: id, draw, curve, the number that goes with the curve, then the upper
// limit. The resonance entry stops before the limit, while the drive entry carries it in dB, the
// unit of its record.
constexpr DiceAmount vowelAmounts[] = {
    {"mix"},
    {"resonance", DiceDraw::scaled, DiceCurve::power, 1.2504205f},
    {"drive", DiceDraw::plainUp, DiceCurve::power, 2.2413552f, vowelMaxDriveDb},
};
// The square root entry gives no number after its curve, while the power entry supplies one. The
// id "amount" is the parameter shown as BIT DEPTH.
constexpr DiceAmount corrodeAmounts[] = {
    {"mix"},
    {"amount", DiceDraw::scaled, DiceCurve::squareRoot},
    {"downsample", DiceDraw::scaled, DiceCurve::power, 1.660964f},
};
// The shift runs both ways around zero, hence the bipolar draw, and its limit is in Hz like the
// record. The fine shift is a separate parameter and is not listed.
constexpr DiceAmount shifterAmounts[] = {
    {"mix"},
    {"shift", DiceDraw::plainBipolar, DiceCurve::power, 1.451693f, frequencyShifterMaxHz},
};
constexpr DiceAmount delayAmounts[] = {{"feedback"}};
constexpr DiceAmount reverbAmounts[] = {{"gravityFeedback"}};
// Both entries spell out a linear curve and 1.0 because positional initialisation cannot skip
// fields on the way to the limit. The limits are 0.5 for the mix and 0.8 for the depth.
constexpr DiceAmount tranceGateAmounts[] = {
    {"mix", DiceDraw::scaled, DiceCurve::linear, 1.0f, tranceGateMaxMix},
    {"depth", DiceDraw::capPlain, DiceCurve::linear, 1.0f, tranceGateMaxDepth},
};
// The values between the id and the final flag are written out only so that the flag can be
// reached.
constexpr DiceAmount timeSlicerAmounts[] = {{"mix", DiceDraw::scaled, DiceCurve::linear, 1.0f, 1.0f, true}};

// The bucket brigade toggle is marked as not randomisable in its record; this rule gives it a
// fixed value of 0, which is off.
constexpr DiceRule afterimageRules[] = {{"bbd", DiceRuleKind::set, 0.0f}};
// The two auto random toggles are marked as not randomisable in their records, so they are handled
// by rules: the binary one is set to 0 and the other is given a chance of 0.2. The first two rules
// cap parameters that the amounts above also limit.
constexpr DiceRule tranceGateRules[] = {
    {"mix", DiceRuleKind::cap, tranceGateMaxMix},
    {"depth", DiceRuleKind::cap, tranceGateMaxDepth},
    {"autoRandomiseBinary", DiceRuleKind::set, 0.0f},
    {"autoRandomise", DiceRuleKind::chance, 0.2f},
};

// Shared by the thirteen registry rows whose single dice amount is the mix, from the Comb to the
// Buffer Shuffler. An edit here changes all of them; a type that needs something different gets
// its own object, as the Ratchet and the Spectral Doppler do.
constexpr SlotDice mixDice{mixOnly, {}};
constexpr SlotDice apertureDice{apertureAmounts, {}};
constexpr SlotDice vowelDice{vowelAmounts, {}};
constexpr SlotDice corrodeDice{corrodeAmounts, {}};
constexpr SlotDice shifterDice{shifterAmounts, {}};
constexpr SlotDice afterimageDice{delayAmounts, afterimageRules, true};
constexpr SlotDice reverbDice{reverbAmounts, {}};
// Same amount list as mixDice, but with the third field set, so the type cannot share that object.
constexpr SlotDice dopplerDice{mixOnly, {}, true};
constexpr SlotDice tranceGateDice{tranceGateAmounts, tranceGateRules};
// A ratchet repeats at least twice.
constexpr SlotDice ratchetDice{mixOnly, {}, false, {"count", 2.0f}};
// Each of these four has a default of 0 in timeSlicerSpecs. The ids have to match that table
// exactly.
constexpr std::string_view timeSlicerGlitchIds[] = {"decelAccel", "pitch", "jitter", "probability"};
// The empty braces hold the place of the minimum that the Ratchet uses. "engine" names the HARD or
// GRANULAR choice, which its own record marks as not randomisable.
constexpr SlotDice timeSlicerDice{timeSlicerAmounts, {}, false, {}, "engine", timeSlicerGlitchIds};
// No amounts and no rules, only the last flag. It agrees with the table, where each record says
// no, and with the registry row, whose scope is kept.
constexpr SlotDice pannerDice{{}, {}, false, {}, nullptr, {}, true};

// The Corrode's default bias in the effect-order roll.
constexpr float corrodeOrderBias = -0.25f;
// Randomisation profiles before this version held no tuned entries for the two newest types.
constexpr int profileVersionOfNewestTypes = 6;

// The registry, in type order. The Trance Gate's list is generated, so its row holds none.
constexpr std::array<EffectTypeRecord, numEffectTypes> registry = {{
    {EffectType::apertureFilter, "aperture", "APERTURE FILTER", "CORE", "Aperture Filter", apertureSpecs, 0.25f, 0.87f,
     DeepLayout::apertureFilter, "", apertureDice, RandomScope::full, {.parameter = "cutoff"}},
    {EffectType::comb, "comb", "COMB", "CORE", "Comb", combSpecs, 1.0f, 1.0f, DeepLayout::grid, "", mixDice,
     RandomScope::full, {.parameter = "tune"}},
    {EffectType::vowel, "vowel", "VOWEL", "CORE", "Vowel", vowelSpecs, 0.33f, 1.0f, DeepLayout::grid, "", vowelDice,
     RandomScope::full, {.parameter = "morph"}},
    {EffectType::corrode, "corrode", "CORRODE", "CORE", "Corrode", corrodeSpecs, 0.25f, 0.2f, DeepLayout::grid, "",
     corrodeDice, RandomScope::full, {.parameter = "amount"}, corrodeOrderBias},
    {EffectType::ringMod, "ring", "RING", "CORE", "Ring Mod", ringSpecs, 0.5f, 0.88f, DeepLayout::grid, "", mixDice,
     RandomScope::full, {.parameter = "carrier"}},
    {EffectType::resonator, "resonator", "RESONATOR", "CORE", "Resonator", resonatorSpecs, 1.0f, 1.0f, DeepLayout::grid,
     "", mixDice, RandomScope::full, {.parameter = "tune"}},
    {EffectType::frequencyShifter, "shift", "SHIFT", "CORE", "Frequency Shifter", shiftSpecs, 0.33f, 0.84f,
     DeepLayout::grid, "", shifterDice, RandomScope::full, {.parameter = "shift"}},
    {EffectType::ratchet, "ratchet", "RATCHET", "CORE|PROGRESSION", "Ratchet", ratchetSpecs, 1.0f, 1.0f,
     DeepLayout::ratchet, "", ratchetDice, RandomScope::full, {.parameter = "count"}},
    {EffectType::afterimageDelay, "afterimage", "AFTERIMAGE DELAY", "CORE|CHARACTER|GATE", "Afterimage Delay",
     afterimageSpecs, 0.75f, 0.93f, DeepLayout::afterimageDelay, "pingPong|freeze", afterimageDice, RandomScope::full,
     {.parameter = "feedback"}},
    {EffectType::nullspaceReverb, "nullspace", "NULLSPACE REVERB", "CORE|GRAVITY|GATE", "Nullspace Reverb",
     nullspaceSpecs, 0.66f, 0.89f, DeepLayout::nullspaceReverb, "freeze|gateEnabled", reverbDice, RandomScope::full,
     {.parameter = "size"}},
    {EffectType::flange, "flange", "FLANGE", "CORE", "Flange", flangeSpecs, 0.65f, 0.73f, DeepLayout::tempoSynced, "",
     mixDice, RandomScope::full, {.parameter = "depth"}},
    {EffectType::phaser, "phaser", "PHASER", "CORE", "Phaser", phaserSpecs, 0.65f, 0.65f, DeepLayout::tempoSynced, "",
     mixDice, RandomScope::full, {.parameter = "centre"}},
    {EffectType::doubler, "doubler", "DOUBLER", "CORE", "Doubler", doublerSpecs, 0.55f, 0.66f, DeepLayout::grid, "",
     mixDice, RandomScope::full, {.parameter = "detune"}},
    {EffectType::hyperprismChorus, "hyperprism", "HYPERPRISM CHORUS", "CORE", "Hyperprism Chorus", hyperprismSpecs,
     0.6f, 0.63f, DeepLayout::grid, "", mixDice, RandomScope::full, {.parameter = "prism"}},
    {EffectType::pitchShifter, "pitch", "PITCH SHIFTER", "CORE", "Pitch Shifter", pitchSpecs, 0.5f, 0.59f,
     DeepLayout::pitchShifter, "", mixDice, RandomScope::full, {.parameter = "pitch"}},
    {EffectType::wavefolder, "wavefolder", "WAVEFOLDER", "CORE", "Wavefolder", wavefolderSpecs, 0.55f, 0.36f,
     DeepLayout::grid, "", mixDice, RandomScope::full, {.parameter = "drive"}},
    {EffectType::granularDelay, "granular", "GRANULAR DELAY", "CORE|GRAINS", "Granular Delay", granularSpecs, 0.55f,
     0.64f, DeepLayout::granularDelay, "freeze|timing|division", mixDice, RandomScope::full,
     {.parameter = "grainHold"}},
    {EffectType::spectralDoppler, "doppler", "SPECTRAL DOPPLER", "CORE", "Spectral Doppler", dopplerSpecs, 0.55f, 0.56f,
     DeepLayout::grid, "", dopplerDice, RandomScope::full, {.parameter = "doppler"}},
    {EffectType::tranceGate, "trancegate", "TRANCE GATE", "CORE|PATTERN", "Trance Gate", {}, 0.65f, 0.41f,
     DeepLayout::tranceGate, "step##|prob##|gateLengthMode|autoRandomise|autoRandomiseBinary", tranceGateDice,
     RandomScope::full, {.parameter = "depth"}},
    {EffectType::barberpolePhaser, "barberpole", "BARBERPOLE PHASER", "CORE", "Barberpole Phaser", barberpoleSpecs,
     0.6f, 0.75f, DeepLayout::barberpolePhaser, "direction", mixDice, RandomScope::full, {.parameter = "rate"}},
    {EffectType::beatRepeater, "repeater", "BEAT REPEATER", "CORE", "Beat Repeater", repeaterSpecs, 0.55f, 0.63f,
     DeepLayout::beatRepeater, "", mixDice, RandomScope::full,
     {.parameter = "repeats", .text = QuickKnobText::captureBeats}},
    {EffectType::bufferShuffler, "shuffler", "BUFFER SHUFFLER", "CORE", "Buffer Shuffler", shufflerSpecs, 0.55f, 0.63f,
     DeepLayout::grid, "", mixDice, RandomScope::full, {.parameter = "shuffle"}},
    {EffectType::timeSlicer, "timeslicer", "TIME SLICER", "CORE", "Time Slicer", timeSlicerSpecs, 0.25f, 0.15f,
     DeepLayout::timeSlicer, "", timeSlicerDice, RandomScope::unrouted,
     {.parameter = "decelAccel"}, 0.0f, profileVersionOfNewestTypes},
    {EffectType::multibandPanner, "panner", "MULTIBAND PANNER", "CORE", "Multiband Panner", pannerSpecs, 0.0f, 0.0f,
     DeepLayout::multibandPanner, "", pannerDice, RandomScope::kept,
     {.parameter = "pan"}, 0.0f, profileVersionOfNewestTypes, true},
}};

// The registry is indexed directly by type, so a row in the wrong place would hand one effect
// another's parameters. This walks the rows at compile time and compares the type stored in each
// with its index.
constexpr bool rowsAreInTypeOrder()
{
    for (int type = 0; type < numEffectTypes; ++type)
        if (registry[static_cast<size_t>(type)].type != type)
            return false;
    return true;
}
// Also catches a forgotten row: the array would fill the gap at its end with an empty row, whose
// type of 0 does not match its index.
static_assert(rowsAreInTypeOrder(), "every registry row sits at the index of its type");
// Adding a type after the Multiband Panner means raising numEffectTypes, which breaks the build
// here until the new last type is named.
static_assert(EffectType::multibandPanner == numEffectTypes - 1, "the enum and the registry end together");

// Works on a copy, so the compile-time table keeps its 0 and the finished record goes into the
// list. Kinds other than choice come back unchanged, which is why callers can pass any record
// through without checking it first.
EffectParameterSpec withChoiceMaximum(EffectParameterSpec spec)
{
    if (spec.kind == effectParameterChoice)
    {
        // The highest index is one less than the number of labels, which is exactly the number of
        // bars. "FREE|SYNC" has one bar and gives 1; the ten waveforms of the Ring Mod have nine
        // bars and give 9. A single label gives 0. A label must therefore never contain a bar
        // itself.
        int separators = 0;
        for (const char* c = spec.choices; *c != '\0'; ++c)
            separators += (*c == '|') ? 1 : 0;
        spec.maximum = static_cast<float>(separators);
    }
    return spec;
}

// Generated Trance Gate texts: static storage, so every pointer stays valid until exit.
struct TranceGateTexts
{
    // Specs hold plain pointers, not strings, so the generated texts need a home of their own. The
    // longest id, "step32", takes 7 bytes with its terminator and fits in 8.
    char stepIds[tranceGateSteps][8]{};
    char stepNames[tranceGateSteps][12]{};
    char probIds[tranceGateSteps][8]{};
    // "STEP 32 PROBABILITY" takes 20 bytes with its terminator. A longer wording would need a
    // larger buffer, as snprintf cuts off what does not fit.
    char probNames[tranceGateSteps][24]{};
};

// Pointers into these buffers are taken only from the finished static object, never from the local
// one being filled, so they do not depend on how the local is moved out. The object is built by
// whichever caller comes first: the list builder or one of the two id functions at the end.
TranceGateTexts& tranceGateTexts()
{
    static TranceGateTexts texts = [] {
        TranceGateTexts t;
        for (int i = 0; i < tranceGateSteps; ++i)
        {
            // Steps count from 0 in code and from 1 in ids and names, so index 0 becomes "step01"
            // and "STEP 1".
            const int n = i + 1;
            // The two-digit padding matters: the registry lists these ids as "step##" and
            // "prob##", and isShownOutsideDeepGrid wants one digit for each mark. An unpadded
            // "step1" would be too short to match.
            std::snprintf(t.stepIds[i], sizeof(t.stepIds[i]), "step%02d", n);
            std::snprintf(t.stepNames[i], sizeof(t.stepNames[i]), "STEP %d", n);
            std::snprintf(t.probIds[i], sizeof(t.probIds[i]), "prob%02d", n);
            std::snprintf(t.probNames[i], sizeof(t.probNames[i]), "STEP %d PROBABILITY", n);
        }
        return t;
    }();
    return texts;
}

// Assembles the list in five parts: head records, steps, the binary toggle, probabilities and the
// tail. Lookups by number return the first match, so the order counts, and new records should be
// placed with that in mind.
std::vector<EffectParameterSpec> buildTranceGateList()
{
    auto& texts = tranceGateTexts();
    std::vector<EffectParameterSpec> list;
    // Seven head records, 32 steps, 32 probabilities and two single records make 73, so the vector
    // does not grow while it is filled.
    list.reserve(std::size(tranceGateHeadSpecs) + 2 * tranceGateSteps + 2);
    for (const auto& spec : tranceGateHeadSpecs)
        list.push_back(withChoiceMaximum(spec));

    // The default pattern opens the gate on every fourth step from the first.
    for (int i = 0; i < tranceGateSteps; ++i)
        list.push_back(floatRecord(texts.stepIds[i], texts.stepNames[i], 0, 1, 0.001f, (i % 4 == 0) ? 1.0f : 0.0f,
                                   none, "", 2, 1, 0, yes));

    // A toggle, so the call hands it back as it is; it is used here to treat the single records
    // alike.
    list.push_back(withChoiceMaximum(tranceGateBinarySpec));

    // Probabilities start at 1. Unlike the steps, they are closed to randomising and sit in
    // section 0 instead of 1.
    for (int i = 0; i < tranceGateSteps; ++i)
        list.push_back(floatRecord(texts.probIds[i], texts.probNames[i], 0, 1, 0.001f, 1, none, "", 2, 0, 0, no));

    // Without the call, this choice would keep a maximum of 0 and NEXT GATE could not be selected.
    list.push_back(withChoiceMaximum(tranceGateTailSpec));
    return list;
}

// Runs once per type while catalogueLists is being initialised. It must not call
// effectParameterSpecs or the find functions: they would enter that same initialisation again,
// which C++ leaves undefined.
std::vector<EffectParameterSpec> buildList(int type)
{
    // The Trance Gate's registry row has no parameters, so the general path below would give it an
    // empty list.
    if (type == EffectType::tranceGate)
        return buildTranceGateList();

    std::vector<EffectParameterSpec> list;
    // The index is not checked. The one caller counts from 0 to numEffectTypes - 1, so it stays in
    // range.
    const auto& records = registry[static_cast<size_t>(type)].parameters;
    list.reserve(records.size());
    for (const auto& spec : records)
        list.push_back(withChoiceMaximum(spec));
    return list;
}

using CatalogueLists = std::array<std::vector<EffectParameterSpec>, numEffectTypes>;

// The vectors are const once built, so their elements never move. That is what allows the find
// functions to return pointers into them, and lets several threads read them without a lock.
const CatalogueLists& catalogueLists()
{
    // Built once under the runtime's one-time initialisation; read-only afterwards.
    static const CatalogueLists lists = [] {
        CatalogueLists built;
        for (int type = 0; type < numEffectTypes; ++type)
            built[static_cast<size_t>(type)] = buildList(type);
        return built;
    }();
    return lists;
}
} // namespace

// Clamps to the nearest end: -3 gives the Aperture Filter's row and 99 the Multiband Panner's.
// Callers therefore get a valid record for any number, but cannot tell from it that the type was
// out of range.
const EffectTypeRecord& effectTypeRecord(int type)
{
    return registry[static_cast<size_t>(std::clamp(type, 0, numEffectTypes - 1))];
}

// Walks the bar-separated patterns of the type's row and compares the id with each one. In a
// pattern '#' stands for one decimal digit and other characters stand for themselves. For the
// Trance Gate, "prob07" matches "prob##", while "probability" does not, because the lengths
// differ.
bool isShownOutsideDeepGrid(int type, const char* parameterId)
{
    // A null id becomes an empty text. It has length 0, equals none of the listed entries and so
    // yields false.
    const std::string_view id(parameterId != nullptr ? parameterId : "");
    std::string_view list(effectTypeRecord(type).deepShownElsewhere);
    while (!list.empty())
    {
        // For "freeze|gateEnabled" the first pass finds the bar at 6, takes "freeze" and leaves
        // "gateEnabled". The second finds no bar.
        const auto bar = list.find('|');
        // With no bar left, the length is npos, and substr then takes everything up to the end.
        const auto entry = list.substr(0, bar);
        // Clearing the list after the last entry is what ends the loop; adding 1 to npos would
        // wrap to 0 and start the same text again.
        list = bar == std::string_view::npos ? std::string_view{} : list.substr(bar + 1);
        // Equal lengths keep the index below within both texts and rule out prefix matches:
        // "autoRandomise" does not cover "autoRandomiseBinary", which is why the registry lists
        // both.
        if (entry.size() != id.size())
            continue;
        bool same = true;
        // Stops at the first difference, as same is part of the loop condition. A '#' has meaning
        // only in the pattern, not in the id.
        for (size_t i = 0; i < entry.size() && same; ++i)
            same = entry[i] == '#' ? (id[i] >= '0' && id[i] <= '9') : entry[i] == id[i];
        if (same)
            return true;
    }
    return false;
}

// The first call builds the lists for all types, so it costs more than later ones; calling it
// early moves that work to a convenient moment. The reference stays valid until exit.
const std::vector<EffectParameterSpec>& effectParameterSpecs(int type)
{
    const auto& lists = catalogueLists();
    // Any type out of range falls back to type 0, at both ends. This differs from
    // effectTypeRecord: for 24 that function gives the last row, while this one gives the Aperture
    // Filter's list.
    if (type < 0 || type >= numEffectTypes)
        type = 0;
    return lists[static_cast<size_t>(type)];
}

// Compares the text, not the address, so an id from a saved state or built at run time works as
// well as a literal. The scan is linear, up to 73 records for the Trance Gate. Null means that the
// id is null or not in this type's list; an invalid type searches the list of type 0.
const EffectParameterSpec* findEffectParameterSpec(int type, const char* parameterId)
{
    if (parameterId == nullptr)
        return nullptr;
    for (const auto& spec : effectParameterSpecs(type))
        if (std::strcmp(spec.id, parameterId) == 0)
            return &spec;
    return nullptr;
}

// Numbers are shared between types, so 6 finds the feedback of many effects, and a number means
// something only together with its type. Where two records share one, the earlier wins: for the
// Granular Delay, 60 gives the delay and not the division.
const EffectParameterSpec* findEffectParameterSpecByNumber(int type, int genericNumber)
{
    // Number 0 marks records without a destination; it must not match them.
    if (genericNumber <= 0)
        return nullptr;
    for (const auto& spec : effectParameterSpecs(type))
        if (spec.genericNumber == genericNumber)
            return &spec;
    // Reached when this type has no record for the number, which is common because a type uses
    // only some of them.
    return nullptr;
}

namespace
{
// The Multiband Panner shows its band pans and links under band headings, where "MID" and "LINK"
// are clear; a host's flat list needs to be told which is which.
struct HostName
{
    // Ids are unique only within a type, as "mix" and "feedback" show, so an entry is matched on
    // both.
    int type;
    const char* id;
    const char* name;
};

// Only names that need a change are listed. "midPan", shown as MID in the editor, becomes MID PAN
// here, while "lowPan" has no entry and stays LOW.
constexpr HostName hostNames[] = {{EffectType::multibandPanner, "mid", "MID LEVEL"},
                                  {EffectType::multibandPanner, "midPan", "MID PAN"},
                                  {EffectType::multibandPanner, "linkLowMid", "LOW-MID LINK"},
                                  {EffectType::multibandPanner, "linkMidHigh", "MID-HIGH LINK"}};
} // namespace

// Takes the type separately because a spec does not store which effect it belongs to. The result
// is either a literal from the table above or the spec's own name pointer; the caller does not
// free it.
const char* effectParameterHostName(int type, const EffectParameterSpec& spec)
{
    for (const auto& entry : hostNames)
        if (entry.type == type && std::strcmp(entry.id, spec.id) == 0)
            return entry.name;
    return spec.name;
}

// Takes a step counted from 0: step 0 gives "step01" and step 31 gives "step32". Values outside
// are held at the ends, so -1 also gives "step01". The returned text is the very buffer the
// catalogue's record points to, and it lives until exit.
const char* tranceGateStepParameterId(int step)
{
    return tranceGateTexts().stepIds[std::clamp(step, 0, tranceGateSteps - 1)];
}

// Same counting and clamping as for the step ids, so one index addresses a step and its
// probability: 4 gives "step05" there and "prob05" here.
const char* tranceGateProbabilityParameterId(int step)
{
    return tranceGateTexts().probIds[std::clamp(step, 0, tranceGateSteps - 1)];
}
