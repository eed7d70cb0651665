/*
 * Checks a list of delay divisions whose contents depend on two settings in a shared manager: a
 * bit mask of shown families and the order, by length or grouped. Clicks on one selector change
 * the manager, which updates every living selector. The chosen division lives in a processor
 * parameter, and choices and parameter changes travel both ways between it and the list. As the
 * manager is shared, the fixture puts the settings back before and after each test.
 */
#include <gtest/gtest.h>

#include "editor/widgets/DelayTimingSelector.h"
#include "editor/theme/ThemeManager.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"

#include <limits>
#include <memory>

namespace
{
constexpr int slot = 4;

// The list as shown: headings as "# NAME", items as their texts.
juce::StringArray shownList(juce::ComboBox& box)
{
    juce::StringArray shown;
    for (const auto& item : zorv::test::menuItemsOf(*box.getRootMenu()))
    {
        // Headings are marked so that a test can tell them from items, and separators are dropped
        // so that the expected lists need not mention them.
        if (item.header)
            shown.add("# " + item.text);
        else if (!item.separator)
            shown.add(item.text);
    }
    return shown;
}

juce::StringArray list(const char* commaSeparated)
{
    return juce::StringArray::fromTokens(commaSeparated, ",", "");
}

class DelayTimingSelectorTest : public ::testing::Test
{
protected:
    // A new processor for each test brings a new parameter at its default. Selectors made in a
    // test body are destroyed before it, since the body ends before the fixture goes.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    std::shared_ptr<ZorvTheme::Manager> manager = ZorvTheme::Manager::getShared();
    const juce::String parameterId = slotParameterId(slot, EffectType::afterimageDelay, "division");

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }
    // Dereferenced without a check, so parameterId has to name an existing parameter.
    juce::RangedAudioParameter& parameter() { return *tree().getParameter(parameterId); }
    // The plain value, which for a choice is its index, and not the 0 to 1 value a host sees.
    float index() { return readRawParameter(tree(), parameterId); }

    void SetUp() override
    {
        ZorvTest::useTestFont();
        // 7 is all families: 1 for regular, 2 for triplet and 4 for dotted.
        manager->setDelayTimingOptions(7, true);
    }

    void TearDown() override { manager->setDelayTimingOptions(7, true); }

    std::unique_ptr<DelayTimingSelector> make()
    {
        return std::make_unique<DelayTimingSelector>(tree(), parameterId, "DIVISION");
    }

    // A click on a tick box as the user makes it.
    static void click(juce::Button& button)
    {
        ZorvTest::pressAndRelease(button, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier);
    }
};
} // namespace

TEST(DivisionCategory, FamiliesFollowTheDelayDivisionTexts)
{
    // The categories are the same bits as in the manager's mask, so a family is shown when mask &
    // category is non-zero. The order is that of the parameter's choices: index 5 is "1/8" and
    // regular, index 13 is "1/2." and dotted.
    const int expected[] = {1, 2, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 4, 1};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(divisionCategory(i), expected[i]) << i;
    // Any index outside the 17 divisions counts as regular, down to the smallest int.
    EXPECT_EQ(divisionCategory(17), 1);
    EXPECT_EQ(divisionCategory(1000), 1);
    EXPECT_EQ(divisionCategory(-1), 1);
    EXPECT_EQ(divisionCategory(std::numeric_limits<int>::min()), 1);
}

TEST_F(DelayTimingSelectorTest, ListsPerFamilyAndOrderAlwaysHoldTheCurrentChoice)
{
    auto selector = make();
    auto& box = selector->getComboBox();
    const auto all = juce::StringArray::fromTokens(findEffectParameterSpec(EffectType::afterimageDelay, "division")->choices,
                                                   "|", "");
    // The ids checked below are worked out from positions in this full list, so nothing after this
    // makes sense with another length.
    ASSERT_EQ(all.size(), 17);
    ASSERT_EQ(selector->getCurrentIndex(), 5); // "1/8", the default

    const struct
    {
        int categories;
        bool byLength;
        juce::StringArray shown;
    } cases[] = {
        {7, true, all},
        {4, false, list("# REGULAR,1/8,# DOTTED,1/16.,1/8.,1/4.,1/2.,1 Bar.")},
        {2, true, list("1/16T,1/8T,1/8,1/4T,1/2T,1 BarT")},
        {1, true, list("1/32,1/16,1/8,1/4,1/2,1 Bar,2 Bars")},
        {7, false, list("# REGULAR,1/32,1/16,1/8,1/4,1/2,1 Bar,2 Bars,# TRIPLET,1/16T,1/8T,1/4T,1/2T,1 BarT,"
                        "# DOTTED,1/16.,1/8.,1/4.,1/2.,1 Bar.")},
        {6, false, list("# REGULAR,1/8,# TRIPLET,1/16T,1/8T,1/4T,1/2T,1 BarT,# DOTTED,1/16.,1/8.,1/4.,1/2.,1 Bar.")},
        {3, false, list("# REGULAR,1/32,1/16,1/8,1/4,1/2,1 Bar,2 Bars,# TRIPLET,1/16T,1/8T,1/4T,1/2T,1 BarT")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.categories) + (c.byLength ? " by length" : " grouped"));
        // One selector lives through all the cases, so each call also checks that an existing list
        // is rebuilt at once.
        manager->setDelayTimingOptions(c.categories, c.byLength);
        EXPECT_EQ(shownList(box), c.shown);
        // An item's id is its choice index plus one, because a JUCE combo box keeps 0 for no
        // selection. Index 5 is therefore id 6.
        EXPECT_EQ(box.getSelectedId(), 6);
        EXPECT_EQ(box.getText(), "1/8");
        // Ids follow the full list and not the visible row, so hiding a family never changes what
        // an id stands for.
        for (int i = 0; i < box.getNumItems(); ++i)
            EXPECT_EQ(box.getItemId(i), all.indexOf(box.getItemText(i)) + 1);
        // The ticks show the mask and not the list: with mask 4 the regular box is off although
        // "1/8" is listed.
        EXPECT_EQ(selector->getRegularToggle().getToggleState(), (c.categories & 1) != 0);
        EXPECT_EQ(selector->getTripletToggle().getToggleState(), (c.categories & 2) != 0);
        EXPECT_EQ(selector->getDottedToggle().getToggleState(), (c.categories & 4) != 0);
        EXPECT_EQ(selector->getOrderButton().getButtonText(), c.byLength ? "ORDER: BY LENGTH" : "ORDER: GROUPED");
        EXPECT_FLOAT_EQ(index(), 5.0f) << "view settings never move the parameter";
    }
}

TEST_F(DelayTimingSelectorTest, TheLastShownFamilyCannotBeHidden)
{
    auto selector = make();
    // Only triplets are left, so turning them off would bring the mask to 0.
    manager->setDelayTimingOptions(2, true);
    auto& triplet = selector->getTripletToggle();
    ASSERT_TRUE(triplet.getToggleState());

    click(triplet);
    // The click must leave the tick as well as the mask in place, or the box would disagree with
    // the setting.
    EXPECT_TRUE(triplet.getToggleState());
    EXPECT_EQ(manager->delayTimingCategories, 2);

    // Out-of-range settings are clamped, so nothing can hide every family either.
    manager->setDelayTimingOptions(0, true);
    EXPECT_EQ(manager->delayTimingCategories, 1);
    EXPECT_GT(selector->getComboBox().getNumItems(), 0);
}

TEST_F(DelayTimingSelectorTest, TickBoxesAndOrderChangeEverySelectorAtOnce)
{
    auto first = make();
    auto second = make();

    // Clears bit 2 from 7, leaving 5. Seven regular and five dotted divisions make the 12 items
    // expected below.
    click(first->getTripletToggle());
    EXPECT_EQ(manager->delayTimingCategories, 5);
    EXPECT_FALSE(second->getTripletToggle().getToggleState());
    EXPECT_EQ(second->getComboBox().getNumItems(), 12);

    click(second->getOrderButton());
    EXPECT_FALSE(manager->delayTimingByLength);
    EXPECT_EQ(first->getOrderButton().getButtonText(), "ORDER: GROUPED");
    EXPECT_EQ(shownList(first->getComboBox())[0], "# REGULAR");

    // Sets bit 2 again, 5 | 2 = 7, this time starting from a state that a click on the other
    // selector has changed too.
    click(first->getTripletToggle());
    EXPECT_EQ(manager->delayTimingCategories, 7);
    EXPECT_TRUE(second->getTripletToggle().getToggleState());
    EXPECT_TRUE(manager->hasUnsavedChanges());
    EXPECT_FLOAT_EQ(index(), 5.0f);

    // A selector that is gone hears nothing more.
    second.reset();
    // A registration left behind by the destroyed selector would be called here. Mask 1 leaves the
    // seven regular divisions, the current "1/8" among them.
    manager->setDelayTimingOptions(1, true);
    EXPECT_EQ(first->getComboBox().getNumItems(), 7);
}

TEST_F(DelayTimingSelectorTest, ChoosingSetsTheParameterAndAHostChangeShowsAHiddenChoice)
{
    auto selector = make();
    auto& box = selector->getComboBox();
    manager->setDelayTimingOptions(1, true); // regular only

    // Counts the begin and end marks around a change, by which a host knows where an edit starts
    // and stops.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override {}
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;
    parameter().addListener(&gestures);

    // Id 9 is index 8. The notification is synchronous, so the parameter has its new value by the
    // next line.
    box.setSelectedId(9, juce::sendNotificationSync); // "1/4"
    EXPECT_FLOAT_EQ(index(), 8.0f);
    // One choice is exactly one complete gesture, never an open or a doubled one.
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(selector->getCurrentIndex(), 8);

    // Undo or the host picks a dotted division: it is listed although dotted timings are hidden.
    parameter().setValueNotifyingHost(parameter().convertTo0to1(13.0f)); // "1/2."
    EXPECT_EQ(selector->getCurrentIndex(), 13);
    EXPECT_EQ(box.getText(), "1/2.");
    // "1/2." is index 13, so it is put between "1/2" at 11 and "1 Bar" at 14.
    EXPECT_EQ(shownList(box), list("1/32,1/16,1/8,1/4,1/2,1/2.,1 Bar,2 Bars"));
    EXPECT_EQ(gestures.begins, 1) << "following the parameter writes nothing back";

    // Once another regular choice is made the dotted one leaves the list.
    box.setSelectedId(12, juce::sendNotificationSync); // "1/2"
    EXPECT_FLOAT_EQ(index(), 11.0f);
    // Changing the order rebuilds the list, now with a regular current choice, so nothing keeps
    // the dotted one in it.
    manager->setDelayTimingOptions(1, false);
    EXPECT_EQ(shownList(box), list("# REGULAR,1/32,1/16,1/8,1/4,1/2,1 Bar,2 Bars"));
    // The parameter belongs to the fixture and outlives gestures, which is gone when this body
    // ends.
    parameter().removeListener(&gestures);
}

TEST_F(DelayTimingSelectorTest, WithoutAChoiceParameterTheListIsEmptyButTheSettingsStillWork)
{
    // With either id there are no choices to list, yet the buttons still work on the shared
    // settings.
    for (const char* id : {"noSuchParameter", "mix"})
    {
        SCOPED_TRACE(id);
        DelayTimingSelector selector(tree(), id, "DIVISION");
        EXPECT_EQ(selector.getComboBox().getNumItems(), 0);
        EXPECT_EQ(shownList(selector.getComboBox()).size(), 0);
        click(selector.getOrderButton());
        EXPECT_FALSE(manager->delayTimingByLength);
        click(selector.getOrderButton());
        EXPECT_TRUE(manager->delayTimingByLength);
        click(selector.getDottedToggle());
        EXPECT_EQ(manager->delayTimingCategories, 3);
        // The next id starts from the same settings, as its checks expect 7 minus 4 to be 3 again.
        manager->setDelayTimingOptions(7, true);
    }
}

TEST_F(DelayTimingSelectorTest, RowsStackFromTheTopAndShrinkWhenShort)
{
    auto selector = make();
    selector->setBounds(0, 0, 160, 200);
    // The list and the order button keep 1 pixel free on each side, 160 - 2 = 158, and the tick
    // boxes 4, 160 - 8 = 152. The tick boxes are 20 high and start 22 apart.
    EXPECT_EQ(selector->getComboBox().getBounds(), juce::Rectangle<int>(1, 18, 158, 26));
    EXPECT_EQ(selector->getRegularToggle().getBounds(), juce::Rectangle<int>(4, 52, 152, 20));
    EXPECT_EQ(selector->getTripletToggle().getBounds(), juce::Rectangle<int>(4, 74, 152, 20));
    EXPECT_EQ(selector->getDottedToggle().getBounds(), juce::Rectangle<int>(4, 96, 152, 20));
    EXPECT_EQ(selector->getOrderButton().getBounds(), juce::Rectangle<int>(1, 123, 158, 22));

    selector->setBounds(0, 0, 6, 60);
    EXPECT_EQ(selector->getComboBox().getBounds(), juce::Rectangle<int>(1, 18, 4, 26));
    // The width would be 6 - 8 = -2 and is held at 0. In height, a bottom margin of 1 leaves 59 -
    // 52 = 7 for this row, and later rows, which would start below that, get 0.
    EXPECT_EQ(selector->getRegularToggle().getBounds(), juce::Rectangle<int>(4, 52, 0, 7));
    EXPECT_EQ(selector->getTripletToggle().getBounds().getHeight(), 0);
    EXPECT_EQ(selector->getOrderButton().getBounds().getHeight(), 0);
}
