/*
 * Holds the modulation parameters' identifiers as compile-time tables, so that code picks a string
 * by index instead of building it. Short macros paste a prefix and a suffix into one literal and
 * are undefined after use. Indices start at 0 while the numbers in the strings start at 1. The
 * tables for LFOs and motion sources are split by setting, whereas step sequencers and routes have
 * one record each with all their settings.
 */
#pragma once

#include "model/ModulationSources.h"

// Identifier string constants of the modulation parameters. Audio-thread readers use each
// constant's address as its cache key, so these tables are the one place the strings live.
// Routes of the modulation matrix.
inline constexpr int numModulationRoutes = 32;
// The modulation source identifier of the global Vesk control (0 is Off).
inline constexpr int veskModulationSource = ModulationSourceId::vesk;

namespace ZorvModIds
{
// Adjacent literals join at compile time, so the suffix must be a string literal: "Rate" gives
// "lfo1Rate" to "lfo6Rate". The prefixes match idPrefix in the modulation source table.
#define ZORV_LFO_IDS(suffix) \
    {"lfo1" suffix, "lfo2" suffix, "lfo3" suffix, "lfo4" suffix, "lfo5" suffix, "lfo6" suffix}

inline constexpr const char* lfoMode[6] = ZORV_LFO_IDS("Mode");
inline constexpr const char* lfoPlaybackSync[6] = ZORV_LFO_IDS("PlaybackSync");
inline constexpr const char* lfoRunStopped[6] = ZORV_LFO_IDS("RunStopped");
inline constexpr const char* lfoPhase[6] = ZORV_LFO_IDS("Phase");
inline constexpr const char* lfoRate[6] = ZORV_LFO_IDS("Rate");
inline constexpr const char* lfoDivision[6] = ZORV_LFO_IDS("Division");
inline constexpr const char* lfoModifier[6] = ZORV_LFO_IDS("Modifier");
inline constexpr const char* lfoRetrigger[6] = ZORV_LFO_IDS("Retrigger");
inline constexpr const char* lfoFade[6] = ZORV_LFO_IDS("Fade");
inline constexpr const char* lfoSmooth[6] = ZORV_LFO_IDS("Smooth");
inline constexpr const char* lfoShape[6] = ZORV_LFO_IDS("Shape");
// These six texts are spelled again in modulatorUnipolar. The language does not promise that equal
// literals share an address, so compare text, not pointers, across the two tables.
inline constexpr const char* lfoUnipolar[6] = ZORV_LFO_IDS("Unipolar");
#undef ZORV_LFO_IDS

// Index 0 is Displace, 1 Affect and 2 Alter, which are modulators 6, 7 and 8; subtract 6 from a
// modulator index to use these tables.
#define ZORV_MOTION_IDS(suffix) {"displace" suffix, "affect" suffix, "alter" suffix}
inline constexpr const char* motionMode[3] = ZORV_MOTION_IDS("Mode");
inline constexpr const char* motionRate[3] = ZORV_MOTION_IDS("Rate");
inline constexpr const char* motionDivision[3] = ZORV_MOTION_IDS("Division");
inline constexpr const char* motionModifier[3] = ZORV_MOTION_IDS("Modifier");
inline constexpr const char* motionRange[3] = ZORV_MOTION_IDS("Range");
inline constexpr const char* motionSmooth[3] = ZORV_MOTION_IDS("Smooth");
inline constexpr const char* motionUnipolar[3] = ZORV_MOTION_IDS("Unipolar");
#undef ZORV_MOTION_IDS

// The Unipolar switch of modulator j (0..8: LFO 1..6, Displace, Affect, Alter).
inline constexpr const char* modulatorUnipolar[9] = {"lfo1Unipolar", "lfo2Unipolar", "lfo3Unipolar",
                                                     "lfo4Unipolar", "lfo5Unipolar", "lfo6Unipolar",
                                                     "displaceUnipolar", "affectUnipolar", "alterUnipolar"};

// Filled by position, so the field order must match the initialisers below. All fields are plain
// strings, and a swap would compile unnoticed.
struct StepSequencerIds
{
    const char* patternLength;
    const char* retrigger;
    const char* sync;
    const char* division;
    const char* modifier;
    // The step sequencers name this switch for the opposite state to the Unipolar of the LFOs and
    // motion sources, and modulatorUnipolar has no entry for them.
    const char* bipolar;
    const char* smooth;
    const char* steps[16];
};

// Step index 0 has the number "01". A shorter list would still compile and leave null pointers in
// the remaining steps.
#define ZORV_STEPS(p) \
    {p "01", p "02", p "03", p "04", p "05", p "06", p "07", p "08", \
     p "09", p "10", p "11", p "12", p "13", p "14", p "15", p "16"}
// Entry 0 is modulator 9 and entry 1 is modulator 10. The second step prefix ends in an
// underscore, which keeps the sequencer number apart from the step number: "stepSeq2_01" rather
// than "stepSeq201".
inline constexpr StepSequencerIds stepSequencer[2] = {
    {"stepSeqPatternLength", "stepSeqRetrigger", "stepSeqSync", "stepSeqDivision", "stepSeqModifier",
     "stepSeqBipolar", "stepSeqSmooth", ZORV_STEPS("stepSeq")},
    {"stepSeq2PatternLength", "stepSeq2Retrigger", "stepSeq2Sync", "stepSeq2Division", "stepSeq2Modifier",
     "stepSeq2Bipolar", "stepSeq2Smooth", ZORV_STEPS("stepSeq2_")},
};
#undef ZORV_STEPS

struct RouteIds
{
    const char* enabled;
    const char* source;
    const char* destination;
    const char* amount;
    const char* curve;
    const char* lock; // the route's random lock
};

// The order of the strings must follow the fields of RouteIds. The number is passed as a two-digit
// literal, so "07" gives "mod07Amount".
#define ZORV_ROUTE(nn) {"mod" nn "Enabled", "mod" nn "Source", "mod" nn "Destination", "mod" nn "Amount", "mod" nn "Curve", "mod" nn "Lock"}
// Route index i holds number i + 1. Index 16, "mod17", is the first route of the second bank lock.
// Raising numModulationRoutes without adding entries would leave null identifiers at the end.
inline constexpr RouteIds routes[numModulationRoutes] = {
    ZORV_ROUTE("01"), ZORV_ROUTE("02"), ZORV_ROUTE("03"), ZORV_ROUTE("04"), ZORV_ROUTE("05"), ZORV_ROUTE("06"),
    ZORV_ROUTE("07"), ZORV_ROUTE("08"), ZORV_ROUTE("09"), ZORV_ROUTE("10"), ZORV_ROUTE("11"), ZORV_ROUTE("12"),
    ZORV_ROUTE("13"), ZORV_ROUTE("14"), ZORV_ROUTE("15"), ZORV_ROUTE("16"), ZORV_ROUTE("17"), ZORV_ROUTE("18"),
    ZORV_ROUTE("19"), ZORV_ROUTE("20"), ZORV_ROUTE("21"), ZORV_ROUTE("22"), ZORV_ROUTE("23"), ZORV_ROUTE("24"),
    ZORV_ROUTE("25"), ZORV_ROUTE("26"), ZORV_ROUTE("27"), ZORV_ROUTE("28"), ZORV_ROUTE("29"), ZORV_ROUTE("30"),
    ZORV_ROUTE("31"), ZORV_ROUTE("32"),
};
#undef ZORV_ROUTE

// Random locks of the modulators in modulator order: LFO 1..6, Displace, Affect, Alter, Step Sequencer 1 and 2.
inline constexpr const char* modulatorLocks[11] = {"lfo1Lock", "lfo2Lock",     "lfo3Lock",   "lfo4Lock",
                                                   "lfo5Lock", "lfo6Lock",     "displaceLock", "affectLock",
                                                   "alterLock", "stepSeq1Lock", "stepSeq2Lock"};

// Bank locks of the matrix: routes 1-16 and 17-32.
inline constexpr const char* matrixPageLocks[2] = {"matrixPage1Lock", "matrixPage2Lock"};

// The identifier of the control's own parameter, distinct from its number as a matrix source (16)
// and as a destination (794).
inline constexpr const char* vesk = "vesk";
} // namespace ZorvModIds
