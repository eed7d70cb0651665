/*
 * Checks the help sentences looked up by parameter label. Labels with a written text must each
 * return their own sentence and not the generic one, a few are compared word for word, and the
 * lookup must ignore case and outer blanks. Labels without a written text fall back to a sentence
 * built from the label itself, which the helper here rebuilds for comparison.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ParameterHelpText.h"

namespace
{
// Every label the deep editor and the modulation pages show with a written help text.
const char* const documentedLabels[] = {
    "MIX", "CUTOFF", "RESONANCE", "DRIVE", "TUNE", "FEEDBACK", "DAMPING", "MORPH", "SPREAD", "AMOUNT",
    "BAND LIMIT", "DOWNSAMPLE", "CLIP LEVEL", "CARRIER", "WAVEFORM", "NOTE TRACK", "DECAY", "SHIFT", "FINE",
    "COUNT", "COUNT MULT", "TIMING", "DIVISION", "RATE", "DRIFT RATE", "MOTION RATE", "PROBABILITY", "CURVE",
    "PITCH", "PAN", "TRIGGER", "THRESHOLD", "TONE", "FREEZE", "BUCKET BRIGADE", "BBD AGE", "BBD CLOCK",
    "BBD STAGES", "GATE", "GATE ENABLE", "GATE MODE", "GATE REPEATS", "GATE TIME", "GATE RELEASE",
    "GATE CUTOFF", "HOLD", "RETRIGGER", "ALGORITHM", "PRE-DELAY", "SIZE", "WIDTH", "GRAVITY", "STAGES",
    "STEREO PHASE", "DELAY", "DETUNE", "DRIFT DEPTH", "VOICE SPREAD", "PRISM", "VOICES", "WINDOW", "FOLDS",
    "SYMMETRY", "BIAS", "GAIN REDUCTION", "ATTACK", "GRAIN HOLD", "GRAIN SPACING", "WAVE SPACING", "DENSITY",
    "DOPPLER", "MOTION DEPTH", "SPECTRAL FOCUS", "STEREO DIVERGENCE", "ORBIT", "GATE LENGTH", "PATTERN LENGTH",
    "SMOOTH", "DEPTH", "AUTO RANDOM", "DIRECTION", "OCTAVE SPREAD", "FREE LENGTH", "CAPTURE BEATS", "BEAT",
    "REVERSE CHANCE", "BUFFER", "SLICES", "SHUFFLE", "GLITCH CHANCE", "JITTER", "PITCH RANGE",
    "PITCH PROGRESSION", "DECEL / ACCEL", "CROSSFADE", "GRAIN SIZE", "OVERLAP", "STEREO SPREAD", "MID", "SIDE",
    "LOW", "HIGH", "LOW-MID X-OVER", "MID-HIGH X-OVER", "M/S BALANCE", "OUTPUT", "SLICE GATE", "SHAPE", "FEEL",
    "PHASE", "FADE IN", "RANDOM SMOOTH", "UNIPOLAR", "NOTE RETRIGGER", "SMOOTHNESS", "RANGE"};

// Builds the fallback sentence on its own, without calling the code under test. For "MIX" it gives
// "MIX controls the mix setting for this processor.", so a documented label whose entry got lost
// would return just this and fail the comparison.
juce::String generated(const juce::String& key)
{
    return key + " controls the " + key.toLowerCase() + " setting for this processor.";
}
} // namespace

TEST(ParameterHelpText, EveryDocumentedLabelHasItsOwnTextThatNamesIt)
{
    // Collects the texts over the whole loop, since borrowed sentences only show when all are
    // compared together.
    juce::StringArray texts;
    for (const char* label : documentedLabels)
    {
        // Names the label in each failure message inside the loop.
        SCOPED_TRACE(label);
        const auto text = parameterHelpText(label);
        EXPECT_TRUE(text.isNotEmpty());
        EXPECT_NE(text, generated(label));
        EXPECT_TRUE(text.endsWithChar('.'));
        // This one label has a text that opens with other words; the check after the loop pins
        // that down, so the exception has to go if the text changes.
        if (juce::String(label) != "GATE LENGTH")
        {
            EXPECT_TRUE(text.startsWithIgnoreCase(label)) << text;
        }
        texts.add(text);
    }
    EXPECT_FALSE(parameterHelpText("GATE LENGTH").startsWithIgnoreCase("GATE LENGTH"));
    // No label borrows another's sentence.
    auto unique = texts;
    // Compares with case, so two sentences differing only in capitals count as different. A
    // shorter list afterwards means that two labels share a text.
    unique.removeDuplicates(false);
    EXPECT_EQ(unique.size(), texts.size());
}

TEST(ParameterHelpText, GivenRowsReadAsWritten)
{
    struct Case
    {
        const char* label;
        const char* text;
    };
    // These are full copies of the wording, so a change to one of these texts has to be made here
    // too.
    const Case cases[] = {
        {"MIX", "Mix sets the balance between the dry input and processed effect signal."},
        {"DIVISION", "Division selects the host-tempo subdivision used in Sync mode."},
        {"BUCKET BRIGADE", "Bucket Brigade enables the BBD-style delay character model."},
        {"FEEL", "Feel selects straight, dotted or triplet timing for a synchronised modulation source."},
        {"UNIPOLAR", "Unipolar changes the modulation range from bipolar -1 to +1 into a one-sided 0 to +1 range."},
        {"LOW-MID X-OVER", "Low-Mid X-Over sets the 24 dB/octave crossover between the low and mid panning bands."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterHelpText(c.label), juce::String(c.text)) << c.label;
}

TEST(ParameterHelpText, LabelsAreTrimmedAndCaseFolded)
{
    // The upper-case label is the reference; the other spellings must reach the same entry,
    // including one with a tab behind it and one with blanks and a slash inside.
    const auto mix = parameterHelpText("MIX");
    EXPECT_EQ(parameterHelpText("mix"), mix);
    EXPECT_EQ(parameterHelpText("  Mix \t"), mix);
    EXPECT_EQ(parameterHelpText(" decel / accel "), parameterHelpText("DECEL / ACCEL"));
}

TEST(ParameterHelpText, UnknownLabelsGetTheGeneratedSentence)
{
    // The arrow is written as UTF-8 bytes and must come through the case folding unchanged while
    // the letters around it turn small.
    const auto arrow = juce::String::fromUTF8("DECELERATE \xe2\x86\x94 ACCELERATE");
    EXPECT_EQ(parameterHelpText(arrow),
              arrow + " controls the " + juce::String::fromUTF8("decelerate \xe2\x86\x94 accelerate") +
                  " setting for this processor.");
    // The fallback uses the trimmed label, in capitals at the start and in small letters inside
    // the sentence.
    EXPECT_EQ(parameterHelpText(" key track "), juce::String("KEY TRACK controls the key track setting for this processor."));
    EXPECT_EQ(parameterHelpText(""), juce::String(" controls the  setting for this processor."));
}
