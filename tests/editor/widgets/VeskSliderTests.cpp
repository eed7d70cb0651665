/*
 * Tests a parameter slider against a full processor: its value text and typed input, host
 * gestures, tooltips, right-click handling, modulation display and layout. Most tests build the
 * slider through the fixture, act on it with simulated mouse events or text put into its value
 * box, then read the result from the parameter tree or the modulation matrix. Changes made to the
 * routing or parameters from outside are followed by refreshModulationState() before the display
 * is checked. No message loop runs here, so the checked effects must be in place as soon as a call
 * returns.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/ParameterHelpText.h"
#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ZorvTheme.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int slot = 3;
constexpr int apertureType = 0;

// Counts the host gestures and value changes of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers itself with the parameter, which keeps only a pointer to it; the destructor takes
    // it off again, so the counter must go before the processor that owns the parameter.
    explicit GestureCounter(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~GestureCounter() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// The slider holds its text box as a child Label, so the first Label found is taken. Returns null
// when the slider has no text box. The slider owns the result.
juce::Label* valueBox(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

// What typing into the value box and pressing return does.
void typeIntoValueBox(juce::Slider& slider, const juce::String& text)
{
    auto* box = valueBox(slider);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(box, nullptr);
    // The synchronous notification makes the slider parse the text before this returns, so callers
    // can read the parameter straight away.
    box->setText(text, juce::sendNotificationSync);
}

class VeskSliderTest : public ::testing::Test
{
protected:
    // Must stay declared before the host, which is built from a reference to it and has to be
    // destroyed first.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvTest::LearnHost host{*processor};

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }

    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        host.setBounds(0, 0, 600, 400);
    }

    juce::String id(const char* parameter, int type = apertureType) const
    {
        return slotParameterId(slot, type, parameter);
    }

    int destination(const char* parameter, int type = apertureType) const
    {
        // The lookup result is used without a null check, so the parameter has to exist in the
        // catalogue for the given type.
        return slotDestinationId(slot, findEffectParameterSpec(type, parameter)->genericNumber);
    }

    // A slider built as the deep editor builds it from the catalogue.
    std::unique_ptr<VeskSlider> make(const char* parameter, VeskSlider::Style style = VeskSlider::Rotary,
                                     bool withDestination = true, int type = apertureType)
    {
        const auto* spec = findEffectParameterSpec(type, parameter);
        // A destination of 0 stands for a slider without modulation, which then gets no assign
        // button.
        auto s = std::make_unique<VeskSlider>(tree(), *processor, id(parameter, type), spec->name,
                                              withDestination ? destination(parameter, type) : 0, style,
                                              spec->suffix, spec->decimals);
        s->setBounds(10, 10, 120, 160);
        // The host does not take ownership: the slider belongs to the caller and leaves its parent
        // when deleted. Being a child of the host is what lets a right press deliver its learn
        // request there.
        host.addAndMakeVisible(*s);
        return s;
    }

    // Reads the value in the parameter's own unit, such as 440 for 440 Hz, not the normalised 0 to
    // 1 value.
    float plain(const juce::String& parameterId) { return readRawParameter(tree(), parameterId); }
};
} // namespace

TEST(VeskSliderValueText, TrailingZerosAreDroppedDownToOneDecimal)
{
    // With 2 decimals, 12.5 is first "12.50" and loses one zero, while 3.0 stops at "3.0" and
    // 7.126 rounds to "7.13". Zero decimals does not round: 3.0 gives "3" but 12.25 keeps both
    // digits. A negative count is accepted too and gives "3" for 3.0.
    const struct
    {
        double value;
        int decimals;
        const char* suffix;
        const char* text;
    } cases[] = {
        {12.5, 2, " ms", "12.5 ms"}, {3.0, 2, "", "3.0"},       {0.05, 2, "", "0.05"},     {100.0, 1, " Hz", "100.0 Hz"},
        {0.1, 3, "", "0.1"},         {-2.5, 2, " st", "-2.5 st"}, {3.0, 0, " Hz", "3 Hz"},   {12.25, 0, "", "12.25"},
        {1500.0, 0, " Hz", "1500 Hz"}, {3.0, -2, "", "3"},      {0.0, 2, " dB", "0.0 dB"}, {7.126, 2, "", "7.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeskSlider::valueText(c.value, c.decimals, c.suffix), juce::String(c.text))
            << c.value << " / " << c.decimals;
}

TEST_F(VeskSliderTest, ValueTextsAndTypedValuesForEachUnit)
{
    // One parameter of each kind of unit, as the catalogue describes it.
    const struct
    {
        int type;
        const char* parameter;
        float value;
        const char* shown;
    } cases[] = {
        {0, "cutoff", 1234.0f, "1234 Hz"},    {0, "drive", 6.0f, "6.0 dB"},      {0, "resonance", 0.5f, "0.5"},
        {5, "decay", 1.25f, "1.25 s"},        {4, "stereoPhase", -90.0f, "-90 deg"}, {1, "clickReduction", 20.0f, "20 %"},
        {7, "rate", 250.0f, "250.0 ms"},      {7, "count", 6.0f, "6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        auto s = make(c.parameter, VeskSlider::Horizontal, false, c.type);
        // The value is set through the parameter, not the slider, so the next checks also prove
        // that the attachment carries it to the slider and its value box.
        setParameterNotifyingHost(tree(), id(c.parameter, c.type), c.value);
        EXPECT_EQ(s->slider.getTextFromValue(s->slider.getValue()), juce::String(c.shown));
        EXPECT_EQ(valueBox(s->slider)->getText(), juce::String(c.shown));

        // Its own text typed back reads as the same value.
        typeIntoValueBox(s->slider, c.shown);
        EXPECT_NEAR(plain(id(c.parameter, c.type)), c.value, 1e-3);
    }
}

TEST_F(VeskSliderTest, TypedJunkNeverWritesANonFiniteValueAndTextWithoutANumberKeepsTheValue)
{
    auto s = make("rate", VeskSlider::Horizontal, false, 7); // 5..500 ms
    const auto parameterId = id("rate", 7);
    // The rows depend on their order, because rejected text must leave the value of the row
    // before. After "80", the three texts without a number keep 80. "9999" is clamped to the top
    // of the range, 500, and "120" then sets a new value that the infinite and NaN texts must
    // keep. "-40" is a usable number, so it is clamped to the bottom, 5.
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"250 ms", 250.0f}, {"  80", 80.0f}, {"abc", 80.0f}, {"-", 80.0f}, {"", 80.0f}, {"9999", 500.0f},
        {"120", 120.0f},    {"1e999", 120.0f}, {"nan", 120.0f}, {"-inf", 120.0f}, {"-40", 5.0f},
    };
    for (const auto& c : cases)
    {
        typeIntoValueBox(s->slider, c.text);
        const float v = plain(parameterId);
        EXPECT_TRUE(std::isfinite(v)) << c.text;
        EXPECT_NEAR(v, c.expected, 0.01f) << c.text;
    }
}

TEST_F(VeskSliderTest, DragIsOneHostGestureAndDoubleClickRestoresTheDefault)
{
    auto s = make("resonance", VeskSlider::Horizontal, false);
    s->setBounds(0, 0, 300, 60);
    auto& parameter = *tree().getParameter(id("resonance"));
    GestureCounter counter(parameter);

    // The many value changes of one drag must sit inside a single begin and end pair, or the host
    // would record them as separate edits. Ending above 0.3 shows that the value really left its
    // default of 0.25.
    ZorvTest::pressDragAndRelease(s->slider, {20.0f, 20.0f}, {150.0f, 20.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(counter.begins, 1);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_GT(counter.changes, 0);
    EXPECT_GT(plain(id("resonance")), 0.3f);

    // Only the double-click event is sent, with no presses around it, so the second begin and end
    // pair comes from the reset alone.
    s->slider.mouseDoubleClick(ZorvTest::mouseEventAt(s->slider, {20.0f, 20.0f}, {}));
    EXPECT_NEAR(plain(id("resonance")), 0.25f, 1e-6f);
    EXPECT_EQ(counter.begins, 2);
    EXPECT_EQ(counter.ends, 2);
}

TEST_F(VeskSliderTest, TooltipsCarryTheHelpTextTheHowToAndTheLearnHint)
{
    auto s = make("cutoff");
    const auto help = parameterHelpText("CUTOFF");
    // The qualified call skips the slider's own getTooltip() and reads the stored text, without
    // the learn hint that the override adds when asked.
    const auto stored = s->slider.juce::SettableTooltipClient::getTooltip();
    EXPECT_EQ(stored, help + " Drag to adjust; double-click restores the default value.");
    EXPECT_TRUE(s->slider.getTooltip().startsWith(stored));
    EXPECT_GT(s->slider.getTooltip().length(), stored.length()) << "a bound slider adds the learn hint";

    // Note entry appends its sentence to the stored tooltip, so the help text and the drag hint
    // stay.
    s->enablePitchNoteEntry();
    EXPECT_EQ(s->slider.juce::SettableTooltipClient::getTooltip(),
              stored + " Enter note names such as A4, C#4 or Bb3 (A4 = 440 Hz).");

    // Numeric entry replaces the whole tooltip, the note sentence included. The plain getTooltip()
    // has to match exactly, so the learn hint is gone as well: a right press now opens the editor.
    s->enableNumericEntry();
    EXPECT_EQ(s->slider.getTooltip(), help + " Drag to adjust; double-click or right-click for numerical entry.");
}

TEST_F(VeskSliderTest, NoteEntryTypesFrequenciesAndIgnoresUnusableText)
{
    auto s = make("cutoff", VeskSlider::Horizontal);
    s->enablePitchNoteEntry();
    const auto cutoff = id("cutoff");

    typeIntoValueBox(s->slider, "A4");
    EXPECT_NEAR(plain(cutoff), 440.0f, 0.01f);
    // Each text must leave the 440 set by "A4", even those that start with a valid note letter or
    // name.
    for (const char* unusable : {"A 4", "Abc", "G#9x", "nan", "1e999"})
    {
        typeIntoValueBox(s->slider, unusable);
        EXPECT_NEAR(plain(cutoff), 440.0f, 0.01f) << unusable;
    }
    // Lower case works too. C5 is three semitones above A4: 440 * 2^(3/12) = 523.25 Hz.
    typeIntoValueBox(s->slider, "c5");
    EXPECT_NEAR(plain(cutoff), 523.25f, 0.01f);
    // Plain frequencies with a unit are still read while note entry is on.
    typeIntoValueBox(s->slider, "2500 Hz");
    EXPECT_NEAR(plain(cutoff), 2500.0f, 0.01f);
}

TEST_F(VeskSliderTest, RightPressLearnsUnlessNumericEntryOrAnOwnerTakesIt)
{
    auto s = make("resonance", VeskSlider::Horizontal);
    s->setBounds(0, 0, 300, 60);
    const juce::Point<float> at{40.0f, 20.0f};
    const float before = plain(id("resonance"));

    // The right button is also dragged far to the side, to show that the whole movement leaves the
    // value alone and not just the press.
    ZorvTest::pressDragAndRelease(s->slider, at, {250.0f, 20.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(host.requests, juce::StringArray(id("resonance")));
    EXPECT_FLOAT_EQ(plain(id("resonance")), before);
    host.handleMidiLearnRequest(id("resonance"), nullptr); // learn off again

    int ownerClicks = 0;
    s->setRightClickAction([&ownerClicks] { ++ownerClicks; });
    ZorvTest::pressDragAndRelease(s->slider, at, {250.0f, 20.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(ownerClicks, 1);
    // The two requests are the first right press and the direct call that switched learning off,
    // so the press taken by the owner added none.
    EXPECT_EQ(host.requests.size(), 2);
    EXPECT_FALSE(s->slider.isMidiLearnBound());
    EXPECT_FLOAT_EQ(plain(id("resonance")), before);

    // An empty action hands the right press back to the slider; otherwise the owner would still
    // take it and the editor could not be tested.
    s->setRightClickAction({});
    s->enableNumericEntry();
    auto* box = valueBox(s->slider);
    ZorvTest::pressAndRelease(s->slider, at, juce::ModifierKeys::rightButtonModifier);
    EXPECT_NE(box->getCurrentTextEditor(), nullptr) << "a right press opens the value editor";
    // True discards what is in the editor, so closing it cannot write a value and the final
    // comparison holds.
    box->hideEditor(true);
    s->slider.mouseDoubleClick(ZorvTest::mouseEventAt(s->slider, at, {}));
    EXPECT_NE(box->getCurrentTextEditor(), nullptr) << "so does a double-click";
    box->hideEditor(true);
    EXPECT_EQ(host.requests.size(), 2);
    EXPECT_FLOAT_EQ(plain(id("resonance")), before);
}

TEST_F(VeskSliderTest, AssignButtonRoutesVeskAndTheRingFollowsTheModulationOffset)
{
    auto s = make("resonance");
    const int dest = destination("resonance");
    ASSERT_EQ(s->assignButton.getParentComponent(), s.get());
    EXPECT_EQ(s->assignButton.getButtonText(), "VESK");
    EXPECT_TRUE(ZorvProperty::get(s->assignButton, ZorvProperty::miniVesk));

    // The first step always writes the display, even with nothing routed.
    ZorvProperty::set(s->slider, ZorvProperty::modDepth, 0.7);
    s->refreshModulationState();
    EXPECT_FALSE(ZorvProperty::get(s->slider, ZorvProperty::modActive));
    // The 0.7 planted above is replaced by 0, so a display that starts with stale properties is
    // corrected by the first refresh.
    EXPECT_DOUBLE_EQ(ZorvProperty::get(s->slider, ZorvProperty::modDepth), 0.0);

    // Left click assigns the full range; the button shows it at once.
    ZorvTest::pressAndRelease(s->assignButton, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(processor->getModulationMatrix().isDestinationVeskRouted(dest));
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(dest), 1.0f);
    EXPECT_TRUE(s->assignButton.getToggleState());
    EXPECT_TRUE(ZorvProperty::get(s->slider, ZorvProperty::modActive));
    EXPECT_DOUBLE_EQ(ZorvProperty::get(s->slider, ZorvProperty::modDepth), 1.0);

    // The audio thread's offset of the destination shows as the ring's marker.
    setParameterNotifyingHost(tree(), "vesk", 0.4f);
    // The offset is produced by audio processing, so one block has to run before there is anything
    // to show. The control value of 0.4 on a full-range route gives a non-zero offset.
    processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    const float offset = processor->getModulationMatrix().getModulationDestinationOffset(dest);
    // Guards the next comparison, which would pass without proving anything if both sides were
    // zero.
    ASSERT_GT(std::abs(offset), 0.01f);
    s->refreshModulationState();
    EXPECT_NEAR(ZorvProperty::get(s->slider, ZorvProperty::modOffset), offset, 1e-6);

    // A steady state writes nothing.
    ZorvProperty::set(s->slider, ZorvProperty::modOffset, 5.0);
    // The planted 5.0 survives because the refresh compares the modulation state with what it last
    // showed, not with the property. Code that changes these properties from outside is therefore
    // not corrected until the state itself changes.
    s->refreshModulationState();
    EXPECT_DOUBLE_EQ(ZorvProperty::get(s->slider, ZorvProperty::modOffset), 5.0);
    processor->releaseResources();

    // Left click on an assigned destination disables the route and keeps its row.
    ZorvTest::pressAndRelease(s->assignButton, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE(processor->getModulationMatrix().isDestinationVeskRouted(dest));
    EXPECT_FALSE(s->assignButton.getToggleState());
    EXPECT_FALSE(ZorvProperty::get(s->slider, ZorvProperty::modActive));
    bool rowKept = false;
    // Looks through the destination parameter of each route row. The destination number is stored
    // as a float, so it is rounded before the comparison.
    for (const auto& route : ZorvModIds::routes)
        rowKept = rowKept || juce::roundToInt(readRawParameter(tree(), route.destination)) == dest;
    EXPECT_TRUE(rowKept);

    // Right click on the off destination assigns half the range.
    ZorvTest::pressAndRelease(s->assignButton, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    // The disabled row still names this destination, yet the right click counts it as off and
    // assigns it instead of clearing it.
    EXPECT_TRUE(s->assignButton.getToggleState());
    EXPECT_FLOAT_EQ(processor->getModulationMatrix().getDestinationRouteAmount(dest), 0.5f);
    EXPECT_NEAR(ZorvProperty::get(s->slider, ZorvProperty::modDepth), 0.5, 1e-6);
    // ...and on an assigned one empties the row.
    ZorvTest::pressAndRelease(s->assignButton, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(s->assignButton.getToggleState());
    // Unlike the left click, which only disables the route, this must leave no row naming the
    // destination.
    for (const auto& route : ZorvModIds::routes)
        EXPECT_NE(juce::roundToInt(readRawParameter(tree(), route.destination)), dest);
}

TEST_F(VeskSliderTest, WithoutADestinationThereIsNoButtonAndNoModulationDisplay)
{
    auto s = make("resonance", VeskSlider::Rotary, false);
    EXPECT_EQ(s->assignButton.getParentComponent(), nullptr);
    // Routes the destination in the matrix directly, so there is a modulation that the slider
    // could wrongly show if it looked the destination up by its parameter.
    processor->getModulationMatrix().assignVeskRange(destination("resonance"), 1.0f, false);
    s->refreshModulationState();
    // A null pointer means the property was never written, which is stricter than reading it as
    // false.
    EXPECT_EQ(s->slider.getProperties().getVarPointer(ZorvProperty::modActive.name), nullptr);
    EXPECT_EQ(s->slider.getProperties().getVarPointer(ZorvProperty::modOffset.name), nullptr);
}

TEST_F(VeskSliderTest, LinkedPannerBandDisablesTheButtonUntilUnlinked)
{
    constexpr int panner = 23;
    // The slot has to hold the panner with mode 1 and the link switched on before the slider is
    // made. The assertion below confirms that together they make the low band's destination
    // unavailable.
    processor->getSlotActions().setSlotEffectType(slot, panner, false);
    setParameterNotifyingHost(tree(), id("mode", panner), 1.0f);
    setParameterNotifyingHost(tree(), id("linkLowMid", panner), 1.0f);
    auto s = make("lowPan", VeskSlider::Horizontal, true, panner);
    ASSERT_FALSE(processor->getModulationMatrix().isDestinationAvailable(s->getVeskDestination()));

    s->refreshModulationState();
    EXPECT_FALSE(s->assignButton.isEnabled());
    EXPECT_TRUE(s->assignButton.getTooltip().startsWith("VESK assignment is unavailable"));

    setParameterNotifyingHost(tree(), id("linkLowMid", panner), 0.0f);
    // The same slider recovers on the next refresh, so unlinking needs no rebuild of the editor.
    s->refreshModulationState();
    EXPECT_TRUE(s->assignButton.isEnabled());
    EXPECT_TRUE(s->assignButton.getTooltip().startsWith("VESK: off -> left-click assigns 100%"));
}

TEST_F(VeskSliderTest, UnknownParameterStillShowsCaptionAndValueBox)
{
    // Built directly, since the fixture's make() needs a catalogue entry. With no parameter to
    // attach to, learning and the double-click default are off, but the slider and its value box
    // still appear.
    VeskSlider s(tree(), *processor, "noSuchParameter", "GHOST", 0, VeskSlider::Horizontal, " ms", 1);
    s.setBounds(0, 0, 200, 50);
    EXPECT_FALSE(s.hasAttachment());
    EXPECT_FALSE(s.slider.isMidiLearnBound());
    EXPECT_FALSE(s.slider.isDoubleClickReturnEnabled());
    EXPECT_NE(valueBox(s.slider), nullptr);
    EXPECT_TRUE(s.slider.isVisible());
}

TEST_F(VeskSliderTest, LayoutPlacesKnobBarAndButton)
{
    // The expected rectangles are relative to the slider component. In the side layout, 300 / 5 =
    // 60 is clamped to 58; adding 7 and a 1 px margin starts the bar at 66, and 300 - 66 - 1
    // leaves 233. At 150 wide, 30 is raised to 44, so the bar starts at 52 and is 97 wide. Without
    // a destination the bar also takes the button's room: in the 300 x 70 rows its height grows
    // from 27 to 51.
    const struct
    {
        VeskSlider::Style style;
        bool withDestination, side;
        int w, h;
        juce::Rectangle<int> slider, button;
    } cases[] = {
        // top 19, rest 141: knob 96 x 88, button 58 wide under it.
        {VeskSlider::Rotary, true, false, 120, 160, {12, 21, 96, 88}, {31, 113, 58, 21}},
        // A short rotary keeps a 48 px knob.
        {VeskSlider::Rotary, true, false, 60, 60, {0, 21, 60, 48}, {1, 73, 58, 21}},
        {VeskSlider::Horizontal, true, false, 300, 70, {1, 19, 298, 27}, {121, 48, 58, 21}},
        {VeskSlider::Horizontal, false, false, 300, 70, {1, 19, 298, 51}, {}},
        // Side layout: the button column is w/5 clamped to 44..58, plus 7.
        {VeskSlider::Horizontal, true, true, 300, 50, {66, 20, 233, 29}, {0, 24, 58, 21}},
        {VeskSlider::Horizontal, true, true, 150, 50, {52, 20, 97, 29}, {0, 24, 44, 21}},
        {VeskSlider::Vertical, false, false, 80, 200, {1, 20, 78, 179}, {}},
        {VeskSlider::Vertical, true, false, 80, 200, {1, 20, 78, 155}, {11, 178, 58, 21}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String((int) c.style) + " " + juce::String(c.w) + "x" + juce::String(c.h));
        auto s = make("resonance", c.style, c.withDestination);
        s->useSideAssignLayout(c.side);
        s->setBounds(0, 0, c.w, c.h);
        EXPECT_EQ(s->slider.getBounds(), c.slider);
        // Rows without a destination have no button in the layout, so their empty rectangle is
        // only a placeholder and is not compared.
        if (c.withDestination)
        {
            EXPECT_EQ(s->assignButton.getBounds(), c.button);
        }
    }
}
