/*
 * Exercises the widgets that let a user attach a MIDI controller to a parameter, together with a
 * real processor and a test host that records learn requests. A right click on a bound widget goes
 * to the host and starts a learn, an incoming controller message supplies the number and channel,
 * and the host's commit stores the assignment, which the widget then reads back for its badge.
 * Painting is checked by drawing into images and measuring how much magenta they contain. The
 * colour tables are shared by all tests, so the fixture resets them before and after each one.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/learn/MidiLearnWidgets.h"
#include "editor/theme/ZorvTheme.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"
#include "tests/support/MidiTestHelpers.h"

#include <memory>

namespace
{
// Stands in for a widget without any painting or mouse handling, so the binding logic can be
// tested by itself and the callbacks counted.
struct CountingClient : MidiLearnClient
{
    using MidiLearnClient::MidiLearnClient;
    void learnStateChanged() override { ++changes; }
    void midiActivity() override { ++activity; }
    int changes = 0;
    int activity = 0;
};

class MidiLearnWidgetTest : public ::testing::Test
{
protected:
    // Declared before the host, which holds a reference to it: members are destroyed in reverse
    // order, so the host goes first.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvTest::LearnHost host{*processor};

    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
        processor->prepareToPlay(48000.0, 64);
    }

    // The theme test publishes shifted colours; without this reset they would carry over into
    // whatever test runs next.
    void TearDown() override { ZorvTheme::resetColourTables(); }

    int index(const juce::String& id) const { return processor->getParameterIndex(id); }

    // The second field is the channel, and 0 accepts every channel. The slot is chosen by the
    // caller because the order of slots decides which mapping a widget shows.
    void assign(int slot, int controller, const juce::String& id, bool enabled = true, bool pickup = true)
    {
        MidiAssignmentFields f{controller, 0, index(id), false, pickup, enabled};
        processor->getMidiLearn().setMidiAssignment(slot, f);
    }

    // A horizontal slider without text box inside the host, resting at 0.5.
    std::unique_ptr<MidiLearnSlider> makeSlider(const juce::String& id, juce::Component* parent)
    {
        // The caller owns the slider while the parent only displays it; a JUCE component takes
        // itself out of its parent when it is destroyed. Passing a null parent leaves it
        // unattached.
        auto slider = std::make_unique<MidiLearnSlider>(*processor);
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange(0.0, 1.0);
        slider->setValue(0.5, juce::dontSendNotification);
        slider->setBounds(10, 10, 200, 30);
        slider->setParameterId(id);
        if (parent != nullptr)
            parent->addAndMakeVisible(*slider);
        return slider;
    }

    // On an opaque black ground, so alpha shows as strength.
    static juce::Image paintOf(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        c.paintEntireComponent(g, false);
        return image;
    }

    // How strongly the indicator's magenta shows in a region: the largest red+blue-minus-green.
    static int magentaIn(const juce::Image& image, juce::Rectangle<int> area)
    {
        // Grey and black score 0, since their three channels are equal, and greenish pixels go
        // negative and are lost to the starting value. The design magenta 0xffff3fd0 scores (255 +
        // 208) / 2 - 63 = 168, which is the ceiling for the thresholds used in the tests.
        int best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                best = juce::jmax(best, (c.getRed() + c.getBlue()) / 2 - c.getGreen());
            }
        return best;
    }
};
} // namespace

TEST_F(MidiLearnWidgetTest, BindingAwayFromTheLearnedParameterCancelsTheLearn)
{
    struct Case
    {
        const char* label;
        const char* boundTo;
        const char* learning;
        const char* rebindTo;
        bool learnSurvives;
        // Only the sign is used: any value from 0 up means that the index of rebindTo is expected.
        int boundIndexAfter; // -1 unbound, else the index of rebindTo
    };
    // What cancels a learn is a client leaving the parameter being learned. In the third row the
    // client leaves inputDb while vesk is learning, so the learn goes on. An unknown or empty
    // identifier counts as leaving too, and the client ends up unbound.
    const Case cases[] = {
        {"away from the learned parameter", "vesk", "vesk", "inputDb", false, 0},
        {"to the same parameter", "vesk", "vesk", "vesk", true, 0},
        {"to the parameter learned elsewhere", "inputDb", "vesk", "vesk", true, 0},
        {"to an unknown identifier", "vesk", "vesk", "noSuchParameter", false, -1},
        {"to nothing", "vesk", "vesk", "", false, -1},
        {"an unbound client to the learned parameter", "", "vesk", "vesk", true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A learn that survived the previous case must be cleared first, because toggling the same
        // parameter a second time would switch it off.
        processor->getMidiLearn().cancelMidiLearn();
        CountingClient client(*processor);
        client.setParameterId(c.boundTo);
        ASSERT_GE(processor->getMidiLearn().toggleMidiLearn(c.learning), 0);
        // Taken after the learn has started, so a notification caused by the toggle itself is not
        // counted as one caused by the new binding.
        const int changesBefore = client.changes;

        client.setParameterId(c.rebindTo);

        EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex() == index(c.learning), c.learnSurvives);
        const int expected = c.boundIndexAfter < 0 ? -1 : index(c.rebindTo);
        EXPECT_EQ(client.getMidiLearnParameterIndex(), expected);
        EXPECT_EQ(client.getMidiLearnParameterId(), expected < 0 ? juce::String() : juce::String(c.rebindTo));
        // Decided on the identifier text and not on the resulting index, so moving to an unknown
        // parameter still counts as one change.
        const bool sameId = juce::String(c.boundTo) == c.rebindTo;
        EXPECT_EQ(client.changes - changesBefore, sameId ? 0 : 1) << "a new binding tells the widget";
    }
}

TEST_F(MidiLearnWidgetTest, AWidgetDestroyedWhileItsParameterIsLearnedCancelsTheLearn)
{
    auto other = std::make_unique<CountingClient>(*processor);
    other->setParameterId("inputDb");
    {
        CountingClient client(*processor);
        client.setParameterId("vesk");
        processor->getMidiLearn().toggleMidiLearn("vesk");
        other.reset(); // a widget of another parameter goes away first: the learn stays
        EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), index("vesk"));
    }
    // The inner scope has ended and taken the client of the learned parameter with it, which has
    // to cancel the learn.
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
    processor->getMidiLearn().pollMidiActivity(); // neither client is listed any more
}

TEST_F(MidiLearnWidgetTest, RightClickArmsLearnAControllerIsCommittedAndTheBadgeShowsIt)
{
    auto slider = makeSlider("vesk", &host);
    // Near the right end of a slider 200 pixels wide, so a press that reached the slider would
    // move it far from 0.5, and the drag to x = 10 would leave it close to 0.
    const auto far = juce::Point<float>(190.0f, 15.0f);

    ZorvTest::pressDragAndRelease(*slider, far, {10.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_DOUBLE_EQ(slider->getValue(), 0.5) << "the right press, drag and release never reach the slider";
    ASSERT_EQ(host.requests, juce::StringArray("vesk"));
    EXPECT_EQ(host.lastSource, slider.get());
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), index("vesk"));
    auto indicator = slider->getLearnIndicator();
    EXPECT_TRUE(indicator.visible && indicator.learning);
    EXPECT_EQ(indicator.badge, "MIDI?");

    // The message only proposes controller 74 on channel 3. Nothing is stored until the host
    // commits, after which the assignment sits in slot 0 with pickup and enabled both set.
    ZorvTest::sendMidi(*processor, {juce::MidiMessage::controllerEvent(3, 74, 100)});
    ASSERT_TRUE(host.commit());
    EXPECT_EQ(processor->getMidiLearn().getMidiAssignment(0), (MidiAssignmentFields{74, 3, index("vesk"), false, true, true}));
    // The indicator is a snapshot, so it has to be fetched again after each change of state.
    indicator = slider->getLearnIndicator();
    EXPECT_TRUE(indicator.visible);
    EXPECT_FALSE(indicator.learning);
    EXPECT_EQ(indicator.badge, "CC74");
    EXPECT_FLOAT_EQ(indicator.emphasis, 1.0f);
    EXPECT_GT(magentaIn(paintOf(*slider), slider->getLocalBounds().removeFromTop(16)), 100)
        << "the badge is painted over the slider";

    // A right click on the mapped slider unlearns it.
    ZorvTest::pressDragAndRelease(*slider, far, {10.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_DOUBLE_EQ(slider->getValue(), 0.5);
    EXPECT_EQ(processor->getMidiLearn().findMidiAssignmentForParameter(index("vesk")), -1);
    EXPECT_EQ(processor->getUndoManager().getUndoDescription(), "Unlearn MIDI: vesk");
    EXPECT_FALSE(slider->isLearningOrMapped());
    EXPECT_FALSE(slider->getLearnIndicator().visible);
    EXPECT_EQ(magentaIn(paintOf(*slider), slider->getLocalBounds()), 0) << "no indicator once unlearned";

    // A left press still moves the slider as the framework's does.
    ZorvTest::pressAndRelease(*slider, far, juce::ModifierKeys::leftButtonModifier);
    // The left press comes last so that the slider is tried after both a learn and an unlearn; x =
    // 190 of 200 pixels lies above 0.9.
    EXPECT_GT(slider->getValue(), 0.9);
}

TEST_F(MidiLearnWidgetTest, ARightClickWithoutAHostOrBindingIsThePlainSlidersClick)
{
    juce::Component noHost;
    noHost.setBounds(0, 0, 400, 200);
    // Two ways of having nothing to learn: this slider is bound but has no host above it, and the
    // next one sits in the host but has no parameter.
    auto orphan = makeSlider("vesk", &noHost);
    auto unbound = makeSlider("", &host);
    for (auto* slider : {orphan.get(), unbound.get()})
    {
        juce::Slider plain;
        plain.setSliderStyle(juce::Slider::LinearHorizontal);
        plain.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        plain.setRange(0.0, 1.0);
        plain.setValue(0.5, juce::dontSendNotification);
        plain.setBounds(slider->getBounds());

        // The plain slider is the yardstick. It has to leave 0.5 itself, otherwise two sliders
        // that both ignored the click would compare as equal.
        ZorvTest::pressAndRelease(plain, {190.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier);
        ZorvTest::pressAndRelease(*slider, {190.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier);
        EXPECT_NE(plain.getValue(), 0.5);
        EXPECT_DOUBLE_EQ(slider->getValue(), plain.getValue());
    }
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
}

TEST_F(MidiLearnWidgetTest, IndicatorFollowsTheFirstMappingOfTheParameter)
{
    struct Case
    {
        const char* label;
        int controller;
        bool enabled;
        const char* badge;
        float emphasis;
    };
    // Controller 0 is a real controller and must show as CC0, not as an empty mapping. A disabled
    // mapping keeps its text and only loses strength.
    const Case cases[] = {
        {"controller 74", 74, true, "CC74", 1.0f},
        {"disabled controller", 74, false, "CC74", 0.42f},
        {"pitch bend", midiPitchBendNumber, true, "PB", 1.0f},
        {"controller 0", 0, true, "CC0", 1.0f},
    };
    CountingClient client(*processor);
    client.setParameterId("outputDb");
    EXPECT_FALSE(client.isLearningOrMapped());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        processor->getMidiLearn().clearMidiAssignments();
        // Slot 2 belongs to another parameter and has to be passed over, slot 3 is the first
        // match, and slot 7 is a second match that must be ignored.
        assign(2, 9, "inputDb");
        assign(3, c.controller, "outputDb", c.enabled);
        assign(7, 11, "outputDb"); // a later slot never wins
        const auto indicator = client.getLearnIndicator();
        EXPECT_TRUE(client.isLearningOrMapped());
        EXPECT_TRUE(indicator.visible);
        EXPECT_FALSE(indicator.learning);
        EXPECT_EQ(indicator.badge, c.badge);
        EXPECT_FLOAT_EQ(indicator.emphasis, c.emphasis);
    }

    processor->getMidiLearn().clearMidiAssignments();
    assign(2, 9, "inputDb");
    EXPECT_FALSE(client.isLearningOrMapped()) << "another parameter's mapping is not this one's";
    // With no mapping of its own left, the parameter being learned is enough for the client to
    // count as active, and the badge asks for a controller.
    processor->getMidiLearn().toggleMidiLearn("outputDb");
    EXPECT_TRUE(client.isLearningOrMapped());
    EXPECT_EQ(client.getLearnIndicator().badge, "MIDI?");
}

TEST_F(MidiLearnWidgetTest, LearningPaintsAPulsingRingOnKnobsAndABoxElsewhere)
{
    CountingClient client(*processor);
    client.setParameterId("vesk");
    processor->getMidiLearn().toggleMidiLearn("vesk");

    // The time is passed in, not read from a clock, so the phase of the pulse is known and the
    // pixels are repeatable. Each call paints into a new transparent image, which lets the alpha
    // be read directly.
    const auto paint = [&client](bool round, double nowMs)
    {
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        client.paintLearnIndicator(g, {0.0f, 0.0f, 100.0f, 100.0f}, round, nowMs);
        return image;
    };
    // The pulse peaks a quarter period after 0 (1.4 Hz) and bottoms out three quarters after.
    const double peak = 1000.0 / (4 * 1.4), trough = 3 * peak;
    const auto centre = juce::Rectangle<int>(45, 45, 10, 10);
    const auto ringEdge = juce::Rectangle<int>(2, 45, 10, 10);

    EXPECT_EQ(paint(true, peak).getPixelAt(50, 50).getAlpha(), 0) << "a ring leaves the knob's centre clear";
    EXPECT_GT(magentaIn(paint(true, peak), ringEdge), 100);
    const auto boxCentre = paint(false, peak).getPixelAt(50, 50);
    // Strength 0.16 is about 41 of 255. The expected value is built through the same colour class
    // so that both sides are rounded alike.
    EXPECT_EQ(boxCentre.getAlpha(), juce::Colour(0xffff3fd0).withAlpha(0.16f).getAlpha()) << "the box is filled";
    EXPECT_LT(paint(false, trough).getPixelAt(50, 50).getAlpha(), boxCentre.getAlpha()) << "and pulses";
    EXPECT_EQ(magentaIn(paint(true, trough), centre), 0);
}

TEST_F(MidiLearnWidgetTest, IndicatorColoursFollowTheThemesMagenta)
{
    CountingClient client(*processor);
    client.setParameterId("vesk");
    processor->getMidiLearn().toggleMidiLearn("vesk");
    // Magenta turned to green; the other roles keep their design hues.
    ZorvTheme::publishColourShifts({ZorvTheme::designHue(0) * 360.0f, ZorvTheme::designHue(1) * 360.0f, 120.0f,
                                    ZorvTheme::designHue(3) * 360.0f},
                                   {1.0f, 1.0f, 1.0f, 1.0f});
    // Role 2 is the one whose hue was set to 120 degrees above, and the check that follows makes
    // sure the shift took effect before anything is painted.
    const auto themed = ZorvTheme::mapColour(0xffff3fd0, 2);
    ASSERT_GT(themed.getGreen(), themed.getRed());

    juce::Image image(juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g(image);
        client.paintLearnIndicator(g, {0.0f, 0.0f, 100.0f, 40.0f}, false, 1000.0 / (4 * 1.4));
    }
    // The fill is faint, about 41 of 255 in alpha, and the colour is recovered by dividing by that
    // alpha. One step in the stored pixel then becomes roughly 6 in the result, hence the
    // tolerance of 12.
    const auto box = image.getPixelAt(30, 30);
    EXPECT_NEAR(box.getRed(), themed.getRed(), 12);
    EXPECT_NEAR(box.getGreen(), themed.getGreen(), 12);
    EXPECT_NEAR(box.getBlue(), themed.getBlue(), 12);
    EXPECT_EQ(magentaIn(image, image.getBounds()), 0) << "nothing of the design magenta is left";
}

TEST_F(MidiLearnWidgetTest, ADisabledMappingDrawsItsBadgeFainter)
{
    auto slider = makeSlider("vesk", &host);
    assign(0, 74, "vesk");
    const auto badgeArea = slider->getLocalBounds().removeFromTop(16);
    const int enabled = magentaIn(paintOf(*slider), badgeArea);
    processor->getMidiLearn().setMidiAssignmentEnabled(0, false);
    const int disabled = magentaIn(paintOf(*slider), badgeArea);
    EXPECT_GT(disabled, 0);
    // Emphasis drops from 1 to 0.42, and over black the measured magenta shrinks about in
    // proportion, so 0.6 leaves room for rounding and blended edges.
    EXPECT_LT(disabled, enabled * 0.6);
}

TEST_F(MidiLearnWidgetTest, ToggleRightClickLearnsWithoutTogglingAndLeftClickToggles)
{
    MidiLearnToggleButton toggle(*processor);
    toggle.setBounds(10, 60, 80, 24);
    host.addAndMakeVisible(toggle);
    toggle.setParameterId("inputBypass");
    ASSERT_TRUE(toggle.isMidiLearnBound());

    ZorvTest::pressAndRelease(toggle, {20.0f, 12.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), index("inputBypass"));
    EXPECT_GT(magentaIn(paintOf(toggle), toggle.getLocalBounds()), 100);

    // The learn is still running here, so the missing magenta is due to this flag alone.
    toggle.indicatorDrawnByParent = true;
    EXPECT_EQ(magentaIn(paintOf(toggle), toggle.getLocalBounds()), 0) << "the owner draws it";

    ZorvTest::pressAndRelease(toggle, {20.0f, 12.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(toggle.getToggleState());

    // Outside any host a right click is the framework's click.
    juce::Component noHost;
    // Adding the toggle to another parent takes it out of the host. The right click then flips it
    // back to off as an ordinary click would, and the host's request count stays at 1.
    noHost.addAndMakeVisible(toggle);
    ZorvTest::pressAndRelease(toggle, {20.0f, 12.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(host.requests.size(), 1);
}

TEST_F(MidiLearnWidgetTest, TooltipsGainTheLearnHintOnlyWhenBoundAndSet)
{
    const juce::String hint
        = " Right-click: MIDI Learn (right-click again to cancel; right-click a mapped control to unlearn).";
    MidiLearnSlider slider(*processor);
    MidiLearnToggleButton toggle(*processor);
    // The text is set once, before either widget is bound, so the binding alone has to bring in
    // the hint.
    for (auto* widget : std::initializer_list<juce::SettableTooltipClient*>{&slider, &toggle})
        widget->setTooltip("Sets the level.");
    EXPECT_EQ(slider.getTooltip(), "Sets the level.") << "unbound";

    slider.setParameterId("vesk");
    toggle.setParameterId("inputBypass");
    EXPECT_EQ(slider.getTooltip(), "Sets the level." + hint);
    EXPECT_EQ(toggle.getTooltip(), "Sets the level." + hint);

    // A bound widget with an empty tooltip must stay without one; the hint by itself would
    // otherwise pop up.
    slider.setTooltip({});
    EXPECT_EQ(slider.getTooltip(), "");
}

TEST_F(MidiLearnWidgetTest, TheFirstMidiMovementAfterBindingOnlyPrimesTheGlow)
{
    const juce::Identifier glowKey(ZorvProperty::midiGlowUntil.name);
    auto slider = makeSlider("vesk", &host);
    // Pickup is off, unlike the default of this helper, so the jump from 100 to 20 is not held
    // back by it.
    assign(0, 7, "vesk", true, false);
    const auto moveAndPoll = [this](int value)
    {
        ZorvTest::sendMidi(*processor, {juce::MidiMessage::controllerEvent(1, 7, value)});
        processor->getMidiLearn().pollMidiActivity();
    };

    // The first poll after binding only records how much activity there has been. A widget created
    // after some MIDI had arrived would otherwise light up for movements it never saw.
    moveAndPoll(100);
    EXPECT_FALSE(slider->getProperties().contains(glowKey));
    // The clock is read on both sides of the call, because the exact moment at which the glow was
    // set is unknown; its end must lie 220 ms after some point between the two readings.
    const double before = juce::Time::getMillisecondCounterHiRes();
    moveAndPoll(20);
    const double after = juce::Time::getMillisecondCounterHiRes();
    const double until = ZorvProperty::get(*slider, ZorvProperty::midiGlowUntil);
    EXPECT_GE(until, before + 220.0);
    EXPECT_LE(until, after + 220.0);

    ASSERT_EQ(processor->getMidiLearn().getMidiActivityCount(index("vesk")), 2);
    processor->getMidiLearn().pollMidiActivity();
    EXPECT_DOUBLE_EQ(ZorvProperty::get(*slider, ZorvProperty::midiGlowUntil), until) << "no movement, no new glow";

    // Rebinding primes afresh.
    slider->getProperties().remove(glowKey);
    // The earlier glow was removed first, so a key found after this can only come from the new
    // binding.
    slider->setParameterId("inputDb");
    assign(1, 8, "inputDb", true, false);
    ZorvTest::sendMidi(*processor, {juce::MidiMessage::controllerEvent(1, 8, 127)});
    // Confirms that the message was counted before the poll; without it a missing glow could
    // simply mean that nothing had arrived.
    ASSERT_GT(processor->getMidiLearn().getMidiActivityCount(index("inputDb")), 0);
    processor->getMidiLearn().pollMidiActivity();
    EXPECT_FALSE(slider->getProperties().contains(glowKey));
}

// Number 128 lies just past the controllers 0 to 127 and stands for pitch bend. A channel of 0 or
// below reads as omni, as the row with -2 shows.
TEST(MidiControlText, DescribesControllersAndPitchBendWithTheirChannel)
{
    const struct
    {
        int controller, channel;
        const char* text;
    } cases[] = {
        {1, 0, "CC 1 (omni)"},           {74, 16, "CC 74 (ch 16)"},
        {128, 3, "Pitch Bend (ch 3)"},   {128, 0, "Pitch Bend (omni)"},
        {0, -2, "CC 0 (omni)"},          {127, 1, "CC 127 (ch 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeMidiControl(c.controller, c.channel), c.text) << c.controller << " " << c.channel;

    // Stored assignment words, as the settings page and the learn notice read them.
    const struct
    {
        // The low byte holds the number plus one, so 0x4B, or 75, reads as controller 74 and 0x01
        // as controller 0. The channel sits in the bits above it: 0x11001 has 0x10 there, which is
        // channel 16.
        MidiAssignment word;
        const char* text;
    } words[] = {
        {0x6C34B, "CC 74 (ch 3)"},       // number byte 75, channel 3, pickup, enabled, target 5
        {0x1C081, "Pitch Bend (omni)"},  // number byte 129 stands for pitch bend
        {0x11001, "CC 0 (ch 16)"},       // disabled, no pickup
    };
    for (const auto& w : words)
    {
        // Goes through the real unpacking, so the offset of one in the number is tested together
        // with the text.
        const auto fields = unpackMidiAssignment(w.word);
        EXPECT_EQ(describeMidiControl(fields.number, fields.channel), w.text) << std::hex << w.word;
    }
}
