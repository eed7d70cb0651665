/*
 * Drives a header knob's context menu and mouse handling against a real processor, without opening
 * a native menu. The fixture puts the knob inside a host component: learn picks travel from the
 * knob through the host to the processor's MIDI learn state, while the clear pick calls a function
 * object on the knob. Tests read the menu from createMenu or pass item ids to handleMenuResult, as
 * a closing menu would. The knob must be placed in the host before learn picks can get through.
 */
#include <gtest/gtest.h>

#include "editor/shell/VeskHeaderKnob.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"

#include <memory>

namespace
{
using zorv::test::menuItemsOf;

// Counts the menus it would open: showing a real menu needs a window manager.
struct MenuCountingKnob : VeskHeaderKnob
{
    using VeskHeaderKnob::VeskHeaderKnob;
    void showMenu() override { ++menusShown; }
    int menusShown = 0;
};

class VeskHeaderKnobTest : public ::testing::Test
{
protected:
    // The order of these members matters: the host and the knob are built from *processor, so it
    // has to come first and is destroyed last.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    ZorvTest::LearnHost host{*processor};
    std::unique_ptr<MenuCountingKnob> knob = std::make_unique<MenuCountingKnob>(*processor);

    void SetUp() override
    {
        ZorvTest::useTestFont();
        processor->prepareToPlay(48000.0, 64);
        knob->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob->setRange(0.0, 1.0);
        // Starting in the middle of the range leaves room for a drag to change the value in either
        // direction.
        knob->setValue(0.5, juce::dontSendNotification);
        knob->setBounds(20, 20, 80, 80);
        host.addAndMakeVisible(*knob);
    }

    // Writes the assignment directly instead of learning it, so a case can start out mapped to a
    // chosen controller or to pitch bend.
    void map(int controller)
    {
        MidiAssignmentFields f{controller, 0, processor->getParameterIndex("vesk"), false, true, true};
        processor->getMidiLearn().setMidiAssignment(4, f);
    }
};
} // namespace

TEST_F(VeskHeaderKnobTest, MenuNamesTheLearnActionOfEachState)
{
    struct Case
    {
        const char* label;
        bool bound;
        int mappedTo; // -1 unmapped
        bool learning;
        bool clearCallback;
        const char* learnText;
    };
    // A running learn outranks a mapping: the last row has controller 7 mapped and still expects
    // the cancel text.
    const Case cases[] = {
        {"unbound", false, -1, false, false, "MIDI Learn"},
        {"bound, unmapped", true, -1, false, true, "MIDI Learn"},
        {"mapped to controller 7", true, 7, false, true, "Unlearn MIDI (CC7)"},
        {"mapped to pitch bend", true, midiPitchBendNumber, false, false, "Unlearn MIDI (Pitch Bend)"},
        {"learning", true, -1, true, true, "Cancel MIDI Learn"},
        {"learning while mapped", true, 7, true, true, "Cancel MIDI Learn"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // All rows share one processor, so the mapping of the row before must go first. The last
        // row also needs its toggle to start a learn, although the previous row left one running.
        processor->getMidiLearn().clearMidiAssignments();
        knob->setParameterId(c.bound ? "vesk" : "");
        if (c.mappedTo >= 0)
            map(c.mappedTo);
        if (c.learning)
        {
            ASSERT_GE(processor->getMidiLearn().toggleMidiLearn("vesk"), 0);
        }
        knob->onClearVeskAssignments = c.clearCallback ? std::function<void()>([] {}) : nullptr;

        const auto entries = menuItemsOf(knob->createMenu());
        // This has to be fatal, because the lines below index entries 0 to 3.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_TRUE(entries[0].header);
        EXPECT_EQ(entries[0].text, "VESK");
        EXPECT_EQ(entries[1].id, VeskHeaderKnob::learnItem);
        EXPECT_EQ(entries[1].text, c.learnText);
        EXPECT_EQ(entries[1].enabled, c.bound);
        EXPECT_TRUE(entries[2].separator);
        EXPECT_EQ(entries[3].id, VeskHeaderKnob::clearVeskAssignmentsItem);
        EXPECT_EQ(entries[3].text, "Clear all VESK assignments");
        EXPECT_EQ(entries[3].enabled, c.clearCallback);
    }
}

TEST_F(VeskHeaderKnobTest, MenuResultsGoThroughTheHostOrTheClearCallback)
{
    knob->setParameterId("vesk");
    int clears = 0;
    knob->onClearVeskAssignments = [&clears] { ++clears; };

    // JUCE reports 0 when a menu is dismissed without a choice.
    knob->handleMenuResult(0);
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(clears, 0);

    knob->handleMenuResult(VeskHeaderKnob::learnItem);
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), processor->getParameterIndex("vesk"));
    knob->handleMenuResult(VeskHeaderKnob::learnItem);
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1) << "the host cancels the running learn";
    EXPECT_EQ(host.requests, juce::StringArray("vesk", "vesk"));

    knob->handleMenuResult(VeskHeaderKnob::clearVeskAssignmentsItem);
    EXPECT_EQ(clears, 1);
    // Calling an empty std::function throws, so the knob has to test for one before using it.
    knob->onClearVeskAssignments = nullptr;
    knob->handleMenuResult(VeskHeaderKnob::clearVeskAssignmentsItem);
    EXPECT_EQ(clears, 1);
}

TEST_F(VeskHeaderKnobTest, RightPressAndDragNeverMoveTheKnobAndLeftDragDoes)
{
    knob->setParameterId("vesk");
    // The pointer travels 100 pixels upwards, which raises a slider of this style. The left drag
    // below repeats the same path, so the button is the only difference.
    ZorvTest::pressDragAndRelease(*knob, {40.0f, 40.0f}, {40.0f, -60.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_DOUBLE_EQ(knob->getValue(), 0.5);
    EXPECT_EQ(knob->menusShown, 1);
    EXPECT_TRUE(host.requests.isEmpty()) << "the menu decides, not the press";
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);

    ZorvTest::pressDragAndRelease(*knob, {40.0f, 40.0f}, {40.0f, -60.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_GT(knob->getValue(), 0.5);
    EXPECT_EQ(knob->menusShown, 1);
}

TEST_F(VeskHeaderKnobTest, TooltipIsThePlainText)
{
    knob->setParameterId("vesk");
    knob->setTooltip("Vesk moves every assigned range at once.");
    EXPECT_EQ(knob->getTooltip(), "Vesk moves every assigned range at once.");
}

TEST_F(VeskHeaderKnobTest, AMenuResultArrivingAfterTheKnobWentAwayDoesNothing)
{
    knob->setParameterId("vesk");
    int clears = 0;
    knob->onClearVeskAssignments = [&clears] { ++clears; };
    const auto learnLater = knob->createMenuResultCallback();
    // This callback is used both before and after the knob's destruction, which shows that the
    // same object goes quiet.
    const auto clearLater = knob->createMenuResultCallback();

    clearLater(VeskHeaderKnob::clearVeskAssignmentsItem);
    EXPECT_EQ(clears, 1) << "while the knob lives the result is handled";

    knob.reset();
    learnLater(VeskHeaderKnob::learnItem);
    clearLater(VeskHeaderKnob::clearVeskAssignmentsItem);
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(processor->getMidiLearn().getLearnParameterIndex(), -1);
}
