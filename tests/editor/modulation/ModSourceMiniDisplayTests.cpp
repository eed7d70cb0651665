/*
 * Checks the small display of one modulation source and the row that holds nine of them. Sources
 * are numbered from 0: six LFOs, then Displace, Affect and Alter at 6 to 8. A drag travels as a
 * text that names its source and the kind of drag; the target turns that text into an action,
 * shows it as a hint while the drag hovers, and carries it out on the drop. The tests call these
 * drag callbacks directly, then look at hints, parameters, undo names, repaint counts and painted
 * pixels. Parameters, feed and undo history belong to the fixture's processor, so displays built
 * in one test share them.
 */
#include "editor/modulation/ModSourceMiniDisplay.h"

#include "editor/modulation/ModSourceLook.h"
#include "model/ModulationIds.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/processor/UndoStepCheck.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <memory>

namespace
{
using zorv::test::ModDisplayTest;
using Mini = ModSourceMiniDisplay;
using Details = juce::DragAndDropTarget::SourceDetails;

// The source component is null and the position fixed at (10, 10), so a target under test has to
// decide from the description text alone.
Details drag(const juce::String& description)
{
    return Details(juce::var(description), nullptr, {10, 10});
}

using ShownMini = zorv::test::ShownDisplay<ModSourceMiniDisplay>;

// Pixels of the accent's hue in a column range of a picture, away from the outline's rows.
int accentPixels(const juce::Image& image, juce::Colour accent, int fromX, int toX)
{
    // Near-grey and dark pixels have a hue too, so saturation and brightness must both pass 0.4
    // before the hue is compared. The column toX is exclusive, and an image of six rows or fewer
    // gives 0.
    int count = 0;
    for (int y = 3; y < image.getHeight() - 3; ++y)
        for (int x = fromX; x < toX; ++x)
            if (const auto c = image.getPixelAt(x, y); c.getSaturation() > 0.4f && c.getBrightness() > 0.4f
                                                       && std::abs(c.getHue() - accent.getHue()) < 0.04f)
                ++count;
    return count;
}
} // namespace

TEST(ModSourceDragDescriptions, MadeAndParsed)
{
    // The text carries a number counted from 1 while the code counts from 0, so index 2 is written
    // as 3 and has to be read back as 2.
    EXPECT_EQ(makeModSourceDescription(2), "zorvvesk-modsource:3");
    EXPECT_EQ(makeModSwapDescription(2), "zorvvesk-modswap:3");

    // The expected index is the number in the text less one, or -1 for a refusal. Numbers 1 to 9
    // pass, even with a leading space, a plus sign or trailing letters; 0, 10, negatives, a
    // missing number and one too long for an integer do not. The prefix must match in case and in
    // kind, so a swap text is refused where a source text is asked for.
    struct Case
    {
        const char* text;
        const char* prefix;
        int index;
    };
    const Case cases[] = {
        {"zorvvesk-modsource:1", modSourceDragPrefix, 0},
        {"zorvvesk-modsource:9", modSourceDragPrefix, 8},
        {"zorvvesk-modsource: 4", modSourceDragPrefix, 3},
        {"zorvvesk-modsource:+7", modSourceDragPrefix, 6},
        {"zorvvesk-modsource:5xyz", modSourceDragPrefix, 4},
        {"zorvvesk-modsource:0", modSourceDragPrefix, -1},
        {"zorvvesk-modsource:10", modSourceDragPrefix, -1},
        {"zorvvesk-modsource:", modSourceDragPrefix, -1},
        {"zorvvesk-modsource:-3", modSourceDragPrefix, -1},
        {"zorvvesk-modsource:99999999999999999999", modSourceDragPrefix, -1},
        {"zorvvesk-slot:3", modSourceDragPrefix, -1},
        {"ZORVVESK-MODSOURCE:3", modSourceDragPrefix, -1},
        {"zorvvesk-modswap:3", modSourceDragPrefix, -1},
        {"zorvvesk-modswap:3", modSwapDragPrefix, 2},
        {"zorvvesk-modsource:3", modSwapDragPrefix, -1},
        {"", modSwapDragPrefix, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDragSourceIndex(drag(c.text), c.prefix), c.index) << c.text << " / " << c.prefix;
    // The var holds the integer 3, a number that would be in range, so the refusal has to come
    // from its type.
    EXPECT_EQ(parseDragSourceIndex(Details(juce::var(3), nullptr, {}), modSourceDragPrefix), -1) << "not a text";
}

TEST_F(ModDisplayTest, DropActionsByGroupAndButton)
{
    struct Case
    {
        juce::String description;
        int target;
        int action;
    };
    // A source drag copies everything within a group (0 to 5, or 6 to 8) and only the timing
    // across groups. A swap needs both ends in the same group: 1 onto 4 is allowed, 1 onto 7 is
    // not. A source dropped on itself does nothing in either kind.
    const Case cases[] = {
        {makeModSourceDescription(1), 4, Mini::copyDrop},   // LFO 2 onto LFO 5
        {makeModSourceDescription(1), 7, Mini::timingDrop}, // LFO 2 onto Affect
        {makeModSourceDescription(8), 0, Mini::timingDrop}, // Alter onto LFO 1
        {makeModSourceDescription(6), 8, Mini::copyDrop},   // Displace onto Alter
        {makeModSourceDescription(3), 3, Mini::noDrop},     // onto itself
        {makeModSwapDescription(1), 4, Mini::swapDrop},
        {makeModSwapDescription(7), 6, Mini::swapDrop},
        {makeModSwapDescription(1), 7, Mini::noDrop}, // a swap across the groups
        {makeModSwapDescription(4), 4, Mini::noDrop},
        {"zorvvesk-slot:2", 2, Mini::noDrop},
        {"zorvvesk-modswap:12", 2, Mini::noDrop},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description + " onto " + juce::String(c.target));
        // A new target for each case starts without a hint left by the case before.
        Mini target(*feed, *processor, c.target);
        EXPECT_EQ(target.dropActionFor(drag(c.description)), c.action);
        EXPECT_EQ(target.isInterestedInDragSource(drag(c.description)), c.action != Mini::noDrop);
        // JUCE sends drag callbacks only to targets that say they are interested. Calling this for
        // refused drags as well checks that the hint stays at noDrop by the target's own
        // judgement.
        target.itemDragEnter(drag(c.description));
        EXPECT_EQ(target.getDropHint(), c.action);
        target.itemDragMove(drag(c.description));
        EXPECT_EQ(target.getDropHint(), c.action) << "moving within keeps the hint";
        target.itemDragExit(drag(c.description));
        EXPECT_EQ(target.getDropHint(), Mini::noDrop);
    }
}

TEST_F(ModDisplayTest, DropsAreOneUndoStepNamedByTheProcessor)
{
    auto& tree = processor->getParameterTree();
    // Reads the current value at each call, so a check made after a drop sees the new state. The
    // id must exist, as getRawParameterValue returns null for an unknown one.
    auto raw = [&](const char* id) { return tree.getRawParameterValue(id)->load(); };

    // LFO 2 onto Affect: only the timing, the rate kept in hertz where Affect's range allows it.
    {
        Mini affect(*feed, *processor, 7);
        set("lfo2Mode", 0.0f);
        set("lfo2Rate", 3.0f);
        set("lfo2Shape", 4.0f);
        // Taken before the drop as the baseline: a timing copy must leave Affect's smoothing
        // exactly as it was.
        const float affectSmooth = raw("affectSmooth");
        zorv::test::expectSingleUndoStep(
            *processor, "Copy LFO 2 timing to Affect",
            [&] {
                affect.itemDragEnter(drag(makeModSourceDescription(1)));
                affect.itemDropped(drag(makeModSourceDescription(1)));
            },
            [&] { return std::abs(raw("affectRate") - 3.0f) < 0.01f; });
        // No itemDragExit is sent after the drop, so itemDropped itself has to clear the hint that
        // itemDragEnter set.
        EXPECT_EQ(affect.getDropHint(), Mini::noDrop);
        EXPECT_EQ(raw("affectSmooth"), affectSmooth);
    }

    // LFO 2 onto LFO 5: every setting.
    {
        // The two shapes start apart, 5 against 1, so the check on lfo5Shape can pass only if the
        // copy took place.
        Mini lfo5(*feed, *processor, 4);
        set("lfo2Shape", 5.0f);
        set("lfo5Shape", 1.0f);
        set("lfo2Phase", 0.4f);
        // There is no itemDragEnter first, so the drop has to work out its action from the
        // description and not rely on a stored hint.
        zorv::test::expectSingleUndoStep(
            *processor, "Copy LFO 2 to LFO 5", [&] { lfo5.itemDropped(drag(makeModSourceDescription(1))); },
            [&] { return juce::approximatelyEqual(raw("lfo5Shape"), 5.0f) && std::abs(raw("lfo5Phase") - 0.4f) < 1.0e-3f; });
    }

    // A right drag of LFO 2 onto LFO 5: the two exchange their settings.
    {
        // Shapes 3 and 6 have to end as 6 and 3. Checking both ends tells an exchange from a copy,
        // which would leave the two equal.
        Mini lfo5(*feed, *processor, 4);
        set("lfo2Shape", 3.0f);
        set("lfo5Shape", 6.0f);
        zorv::test::expectSingleUndoStep(
            *processor, "Swap LFO 2 / LFO 5", [&] { lfo5.itemDropped(drag(makeModSwapDescription(1))); },
            [&] { return juce::approximatelyEqual(raw("lfo2Shape"), 6.0f) && juce::approximatelyEqual(raw("lfo5Shape"), 3.0f); });
    }

    // Refused drops change nothing and open no undo step.
    processor->getUndoManager().clearUndoHistory();
    // Taken after the history is cleared. Without that clearing, the undo description read below
    // could still be the name of the swap above.
    const zorv::test::ProcessorSnapshot before(*processor);
    Mini affect(*feed, *processor, 7);
    // One refusal of each sort: a swap across the groups, Affect onto itself (index 7), and a text
    // with a foreign prefix.
    for (const auto& refused : {makeModSwapDescription(1), makeModSourceDescription(7), juce::String("zorvvesk-slot:1")})
    {
        EXPECT_FALSE(affect.isInterestedInDragSource(drag(refused)));
        // Dropped in spite of the refusal just checked, so itemDropped must guard itself and not
        // count on its caller having asked.
        affect.itemDropped(drag(refused));
    }
    EXPECT_EQ(processor->getUndoManager().getUndoDescription(), "");
    EXPECT_EQ(zorv::test::ProcessorSnapshot(*processor).values, before.values);
}

TEST_F(ModDisplayTest, DragsStartPastFourPixelsWithTheButtonsDescription)
{
    Mini lfo3(*feed, *processor, 2);
    lfo3.setBounds(0, 0, 90, 30);
    // withNewPosition moves the event but keeps its press point, so distances are measured from
    // (20, 15). An empty result means that no drag starts yet.
    auto dragTo = [&](juce::Point<float> to, juce::ModifierKeys::Flags button) {
        return lfo3.dragDescriptionFor(
            ZorvTest::mouseEventAt(lfo3, {20.0f, 15.0f}, juce::ModifierKeys(button)).withNewPosition(to));
    };
    EXPECT_EQ(dragTo({30.0f, 15.0f}, juce::ModifierKeys::leftButtonModifier), "zorvvesk-modsource:3");
    EXPECT_EQ(dragTo({30.0f, 15.0f}, juce::ModifierKeys::rightButtonModifier), "zorvvesk-modswap:3");
    // Exactly 4 pixels is not enough. The next two cases close in on the limit: 3 across and 3
    // down is the root of 18, about 4.24, and 4 across with 3 down is 5.
    EXPECT_EQ(dragTo({24.0f, 15.0f}, juce::ModifierKeys::leftButtonModifier), "");
    EXPECT_EQ(dragTo({23.0f, 18.0f}, juce::ModifierKeys::rightButtonModifier), "") << "4.24 pixels rounds to 4";
    EXPECT_EQ(dragTo({24.0f, 18.0f}, juce::ModifierKeys::leftButtonModifier), "zorvvesk-modsource:3") << "5 pixels";

    // Outside any drag container a drag does nothing, and a click does nothing either.
    ZorvTest::pressDragAndRelease(lfo3, {20.0f, 15.0f}, {60.0f, 15.0f}, juce::ModifierKeys::leftButtonModifier);
    ZorvTest::pressAndRelease(lfo3, {20.0f, 15.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(processor->getUndoManager().getUndoDescription(), "");
}

TEST_F(ModDisplayTest, MiniTooltipsNameTheGroups)
{
    Mini lfo2(*feed, *processor, 1);
    EXPECT_EQ(lfo2.getTooltip(),
              "LFO 2 live output. Drag onto a Matrix row to select LFO 2 as that row's Mod Source. Drag onto another "
              "LFO display or tab to copy all of LFO 2's settings, or onto a Wander display or tab to copy just its "
              "timing (Free/Sync, Rate, Division, Feel). Right-drag onto another LFO display or tab to swap the two "
              "sources' settings. Undo reverts any of these.");
    // An index past the end is held to the last source, so 99 becomes 8 and the tooltip speaks of
    // Alter, with the roles of the two groups exchanged.
    Mini alter(*feed, *processor, 99);
    EXPECT_EQ(alter.getSourceIndex(), 8);
    EXPECT_TRUE(alter.getTooltip().contains("onto another Wander display or tab to copy all of Alter's settings, or onto a LFO display"));
    EXPECT_EQ(alter.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
}

TEST_F(ModDisplayTest, MiniRepaintsOnTicksWhileShownAndOnSelectionChanges)
{
    ShownMini mini(*feed, *processor, 6);
    mini.setBounds(0, 0, 100, 30);
    runAudio(0.1);
    // The number of repaints is kept as a baseline, as only its being above zero is required. The
    // later checks are all relative to it.
    const int ticks = mini.repaints;
    EXPECT_GT(ticks, 0);
    mini.showing = false;
    runAudio(0.1);
    EXPECT_EQ(mini.repaints, ticks);

    mini.setSelected(true);
    // The second call changes nothing and must not repaint, hence one more repaint and not two. It
    // is counted although showing is still false.
    mini.setSelected(true);
    EXPECT_EQ(mini.repaints, ticks + 1);
    EXPECT_TRUE(mini.isSelected());
    mini.setSelected(false);
    EXPECT_EQ(mini.repaints, ticks + 2);
}

TEST_F(ModDisplayTest, RowLaysOutNineCellsAndMarksOneSource)
{
    ModSourceMiniDisplayRow row(*feed, *processor);
    row.setBounds(0, 0, 500, 26);
    // (500 - 32) / 9 = 52 per cell and 4 between.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(row.getDisplay(i).getBounds(), juce::Rectangle<int>(i * 56, 0, 52, 26)) << i;

    // A strip too narrow for nine: cells of 1 pixel until nothing remains.
    row.setBounds(0, 0, 20, 26);
    // (20 - 32) / 9 is below zero, so the width is raised to 1 and cells start every 5 pixels: 0,
    // 5, 10, 15. That uses up all 20 pixels, so cell 4 sits at 20 with no width, as do those after
    // it.
    EXPECT_EQ(row.getDisplay(0).getBounds(), juce::Rectangle<int>(0, 0, 1, 26));
    EXPECT_EQ(row.getDisplay(3).getBounds(), juce::Rectangle<int>(15, 0, 1, 26));
    EXPECT_EQ(row.getDisplay(4).getBounds(), juce::Rectangle<int>(20, 0, 0, 26));
    EXPECT_EQ(row.getDisplay(8).getBounds().getWidth(), 0);

    row.setSelectedSource(7);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(row.getDisplay(i).isSelected(), i == 7);
    // Source 7 is still marked from the step above, so this also checks that an index without a
    // display clears the old mark.
    row.setSelectedSource(-1); // a step-sequencer tab
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(row.getDisplay(i).isSelected());
}

TEST_F(ModDisplayTest, NarrowDisplaysShowOnlyTheirLabel)
{
    set("lfo1Mode", 0.0f);
    set("lfo1Rate", 4.0f);
    runAudio(1.0);
    const auto accent = modSourceAccentColour(0);
    // Created after the audio has run, so its trace has to come from the feed and processor it is
    // given, not from anything it gathered itself.
    Mini mini(*feed, *processor, 0);

    // Inner width 54: label column 25.68, trace 22.3 pixels.
    mini.setBounds(0, 0, 56, 28);
    // The figures quoted here fit a label column of 0.42 times the inner width plus 3, and a trace
    // 6 pixels narrower than the rest: 54 gives 25.68 and 22.32, while 24 gives 13.08 and 4.92.
    // The counted columns begin to the right of the label, so its text cannot pass for a trace.
    EXPECT_GT(accentPixels(zorv::test::paintComponent(mini), accent, 32, 52), 5);

    // Inner width 28: label column 14.76, trace 7.24 pixels, still drawn. Inner width 24: label
    // column 13.08, which leaves less than 6 pixels for a trace.
    mini.setBounds(0, 0, 30, 28);
    EXPECT_GT(accentPixels(zorv::test::paintComponent(mini), accent, 19, 26), 0);
    mini.setBounds(0, 0, 26, 28);
    EXPECT_EQ(accentPixels(zorv::test::paintComponent(mini), accent, 15, 23), 0) << "no trace, only the label";

    // A selected display fills its ground with the accent and draws its label in the brightened accent.
    mini.setBounds(0, 0, 120, 28);
    // Painted before the selection by the same display at the same size, so the selection is what
    // differs between the two pictures. The pixel compared lies near the top edge and tests the
    // ground, not the label.
    const auto plain = zorv::test::paintComponent(mini);
    mini.setSelected(true);
    const auto selected = zorv::test::paintComponent(mini);
    EXPECT_GT(selected.getPixelAt(60, 3).getBlue(), plain.getPixelAt(60, 3).getBlue());
}

TEST_F(ModDisplayTest, MiniRowSnapshots)
{
    // Nine live sources, then the row with LFO 1 marked and drags hovering (COPY, TIME, SWAP), then
    // the same in a re-coloured theme: for a person to open and look at.
    const float rates[] = {0.7f, 1.3f, 2.1f, 0.45f, 3.2f, 1.0f};
    for (int i = 0; i < 6; ++i)
    {
        set(ZorvModIds::lfoMode[i], 0.0f);
        set(ZorvModIds::lfoRate[i], rates[i]);
        set(ZorvModIds::lfoShape[i], static_cast<float>(i));
        set(ZorvModIds::lfoUnipolar[i], 0.0f);
    }
    for (int i = 0; i < 3; ++i)
    {
        set(ZorvModIds::motionMode[i], 0.0f);
        set(ZorvModIds::motionRate[i], 1.5f + static_cast<float>(i));
    }
    runAudio(4.0);

    constexpr int rowWidth = 900;
    constexpr int rowHeight = 30;
    constexpr int gap = 14;
    // Four rows of 30 with gaps of 14 put the tops at 14, 58, 102 and 146, and make the height 4 *
    // 44 + 14 = 190.
    juce::Image picture(juce::Image::RGB, rowWidth + 2 * gap, 4 * (rowHeight + gap) + gap, true);
    {
        juce::Graphics g(picture);
        auto paintRow = [&](int y, bool hovering) {
            // The colour is looked up on each call, so rows painted after the theme changes get
            // the ground of the new theme.
            g.setColour(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
            g.fillRect(0, y - gap / 2, picture.getWidth(), rowHeight + gap);
            // Built anew for each strip, so no selection or hint carries over from the one before.
            ModSourceMiniDisplayRow row(*feed, *processor);
            row.setBounds(0, 0, rowWidth, rowHeight);
            if (hovering)
            {
                row.setSelectedSource(0);
                // Three hints are set at once, which a single real drag could not do: LFO 2 copies
                // onto LFO 5, gives its timing to Affect and swaps with LFO 4.
                row.getDisplay(4).itemDragEnter(drag(makeModSourceDescription(1)));
                row.getDisplay(7).itemDragEnter(drag(makeModSourceDescription(1)));
                row.getDisplay(3).itemDragEnter(drag(makeModSwapDescription(1)));
            }
            // Restores the origin when the lambda returns. setOrigin adds to the current origin,
            // so without this the second row would land at 14 + 58 = 72 instead of 58.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(gap, y);
            row.paintEntireComponent(g, true);
        };
        paintRow(gap, false);
        paintRow(gap + rowHeight + gap, true);
        // Indexed by colour role in the loop below, so it needs at least numColourRoles entries.
        // Brightness stays at 1 for every role, which leaves hue as the only change.
        const float shifts[] = {110.0f, 0.0f, -60.0f, 140.0f};
        ZorvTheme::ColourValues hues{}, brightness{};
        for (int r = 0; r < ZorvTheme::numColourRoles; ++r)
        {
            hues[static_cast<size_t>(r)] = ZorvTheme::wrapHue(ZorvTheme::designHue(r) + shifts[r]);
            brightness[static_cast<size_t>(r)] = 1.0f;
        }
        // Has to come after the first two rows, which are meant to show the design colours, and
        // before the last two.
        ZorvTheme::publishColourShifts(hues, brightness);
        paintRow(gap + 2 * (rowHeight + gap), false);
        paintRow(gap + 3 * (rowHeight + gap), true);
    }
    const auto file = zorv::test::writeSnapshot(picture, "mod-source-mini-row.png");
    ASSERT_TRUE(file.existsAsFile());

    // The themed rows differ from the design rows where the accents are drawn.
    const int designRow = gap + rowHeight + gap;
    const int themedRow = gap + 3 * (rowHeight + gap);
    int differing = 0;
    for (int y = 0; y < rowHeight; ++y)
        for (int x = gap; x < gap + rowWidth; ++x)
            if (!juce::exactlyEqual(picture.getPixelAt(x, designRow + y).getHue(),
                                    picture.getPixelAt(x, themedRow + y).getHue()))
                ++differing;
    // The strip has 900 * 30 = 27000 pixels, so more than one in thirty must have changed hue.
    EXPECT_GT(differing, rowWidth);
}
