/*
 * Checks that typed text converts to frequencies and capture lengths and back, that effect types
 * map to a primary parameter, and that a knob reports a touch before its value moves. The
 * conversion tests run tables of inputs through free functions and need no processor. The slider
 * tests share a fixture with a processor, a host that records learn requests and a knob set to
 * 0.5. Its interaction callback stores the knob's value at the moment it fires, so the order of
 * callback and change can be checked afterwards.
 */
#include <gtest/gtest.h>

#include "editor/rack/QuickControl.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"

#include <cmath>
#include <limits>

namespace
{
// No case expects this number as a real reading, so getting it back proves the text was rejected.
// It is returned unchanged, which allows exact comparison.
constexpr double fallback = -12345.0;

struct FrequencyCase
{
    const char* text;
    double expected; // `fallback` where the text means nothing usable
};
} // namespace

TEST(ParseFrequencyText, NoteNamesWithOctave)
{
    // The octave belongs to the letter before the accidental is applied: Cb4 is one semitone below
    // C4 (246.94 Hz), and B#3 equals C4. Leading zeros in the octave are accepted.
    const FrequencyCase cases[] = {
        {"A4", 440.0},        {"a4", 440.0},         {"  A4 \t", 440.0},    {"C4", 261.6256},
        {"D#4", 311.127},     {"eb4", 311.127},      {"EB4", 311.127},      {"Cb4", 246.9417},
        {"B#3", 261.6256},    {"C-1", 8.1758},       {"G9", 12543.854},     {"E3", 164.8138},
        {"A0", 27.5},         {"Bb3", 233.0819},     {"c#-1", 8.6620},      {"A-0", 27.5},
        // A lone "-" reads as octave 0.
        {"A-", 27.5},         {"F#-", 23.1247},      {"A0004", 440.0},      {"C-0001", 8.1758},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(parseFrequencyText(c.text, fallback), c.expected, 0.001) << c.text;
}

TEST(ParseFrequencyText, UnusableNoteTextsGiveTheFallback)
{
    // A letter without an octave is not a note. G#9 and C-2 are well formed but lie just outside
    // the accepted span, whose ends C-1 and G9 are tested above.
    const char* const texts[] = {"",    "   ", "A",   "D#",    "A4.5",         "A 4",  "Abc", "G#9",
                                 "C-2", "A4x", "B",   "A1000", "A99999999999", "C#-2", "A--1"};
    for (const char* text : texts)
        EXPECT_EQ(parseFrequencyText(text, fallback), fallback) << text;
}

TEST(ParseFrequencyText, NumbersAreReadAsHertz)
{
    // Trailing text after a number is ignored and negative values pass through. Infinity and NaN
    // are refused, and so is 1e999, which overflows a double.
    const FrequencyCase cases[] = {
        {"1000", 1000.0}, {"440 Hz", 440.0}, {"1.5e3", 1500.0}, {"-5", -5.0}, {" 12.25 ", 12.25},
        {"+80", 80.0},    {"xyz", fallback}, {"inf", fallback}, {"nan", fallback}, {"-inf", fallback},
        {"1e999", fallback}, {"0", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFrequencyText(c.text, fallback), c.expected) << c.text;
}

TEST(BeatRepeaterCaptureText, ValuesShowAsFractionsOrWholeBeats)
{
    // Values from -3 to 0 stand for 1/16, 1/8, 1/4 and 1/2; from 1 up they are whole beats. Input
    // is rounded, so 0.4 gives 1/2 and 0.6 gives 1, and held to -3..16.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{-4.0, "1/16"}, {-3.0, "1/16"}, {-2.0, "1/8"}, {-1.0, "1/4"}, {0.0, "1/2"}, {0.4, "1/2"},
                 {0.6, "1"},     {1.0, "1"},     {7.0, "7"},    {16.0, "16"},  {17.0, "16"}, {-100.0, "1/16"}};
    for (const auto& c : cases)
        EXPECT_EQ(beatRepeaterCaptureText(c.value), juce::String(c.text)) << c.value;
}

TEST(BeatRepeaterCaptureText, TypedTextsSetCaptureLengths)
{
    // A fraction counts only when it is the whole text, spaces aside. Anything else is read as a
    // leading whole number held to 1..16, so "1/4 beat" and "1/3" both give 1.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"1/16", -3.0}, {"1/8", -2.0}, {" 1/4 ", -1.0}, {"1/2", 0.0}, {"0.5", 0.0},  {"0", 1.0},
                 {"-2", 1.0},    {"20", 16.0},  {"1/4 beat", 1.0}, {"12", 12.0}, {"beat", 1.0}, {"1/3", 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(beatRepeaterCaptureValue(c.text), c.value) << c.text;
}

TEST(BeatRepeaterCaptureText, ConfiguredSliderShowsAndReadsCaptureTexts)
{
    juce::Slider slider;
    slider.setRange(-3.0, 16.0, 1.0);
    configureBeatRepeaterCaptureText(slider);
    slider.setValue(-2.0);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), juce::String("1/8"));
    EXPECT_EQ(slider.getValueFromText("1/16"), -3.0);
    EXPECT_EQ(slider.getValueFromText("20"), 16.0);
    // Every value of the range survives the trip through its text.
    for (int v = -3; v <= 16; ++v)
        EXPECT_EQ(slider.getValueFromText(slider.getTextFromValue(v)), v);
}

TEST(PrimaryParameterForType, EveryTypeNamesOneOfItsOwnParameters)
{
    // Indexed by type number, so the entries must stay in type order with one for each type up to
    // numEffectTypes.
    const char* const expected[] = {"cutoff", "tune", "morph", "amount", "carrier", "tune", "shift", "count",
                                    "feedback", "size", "depth", "centre", "detune", "prism", "pitch", "drive",
                                    "grainHold", "doppler", "depth", "rate", "repeats", "shuffle", "decelAccel",
                                    "pan"};
    for (int type = 0; type < numEffectTypes; ++type)
    {
        EXPECT_STREQ(primaryParameterForType(type), expected[type]) << type;
        // The name must also exist in that type's own catalogue, or a knob would point at a
        // missing parameter.
        EXPECT_NE(findEffectParameterSpec(type, primaryParameterForType(type)), nullptr) << type;
    }
    for (int type : {-1, 24, 1000, std::numeric_limits<int>::min()})
        EXPECT_STREQ(primaryParameterForType(type), "mix") << type;
}

namespace
{
// The host and slider take references to the processor, so it is declared first and destroyed
// last.
class QuickControlSliderTest : public ::testing::Test
{
protected:
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvTest::LearnHost host{*processor};
    QuickControlSlider slider{*processor};
    juce::Array<double> valuesSeenByInteraction;

    void SetUp() override
    {
        host.setBounds(0, 0, 300, 100);
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange(0.0, 1.0);
        // Sets the starting value silently, before the callback is attached, so the list of seen
        // values starts empty.
        slider.setValue(0.5, juce::dontSendNotification);
        slider.setBounds(10, 10, 60, 60);
        host.addAndMakeVisible(slider);
        slider.setParameterId(slotParameterId(0, 0, "mix"));
        slider.onInteraction = [this] { valuesSeenByInteraction.add(slider.getValue()); };
    }
};
} // namespace

TEST_F(QuickControlSliderTest, WheelTellsTheCardBeforeTheValueMoves)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    slider.mouseWheelMove(ZorvTest::mouseEventAt(slider, {30.0f, 30.0f}, {}), wheel);
    ASSERT_EQ(valuesSeenByInteraction.size(), 1);
    // Still the starting value: the callback ran before the wheel step was applied.
    EXPECT_EQ(valuesSeenByInteraction[0], 0.5);
    EXPECT_GT(slider.getValue(), 0.5);
}

TEST_F(QuickControlSliderTest, PressTellsTheCardAndALearnTakenRightPressLeavesTheKnob)
{
    // The drag goes up 30 pixels, which would raise the knob if the learn request had not taken
    // the press.
    ZorvTest::pressDragAndRelease(slider, {30.0f, 30.0f}, {30.0f, 0.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(valuesSeenByInteraction.size(), 1);
    EXPECT_EQ(host.requests.size(), 1);
    EXPECT_EQ(slider.getValue(), 0.5);

    ZorvTest::pressDragAndRelease(slider, {30.0f, 30.0f}, {30.0f, 0.0f}, juce::ModifierKeys::leftButtonModifier);
    // Counts add up over both presses: the left press adds a second interaction but no further
    // learn request.
    EXPECT_EQ(valuesSeenByInteraction.size(), 2);
    EXPECT_EQ(host.requests.size(), 1);
    EXPECT_GT(slider.getValue(), 0.5);
}
