/*
 * Pins down the parameter list a host sees: order, identifiers, names, ranges, defaults, choice
 * lists and value texts, plus the properties in a new processor's state tree. Read-only tests go
 * through one shared processor, by position with idAt or by identifier with find, and see default
 * values only as long as none of them writes to it. The test that sets values and the one that
 * times construction build their own. Slot parameters are compared with the effect catalogue,
 * fixed ones with literal tables. Expected skews are worked out here by centreSkew and
 * skewedValue, apart from the code under test.
 */
#include <gtest/gtest.h>

#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "model/SlotParameterIds.h"
#include "model/ValueText.h"

#include <chrono>
#include <cmath>
#include <map>
#include <set>

namespace
{
// One processor for the read-only checks: construction builds 3260 parameters.
ZorvVeskAudioProcessor& sharedProcessor()
{
    // Built on the first call and kept until the program ends, so a value changed here would leak
    // into later tests that expect defaults.
    static ZorvVeskAudioProcessor processor;
    return processor;
}

juce::RangedAudioParameter* find(const juce::String& id)
{
    // An unknown identifier gives null, which callers must check before use; one test relies on
    // that null to show that an identifier does not exist.
    return sharedProcessor().getParameterTree().getParameter(id);
}

// Solves 0.5^(1/skew) = (centre - start) / (end - start) for the skew. For 20 to 20000 centred on
// 2000 the fraction is 1980 / 19980, about 0.099, and the skew about 0.3. The centre must lie
// strictly between the ends: at the start the fraction is 0 and has no finite logarithm, at the
// end its logarithm is 0 and the division fails.
double centreSkew(double start, double end, double centre)
{
    return std::log(0.5) / std::log((centre - start) / (end - start));
}

// Maps a 0 to 1 position to a plain value in double precision, so the float range can be held
// against it. With the 20 to 20000 range centred on 2000, p = 0.25 is 0.5 squared, so the fraction
// is 0.099 squared and the result about 216.
double skewedValue(double start, double end, double skew, double p)
{
    return start + (end - start) * std::pow(p, 1.0 / skew);
}

juce::String idAt(int index)
{
    const auto& params = sharedProcessor().getParameters();
    // A JUCE array gives null for an index out of range, and the cast passes null on. A wrong
    // index therefore ends as an empty string and a failed comparison, not a crash.
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[index]);
    return p != nullptr ? p->getParameterID() : juce::String();
}
} // namespace

// The literal positions sit at group boundaries, so an insertion shows where it happened: one
// parameter added before index 122 moves lfo1Shape and each later entry by one.
TEST(ParameterLayout, HasAllParametersInHostOrder)
{
    auto& p = sharedProcessor();
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 3260);

    EXPECT_EQ(idAt(0), "inputDb");
    EXPECT_EQ(idAt(5), "outputBypass");
    EXPECT_EQ(idAt(6), "apertureBypass");
    EXPECT_EQ(idAt(16), "apertureLock");
    EXPECT_EQ(idAt(26), "filterType");
    EXPECT_EQ(idAt(121), "reverbGateCurve");
    EXPECT_EQ(idAt(122), "lfo1Shape");
    EXPECT_EQ(idAt(188), "displaceMode");
    EXPECT_EQ(idAt(209), "stepSeqDivision");
    EXPECT_EQ(idAt(231), "stepSeq2Division");
    EXPECT_EQ(idAt(253), "mod01Enabled");
    EXPECT_EQ(idAt(413), "lfo1Lock");
    EXPECT_EQ(idAt(458), "combTuneSmoothing");
    EXPECT_EQ(idAt(459), "resonatorTuneSmoothing");
    EXPECT_EQ(idAt(460), "slot01Bypass");
    EXPECT_EQ(idAt(461), "slot01Lock");
    EXPECT_EQ(idAt(462), "slot01_aperture_type");
    // A slot takes 272 places: its bypass, its lock and 270 catalogue records. The next slot's
    // bypass therefore stands at 460 + 272 = 732.
    EXPECT_EQ(idAt(460 + 272), "slot02Bypass");
    EXPECT_EQ(idAt(3179), "slot10_panner_msBalance");
    // Nine by nine pairs without the diagonal make 72 entries, 3180 to 3251. Row 0 has no 0_0 and
    // so starts at 0_1, while row 1 starts at 1_0.
    EXPECT_EQ(idAt(3180), "rateIntermod_0_1");
    EXPECT_EQ(idAt(3187), "rateIntermod_0_8");
    EXPECT_EQ(idAt(3188), "rateIntermod_1_0");
    EXPECT_EQ(idAt(3251), "rateIntermod_8_7");
    EXPECT_EQ(idAt(3252), "lfo1RunStopped");
    EXPECT_EQ(idAt(3258), "stepSeqPatternLength");
    EXPECT_EQ(idAt(3259), "stepSeq2PatternLength");

    // Each slot: bypass, lock, then every type's records in catalogue order.
    int index = 460;
    // The running index moves on with each expected identifier, so one missing or extra record
    // would put the rest out of step; ASSERT stops at the first mismatch instead of reporting
    // thousands. Ten slots of 272 end at 460 + 2720 = 3180, where the intermodulation entries
    // begin.
    for (int slot = 0; slot < 10; ++slot)
    {
        ASSERT_EQ(idAt(index++), slotBypassParameterId(slot));
        ASSERT_EQ(idAt(index++), slotLockParameterId(slot));
        for (int type = 0; type < numEffectTypes; ++type)
            for (const auto& spec : effectParameterSpecs(type))
                ASSERT_EQ(idAt(index++), "slot" + juce::String(slot + 1).paddedLeft('0', 2) + "_"
                                             + effectTypeId(type) + "_" + spec.id);
    }
    EXPECT_EQ(index, 3180);
}

// Distinct identifiers are not enough here, because two different strings can still share a hash
// and then collide as VST3 numbers. Both are checked, along with the numbers the wrapper keeps for
// itself.
TEST(ParameterLayout, IdentifiersAndVst3ParameterNumbersAreDistinct)
{
    // The VST3 wrapper numbers a parameter by the identifier's String::hashCode, masked to 31
    // bits; its own Bypass takes 'byps', and MIDI controllers 16 x 130 numbers from 'mdm*'.
    constexpr juce::uint32 bypassNumber = 0x62797073;
    constexpr juce::uint32 midiControllerBase = 0x6d636d00;
    constexpr juce::uint32 midiControllerCount = 16 * 130;
    constexpr juce::uint32 programNumber = 0x70727374;

    std::set<juce::String> ids;
    std::map<juce::uint32, juce::String> numbers;
    for (auto* parameter : sharedProcessor().getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        const auto id = ranged->getParameterID();
        EXPECT_TRUE(ids.insert(id).second) << "duplicate identifier " << id;
        // JUCE orders Audio Unit parameters by this hint, so a parameter with another value would
        // change its place there.
        EXPECT_EQ(ranged->getVersionHint(), 1) << id;
        // hashCode is signed and may be negative, so it is made unsigned before the top bit is
        // cleared. Two hashes that differ only in that bit become equal here and count as a
        // collision.
        const auto number = static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu;
        // emplace leaves an existing entry alone, so on a collision the iterator points to the
        // earlier owner and the message can name both.
        const auto [it, inserted] = numbers.emplace(number, id);
        EXPECT_TRUE(inserted) << id << " and " << it->second << " share VST3 number " << number;
        EXPECT_NE(number, bypassNumber) << id;
        EXPECT_NE(number, programNumber) << id;
        // The upper bound is exclusive: 16 x 130 = 2080 numbers are taken, the last at base +
        // 2079.
        EXPECT_FALSE(number >= midiControllerBase && number < midiControllerBase + midiControllerCount) << id;
    }
    EXPECT_EQ(ids.size(), 3260u);
}

// Checks the range helper at both ends, at the middle and in between, because a range can have the
// right limits and still a wrong curve.
TEST(ParameterLayout, RangeWithCentrePutsTheCentreAtMidTravel)
{
    struct Case
    {
        float start, end, centre;
    };
    const Case cases[] = {{20, 20000, 2000}, {0.01f, 40, 1}, {0.005f, 4, 0.1f}, {35, 8000, 440}};
    for (const auto& c : cases)
    {
        const auto range = rangeWithCentre(c.start, c.end, c.centre);
        const auto skew = centreSkew(c.start, c.end, c.centre);
        // An interval of 0 leaves the range continuous; a step would round the converted values
        // and spoil the comparison with the exact curve.
        EXPECT_EQ(range.interval, 0.0f);
        EXPECT_NEAR(range.skew, skew, 1.0e-5 * std::abs(skew));
        for (double p : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
        {
            const auto expected = skewedValue(c.start, c.end, skew, p);
            // The tolerance grows with the span, about 2 for the range 20 to 20000, because the
            // float power is compared with a double one.
            EXPECT_NEAR(range.convertFrom0to1(static_cast<float>(p)), expected, 1.0e-4 * (c.end - c.start))
                << c.centre << " at " << p;
        }
        // Tighter than the check in the loop: for a centre of 2000 it allows 0.2, where the loop
        // allows about 2.
        EXPECT_NEAR(range.convertFrom0to1(0.5f), c.centre, 1.0e-4 * c.centre);
    }
    // Real parameters must use the helper's curve as well; these three show their centre value at
    // half travel.
    EXPECT_NEAR(find("lfo1Rate")->convertFrom0to1(0.5f), 1.0f, 1.0e-4f);
    EXPECT_NEAR(find("displaceRate")->convertFrom0to1(0.5f), 0.1f, 1.0e-5f);
    EXPECT_NEAR(find("cutoff")->convertFrom0to1(0.5f), 2000.0f, 0.2f);
}

// Samples from the fixed parameters are held against literal values. Identifier and host name are
// separate: carapaceLock, for example, is shown as Corrode Random Lock.
TEST(ParameterLayout, FixedParametersHaveTheirNamesRangesAndDefaults)
{
    struct FloatCase
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultValue;
    };
    const FloatCase floats[] = {
        {"inputDb", "Input", -24, 24, 0.01f, 1, 0},
        {"outputDb", "Output", -24, 12, 0.01f, 1, 0},
        {"limiterAmount", "Safety Limiter", 0, 1, 0.001f, 1, 0.215f},
        {"resonatorDecay", "Resonator Decay", 0.03f, 4, 0.001f, 0.35f, 0.8f},
        {"delayGateTimeMs", "Afterimage Delay Gate Time", 10, 8000, 0.1f, 0.3f, 750},
        {"carapaceClipLevel", "Corrode Clip Level", 0.08f, 1, 0.001f, 1, 1},
        {"ratchetThresholdDb", "Ratchet Audio Threshold", -60, 0, 0.1f, 1, -18},
        {"lfo4Fade", "LFO 4 Fade", 0, 10, 0.001f, 0.35f, 0},
        {"affectSmooth", "Affect Smooth", 0, 1, 0.001f, 1, 0.88f},
        {"affectRange", "Affect Range", 0, 1, 0.001f, 1, 0.78f},
        {"mod32Amount", "Mod 32 Amount", -1, 1, 0.001f, 1, 0},
        {"resonatorTuneSmoothing", "Resonator Tune Click Reduction", 0, 100, 0.1f, 1, 50},
    };
    for (const auto& c : floats)
    {
        // The cast gives null both for a missing identifier and for a parameter of another type,
        // so the assertion below covers the two cases.
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(find(c.id));
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getName(100), c.name);
        EXPECT_EQ(p->range.start, c.start) << c.id;
        EXPECT_EQ(p->range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ(p->range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ(p->range.skew, c.skew) << c.id;
        // getDefaultValue is called through the base class because AudioParameterFloat keeps its
        // override private. It returns a 0 to 1 position, so it is converted back first: inputDb
        // gives 0.5, which is 0 on -24 to 24.
        EXPECT_NEAR(p->convertFrom0to1(static_cast<juce::AudioProcessorParameter*>(p)->getDefaultValue()), c.defaultValue,
                    1.0e-4f)
            << c.id;
        // The current value equals the default only because nothing has written to the shared
        // processor.
        EXPECT_NEAR(p->get(), c.defaultValue, 1.0e-4f) << c.id;
    }

    // Checked apart from the table because its skew comes from a centre and not from a literal.
    // The centre is 0.1 but the default 0.12, so this parameter starts slightly above mid travel.
    const auto centred = dynamic_cast<juce::AudioParameterFloat*>(find("displaceRate"));
    EXPECT_NEAR(centred->range.skew, centreSkew(0.005, 4, 0.1), 1.0e-5);
    EXPECT_NEAR(centred->get(), 0.12f, 1.0e-5f);
    EXPECT_NEAR(dynamic_cast<juce::AudioParameterFloat*>(find("alterRate"))->get(), 0.025f, 1.0e-6f);

    struct ChoiceCase
    {
        const char* id;
        const char* name;
        int count;
        int defaultIndex;
        const char* defaultText;
    };
    // Count, index and text are checked together, since a reordered list would keep its count. The
    // division lists do differ: 1/8 is index 3 for lfo6Division and index 5 for delayDivision,
    // though both have 11 entries. For stepSeqPatternLength the index is not the length: index 14,
    // the last of 15, reads 16.
    const ChoiceCase choices[] = {
        {"filterType", "Aperture Filter Type", 4, 0, "Low Pass"},
        {"delayDivision", "Afterimage Delay Division", 11, 5, "1/8"},
        {"reverbGateDivision", "Nullspace Reverb Gate Division", 8, 3, "1/4"},
        {"lfo1Mode", "LFO 1 Timing", 2, 1, "Sync"},
        {"lfo4Mode", "LFO 4 Timing", 2, 0, "Free"},
        {"lfo1Division", "LFO 1 Division", 11, 2, "1/4"},
        {"lfo2Division", "LFO 2 Division", 11, 1, "1/2"},
        {"lfo3Division", "LFO 3 Division", 11, 0, "1/1"},
        {"lfo6Division", "LFO 6 Division", 11, 3, "1/8"},
        {"alterDivision", "Alter Division", 11, 9, "8 bars"},
        {"stepSeq2Modifier", "Step Sequencer 2 Feel", 3, 0, "Straight"},
        {"mod07Source", "Mod 7 Source", 19, 0, "Off"},
        {"mod32Destination", "Mod 32 Destination", 795, 0, "Off"},
        {"mod01Curve", "Mod 1 Curve", 3, 0, "Linear"},
        {"stepSeqPatternLength", "Step Sequencer Length", 15, 14, "16"},
    };
    for (const auto& c : choices)
    {
        auto* p = dynamic_cast<juce::AudioParameterChoice*>(find(c.id));
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getName(100), c.name);
        EXPECT_EQ(p->choices.size(), c.count) << c.id;
        EXPECT_EQ(p->getIndex(), c.defaultIndex) << c.id;
        EXPECT_EQ(p->getCurrentChoiceName(), c.defaultText) << c.id;
    }
    const auto destinations = dynamic_cast<juce::AudioParameterChoice*>(find("mod05Destination"))->choices;
    // The whole list must match in order, because a choice parameter holds only an index and a
    // moved entry would make the same index mean another destination.
    EXPECT_EQ(destinations, modulationDestinationNames());
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(find("mod01Source"))->choices[18], "Step Sequencer 2");

    // Step patterns: 7, 2, 4, 2 ... and 1, 7, 1, 4 ...
    for (int k = 1; k <= 16; ++k)
    {
        // Identifiers use two digits and host names the plain number: step 3 is stepSeq03 but Step
        // Sequencer 3. The second sequencer also has an underscore before the digits.
        const auto two = juce::String(k).paddedLeft('0', 2);
        auto* first = dynamic_cast<juce::AudioParameterInt*>(find("stepSeq" + two));
        auto* second = dynamic_cast<juce::AudioParameterInt*>(find("stepSeq2_" + two));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const int expectedFirst[] = {7, 2, 4, 2};
        const int expectedSecond[] = {1, 7, 1, 4};
        // The four values repeat over the 16 steps. For k = 6 the index is 5 % 4 = 1, which gives
        // 2 for the first sequencer and 7 for the second.
        EXPECT_EQ(first->get(), expectedFirst[(k - 1) % 4]) << k;
        EXPECT_EQ(second->get(), expectedSecond[(k - 1) % 4]) << k;
        EXPECT_EQ(first->getRange().getStart(), 0);
        EXPECT_EQ(first->getRange().getEnd(), 7);
        EXPECT_EQ(first->getName(100), "Step Sequencer " + juce::String(k));
        EXPECT_EQ(second->getName(100), "Step Sequencer 2 " + juce::String(k));
    }
    auto* count = dynamic_cast<juce::AudioParameterInt*>(find("ratchetCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getRange().getStart(), 2);
    EXPECT_EQ(count->get(), 4);

    // The first number is the target and the second the source, both counted from 0, so 0_1 reads
    // as LFO 2 to LFO 1 Rate.
    EXPECT_EQ(find("rateIntermod_0_1")->getName(100), "LFO 2 to LFO 1 Rate");
    EXPECT_EQ(find("rateIntermod_8_6")->getName(100), "Displace to Alter Rate");
    EXPECT_EQ(find("carapaceLock")->getName(100), "Corrode Random Lock");
    EXPECT_EQ(find("apertureLock")->getName(100), "Aperture Filter Random Lock");
    EXPECT_EQ(find("delayBypass")->getName(100), "Afterimage Delay Bypass");
    EXPECT_EQ(find("stepSeq1Lock")->getName(100), "Step Sequencer 1 Random Lock");
    EXPECT_EQ(find("mod12Lock")->getName(100), "Matrix Slot 12 Random Lock");
    EXPECT_EQ(find("matrixPage2Lock")->getName(100), "Matrix Page 17-32 Random Lock");
    EXPECT_EQ(find("lfo6RunStopped")->getName(100), "LFO 6 Run While Stopped");
    EXPECT_EQ(find("slot03Lock")->getName(100), "Slot 3 Random Lock");
    EXPECT_EQ(find("slot10Bypass")->getName(100), "Slot 10 Bypass");

    // An index outside the list takes the name at the nearer end: -1 gives the first source and 9
    // the last.
    EXPECT_EQ(modSourceName(-1), "LFO 1");
    EXPECT_EQ(modSourceName(9), "Alter");
    EXPECT_EQ(modSourceName(6), "Displace");
}

// Compares each fixed toggle with a list of 20 identifiers that start on: 5 written out, 12 from
// the six LFOs and 3 more from LFOs 1 to 3.
TEST(ParameterLayout, OnlyTheListedFixedTogglesStartOn)
{
    std::set<juce::String> onByDefault = {"pingPong", "stepSeqBipolar", "stepSeqSync", "stepSeq2Bipolar",
                                          "stepSeq2Sync"};
    for (int n = 1; n <= 6; ++n)
    {
        onByDefault.insert("lfo" + juce::String(n) + "PlaybackSync");
        onByDefault.insert("lfo" + juce::String(n) + "RunStopped");
        if (n <= 3)
            onByDefault.insert("lfo" + juce::String(n) + "Unipolar");
    }
    int toggles = 0;
    for (auto* parameter : sharedProcessor().getParameters())
    {
        auto* toggle = dynamic_cast<juce::AudioParameterBool*>(parameter);
        // Toggles of the ten slots are left out by their prefix, as the effect catalogue sets the
        // defaults of the slot effects.
        if (toggle == nullptr || toggle->getParameterID().startsWith("slot"))
            continue;
        ++toggles;
        EXPECT_EQ(toggle->get(), onByDefault.count(toggle->getParameterID()) == 1) << toggle->getParameterID();
    }
    // 2 global, 20 legacy bypass/lock, 6 legacy effect toggles, 3 x 6 LFO, 3 motion, 3 + 3 step
    // sequencer, 32 routes, 45 locks, 72 intermodulation, 6 run-while-stopped.
    EXPECT_EQ(toggles, 2 + 20 + 6 + 18 + 3 + 6 + 32 + 45 + 72 + 6);
}

// Takes the first and last slot, which also covers both number widths, 01 and 10, and checks each
// catalogue record against the parameter built from it.
TEST(ParameterLayout, SlotParametersFollowTheCatalogue)
{
    for (int slot : {0, 9})
    {
        for (int type = 0; type < numEffectTypes; ++type)
        {
            for (const auto& spec : effectParameterSpecs(type))
            {
                const auto id = slotParameterId(slot, type, spec.id);
                auto* p = find(id);
                ASSERT_NE(p, nullptr) << id;
                EXPECT_EQ(p->getName(200), slotParameterDisplayName(slot, type, spec));
                const auto& range = p->getNormalisableRange();
                EXPECT_EQ(range.start, spec.minimum) << id;
                EXPECT_EQ(range.end, spec.maximum) << id;
                const auto defaultValue = p->convertFrom0to1(p->getDefaultValue());
                switch (spec.kind)
                {
                    case effectParameterToggle:
                        EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr) << id;
                        EXPECT_EQ(defaultValue, spec.defaultValue) << id;
                        break;
                    case effectParameterChoice:
                    {
                        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p);
                        ASSERT_NE(choice, nullptr) << id;
                        // The catalogue keeps its choices in one string split by vertical bars, so
                        // the parameter's list is joined the same way before comparing.
                        EXPECT_EQ(choice->choices.joinIntoString("|"), juce::String(spec.choices)) << id;
                        EXPECT_EQ(choice->getIndex(), static_cast<int>(spec.defaultValue)) << id;
                        break;
                    }
                    case effectParameterInt:
                        ASSERT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr) << id;
                        EXPECT_EQ(defaultValue, spec.defaultValue) << id;
                        break;
                    default:
                    {
                        ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr) << id;
                        // A skewed default goes through a float power and back, so the allowed
                        // error follows the span instead of being exact as for toggles and
                        // integers.
                        EXPECT_NEAR(defaultValue, spec.defaultValue, 1.0e-4f * (spec.maximum - spec.minimum)) << id;
                        // Tune parameters have a mapping of their own, so their interval and skew
                        // need not match the record; fixed points further down test them. This
                        // break leaves the switch, and the loop goes on with the next record.
                        if (isTuneParameter(type, spec.id))
                            break;
                        EXPECT_FLOAT_EQ(range.interval, spec.interval) << id;
                        // A centre on or outside the limits means a linear range with skew 1. It
                        // also keeps centreSkew away from values it cannot handle.
                        const bool skewed = spec.skewCentre > spec.minimum && spec.skewCentre < spec.maximum;
                        const double expectedSkew =
                            skewed ? centreSkew(spec.minimum, spec.maximum, spec.skewCentre) : 1.0;
                        EXPECT_NEAR(range.skew, expectedSkew, 1.0e-5 * expectedSkew) << id;
                        break;
                    }
                }
            }
        }
    }

    // Aperture cutoff: skew ln 0.5 / ln(1980 / 19980); Afterimage time: linear.
    auto* cutoff = find("slot01_aperture_cutoff");
    EXPECT_NEAR(cutoff->getNormalisableRange().skew, std::log(0.5) / std::log(1980.0 / 19980.0), 1.0e-6);
    EXPECT_EQ(find("slot01_afterimage_time")->getNormalisableRange().skew, 1.0f);
    // Extended tune range in both tune parameters.
    for (const auto* id : {"slot05_comb_tune", "slot05_resonator_tune"})
    {
        auto* tune = find(id);
        ASSERT_NE(tune, nullptr);
        // The lowest 0.092 of the travel covers 22 to 35, and the rest covers 35 to 8000. Halfway
        // through that rest is 0.092 + 0.908 / 2 = 0.546, which is where 440 must appear.
        EXPECT_NEAR(tune->convertFrom0to1(0.0f), 22.0f, 1.0e-3f) << id;
        EXPECT_NEAR(tune->convertFrom0to1(0.092f), 35.0f, 0.01f) << id;
        EXPECT_NEAR(tune->convertFrom0to1(0.546f), 440.0f, 0.05f) << id;
        EXPECT_NEAR(tune->convertFrom0to1(1.0f), 8000.0f, 0.01f) << id;
        EXPECT_NEAR(tune->convertFrom0to1(tune->getDefaultValue()), 440.0f, 0.01f) << id;
    }
    EXPECT_EQ(find("slot01_afterimage_longDivision"), nullptr);
}

TEST(ParameterLayout, EveryHostNameIsUniqueAndTheDuplicatedRecordsSayWhichTheyAre)
{
    std::map<juce::String, juce::String> owners;
    for (auto* parameter : sharedProcessor().getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        // The length limit is far above any expected name, so that two names do not look equal
        // just because they were cut.
        const auto name = ranged->getName(1024);
        const auto [it, inserted] = owners.emplace(name, ranged->getParameterID());
        EXPECT_TRUE(inserted) << ranged->getParameterID() << " and " << it->second << " are both called " << name;
    }
    EXPECT_EQ(owners.size(), sharedProcessor().getParameters().size());

    // Identifiers stay; only the names a host lists change.
    const struct
    {
        const char* id;
        const char* name;
    } renamed[] = {{"slot01_panner_mid", "Slot 1 / MULTIBAND PANNER / MID LEVEL"},
                   {"slot01_panner_midPan", "Slot 1 / MULTIBAND PANNER / MID PAN"},
                   {"slot10_panner_linkLowMid", "Slot 10 / MULTIBAND PANNER / LOW-MID LINK"},
                   {"slot10_panner_linkMidHigh", "Slot 10 / MULTIBAND PANNER / MID-HIGH LINK"},
                   {"slot01_panner_side", "Slot 1 / MULTIBAND PANNER / SIDE"}};
    for (const auto& r : renamed)
    {
        auto* p = find(r.id);
        ASSERT_NE(p, nullptr) << r.id;
        EXPECT_EQ(p->getName(1024), juce::String(r.name));
    }
}

TEST(ParameterLayout, SlotParameterTextsCarryTheCatalogueUnitAndDecimals)
{
    for (int type = 0; type < numEffectTypes; ++type)
        for (const auto& spec : effectParameterSpecs(type))
        {
            // Choices and toggles show words rather than a number with a unit and decimals, so
            // catalogueValueText is not the measure for them.
            if (spec.kind == effectParameterChoice || spec.kind == effectParameterToggle)
                continue;
            auto* p = find(slotParameterId(3, type, spec.id));
            ASSERT_NE(p, nullptr) << spec.id;
            for (const float normalised : {0.0f, 0.37f, 1.0f})
            {
                // The conversion also snaps to the parameter's interval, so the expected text is
                // made from the value the parameter can really hold. The middle position, 0.37, is
                // the one where rounding matters.
                const float plain = p->convertFrom0to1(normalised);
                EXPECT_EQ(p->getText(normalised, 0), catalogueValueText(spec, plain)) << type << " " << spec.id;
            }
        }

    const struct
    {
        const char* id;
        float plain;
        const char* shown;
    } examples[] = {{"slot01_aperture_cutoff", 15000.0f, "15000 Hz"},
                    {"slot01_panner_mid", -6.0f, "-6.0 dB"},
                    {"slot01_aperture_mix", 0.5f, "0.5"}};
    for (const auto& e : examples)
    {
        auto* p = find(e.id);
        ASSERT_NE(p, nullptr) << e.id;
        // getText takes a 0 to 1 position, so the plain value is converted first. The examples
        // cover no decimals with a unit, one decimal with a unit, and a number without one.
        EXPECT_EQ(p->getText(p->convertTo0to1(e.plain), 0), juce::String(e.shown));
    }
}

// Uses its own processor because it changes values. Text without a usable number must give back
// the current position, so that a typing slip in the host does not move the control.
TEST(ParameterLayout, HostTypedTextWithoutANumberKeepsTheValue)
{
    ZorvVeskAudioProcessor processor;
    auto* cutoff = processor.getParameterTree().getParameter("slot02_aperture_cutoff");
    auto* count = processor.getParameterTree().getParameter("slot02_ratchet_count");
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(count, nullptr);
    cutoff->setValueNotifyingHost(cutoff->convertTo0to1(1234.0f));
    count->setValueNotifyingHost(count->convertTo0to1(3.0f));
    // getValueForText only translates and sets nothing, so the value to compare with stays the
    // same through the loop. "nan" is in the list because number parsers may accept it, and it
    // must not reach a parameter.
    for (auto* p : {cutoff, count})
        for (const char* text : {"abc", "", "Hz", "nan"})
            EXPECT_FLOAT_EQ(p->getValueForText(text), p->getValue()) << p->getParameterID() << " " << text;
    EXPECT_NEAR(cutoff->convertFrom0to1(cutoff->getValueForText("500 Hz")), 500.0f, 1.0f);
    EXPECT_FLOAT_EQ(count->convertFrom0to1(count->getValueForText("4")), 4.0f);
}

// Position and identifier must lead to each other in both directions. An unknown or empty
// identifier gives -1, and isParameterBool answers false for -1 and for 3260, one past the end.
TEST(ParameterLayout, ProcessorIndexesItsParameters)
{
    auto& p = sharedProcessor();
    const auto& list = p.getParameterList();
    ASSERT_EQ(list.size(), 3260u);
    EXPECT_EQ(p.getParameterIndex("inputDb"), 0);
    EXPECT_EQ(p.getParameterIndex("slot01Bypass"), 460);
    EXPECT_EQ(p.getParameterIndex("stepSeq2PatternLength"), 3259);
    EXPECT_EQ(p.getParameterIndex("slot01_afterimage_longDivision"), -1);
    EXPECT_EQ(p.getParameterIndex(""), -1);
    for (int i : {0, 4, 460, 462, 3180, 3259})
    {
        EXPECT_EQ(p.getParameterIndex(list[static_cast<size_t>(i)]->getParameterID()), i);
        EXPECT_EQ(p.isParameterBool(i), dynamic_cast<juce::AudioParameterBool*>(list[static_cast<size_t>(i)]) != nullptr)
            << i;
    }
    EXPECT_TRUE(p.isParameterBool(4));
    EXPECT_FALSE(p.isParameterBool(0));
    EXPECT_FALSE(p.isParameterBool(-1));
    EXPECT_FALSE(p.isParameterBool(3260));
    auto* counters = p.getMidiLearn().getMidiActivityCounters();
    ASSERT_NE(counters, nullptr);
    EXPECT_EQ(counters[0].load(), 0);
    // Reads the counter of the last parameter as well, since the array is indexed by parameter
    // position and has to reach 3259.
    EXPECT_EQ(counters[3259].load(), 0);
}

TEST(ParameterLayout, NewProcessorCarriesItsStateProperties)
{
    const auto start = std::chrono::steady_clock::now();
    ZorvVeskAudioProcessor p;
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    // The time goes into the test report and the console only; nothing is asserted on it, so a
    // slow machine cannot fail the test.
    RecordProperty("constructionMilliseconds", juce::String(elapsed.count(), 1).toStdString());
    std::printf("[ info     ] one processor construction took %.1f ms\n", elapsed.count());

    const auto& root = p.getParameterTree().state;
    EXPECT_EQ(root.getType().toString(), "ZorvVeskState");
    EXPECT_EQ(root.getProperty("effectOrder").toString(), "0,1,2,3,4,5,6,7,8,9");
    // Presence is asserted first because a missing property reads as an empty value, which
    // converts to false and would pass the next check.
    ASSERT_TRUE(root.hasProperty("limiterRandomLocked"));
    EXPECT_FALSE(static_cast<bool>(root.getProperty("limiterRandomLocked")));
    EXPECT_EQ(static_cast<int>(root.getProperty("zorvStateVersion")), 24);
    for (int slot = 0; slot < 10; ++slot)
    {
        const auto key = "slot" + juce::String(slot + 1).paddedLeft('0', 2) + "Type";
        // The same holds here for slot 0: a missing type would convert to 0, the very number
        // expected. A new processor gives each slot the type with its own index, 0 to 9.
        ASSERT_TRUE(root.hasProperty(juce::Identifier(key))) << key;
        EXPECT_EQ(static_cast<int>(root.getProperty(juce::Identifier(key))), slot) << key;
    }
}
