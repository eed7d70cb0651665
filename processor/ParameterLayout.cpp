/*
 * Builds the complete parameter list of the plugin, with identifiers, names, ranges and defaults,
 * in the order the host sees. One entry function calls a helper per section, and the helpers here
 * append to the same layout through small typed add functions. The parameters of the old fixed
 * effects come from constexpr tables, which serve twice: addFixed turns a row into a parameter,
 * and the legacy mapping table lists where its value went in the slots. Identifiers and order must
 * stay stable, since saved states find values by identifier and indices follow the order.
 */
#include "processor/ParameterLayout.h"

#include "model/ModulationIds.h"
#include "model/NoteDivisions.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "model/ModulationSources.h"

#include <array>
#include <cmath>

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The skew is chosen so that centre sits at normalised 0.5; centre has to lie strictly between
// start and end, or the logarithm behind it has no usable value. For 20 to 20000 with centre 2000
// the skew comes out near 0.3. No step is set, so values are continuous.
juce::NormalisableRange<float> rangeWithCentre(float start, float end, float centre)
{
    juce::NormalisableRange<float> range(start, end);
    range.setSkewForCentre(centre);
    return range;
}

// Filled once on the first call, and the returned reference stays valid for the life of the
// program. An index outside the list is clamped, so -1 gives the first name.
const juce::String& modSourceName(int index)
{
    static const auto names = []
    {
        std::array<juce::String, numDisplayedModulationSources> list;
        for (int i = 0; i < numDisplayedModulationSources; ++i)
            list[static_cast<size_t>(i)] = modulationSourceOfDisplay(i).name;
        return list;
    }();
    return names[static_cast<size_t>(juce::jlimit(0, numDisplayedModulationSources - 1, index))];
}

// The layout takes ownership of the new parameter. The 1 beside the identifier is the version hint
// JUCE asks for; all four add functions here pass the same one.
void addFloatParameter(Layout& layout, const juce::String& id, const juce::String& name,
                       juce::NormalisableRange<float> range, float defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, name, range, defaultValue));
}

void addBoolParameter(Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{id, 1}, name, defaultValue));
}

// defaultIndex counts from 0 in choices, so with Free and Sync a default of 1 means Sync.
void addChoiceParameter(Layout& layout, const juce::String& id, const juce::String& name,
                        const juce::StringArray& choices, int defaultIndex)
{
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{id, 1}, name, choices, defaultIndex));
}

void addIntParameter(Layout& layout, const juce::String& id, const juce::String& name, int minimum, int maximum,
                     int defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{id, 1}, name, minimum, maximum,
                                                         defaultValue));
}

namespace
{
// The parameters of the old fixed effect layout: still reported and stored, read only by the
// migration of older states.
enum class FixedKind
{
    linear,  // float, start..end with step, skew 1
    skewed,  // float, start..end with step and an explicit skew factor
    centred, // continuous float with the shape value at mid travel
    toggle,
    choice,
    integer
};

// One row of the tables below. Which fields count depends on kind: shape is a skew factor for
// skewed and a plain value for centred, while choices matters just for choice. Numbers are kept as
// float whatever the kind, so switches and indices are converted back when the parameter is made.
struct FixedParameter
{
    const char* id;
    const char* name;
    FixedKind kind;
    float start;
    float end;
    float step;
    float shape; // skew factor or centre value
    float defaultValue;
    const char* choices = "";
    // Old fixed-layout parameters only: the effect type (= slot) and the slot parameter that
    // took over the value.
    int legacyType = -1;
    const char* slotParameter = nullptr;

    // Returns a changed copy, since a constexpr row can't be altered in place; a row can so state
    // its range first and its new home after it. Without this call legacyType stays -1 and the
    // mapping table, which matches types from 0 up, leaves the row out.
    constexpr FixedParameter movesTo(int type, const char* parameterId) const
    {
        auto moved = *this;
        moved.legacyType = type;
        moved.slotParameter = parameterId;
        return moved;
    }
};

// The six builders from here on fill a row for one kind each and give unused fields neutral
// values; the shape of 1 here is not read by addFixed.
constexpr FixedParameter lin(const char* id, const char* name, float start, float end, float step, float def)
{
    return {id, name, FixedKind::linear, start, end, step, 1.0f, def};
}
// A k below 1 gives the low end more travel: for 5 to 500 with 0.35, mid travel is about 73.
constexpr FixedParameter skew(const char* id, const char* name, float start, float end, float step, float k,
                              float def)
{
    return {id, name, FixedKind::skewed, start, end, step, k, def};
}
// c is the value at mid travel and goes into shape; centred rows have no step, because
// rangeWithCentre takes none.
constexpr FixedParameter centre(const char* id, const char* name, float start, float end, float c, float def)
{
    return {id, name, FixedKind::centred, start, end, 0.0f, c, def};
}
constexpr FixedParameter toggle(const char* id, const char* name, bool def)
{
    return {id, name, FixedKind::toggle, 0, 1, 1, 1, def ? 1.0f : 0.0f};
}
// def is an index into choices, held as a float until addFixed rounds it back. start and end stay
// 0 because the list length sets the range.
constexpr FixedParameter choice(const char* id, const char* name, const char* choices, int def)
{
    return {id, name, FixedKind::choice, 0, 0, 1, 1, static_cast<float>(def), choices};
}
constexpr FixedParameter integer(const char* id, const char* name, int start, int end, int def)
{
    return {id, name, FixedKind::integer, static_cast<float>(start), static_cast<float>(end), 1, 1,
            static_cast<float>(def)};
}

// Rows are registered from top to bottom, so moving or inserting one shifts the host position of
// those after it. Each movesTo names the effect type, 0 to 9, and the slot parameter that took
// over the value: delayTimeMs went to time of type 8. The identifier and the visible name can
// differ, as in carapaceMix, shown as Corrode Mix.
constexpr FixedParameter legacyEffectParameters[] = {
    // Aperture Filter
    choice("filterType", "Aperture Filter Type", "Low Pass|Band Pass|High Pass|Notch", 0).movesTo(0, "type"),
    centre("cutoff", "Aperture Filter Cutoff", 20, 20000, 2000, 15000).movesTo(0, "cutoff"),
    lin("resonance", "Aperture Filter Resonance", 0.1f, 1, 0.001f, 0.25f).movesTo(0, "resonance"),
    lin("filterDriveDb", "Aperture Filter Drive", 0, 24, 0.01f, 0).movesTo(0, "drive"),
    lin("filterMix", "Aperture Filter Mix", 0, 1, 0.001f, 0).movesTo(0, "mix"),
    lin("filterResoBias", "Aperture Bias", -1, 1, 0.001f, 0).movesTo(0, "bias"),
    lin("filterKeyTrack", "Aperture Key Track", 0, 1, 0.001f, 0).movesTo(0, "keyTrack"),
    lin("filterEnvAmount", "Aperture Envelope", -1, 1, 0.001f, 0).movesTo(0, "envelope"),
    choice("filterSlope", "Aperture Slope", "12 dB|24 dB", 0).movesTo(0, "slope"),
    // Comb
    lin("combMix", "Comb Mix", 0, 1, 0.001f, 0).movesTo(1, "mix"),
    centre("combTune", "Comb Tune", 35, 8000, 440, 440).movesTo(1, "tune"),
    lin("combFeedback", "Comb Feedback", -0.985f, 0.985f, 0.001f, 0.55f).movesTo(1, "feedback"),
    lin("combDamping", "Comb Damping", 0, 1, 0.001f, 0.45f).movesTo(1, "damping"),
    lin("combBias", "Comb Bias", -1, 1, 0.001f, 0).movesTo(1, "bias"),
    lin("combKeyTrack", "Comb Key Track", 0, 1, 0.001f, 0).movesTo(1, "keyTrack"),
    // Vowel
    lin("vowelMix", "Vowel Mix", 0, 1, 0.001f, 0).movesTo(2, "mix"),
    lin("vowelMorph", "Vowel Morph", 0, 1, 0.001f, 0.25f).movesTo(2, "morph"),
    lin("vowelSpread", "Vowel Spread", 0.5f, 2, 0.001f, 1).movesTo(2, "spread"),
    lin("vowelResonance", "Vowel Resonance", 0.1f, 1, 0.001f, 0.55f).movesTo(2, "resonance"),
    lin("vowelDriveDb", "Vowel Drive", 0, 24, 0.01f, 0).movesTo(2, "drive"),
    // Corrode
    lin("carapaceMix", "Corrode Mix", 0, 1, 0.001f, 0).movesTo(3, "mix"),
    lin("carapaceAmount", "Corrode Bit Depth", 0, 1, 0.001f, 0.45f).movesTo(3, "amount"),
    centre("carapaceBandLimit", "Corrode Band Limit", 400, 20000, 6500, 20000).movesTo(3, "bandLimit"),
    lin("carapaceDownsample", "Corrode Downsample", 0, 1, 0.001f, 0).movesTo(3, "downsample"),
    lin("carapaceClipLevel", "Corrode Clip Level", 0.08f, 1, 0.001f, 1).movesTo(3, "clipLevel"),
    // Ring
    lin("ringMix", "Ring Mix", 0, 1, 0.001f, 0).movesTo(4, "mix"),
    centre("ringFrequency", "Ring Carrier", 0.1f, 16000, 180, 180).movesTo(4, "carrier"),
    choice("ringWaveform", "Ring Waveform",
           "Sine|Triangle|Square|Saw Up|Saw Down|Pulse 25|Pulse 75|Rectified Sine|Noise|Sample & Hold", 0)
        .movesTo(4, "waveform"),
    lin("ringNoteTrack", "Ring Note Track", 0, 1, 0.001f, 0).movesTo(4, "noteTrack"),
    lin("ringStereoOffset", "Ring Stereo Phase", -180, 180, 0.1f, 45).movesTo(4, "stereoPhase"),
    // Resonator
    lin("resonatorMix", "Resonator Mix", 0, 1, 0.001f, 0).movesTo(5, "mix"),
    centre("resonatorTune", "Resonator Tune", 35, 8000, 440, 440).movesTo(5, "tune"),
    skew("resonatorDecay", "Resonator Decay", 0.03f, 4, 0.001f, 0.35f, 0.8f).movesTo(5, "decay"),
    lin("resonatorDamping", "Resonator Damping", 0, 1, 0.001f, 0.4f).movesTo(5, "damping"),
    lin("resonatorFeedback", "Resonator Feedback", 0, 0.985f, 0.001f, 0.65f).movesTo(5, "feedback"),
    // Frequency Shifter
    lin("shiftMix", "Frequency Shifter Mix", 0, 1, 0.001f, 0).movesTo(6, "mix"),
    lin("shiftHz", "Frequency Shifter Shift Amount", -4000, 4000, 0.01f, 0).movesTo(6, "shift"),
    lin("shiftFine", "Frequency Shifter Fine", -50, 50, 0.01f, 0).movesTo(6, "fine"),
    lin("shiftFeedback", "Frequency Shifter Feedback", 0, 0.95f, 0.001f, 0).movesTo(6, "feedback"),
    lin("shiftStereo", "Frequency Shifter Stereo", -1, 1, 0.001f, 0.25f).movesTo(6, "stereo"),
    // Ratchet
    lin("ratchetMix", "Ratchet Mix", 0, 1, 0.001f, 0).movesTo(7, "mix"),
    integer("ratchetCount", "Ratchet Count", 2, 16, 4).movesTo(7, "count"),
    choice("ratchetMode", "Ratchet Timing", "Free|Sync", 1).movesTo(7, "timing"),
    skew("ratchetRateMs", "Ratchet Free Rate", 5, 500, 0.01f, 0.35f, 55).movesTo(7, "rate"),
    choice("ratchetDivision", "Ratchet Division", "1/64|1/32|1/16T|1/16|1/8T|1/8", 3).movesTo(7, "division"),
    lin("ratchetCurve", "Ratchet Accel / Decel", -1, 1, 0.001f, 0).movesTo(7, "curve"),
    lin("ratchetPitch", "Ratchet Pitch Progression", -24, 24, 0.01f, 0).movesTo(7, "pitch"),
    lin("ratchetPan", "Ratchet Pan Progression", -1, 1, 0.001f, 0).movesTo(7, "pan"),
    lin("ratchetProbability", "Ratchet Probability", 0, 1, 0.001f, 1).movesTo(7, "probability"),
    choice("ratchetTriggerMode", "Ratchet Trigger", "Audio|MIDI|Both", 0).movesTo(7, "trigger"),
    lin("ratchetThresholdDb", "Ratchet Audio Threshold", -60, 0, 0.1f, -18).movesTo(7, "threshold"),
    // Afterimage Delay
    lin("delayMix", "Afterimage Delay Mix", 0, 1, 0.001f, 0).movesTo(8, "mix"),
    choice("delayMode", "Afterimage Delay Timing", "Free|Sync", 1).movesTo(8, "timing"),
    skew("delayTimeMs", "Afterimage Delay Time", 1, 2000, 0.01f, 0.35f, 250).movesTo(8, "time"),
    choice("delayDivision", "Afterimage Delay Division", "1/32|1/16T|1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|1/2|1/1", 5)
        .movesTo(8, "division"),
    lin("delayFeedback", "Afterimage Delay Feedback", 0, 0.97f, 0.001f, 0.42f).movesTo(8, "feedback"),
    centre("delayTone", "Afterimage Delay Tone", 500, 20000, 6500, 8500).movesTo(8, "tone"),
    toggle("pingPong", "Afterimage Delay Ping Pong", true).movesTo(8, "pingPong"),
    toggle("delayFreeze", "Afterimage Delay Freeze", false).movesTo(8, "freeze"),
    lin("delayStereoOffset", "Afterimage Delay Stereo Offset", -0.5f, 0.5f, 0.001f, 0).movesTo(8, "stereoOffset"),
    lin("delayDiffusion", "Afterimage Delay Diffusion", 0, 1, 0.001f, 0).movesTo(8, "diffusion"),
    toggle("delayBbdEnabled", "Afterimage Delay Bucket Brigade", false).movesTo(8, "bbd"),
    lin("delayBbdAge", "Afterimage Delay BBD Age", 0, 1, 0.001f, 0.35f).movesTo(8, "bbdAge"),
    lin("delayBbdClock", "Afterimage Delay Clock Instability", 0, 1, 0.001f, 0.1f).movesTo(8, "bbdClock"),
    choice("delayBbdStages", "Afterimage Delay BBD Stages", "128|256|512|1024|2048|4096", 3).movesTo(8, "bbdStages"),
    lin("delayPitchSemitones", "Afterimage Delay Repeat Pitch", -24, 24, 0.01f, 0).movesTo(8, "pitch"),
    skew("delayPitchSmoothing", "Afterimage Delay Pitch Window", 5, 180, 0.1f, 0.4f, 45).movesTo(8, "pitchWindow"),
    toggle("delayGateEnabled", "Afterimage Delay Gate Enabled", false).movesTo(8, "gateEnabled"),
    choice("delayGateMode", "Afterimage Delay Gate", "Off|Repeats|Time", 0).movesTo(8, "gateMode"),
    integer("delayGateRepeats", "Afterimage Delay Gate Repeats", 1, 32, 4).movesTo(8, "gateRepeats"),
    skew("delayGateTimeMs", "Afterimage Delay Gate Time", 10, 8000, 0.1f, 0.3f, 750).movesTo(8, "gateTime"),
    skew("delayGateReleaseMs", "Afterimage Delay Gate Release", 0, 1000, 0.1f, 0.35f, 30).movesTo(8, "gateRelease"),
    choice("delayGateCutoff", "Afterimage Delay Gate Cutoff", "Hard|Fade", 1).movesTo(8, "gateCutoff"),
    // Nullspace Reverb
    lin("reverbMix", "Nullspace Reverb Mix", 0, 1, 0.001f, 0).movesTo(9, "mix"),
    choice("reverbAlgorithm", "Nullspace Reverb Algorithm",
           "Room|Chamber|Plate|Hall|Cathedral|Diffusion|Resonant Space|Void", 3).movesTo(9, "algorithm"),
    skew("reverbPreDelayMs", "Nullspace Reverb Pre-delay", 0, 250, 0.1f, 0.4f, 18).movesTo(9, "preDelay"),
    lin("reverbSize", "Nullspace Reverb Size", 0, 1, 0.001f, 0.55f).movesTo(9, "size"),
    skew("reverbDecay", "Nullspace Reverb Decay", 0.1f, 30, 0.001f, 0.28f, 4.5f).movesTo(9, "decay"),
    lin("reverbDamping", "Nullspace Reverb Damping", 0, 1, 0.001f, 0.45f).movesTo(9, "damping"),
    lin("reverbWidth", "Nullspace Reverb Width", 0, 1, 0.001f, 1).movesTo(9, "width"),
    centre("reverbLowCut", "Nullspace Reverb Low Cut", 20, 3000, 180, 80).movesTo(9, "lowCut"),
    centre("reverbHighCut", "Nullspace Reverb High Cut", 1000, 20000, 8000, 16000).movesTo(9, "highCut"),
    skew("reverbModRate", "Nullspace Reverb Motion Rate", 0.01f, 10, 0.001f, 0.35f, 0.25f).movesTo(9, "motionRate"),
    lin("reverbModDepth", "Nullspace Reverb Motion Depth", 0, 1, 0.001f, 0).movesTo(9, "motionDepth"),
    lin("reverbPitchSemitones", "Nullspace Reverb Gravity", -24, 24, 0.01f, 0).movesTo(9, "gravity"),
    lin("reverbPitchFeedback", "Nullspace Reverb Gravity Feedback", 0, 0.95f, 0.001f, 0).movesTo(9, "gravityFeedback"),
    toggle("reverbFreeze", "Nullspace Reverb Freeze", false).movesTo(9, "freeze"),
    toggle("reverbGateEnabled", "Nullspace Reverb Gate Enabled", false).movesTo(9, "gateEnabled"),
    choice("reverbGateMode", "Nullspace Reverb Gate Timing", "Free|Sync", 1).movesTo(9, "gateTiming"),
    skew("reverbGateLengthMs", "Nullspace Reverb Gate Length", 10, 8000, 0.1f, 0.35f, 450).movesTo(9, "gateLength"),
    choice("reverbGateDivision", "Nullspace Reverb Gate Division", "1/32|1/16|1/8|1/4|1/2|1/1|2 bars|4 bars", 3)
        .movesTo(9, "gateDivision"),
    skew("reverbGateHoldMs", "Nullspace Reverb Gate Hold", 0, 2000, 0.1f, 0.35f, 50).movesTo(9, "gateHold"),
    skew("reverbGateReleaseMs", "Nullspace Reverb Gate Release", 1, 3000, 0.1f, 0.35f, 180).movesTo(9, "gateRelease"),
    lin("reverbGateThresholdDb", "Nullspace Reverb Gate Threshold", -60, 0, 0.1f, -28).movesTo(9, "gateThreshold"),
    choice("reverbGateRetrigger", "Nullspace Reverb Gate Retrigger", "Every Hit|Extend|First Hit", 1)
        .movesTo(9, "gateRetrigger"),
    lin("reverbGateCurve", "Nullspace Reverb Gate Curve", -1, 1, 0.001f, 0).movesTo(9, "gateCurve"),
};
// Stops the build when a row is added or lost by accident; a deliberate change has to update the
// count too.
static_assert(std::size(legacyEffectParameters) == 96);

// Host parameters of their own (listed later in host order) that moved into the comb's and the
// resonator's slot parameters as well.
constexpr FixedParameter tuneClickReductionParameters[] = {
    lin("combTuneSmoothing", "Comb Tune Click Reduction", 0, 100, 0.1f, 50).movesTo(1, "clickReduction"),
    lin("resonatorTuneSmoothing", "Resonator Tune Click Reduction", 0, 100, 0.1f, 50).movesTo(5, "clickReduction"),
};

// The position in this and the next two lists is the effect type used by movesTo, so all three
// keep one order and need an entry for each type below numLegacyEffects. Keys form identifiers,
// the other lists form visible names: type 0 gives apertureBypass, shown as Aperture Bypass, and
// apertureLock, shown as Aperture Filter Random Lock.
constexpr const char* legacyEffectKeys[] = {"aperture", "comb", "vowel", "carapace", "ring",
                                            "resonator", "shift", "ratchet", "delay", "reverb"};
constexpr const char* legacyBypassNames[] = {"Aperture", "Comb", "Vowel", "Corrode", "Ring",
                                             "Resonator", "Shift", "Ratchet", "Afterimage Delay",
                                             "Nullspace Reverb"};
constexpr const char* legacyEffectNames[] = {"Aperture Filter", "Comb", "Vowel", "Corrode", "Ring",
                                             "Resonator", "Shift", "Ratchet", "Afterimage Delay",
                                             "Nullspace Reverb"};

// Cuts at the bars alone, so an entry may hold spaces, as Band Pass does. The position of an entry
// becomes its choice index.
juce::StringArray choiceList(const char* text)
{
    return juce::StringArray::fromTokens(text, "|", "");
}

// Makes one parameter from a table row; legacyType and slotParameter play no part here.
void addFixed(Layout& layout, const FixedParameter& p)
{
    switch (p.kind)
    {
        case FixedKind::linear:
            addFloatParameter(layout, p.id, p.name, {p.start, p.end, p.step}, p.defaultValue);
            break;
        case FixedKind::skewed:
            // The fourth number is the skew factor itself, unlike the centred case, where a factor
            // is worked out from the middle value.
            addFloatParameter(layout, p.id, p.name, {p.start, p.end, p.step, p.shape}, p.defaultValue);
            break;
        case FixedKind::centred:
            addFloatParameter(layout, p.id, p.name, rangeWithCentre(p.start, p.end, p.shape), p.defaultValue);
            break;
        case FixedKind::toggle:
            addBoolParameter(layout, p.id, p.name, p.defaultValue >= 0.5f);
            break;
        case FixedKind::choice:
            addChoiceParameter(layout, p.id, p.name, choiceList(p.choices), juce::roundToInt(p.defaultValue));
            break;
        case FixedKind::integer:
            addIntParameter(layout, p.id, p.name, juce::roundToInt(p.start), juce::roundToInt(p.end),
                            juce::roundToInt(p.defaultValue));
            break;
    }
}

constexpr const char* freeSync = "Free|Sync";
constexpr const char* feels = noteFeelChoices;
constexpr const char* modulatorDivisions = divisionChoices<NoteDivisions::modulatorCycles>;
constexpr const char* stepDivisions = divisionChoices<NoteDivisions::shortUnits>;
// Order is part of the meaning: index 0 is Off, the nine displayed sources follow at display index
// plus 1, Vesk is 16 and Step Sequencer 2 is 18. Hosts automate the normalised value, index
// divided by 18, so Vesk lies near 0.889; even an entry added at the end would shift that.
constexpr const char* modSourceChoices = "Off|LFO 1|LFO 2|LFO 3|LFO 4|LFO 5|LFO 6|Displace|Affect|Alter|"
                                         "Step Sequencer|Velocity|MIDI Note|Mod Wheel|Random Per Hit|"
                                         "Continuous Random|Vesk|Envelope|Step Sequencer 2";
constexpr int numLfos = 6;
constexpr int numSteps = 16;
// The six LFOs plus the three motion sources, numbered by display index.
constexpr int numRateModulators = 9;

// Pads a step number to two characters: 3 gives 03, 12 stays 12.
juce::String twoDigits(int n)
{
    return juce::String(n).paddedLeft('0', 2);
}

// Registered first, so these six take host indices 0 to 5.
void addGlobalControls(Layout& layout)
{
    addFloatParameter(layout, "inputDb", "Input", {-24.0f, 24.0f, 0.01f}, 0.0f);
    addFloatParameter(layout, "outputDb", "Output", {-24.0f, 12.0f, 0.01f}, 0.0f);
    addFloatParameter(layout, "vesk", "Vesk", {0.0f, 1.0f, 0.001f}, 0.0f);
    addFloatParameter(layout, "limiterAmount", "Safety Limiter", {0.0f, 1.0f, 0.001f}, limiterAmountDefault);
    addBoolParameter(layout, "inputBypass", "Input Bypass", false);
    addBoolParameter(layout, "outputBypass", "Output Bypass", false);
}

// Adds the bypasses of all types, then the locks, then the table rows, so the three kinds form
// blocks in host order instead of being grouped by effect. The identifiers come from
// legacyBypassIds and legacyLockIds, which keeps their spelling in one place.
void addLegacyEffects(Layout& layout)
{
    for (size_t i = 0; i < numLegacyEffects; ++i)
        addBoolParameter(layout, legacyBypassIds()[i], juce::String(legacyBypassNames[i]) + " Bypass", false);
    for (size_t i = 0; i < numLegacyEffects; ++i)
        addBoolParameter(layout, legacyLockIds()[i], juce::String(legacyEffectNames[i]) + " Random Lock", false);
    for (const auto& p : legacyEffectParameters)
        addFixed(layout, p);
}

void addLfos(Layout& layout)
{
    static constexpr int divisionDefaults[numLfos] = {2, 1, 0, 3, 3, 3};
    for (int n = 1; n <= numLfos; ++n)
    {
        const auto id = "lfo" + juce::String(n);
        const auto name = "LFO " + juce::String(n);
        // LFOs 1 to 3 start synced with Unipolar on, 4 to 6 start free with it off.
        const bool firstThree = n <= 3;
        addChoiceParameter(layout, id + "Shape", name + " Shape",
                           choiceList("Sine|Triangle|Saw Up|Saw Down|Square|Sample & Hold|Smooth Random"), 0);
        addChoiceParameter(layout, id + "Mode", name + " Timing", choiceList(freeSync), firstThree ? 1 : 0);
        addFloatParameter(layout, id + "Rate", name + " Rate", rangeWithCentre(0.01f, 40.0f, 1.0f), 1.0f);
        addChoiceParameter(layout, id + "Division", name + " Division", choiceList(modulatorDivisions),
                           divisionDefaults[n - 1]);
        addChoiceParameter(layout, id + "Modifier", name + " Feel", choiceList(feels), 0);
        addFloatParameter(layout, id + "Phase", name + " Phase", {0.0f, 1.0f, 0.001f}, 0.0f);
        // The skew of 0.35 puts about 1.38 at mid travel of 0 to 10, leaving more room for short
        // fades.
        addFloatParameter(layout, id + "Fade", name + " Fade", {0.0f, 10.0f, 0.001f, 0.35f}, 0.0f);
        addFloatParameter(layout, id + "Smooth", name + " Smooth", {0.0f, 1.0f, 0.001f}, 0.25f);
        addBoolParameter(layout, id + "Unipolar", name + " Unipolar", firstThree);
        addBoolParameter(layout, id + "Retrigger", name + " Retrigger", false);
        // The suffixes up to this point, along with RunStopped from addRunWhileStopped, are those
        // sourceParameterIds builds for an LFO. A rename has to reach both places, since the
        // setters ignore an unknown identifier without an error.
        addBoolParameter(layout, id + "PlaybackSync", name + " Playback Sync", true);
    }
}

void addMotionSources(Layout& layout)
{
    struct Motion
    {
        const char* id;
        const char* name;
        float rate;
        int division;
        float smooth;
        float range;
    };
    static constexpr Motion motions[] = {{"displace", "Displace", 0.12f, 7, 0.72f, 1.0f},
                                         {"affect", "Affect", 0.06f, 8, 0.88f, 0.78f},
                                         {"alter", "Alter", 0.025f, 9, 0.8f, 1.0f}};
    for (const auto& m : motions)
    {
        const juce::String id(m.id), name(m.name);
        addChoiceParameter(layout, id + "Mode", name + " Timing", choiceList(freeSync), 1);
        // This range is lower than the LFOs' 0.01 to 40, which is why a copy between the groups
        // converts the rate instead of passing on its normalised value: 0.5 means 0.1 here and 1
        // there.
        addFloatParameter(layout, id + "Rate", name + " Rate", rangeWithCentre(0.005f, 4.0f, 0.1f), m.rate);
        addChoiceParameter(layout, id + "Division", name + " Division", choiceList(modulatorDivisions), m.division);
        addChoiceParameter(layout, id + "Modifier", name + " Feel", choiceList(feels), 0);
        addFloatParameter(layout, id + "Smooth", name + " Smooth", {0.0f, 1.0f, 0.001f}, m.smooth);
        addFloatParameter(layout, id + "Range", name + " Range", {0.0f, 1.0f, 0.001f}, m.range);
        addBoolParameter(layout, id + "Unipolar", name + " Unipolar", false);
    }
}

// Default patterns: sequencer 1 accents the downbeats (7, 2, 4, 2), sequencer 2 the off-beats
// (1, 7, 1, 4).
int stepDefault(int sequencer, int k)
{
    // k counts from 1, so k % 4 is 1 on the first step of each group of four and 0 on the fourth:
    // step 16 gives 2 in sequencer 1 and 4 in sequencer 2.
    if (sequencer == 1)
        return (k % 4 == 1) ? 7 : (k % 4 == 3) ? 4 : 2;
    return (k % 4 == 2) ? 7 : (k % 4 == 0) ? 4 : 1;
}

// Both sequencers get the same set of parameters. The value 1 picks the first, and any other value
// means the second.
void addStepSequencer(Layout& layout, int sequencer)
{
    const juce::String id = sequencer == 1 ? "stepSeq" : "stepSeq2";
    const juce::String name = sequencer == 1 ? "Step Sequencer" : "Step Sequencer 2";
    addChoiceParameter(layout, id + "Division", name + " Division", choiceList(stepDivisions), 2);
    addChoiceParameter(layout, id + "Modifier", name + " Feel", choiceList(feels), 0);
    addFloatParameter(layout, id + "Smooth", name + " Smooth", {0.0f, 1.0f, 0.001f}, 0.0f);
    addBoolParameter(layout, id + "Bipolar", name + " Bipolar", true);
    addBoolParameter(layout, id + "Retrigger", name + " Note Retrigger", false);
    addBoolParameter(layout, id + "Sync", name + " Transport Sync", true);
    for (int k = 1; k <= numSteps; ++k)
    {
        // Step 3 is stepSeq03 in the first sequencer and stepSeq2_03 in the second, while the
        // visible name uses the number without padding. Saved states rely on both spellings.
        const auto stepId = sequencer == 1 ? id + twoDigits(k) : id + "_" + twoDigits(k);
        addIntParameter(layout, stepId, name + " " + juce::String(k), 0, 7, stepDefault(sequencer, k));
    }
}

// A fresh route is off, has no source and an amount of 0. The five parameters of a route stay
// together, while its lock is added later by addRandomLocks.
void addMatrixRoutes(Layout& layout)
{
    const auto sources = choiceList(modSourceChoices);
    const auto& destinations = modulationDestinationNames();
    const auto curves = choiceList("Linear|Soft|Hard");
    for (int r = 1; r <= numModulationRoutes; ++r)
    {
        const auto& ids = ZorvModIds::routes[r - 1];
        const auto name = "Mod " + juce::String(r);
        addBoolParameter(layout, ids.enabled, name + " Enabled", false);
        addChoiceParameter(layout, ids.source, name + " Source", sources, 0);
        addChoiceParameter(layout, ids.destination, name + " Destination", destinations, 0);
        addFloatParameter(layout, ids.amount, name + " Amount", {-1.0f, 1.0f, 0.001f}, 0.0f);
        addChoiceParameter(layout, ids.curve, name + " Curve", curves, 0);
    }
}

// Lock identifiers 0 to 8 follow the display index of the sources, 9 and 10 are the two step
// sequencers. Route locks come next, then one lock for each matrix page; the page names are fixed
// text and do not follow numModulationRoutes.
void addRandomLocks(Layout& layout)
{
    for (int i = 0; i < numRateModulators; ++i)
        addBoolParameter(layout, ZorvModIds::modulatorLocks[i], modSourceName(i) + " Random Lock", false);
    addBoolParameter(layout, ZorvModIds::modulatorLocks[9], "Step Sequencer 1 Random Lock", false);
    addBoolParameter(layout, ZorvModIds::modulatorLocks[10], "Step Sequencer 2 Random Lock", false);
    for (int r = 1; r <= numModulationRoutes; ++r)
        addBoolParameter(layout, ZorvModIds::routes[r - 1].lock, "Matrix Slot " + juce::String(r) + " Random Lock",
                         false);
    addBoolParameter(layout, ZorvModIds::matrixPageLocks[0], "Matrix Page 1-16 Random Lock", false);
    addBoolParameter(layout, ZorvModIds::matrixPageLocks[1], "Matrix Page 17-32 Random Lock", false);
}

// Registering the two rows here, apart from the main table, puts them after the random locks in
// host order; the mapping table still places them with their effects.
void addTuneClickReduction(Layout& layout)
{
    for (const auto& p : tuneClickReductionParameters)
        addFixed(layout, p);
}

// Adds one switch for each ordered pair of different sources, 9 x 8 = 72. The identifier names the
// target first, the visible name the source first: rateIntermod_0_6 is source 6 acting on the rate
// of source 0.
void addRateIntermodulation(Layout& layout)
{
    for (int t = 0; t < numRateModulators; ++t)
        for (int u = 0; u < numRateModulators; ++u)
            if (u != t)
                addBoolParameter(layout, "rateIntermod_" + juce::String(t) + "_" + juce::String(u),
                                 modSourceName(u) + " to " + modSourceName(t) + " Rate", false);
}

// This LFO setting stands apart from the others in addLfos and so comes later in host order, yet
// it is copied and swapped with them. The motion sources have no such parameter.
void addRunWhileStopped(Layout& layout)
{
    for (int n = 1; n <= numLfos; ++n)
        addBoolParameter(layout, "lfo" + juce::String(n) + "RunStopped",
                         "LFO " + juce::String(n) + " Run While Stopped", true);
}

void addPatternLengths(Layout& layout)
{
    // Entry i means i + 2 steps, so the list runs from index 0 for 2 to index 14 for 16, and the
    // default of 14 is the full pattern.
    juce::StringArray lengths;
    for (int n = 2; n <= numSteps; ++n)
        lengths.add(juce::String(n));
    addChoiceParameter(layout, "stepSeqPatternLength", "Step Sequencer Length", lengths, 14);
    addChoiceParameter(layout, "stepSeq2PatternLength", "Step Sequencer 2 Length", lengths, 14);
}
} // namespace

// Built on the first call from the keys, in type order; C++ runs this initialisation once even
// when threads call together. Entry 3 is carapaceBypass.
const std::array<juce::String, numLegacyEffects>& legacyBypassIds()
{
    static const auto ids = [] {
        std::array<juce::String, numLegacyEffects> built;
        for (size_t i = 0; i < built.size(); ++i)
            built[i] = juce::String(legacyEffectKeys[i]) + "Bypass";
        return built;
    }();
    return ids;
}

const std::array<juce::String, numLegacyEffects>& legacyLockIds()
{
    static const auto ids = [] {
        std::array<juce::String, numLegacyEffects> built;
        for (size_t i = 0; i < built.size(); ++i)
            built[i] = juce::String(legacyEffectKeys[i]) + "Lock";
        return built;
    }();
    return ids;
}

const std::vector<LegacyParameterMapping>& getLegacyParameterTable()
{
    // Grouped by effect: each effect's own parameters in layout order, then its click reduction.
    static const auto table = [] {
        std::vector<LegacyParameterMapping> rows;
        // The two tables are scanned once per type, so the result is grouped by effect although
        // the click reduction rows live in a separate table. For type 1 that gives the six comb
        // rows, from combMix to combKeyTrack, followed by combTuneSmoothing.
        for (int type = 0; type < static_cast<int>(numLegacyEffects); ++type)
        {
            // The first two fields are both type because in the old layout each effect sat in the
            // slot of the same number.
            for (const auto& p : legacyEffectParameters)
                if (p.legacyType == type)
                    rows.push_back({type, type, p.id, p.slotParameter});
            for (const auto& p : tuneClickReductionParameters)
                if (p.legacyType == type)
                    rows.push_back({type, type, p.id, p.slotParameter});
        }
        return rows;
    }();
    return table;
}

// The order of the calls sets the host order. Inserting a group in the middle would shift the
// index of each later parameter, and with it whatever refers to parameters by index, so a new
// group goes after the last call. That is also why related settings can lie far apart: the pattern
// lengths come last, well after the step sequencers they belong to.
Layout createParameterLayout()
{
    Layout layout;
    addGlobalControls(layout);
    addLegacyEffects(layout);
    addLfos(layout);
    addMotionSources(layout);
    addStepSequencer(layout, 1);
    addStepSequencer(layout, 2);
    addMatrixRoutes(layout);
    addRandomLocks(layout);
    addTuneClickReduction(layout);
    addSlotParameters(layout);
    addRateIntermodulation(layout);
    addRunWhileStopped(layout);
    addPatternLengths(layout);
    return layout;
}
