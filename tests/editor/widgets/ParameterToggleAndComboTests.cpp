/*
 * Checks the combo and toggle widgets against a real processor's parameter tree. Each test binds a
 * widget to a parameter of one effect slot, works the widget or the parameter, and reads the other
 * side back. Combos are checked for their order, since division lists are sorted by length while
 * the identifiers keep the parameter's own order. Toggles are checked for layout and for passing
 * right presses on to the learn host only when they were given a processor.
 */
#include <gtest/gtest.h>

#include "editor/learn/MidiLearnWidgets.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterHelpText.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/theme/ZorvTheme.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"

#include <memory>

namespace
{
// The slot and effect types that the parameter identifiers are built from. The parameters named in
// the tests have to exist for these types.
constexpr int slot = 2;
constexpr int barberpoleType = 19;
constexpr int afterimageType = 8;

// Splits the catalogue's choice text at the bars, keeping the parameter's order: index 0 is
// parameter value 0. The lookup result is used unchecked, so the type and name must be in the
// catalogue.
juce::StringArray choicesOf(int type, const char* parameter)
{
    return juce::StringArray::fromTokens(findEffectParameterSpec(type, parameter)->choices, "|", "");
}

// The texts of the list in the order shown, with their identifiers.
juce::StringArray shownItems(juce::ComboBox& box)
{
    // Only the texts are collected, by position in the list; identifiers are compared separately
    // where they matter.
    juce::StringArray shown;
    for (int i = 0; i < box.getNumItems(); ++i)
        shown.add(box.getItemText(i));
    return shown;
}

// Gives each test a fresh processor, so values set by one do not reach the next. The host takes a
// reference to the processor and is therefore declared after it; widgets made inside a test body
// are gone before either of them.
class ParameterControlTest : public ::testing::Test
{
protected:
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvTest::LearnHost host{*processor};

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }
    juce::String id(int type, const char* parameter) const { return slotParameterId(slot, type, parameter); }
    // Reads the value in the parameter's own units and not as 0 to 1: the sixth choice of a list
    // reads as 5.0.
    float plain(const juce::String& parameterId) { return readRawParameter(tree(), parameterId); }

    // Font and colour tables are shared by the whole test program, so they are put into a known
    // state first.
    void SetUp() override
    {
        ZorvTest::useTestFont();
        ZorvTheme::resetColourTables();
    }
};
} // namespace

TEST(DivisionLengthInBeats, ReadsRegularTripletDottedAndBarTexts)
{
    // Lengths are in quarter notes, with four to a bar. T takes two thirds and D one and a half
    // times: "1/8T" is 0.5 * 2/3 = 1/3 and "2 BARS D" is 8 * 1.5 = 12. A trailing dot is not read
    // as dotted, so "1/16." stays 0.25. Texts that give no usable length, such as "FREE" or a zero
    // on either side of the slash, return 1e12, which is longer than any real division; "BAR"
    // without a number gives 0.
    const struct
    {
        const char* text;
        double beats;
    } cases[] = {
        {"1/4", 1.0},        {"1/8T", 1.0 / 3.0}, {"1/16D", 0.375}, {"2 BARS", 8.0},    {"1/1", 4.0},
        {"1/16.", 0.25},     {" 1/8t ", 1.0 / 3.0}, {"1 BarT", 8.0 / 3.0}, {"1 Bar", 4.0}, {"2 BARS D", 12.0},
        {"3/16", 0.75},      {"BAR", 0.0},        {"FREE", 1.0e12}, {"0/4", 1.0e12},    {"1/0", 1.0e12},
        {"", 1.0e12},        {"1e999/1e999", 1.0e12}, {"nan/4", 1.0e12},
    };
    // At 1e12 neighbouring doubles lie about 0.0001 apart, so there the tolerance accepts only the
    // exact value.
    for (const auto& c : cases)
        EXPECT_NEAR(divisionLengthInBeats(c.text), c.beats, 1e-9) << c.text;
}

TEST_F(ParameterControlTest, DivisionListIsSortedByLengthAndSetsTheChoiceByIdentifier)
{
    const auto parameterId = id(barberpoleType, "division");
    const auto choices = choicesOf(barberpoleType, "division");
    ParameterCombo combo(tree(), parameterId, "DIVISION", choices);
    ASSERT_TRUE(combo.isDivisionList());
    auto& box = combo.getComboBox();

    // Sorting mixes the kinds: 1/16T is 0.167 beats, 1/32D 0.1875 and 1/16 0.25.
    EXPECT_EQ(shownItems(box), juce::StringArray::fromTokens("1/32T 1/32 1/16T 1/32D 1/16 1/8T 1/16D 1/8 1/4T 1/8D "
                                                             "1/4 1/2T 1/4D 1/2 1/1T 1/2D 1/1 1/1D",
                                                             " ", ""));
    // An identifier is the choice's index in the parameter plus one, whatever row it is shown in.
    // JUCE keeps 0 for "nothing selected", hence the offset.
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ(choices.indexOf(box.getItemText(i)) + 1, box.getItemId(i)) << box.getItemText(i);

    // The default shows at once.
    EXPECT_EQ(box.getSelectedId(), juce::roundToInt(plain(parameterId)) + 1);

    auto& parameter = *tree().getParameter(parameterId);
    // "1/16D" stands seventh in the sorted list but is choice 5 of the parameter, so writing the
    // row number would set the wrong value.
    box.setSelectedId(choices.indexOf("1/16D") + 1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plain(parameterId), 5.0f);

    // The host or undo moves the parameter: the list follows without writing back.
    struct Writes : juce::AudioProcessorParameter::Listener
    {
        // Counts value changes and gestures separately, as a list writing back could show up as
        // either.
        void parameterValueChanged(int, float) override { ++values; }
        void parameterGestureChanged(int, bool) override { ++gestures; }
        int values = 0, gestures = 0;
    } writes;
    parameter.addListener(&writes);
    // Choice 12 must select identifier 13. The single counted change is this call itself; a second
    // one would come from the list answering.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(12.0f));
    EXPECT_EQ(box.getSelectedId(), 13);
    EXPECT_EQ(writes.values, 1);
    EXPECT_EQ(writes.gestures, 0);
    // The listener lives on this stack frame while the parameter belongs to the processor, so it
    // has to be taken off before the test ends.
    parameter.removeListener(&writes);
}

TEST_F(ParameterControlTest, OnlyCaptionsNamingADivisionSort)
{
    const auto choices = choicesOf(barberpoleType, "division");
    const auto parameterId = id(barberpoleType, "division");
    // The word may stand anywhere in the caption and in any case.
    for (const char* caption : {"DIVISION", "Gate Division", "lfo division"})
        EXPECT_TRUE(ParameterCombo(tree(), parameterId, caption, choices).isDivisionList()) << caption;

    // Same parameter and same choices as above, so only the caption can make the difference.
    ParameterCombo plainOrder(tree(), parameterId, "RATE", choices);
    EXPECT_FALSE(plainOrder.isDivisionList());
    EXPECT_EQ(shownItems(plainOrder.getComboBox()), choices);
}

TEST_F(ParameterControlTest, ChoiceListInParameterOrderFollowsItsParameter)
{
    const auto parameterId = id(barberpoleType, "direction");
    ParameterCombo combo(tree(), parameterId, "DIRECTION", choicesOf(barberpoleType, "direction"));
    auto& box = combo.getComboBox();
    EXPECT_EQ(box.getText(), "UP");
    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plain(parameterId), 0.0f);
    EXPECT_EQ(box.getTooltip(), parameterHelpText("DIRECTION") + " Choose the required mode or value from the list.");

    combo.setBounds(0, 0, 140, 60);
    // The caption takes the top 18 pixels and one pixel stays free at the sides. Below it 60 - 18
    // - 1 = 41 would be left, but the box stops at 26.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(1, 18, 138, 26));
    combo.setBounds(0, 0, 140, 30);
    // Here 30 - 18 - 1 = 11 is under the limit and is used as it is.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(1, 18, 138, 11));
}

TEST_F(ParameterControlTest, UnknownParameterLeavesAFilledButUnboundList)
{
    const auto choices = choicesOf(barberpoleType, "division");
    ParameterCombo combo(tree(), "noSuchParameter", "DIVISION", choices);
    EXPECT_FALSE(combo.isBound());
    EXPECT_EQ(combo.getComboBox().getNumItems(), choices.size());
    combo.getComboBox().setSelectedId(3, juce::sendNotificationSync); // changes nothing, breaks nothing
}

TEST_F(ParameterControlTest, LearnableToggleLeavesAStripForItsBadge)
{
    const auto parameterId = id(afterimageType, "pingPong");
    host.setBounds(0, 0, 300, 200);
    ParameterToggle learnable(tree(), parameterId, "PING PONG", processor.get());
    ParameterToggle plainToggle(tree(), parameterId, "PING PONG", nullptr);
    host.addAndMakeVisible(learnable);
    host.addAndMakeVisible(plainToggle);

    // The normal layout keeps a one pixel margin and at most 28 pixels of button height; the
    // full-width one uses the whole area. A learnable toggle gives up 8 more pixels at the top in
    // both. So 120 x 50 puts its button at y = 1 + 8 = 9, and full width at height 20 leaves 12.
    // Sizes too small for this end at zero and never go negative.
    const struct
    {
        ParameterToggle* toggle;
        bool fullWidth;
        int w, h;
        juce::Rectangle<int> button;
    } cases[] = {
        {&learnable, false, 120, 50, {1, 9, 118, 28}},  {&learnable, false, 120, 8, {1, 9, 118, 0}},
        {&learnable, true, 120, 20, {0, 8, 120, 12}},   {&plainToggle, false, 120, 50, {1, 1, 118, 28}},
        {&plainToggle, true, 120, 20, {0, 0, 120, 20}}, {&plainToggle, false, 1, 1, {1, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        c.toggle->useFullWidthLayout(c.fullWidth);
        // JUCE lays a component out again only when its size changes; consecutive cases of one
        // toggle differ in size, so each gets its own layout.
        c.toggle->setBounds(0, 0, c.w, c.h);
        EXPECT_EQ(c.toggle->getButton().getBounds(), c.button) << c.w << "x" << c.h << " " << c.fullWidth;
    }

    EXPECT_TRUE(learnable.isLearnable());
    EXPECT_FALSE(plainToggle.isLearnable());
    // The cast to a reference throws if the button is of another class, which fails the test.
    EXPECT_TRUE(dynamic_cast<MidiLearnToggleButton&>(learnable.getButton()).indicatorDrawnByParent);
    const auto help = parameterHelpText("PING PONG") + " Click to toggle the setting.";
    EXPECT_EQ(plainToggle.getButton().getTooltip(), help);
    // The learnable button keeps the plain text at the front and adds more behind it.
    EXPECT_TRUE(learnable.getButton().getTooltip().startsWith(help));
    EXPECT_GT(learnable.getButton().getTooltip().length(), help.length());
}

TEST_F(ParameterControlTest, ToggleClicksSetTheParameterAndRightPressesLearnOnlyWhenLearnable)
{
    const auto parameterId = id(afterimageType, "pingPong");
    host.setBounds(0, 0, 300, 200);
    ParameterToggle learnable(tree(), parameterId, "PING PONG", processor.get());
    // Leaving out the processor is what makes a toggle not learnable; the parameter is the same.
    ParameterToggle plainToggle(tree(), parameterId, "PING PONG", nullptr);
    for (auto* t : {&learnable, &plainToggle})
    {
        host.addAndMakeVisible(*t);
        t->setBounds(0, 0, 120, 40);
    }
    ASSERT_FLOAT_EQ(plain(parameterId), 1.0f); // on by default
    EXPECT_TRUE(learnable.getButton().getToggleState());

    ZorvTest::pressAndRelease(learnable.getButton(), {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FLOAT_EQ(plain(parameterId), 0.0f);
    EXPECT_FALSE(plainToggle.getButton().getToggleState()) << "both follow the one parameter";

    ZorvTest::pressAndRelease(learnable.getButton(), {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    // The right press asks the host to learn this parameter and must neither change the value nor
    // flip the button.
    EXPECT_EQ(host.requests, juce::StringArray(parameterId));
    EXPECT_FLOAT_EQ(plain(parameterId), 0.0f);
    EXPECT_FALSE(learnable.getButton().getToggleState());

    ZorvTest::pressAndRelease(plainToggle.getButton(), {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    // Still the one request from the learnable toggle, so this press added none.
    EXPECT_EQ(host.requests.size(), 1);

    // Given a processor but no existing parameter, the toggle must have nothing to attach to and
    // nothing to learn.
    ParameterToggle unknown(tree(), "noSuchParameter", "GHOST", processor.get());
    EXPECT_FALSE(unknown.hasAttachment());
    EXPECT_FALSE(dynamic_cast<MidiLearnToggleButton&>(unknown.getButton()).isMidiLearnBound());
}
