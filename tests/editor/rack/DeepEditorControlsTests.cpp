/*
 * Checks the choice and icon controls of the deep editor, first one by one and then together in a
 * painted picture. The slider tests never open a window: they configure a bare juce::Slider and
 * ask it to turn values into text and text into values. The button tests feed mouse events
 * straight to the controls, and the toggle test goes on to compare the button with a live
 * parameter of a processor. The picture test sets parameters first, builds the controls on them,
 * then reads back both their value boxes and the painted pixels.
 */
#include <gtest/gtest.h>

#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/DeepEditorControls.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <limits>
#include <memory>

namespace
{
// juce::Slider can't be copied, so the knob is returned as a temporary that becomes the caller's
// variable directly. Naming it first and returning that name would not compile.
juce::Slider divisionKnob()
{
    return juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
}
} // namespace

// The index is family times eight plus length: straight starts at 0, triplet at 8 and dotted at
// 16. So 12 is 8 + 4, the fifth triplet, "1/4T", and 23 is the last entry. The tests below rely on
// these positions.
TEST(GranularDivisionTexts, StraightThenTripletThenDottedFromASixtyFourthToTwoBars)
{
    const juce::StringArray expected{
        "1/64",  "1/32",  "1/16",  "1/8",  "1/4",  "1/2",  "1/1",  "2 BARS",
        "1/64T", "1/32T", "1/16T", "1/8T", "1/4T", "1/2T", "1/1T", "2 BARS T",
        "1/64D", "1/32D", "1/16D", "1/8D", "1/4D", "1/2D", "1/1D", "2 BARS D"};
    EXPECT_EQ(granularDivisionTexts(), expected);
    // Comparing addresses shows that both calls return the same list, so callers may keep the
    // reference.
    EXPECT_EQ(&granularDivisionTexts(), &granularDivisionTexts()) << "built once";

    // They name the choices of the parameter the knob moves, in its order.
    ZorvVeskAudioProcessor processor;
    // The cast gives null both when the id is unknown and when the parameter isn't a choice, so
    // the test has to stop there before it reads the choices.
    auto* division = dynamic_cast<juce::AudioParameterChoice*>(
        processor.getParameterTree().getParameter(slotParameterId(0, 16, "division")));
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->choices, expected);
}

// The value is rounded to the nearest index, then held within the list: 9.4 becomes 9, "1/32T",
// while 9.6 becomes 10, "1/16T". Values beyond either end take the end entry. NaN has no nearest
// index and must land on entry 0, and infinity on the last.
TEST(IndexedChoiceSlider, ShowsTheChoiceOfTheRoundedClampedValue)
{
    auto slider = divisionKnob();
    slider.setRange(0.0, 23.0, 1.0);
    configureIndexedChoiceSlider(slider, granularDivisionTexts(), false);

    const struct
    {
        double value;
        const char* text;
    } cases[] = {{9.4, "1/32T"},   {9.6, "1/16T"}, {-2.0, "1/64"}, {30.0, "2 BARS D"}, {0.0, "1/64"},
                 {23.0, "2 BARS D"}, {12.0, "1/4T"}, {std::numeric_limits<double>::quiet_NaN(), "1/64"},
                 {std::numeric_limits<double>::infinity(), "2 BARS D"}, {-1.0e300, "1/64"}};
    for (const auto& c : cases)
        EXPECT_EQ(slider.getTextFromValue(c.value), c.text) << c.value;

    // The shown text follows at once, not only after the next move.
    slider.setValue(12.0, juce::dontSendNotification);
    configureIndexedChoiceSlider(slider, granularDivisionTexts(), false);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "1/4T");
    EXPECT_EQ(slider.getNumDecimalPlacesToDisplay(), 0);
    EXPECT_FALSE(slider.isTextBoxEditable());

    // The last argument alone decides whether the user may type into the box; configuring the same
    // slider again must switch it over.
    configureIndexedChoiceSlider(slider, granularDivisionTexts(), true);
    EXPECT_TRUE(slider.isTextBoxEditable());
}

// Text is first compared with the choices, ignoring case and outer blanks, and only then read as a
// number. That order matters: "1/4" must give choice 4, not the 1 it starts with, whereas "1/5" is
// no choice and does give 1. Numbers too long for an integer must still end at 0 or 23 rather than
// wrap round.
TEST(IndexedChoiceSlider, TypedTextMatchesAChoiceOrReadsLenientlyAsAnIndex)
{
    auto slider = divisionKnob();
    // No range is set on this slider, so the limit of 23 in the results comes from the length of
    // the list.
    configureIndexedChoiceSlider(slider, granularDivisionTexts(), true);

    const struct
    {
        const char* text;
        double index;
    } cases[] = {
        {" 1/4t ", 12},   {"1/4T", 12},  {"2 bars d", 23}, {"\t2 BARS\n", 7}, {"1/4", 4},
        {"7", 7},         {"99", 23},    {"-3", 0},        {"letters", 0},    {"", 0},
        {"+5", 5},        {"12abc", 12}, {"1/5", 1},       {"99999999999999999999", 23},
        {"-99999999999999999999", 0},   {"2 BARS  T", 2}, // no choice: the leading digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(slider.getValueFromText(c.text), c.index) << '"' << c.text << '"';

    // A list of one never reads past its only entry; an empty list shows nothing.
    configureIndexedChoiceSlider(slider, {"ONLY"}, true);
    EXPECT_EQ(slider.getValueFromText("5"), 0.0);
    EXPECT_EQ(slider.getTextFromValue(3.0), "ONLY");
    // With no entries there is no last index to clamp to, so the empty list needs its own answer:
    // index 0 and blank text.
    configureIndexedChoiceSlider(slider, {}, true);
    EXPECT_EQ(slider.getValueFromText("5"), 0.0);
    EXPECT_EQ(slider.getTextFromValue(3.0), "");
}

// The knob's scale changes at 1. Positions from 1 to 16 are whole counts, while 0, -1, -2 and -3
// show 1/2, 1/4, 1/8 and 1/16, each step down halving the length.
TEST(BeatRepeaterCaptureSlider, ShowsAndReadsCaptureLengthsWithAnEditableBox)
{
    auto slider = divisionKnob();
    slider.setRange(-3.0, 16.0, 1.0);
    configureBeatRepeaterCaptureSlider(slider);
    EXPECT_TRUE(slider.isTextBoxEditable());
    EXPECT_EQ(slider.getNumDecimalPlacesToDisplay(), 0);

    const struct
    {
        double value;
        const char* text;
    } shown[] = {{-3, "1/16"}, {-2, "1/8"}, {-1, "1/4"}, {0, "1/2"}, {1, "1"}, {16, "16"}, {2.4, "2"}};
    for (const auto& c : shown)
        EXPECT_EQ(slider.getTextFromValue(c.value), c.text) << c.value;

    // Typed text is a length, not a knob position. "0.5" therefore gives position 0, the place of
    // 1/2, and "0" gives 1 because no length is zero. Unreadable text also gives 1, and "32" stops
    // at the top, 16.
    const struct
    {
        const char* text;
        double value;
    } typed[] = {{"0.5", 0}, {"32", 16}, {"1/8", -2}, {" 1/16 ", -3}, {"4", 4}, {"0", 1}, {"abc", 1}};
    for (const auto& c : typed)
        EXPECT_EQ(slider.getValueFromText(c.text), c.value) << c.text;
}

TEST(DualClickTextButton, RightActionRunsOnThePressAndTheReleaseNeverClicks)
{
    DualClickTextButton button("ALT");
    EXPECT_EQ(button.getName(), "ALT");
    EXPECT_EQ(button.getButtonText(), "ALT");
    button.setBounds(0, 0, 60, 24);
    // JUCE components start out invisible, and an invisible button does not go down when pressed,
    // so the left click below would never count.
    button.setVisible(true);
    int leftClicks = 0, rightClicks = 0;
    button.onClick = [&] { ++leftClicks; };

    // Without a right action a right press goes down like a left one, and its release is swallowed.
    const auto right = ZorvTest::mouseEventAt(button, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    button.mouseDown(right);
    button.mouseUp(right);
    EXPECT_EQ(leftClicks, 0);
    EXPECT_FALSE(button.isDown());

    button.onRightClick = [&] { ++rightClicks; };
    button.mouseDown(right);
    EXPECT_EQ(rightClicks, 1) << "on the press, before any release";
    // With a right action set, the press doesn't put the button down at all. The release then has
    // nothing to complete, which keeps onClick from running as well.
    EXPECT_FALSE(button.isDown());
    button.mouseUp(right);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(leftClicks, 0);

    ZorvTest::pressAndRelease(button, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(leftClicks, 1);
    EXPECT_EQ(rightClicks, 1);
}

TEST(IconParameterToggle, PlacesItsIconAndFollowsItsParameterBothWays)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    const auto& link = ZorvIcons::get(ZorvIcons::Icon::chainLink);
    const auto id = slotParameterId(0, 23, "linkLowMid");
    IconParameterToggle toggle(tree, id, link.data, link.size, "Link Bands", "Links the bands.");

    // The button's name is expected in the other word order than the "Link Bands" caption given to
    // the constructor.
    EXPECT_EQ(toggle.button.getName(), "Band Link");
    EXPECT_EQ(toggle.button.getTooltip(), "Links the bands.");
    EXPECT_FLOAT_EQ(toggle.button.getIconScale(), 0.66f);
    EXPECT_TRUE(toggle.button.isVisible());
    EXPECT_EQ(toggle.button.getParentComponent(), &toggle);

    // The icon is a square of 58, or of the full width where that is less, centred across. Width
    // 151 gives (151 - 58) / 2 = 46, rounded down. A smaller square is also centred in the 58 rows
    // that start at 25: for 40 the top is 25 + 9 = 34.
    const struct
    {
        int width;
        juce::Rectangle<int> bounds;
    } layouts[] = {{100, {21, 25, 58, 58}}, {40, {0, 34, 40, 40}}, {58, {0, 25, 58, 58}}, {151, {46, 25, 58, 58}}};
    for (const auto& l : layouts)
    {
        toggle.setSize(l.width, 150);
        EXPECT_EQ(toggle.button.getBounds(), l.bounds) << l.width;
    }

    auto* parameter = tree.getParameter(id);
    ASSERT_NE(parameter, nullptr);
    // The starting state is read rather than assumed, so both directions are tested whatever the
    // parameter's default is.
    const bool before = parameter->getValue() >= 0.5f;
    EXPECT_EQ(toggle.button.getToggleState(), before);

    ZorvTest::pressAndRelease(toggle.button, {20.0f, 20.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(toggle.button.getToggleState(), ! before);
    EXPECT_EQ(parameter->getValue() >= 0.5f, ! before) << "a click writes the parameter";

    parameter->setValueNotifyingHost(before ? 1.0f : 0.0f);
    EXPECT_EQ(toggle.button.getToggleState(), before) << "the host's change reaches the icon";

    // A missing parameter gives a toggle that changes nothing and does not fail.
    IconParameterToggle orphan(tree, "noSuchParameter", link.data, link.size, "Link Bands", "");
    ZorvTest::pressAndRelease(orphan.button, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    // The button still flips its own state on a click, although there is no parameter to write to.
    EXPECT_TRUE(orphan.button.getToggleState());
}

namespace
{
// The choice controls as the deep editor shows them, on the editor's ground.
class ChoiceControlsPicture : public juce::Component
{
public:
    // Parameters are set before any control exists, so each control has to pick up its value while
    // it is being built. The slots' effect types are left alone, since the parameters of a type
    // can be reached by slot and type whatever the slot holds.
    explicit ChoiceControlsPicture(ZorvVeskAudioProcessor& p) : processor(p), host(p)
    {
        addAndMakeVisible(host);
        auto& tree = processor.getParameterTree();
        setParameterNotifyingHost(tree, slotParameterId(0, 16, "division"), 10.0f);
        setParameterNotifyingHost(tree, slotParameterId(0, 20, "repeats"), -1.0f);
        setParameterNotifyingHost(tree, slotParameterId(1, 20, "repeats"), 4.0f);
        setParameterNotifyingHost(tree, slotParameterId(0, 23, "linkLowMid"), 1.0f);

        auto& delay = knob(0, 16, "division", "DELAY");
        // This has to follow the knob's construction, because VeskSlider is built with the
        // catalogue's suffix and decimals, and the choice texts must take their place.
        configureIndexedChoiceSlider(delay.slider, granularDivisionTexts(), false);
        configureBeatRepeaterCaptureSlider(knob(0, 20, "repeats", "CAPTURE BEATS").slider);
        configureBeatRepeaterCaptureSlider(knob(1, 20, "repeats", "CAPTURE BEATS").slider);

        for (const char* text : {"ALL", "ALT", "IN", "OUT"})
        {
            auto& b = *buttons.emplace_back(std::make_unique<DualClickTextButton>(text));
            host.addAndMakeVisible(b);
        }
        const auto& link = ZorvIcons::get(ZorvIcons::Icon::chainLink);
        for (const char* id : {"linkLowMid", "linkMidHigh"})
        {
            auto& t = *toggles.emplace_back(std::make_unique<IconParameterToggle>(
                tree, slotParameterId(0, 23, id), link.data, link.size, "Link Bands", ""));
            host.addAndMakeVisible(t);
        }

        // There is no resized() override, so the layout is done once, here, after all children
        // exist. Knobs start at x 16, 136 and 256, the buttons share column 376, and the toggles
        // start at 466 and 586, which ends at 696 inside the 760.
        setSize(760, 190);
        host.setBounds(getLocalBounds());
        int x = 16;
        for (auto& k : knobs)
        {
            k->setBounds(x, 16, 110, 150);
            x += 120;
        }
        int y = 30;
        for (auto& b : buttons)
        {
            b->setBounds(x, y, 64, 24);
            y += 32;
        }
        x += 90;
        for (auto& t : toggles)
        {
            t->setBounds(x, 16, 110, 150);
            x += 120;
        }
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
    }

    std::vector<std::unique_ptr<VeskSlider>> knobs;
    std::vector<std::unique_ptr<DualClickTextButton>> buttons;
    std::vector<std::unique_ptr<IconParameterToggle>> toggles;

private:
    // The id must be in the catalogue for that type, as the spec is read without a check. The
    // returned reference stays good while the vector grows, because the vector holds pointers and
    // the knobs themselves don't move.
    VeskSlider& knob(int slot, int type, const char* id, const char* label)
    {
        const auto* spec = findEffectParameterSpec(type, id);
        auto& k = *knobs.emplace_back(std::make_unique<VeskSlider>(processor.getParameterTree(), processor,
                                                                   slotParameterId(slot, type, id), label, 0,
                                                                   VeskSlider::Rotary, spec->suffix, spec->decimals));
        host.addAndMakeVisible(k);
        return k;
    }

    ZorvVeskAudioProcessor& processor;
    ZorvTest::LearnHost host;
};

// The text a slider's value box shows now.
juce::String shownText(juce::Slider& slider)
{
    // juce::Slider offers no access to its value box, but the box is a Label among its children. A
    // slider without one gives empty text.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label->getText();
    return {};
}
} // namespace

TEST(DeepEditorChoiceControlsSnapshot, PaintsTheChoiceKnobsFillButtonsAndLinkToggles)
{
    ZorvTheme::resetColourTables();
    ZorvLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    // The guard is declared after the look and feel, so it runs first on the way out, even when an
    // ASSERT leaves early. Otherwise JUCE would keep a default pointing at a destroyed object.
    const auto restoreDefault = juce::ErasedScopeGuard([] { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); });
    ZorvTest::useTestFont();

    ZorvVeskAudioProcessor processor;
    ChoiceControlsPicture picture(processor);
    // The value boxes show the choices, not the indices underneath.
    EXPECT_EQ(shownText(picture.knobs[0]->slider), "1/16T");
    EXPECT_EQ(shownText(picture.knobs[1]->slider), "1/4");
    EXPECT_EQ(shownText(picture.knobs[2]->slider), "4");
    EXPECT_TRUE(picture.toggles[0]->button.getToggleState());
    EXPECT_FALSE(picture.toggles[1]->button.getToggleState());

    const auto image = zorv::test::paintComponent(picture);
    ASSERT_TRUE(zorv::test::writeSnapshot(image, "deep-editor-choice-controls.png").existsAsFile());

    // The link captions are drawn in the cyan role under the icons.
    const auto cyan = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    for (auto& t : picture.toggles)
    {
        // The host fills the picture from 0, 0, so a toggle's bounds serve as image coordinates.
        // The strip covers rows 130 to 152, well below the icon, which ends at 16 + 25 + 58 = 99,
        // so pixels of the icon can't be counted as caption.
        const auto caption = t->getBounds().withTrimmedTop(114).withHeight(23);
        int lit = 0;
        for (int y = caption.getY(); y < caption.getBottom(); ++y)
            for (int x = caption.getX(); x < caption.getRight(); ++x)
                lit += zorv::test::nearRgb(image.getPixelAt(x, y), cyan, 40) ? 1 : 0;
        // Letter edges blend into the ground, so the test asks for a fair number of pixels near
        // the colour instead of an exact count.
        EXPECT_GT(lit, 20);
    }
}
