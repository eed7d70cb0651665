/*
 * Drives the cards of a ten-slot effect rack against a real processor and checks what each card
 * displays and what it edits. State goes in through parameters, slot actions, menu results or
 * simulated mouse events, and comes back out through the card's controls, the raw parameters and
 * the undo list. A card picks up many outside changes by polling, so the tests call timerCallback
 * by hand where the app would wait for a tick, or refreshType to rebind at once. Several tests
 * also count repaints, because a tick that finds nothing new must not redraw.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/EffectRack.h"
#include "model/ValueText.h"
#include "model/EffectTypes.h"
#include "model/EffectParameterCatalogue.h"
#include "editor/rack/QuickControl.h"
#include "editor/widgets/VeskSlider.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/RackTestHelpers.h"

#include <functional>
#include <memory>

namespace
{
class EffectCardTest : public ZorvTest::RackTest
{
protected:
    // The base SetUp has to run first, since the loop already uses the rack. A card's timer does
    // nothing while the card is not on screen, and here no window is opened, so the visibility
    // check is replaced by one that answers true. Without it the hand-called ticks would leave the
    // cards unchanged.
    void SetUp() override
    {
        RackTest::SetUp();
        for (int slot = 0; slot < 10; ++slot)
            rack->getCard(slot)->isShowingNow = [] { return true; };
    }

    // Dereferences without a check, so the slot must be one the rack has, 0 to 9.
    EffectCard& card(int slot) { return *rack->getCard(slot); }

    float raw(const juce::String& id) { return readRawParameter(processor.getParameterTree(), id); }
    // Values are in the parameter's own units, such as 15000 for a cutoff or 1 for a bypass that
    // is on, not the host's 0 to 1 range.
    void set(const juce::String& id, float value) { setParameterNotifyingHost(processor.getParameterTree(), id, value); }

    // One entry per undoable step, so tests compare sizes before and after an action to see how
    // many steps it added.
    juce::StringArray undoSteps() { return processor.getUndoManager().getUndoDescriptions(); }
};

// Pins the geometry for one card size, then checks that the layout survives a card far too small
// for its contents.
TEST_F(EffectCardTest, LaysOutHeaderTitleLockLabelsAndKnobs)
{
    auto& c = card(0);
    c.setBounds(0, 0, 197, 178);
    EXPECT_EQ(c.getHeaderBounds(), juce::Rectangle<int>(4, 2, 189, 26));
    EXPECT_EQ(c.getIoToggle().getBounds(), juce::Rectangle<int>(7, 6, 23, 18));
    EXPECT_EQ(c.getLockButton().getBounds(), juce::Rectangle<int>(169, 5, 21, 20));
    // The title fills what the two buttons leave, with 4 px on either side: I|O ends at 7 + 23 =
    // 30 and the title starts at 34; the title ends at 34 + 131 = 165 and the lock starts at 169.
    EXPECT_EQ(c.getTitleBounds(), juce::Rectangle<int>(34, 2, 131, 26));
    EXPECT_EQ(c.getQuickLabel().getBounds(), juce::Rectangle<int>(9, 39, 87, 22));
    // The two columns split an odd width: 87 + 4 + 88 = 179, which is 197 less 9 px at each edge.
    // The spare pixel goes to the MIX side, and the knobs below follow the same rule with 85 and
    // 86.
    EXPECT_EQ(c.getMixLabel().getBounds(), juce::Rectangle<int>(100, 39, 88, 22));
    EXPECT_EQ(c.getQuickControl().getBounds(), juce::Rectangle<int>(10, 61, 85, 110));
    EXPECT_EQ(c.getMixControl().getBounds(), juce::Rectangle<int>(101, 61, 86, 110));

    // A tiny card keeps every rectangle non-negative.
    c.setBounds(0, 0, 3, 3);
    // I|O has a minimum height of 16, so on a 3 px card it is taller than the card itself. The
    // other sizes may shrink to zero but not below it.
    EXPECT_EQ(c.getIoToggle().getHeight(), 16);
    EXPECT_GE(c.getTitleBounds().getWidth(), 0);
    EXPECT_GE(c.getQuickControl().getHeight(), 0);
}

// Compares the knob's text with both the catalogue's and the host parameter's, so a value reads
// the same on the card and in the host's automation display.
TEST_F(EffectCardTest, KnobsShowTheHostsValueTextAndTypingWithoutANumberKeepsTheValue)
{
    // Slot 0 holds an Aperture Filter (cutoff with note entry); slot 3 takes a Corrode (a plain knob).
    processor.getSlotActions().setSlotEffectType(3, EffectType::corrode, false);
    card(3).refreshType(true);
    set(slotParameterId(0, EffectType::apertureFilter, "cutoff"), 15000.0f);
    set(slotParameterId(0, EffectType::apertureFilter, "mix"), 0.5f);
    for (const int slot : {0, 3})
    {
        auto& c = card(slot);
        const int type = processor.getSlotChain().getSlotEffectType(slot);
        // The casts give both knobs one pointer type, which the braced list needs for the loop to
        // deduce its element type.
        for (auto* knob : {static_cast<juce::Slider*>(&c.getQuickControl()), static_cast<juce::Slider*>(&c.getMixControl())})
        {
            // The mix parameter has the same short id for both types, while the quick knob's id
            // depends on the effect type in the slot.
            const auto id = knob == &c.getMixControl() ? juce::String("mix")
                                                       : juce::String(primaryParameterForType(type));
            const auto* spec = findEffectParameterSpec(type, id.toRawUTF8());
            ASSERT_NE(spec, nullptr) << id;
            auto* parameter = processor.getParameterTree().getParameter(slotParameterId(slot, type, spec->id));
            const double value = knob->getValue();
            EXPECT_EQ(knob->getTextFromValue(value), catalogueValueText(*spec, value)) << slot << " " << id;
            EXPECT_EQ(knob->getTextFromValue(value), parameter->getCurrentValueAsText()) << slot << " " << id;
            EXPECT_EQ(knob->getTextFromValue(value), VeskSlider::valueText(value, spec->decimals, spec->suffix));
            // Text with no number in it, even a bare unit, must parse to the current value, so
            // that committing it changes nothing. The stock juce::Slider parser would turn such
            // text into 0 and make the knob jump.
            for (const char* typo : {"abc", "", "dB"})
                EXPECT_EQ(knob->getValueFromText(typo), value) << slot << " " << id << " '" << typo << "'";
        }
    }
    EXPECT_EQ(card(0).getQuickControl().getTextFromValue(15000.0), "15000 Hz");
    EXPECT_EQ(card(0).getMixControl().getTextFromValue(0.5), "0.5");
    EXPECT_DOUBLE_EQ(card(0).getQuickControl().getValueFromText("A4"), 440.0);
}

// Walks one card through its looks. The steps build on each other, so reordering or removing a row
// changes what the later rows should expect.
TEST_F(EffectCardTest, LookFollowsMixBypassAndSoloAndRepaintsOnlyOnChange)
{
    auto& c = card(2);
    const int type = processor.getSlotChain().getSlotEffectType(2);
    const auto mix = slotParameterId(2, type, "mix");
    c.setVisible(true);
    int repaints = 0;
    zorv::test::countRepaints(c, repaints);
    const struct
    {
        const char* step;
        std::function<void()> act;
        EffectCard::Look look;
    } steps[] = {
        {"fresh slot at MIX 0", [] {}, EffectCard::Look::dry},
        {"mix up", [&] { set(mix, 0.4f); }, EffectCard::Look::active},
        {"bypassed", [&] { set(slotBypassParameterIdCopy(2), 1.0f); }, EffectCard::Look::off},
        {"back on", [&] { set(slotBypassParameterIdCopy(2), 0.0f); }, EffectCard::Look::active},
        {"another card soloed", [&] { card(6).getIoToggle().onRightClick(); }, EffectCard::Look::off},
        {"this card soloed", [&] { c.getIoToggle().onRightClick(); }, EffectCard::Look::soloed},
        {"solo ended", [&] { c.getIoToggle().onRightClick(); }, EffectCard::Look::active},
    };
    auto previous = c.getLook();
    for (const auto& s : steps)
    {
        // Cleared before the action rather than before the tick, because the repaint may come from
        // either one.
        repaints = 0;
        s.act(); // a right click on this card's own I|O shows at once, the rest within a tick
        c.timerCallback();
        EXPECT_EQ(c.getLook(), s.look) << s.step;
        // The first row changes nothing, so the card may already have the expected look, and a
        // repaint is required only when the look really moved.
        if (s.look != previous)
        {
            EXPECT_GT(repaints, 0) << s.step;
        }
        repaints = 0;
        c.timerCallback();
        EXPECT_EQ(repaints, 0) << s.step << ": a steady look repaints nothing";
        previous = c.getLook();
    }
}

// Checks that one binding pass sets title, labels, learn ids, tooltips and text conversions
// together, and that a later type change replaces them.
TEST_F(EffectCardTest, BindsKnobsLearnIdsAndTooltipsToTheSlotsType)
{
    auto& c = card(0);
    EXPECT_EQ(c.getCurrentType(), 0);
    EXPECT_EQ(c.getTitle(), "APERTURE FILTER");
    EXPECT_EQ(c.getQuickLabel().getText(), "CUTOFF");
    EXPECT_EQ(c.getMixLabel().getText(), "MIX");
    EXPECT_EQ(c.getQuickControl().getMidiLearnParameterId(), "slot01_aperture_cutoff");
    EXPECT_EQ(c.getMixControl().getMidiLearnParameterId(), "slot01_aperture_mix");
    EXPECT_EQ(c.getMixDestination(), slotDestinationId(0, 1));
    EXPECT_NE(c.getQuickDestination(), 0);
    EXPECT_TRUE(c.getQuickControl().getTooltip().startsWith(
        "APERTURE FILTER / CUTOFF is this card's primary quick-control parameter."));
    EXPECT_TRUE(c.getMixControl().getTooltip().startsWith("APERTURE FILTER / MIX sets the balance"));

    // Moving the knob moves the slot's parameter.
    auto* cutoff = processor.getParameterTree().getParameter("slot01_aperture_cutoff");
    ASSERT_NE(cutoff, nullptr);
    // The synchronous notification makes the parameter follow before the next line reads it. The
    // value goes in as hertz and is read back normalised, so 0.25 must survive the round trip.
    c.getQuickControl().setValue(cutoff->convertFrom0to1(0.25f), juce::sendNotificationSync);
    EXPECT_NEAR(cutoff->getValue(), 0.25f, 1e-4f);

    // A cutoff in hertz takes note names; the shifter's signed shift does not.
    EXPECT_NEAR(c.getQuickControl().getValueFromText("A4"), 440.0, 0.01);
    processor.getSlotActions().setSlotEffectType(3, EffectType::frequencyShifter, false);
    card(3).refreshType(true);
    EXPECT_EQ(card(3).getQuickControl().getMidiLearnParameterId(), slotParameterIdCopy(3, 6, "shift"));
    EXPECT_NE(card(3).getQuickControl().getValueFromText("A4"), 440.0);

    // The Beat Repeater's capture length shows as beats and fractions.
    processor.getSlotActions().setSlotEffectType(4, EffectType::beatRepeater, false);
    card(4).refreshType(true);
    EXPECT_EQ(card(4).getQuickLabel().getText(), "CAPTURE BEATS");
    // The knob's number is not itself the length shown: -2 is displayed as 1/8.
    EXPECT_EQ(card(4).getQuickControl().getTextFromValue(-2.0), "1/8");
    // Rebinding away clears those conversions.
    processor.getSlotActions().setSlotEffectType(4, EffectType::comb, false);
    card(4).refreshType(true);
    EXPECT_NE(card(4).getQuickControl().getTextFromValue(-2.0), "1/8");
}

// Covers the three outcomes of the type menu: dismissed, a new type, and the type already in the
// slot.
TEST_F(EffectCardTest, TypeMenuListsEveryTypeAndSwapsTheSlotInOneStep)
{
    auto& c = card(2);
    const auto menu = c.createEffectMenu();
    int count = 0;
    for (const auto& item : zorv::test::menuItemsOf(menu))
    {
        // Item ids are the type index plus one, because a JUCE popup menu returns 0 when it is
        // dismissed. Type 0 would otherwise look like no choice, and this is why the results
        // passed below add 1.
        EXPECT_EQ(item.id, count + 1);
        EXPECT_EQ(item.text, effectTypeTitle(count));
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.ticked, count == 2) << count;
        ++count;
    }
    EXPECT_EQ(count, 24);

    int selections = 0;
    int lastSelected = -1;
    rack->onSlotSelected = [&](int s) {
        ++selections;
        lastSelected = s;
    };
    const auto before = undoSteps().size();
    c.effectMenuResult(0); // dismissed
    EXPECT_EQ(undoSteps().size(), before);
    EXPECT_EQ(selections, 0);

    // One choice does the whole job with no tick in between: it swaps the slot, adds a single undo
    // step, rebinds the card and selects it.
    c.effectMenuResult(EffectType::nullspaceReverb + 1);
    EXPECT_EQ(undoSteps().size(), before + 1);
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Swap slot effect");
    EXPECT_EQ(processor.getSlotChain().getSlotEffectType(2), EffectType::nullspaceReverb);
    EXPECT_EQ(c.getCurrentType(), EffectType::nullspaceReverb);
    EXPECT_EQ(c.getQuickControl().getMidiLearnParameterId(), slotParameterIdCopy(2, 9, "size"));
    EXPECT_EQ(c.getQuickLabel().getText(), "SIZE");
    // Slot 9 holds the reverb too and comes later in the order.
    EXPECT_EQ(c.getTitle(), "NULLSPACE REVERB 1");
    EXPECT_EQ(card(9).getTitle(), "NULLSPACE REVERB 2");
    // Only a lower limit, so selection may be reported more than once; what matters is that the
    // last report names slot 2.
    EXPECT_GE(selections, 1);
    EXPECT_EQ(lastSelected, 2);

    // The ticked type again: no step, but the card still rebinds and is selected.
    c.effectMenuResult(EffectType::nullspaceReverb + 1);
    EXPECT_EQ(undoSteps().size(), before + 1);
    EXPECT_EQ(rack->getSelectedSlot(), 2);
}

// A type change made directly on the slot does not reach the card by itself. The card keeps its
// old binding until its next tick compares types, and an undo is noticed in the same way.
TEST_F(EffectCardTest, TypeChangedElsewhereRebindsWithinOneTick)
{
    auto& c = card(1);
    processor.getSlotActions().setSlotEffectType(1, EffectType::wavefolder, true);
    EXPECT_EQ(c.getCurrentType(), EffectType::comb);
    c.timerCallback();
    EXPECT_EQ(c.getCurrentType(), EffectType::wavefolder);
    EXPECT_EQ(c.getQuickLabel().getText(), "DRIVE");

    // Undo puts Comb back in the slot, and the card needs another tick to see it. The assert stops
    // the test here, as the checks below depend on the undo having worked.
    ASSERT_TRUE(processor.performUndo());
    c.timerCallback();
    EXPECT_EQ(c.getCurrentType(), EffectType::comb);
    EXPECT_EQ(c.getQuickControl().getMidiLearnParameterId(), slotParameterIdCopy(1, 1, "tune"));

    // Not on screen: the timer does nothing.
    c.isShowingNow = [] { return false; };
    processor.getSlotActions().setSlotEffectType(1, EffectType::phaser, true);
    c.timerCallback();
    EXPECT_EQ(c.getCurrentType(), EffectType::comb);
}

// Solo works by writing the bypass parameters of the whole rack, so ending it has to bring back
// the earlier pattern and not simply clear the bypasses.
TEST_F(EffectCardTest, RightClickOnIoSolosAndASecondRestoresTheRack)
{
    // Slot 1 holds Comb from the start, so this second one is numbered 2. Slot 7 is bypassed
    // beforehand to make the restore provable: clearing everything at the end of the solo would
    // leave it at 0 and fail the last loop.
    processor.getSlotActions().setSlotEffectType(5, EffectType::comb, false);
    set(slotBypassParameterIdCopy(7), 1.0f);
    rack->layoutCards();
    auto& c = card(5);
    // The card needs a real size so that its I|O toggle gets one too; the click at (10, 8) is in
    // the toggle's own coordinates and must fall inside its 23 by 18 px.
    c.setBounds(0, 0, 197, 178);

    const auto before = undoSteps().size();
    ZorvTest::pressAndRelease(c.getIoToggle(), {10.0f, 8.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(undoSteps().size(), before + 1);
    // Two slots hold Comb; this one comes second in the order.
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Solo COMB 2");
    EXPECT_EQ(rack->getSelectedSlot(), 5);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(raw(slotBypassParameterIdCopy(slot)), slot == 5 ? 0.0f : 1.0f) << slot;
    // The I|O of the soloed card shows its slot active, the others bypassed.
    EXPECT_FALSE(card(5).getIoToggle().getToggleState());
    EXPECT_TRUE(card(0).getIoToggle().getToggleState());

    ZorvTest::pressAndRelease(c.getIoToggle(), {10.0f, 8.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(undoSteps().size(), before + 2);
    // Ending the solo is an undoable step of its own and carries the same description as starting
    // it.
    EXPECT_EQ(processor.getUndoManager().getUndoDescription(), "Solo COMB 2");
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(raw(slotBypassParameterIdCopy(slot)), slot == 7 ? 1.0f : 0.0f) << slot;
}

// The two buttons write straight to their parameters and add nothing to the undo list, unlike a
// solo or a type change.
TEST_F(EffectCardTest, IoAndLockEditTheirParametersWithoutAStepOfTheirOwn)
{
    auto& c = card(3);
    const auto before = undoSteps().size();
    c.getIoToggle().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(raw(slotBypassParameterIdCopy(3)), 1.0f);
    c.getLockButton().setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(processor.getRandomLocks().isSlotRandomLocked(3));
    EXPECT_EQ(undoSteps().size(), before);
    // A click on I|O does not select the card.
    EXPECT_EQ(rack->getSelectedSlot(), 0);

    // Parameters moved elsewhere show on the controls.
    set(slotLockParameterId(3), 0.0f);
    // The button follows the parameter without a tick, so this link does not depend on the card's
    // polling.
    EXPECT_FALSE(c.getLockButton().getToggleState());
    EXPECT_EQ(c.getLockButton().getName(), "Random lock");
    EXPECT_TRUE(ZorvProperty::get(c.getIoToggle(), ZorvProperty::tinyBypass));
}

// Mouse events go directly to the card's handlers, which keeps the child buttons from catching
// them and lets each press position be tested alone.
TEST_F(EffectCardTest, PressesSelectAndTheHeaderArmsADragPastSixPixels)
{
    auto& c = card(4);
    c.setBounds(0, 0, 197, 178);
    // The card looks for a drag container among its parents, so the rack is placed in a component
    // that is also one.
    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;
    container.addAndMakeVisible(*rack);
    juce::StringArray started;
    // Replaces the real drag with a recorder, so no drag image or mouse capture is involved and
    // the number of starts can be counted.
    c.startDrag = [&](juce::DragAndDropContainer& target, const juce::var& description) {
        EXPECT_EQ(&target, static_cast<juce::DragAndDropContainer*>(&container));
        started.add(description.toString());
    };

    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);

    // A body press selects and arms nothing.
    c.mouseDown(ZorvTest::mouseEventAt(c, {60.0f, 150.0f}, left));
    EXPECT_EQ(rack->getSelectedSlot(), 4);
    EXPECT_FALSE(c.isDragArmed());
    c.mouseUp(ZorvTest::mouseEventAt(c, {60.0f, 150.0f}, left));

    // A right press in the header outside the title neither opens the menu nor arms.
    rack->setSelectedSlot(0);
    c.mouseDown(ZorvTest::mouseEventAt(c, {180.0f, 10.0f}, right));
    EXPECT_EQ(rack->getSelectedSlot(), 4);
    EXPECT_FALSE(c.isDragArmed());

    // 6 px (rounded) starts nothing, 7 px one drag per press.
    const auto down = ZorvTest::mouseEventAt(c, {80.0f, 12.0f}, left);
    c.mouseDown(down);
    EXPECT_TRUE(c.isDragArmed());
    c.mouseDrag(down.withNewPosition(juce::Point<float>(86.4f, 12.0f)));
    EXPECT_TRUE(started.isEmpty());
    c.mouseDrag(down.withNewPosition(juce::Point<float>(86.6f, 12.0f)));
    c.mouseDrag(down.withNewPosition(juce::Point<float>(120.0f, 40.0f)));
    // The description carries the slot index after the colon, which identifies the dragged slot.
    EXPECT_EQ(started, juce::StringArray("zorvvesk-slot:4"));
    EXPECT_FALSE(c.isDragArmed());
    c.mouseUp(down);

    // Without a container above the rack nothing starts.
    container.removeChildComponent(rack.get());
    c.mouseDown(down);
    c.mouseDrag(down.withNewPosition(juce::Point<float>(120.0f, 40.0f)));
    EXPECT_EQ(started.size(), 1);
}

// Each tick compares the matrix's current state with what the controls already display and writes
// only real differences. The repaint counts below are cumulative, so each expected number includes
// the ones before it.
TEST_F(EffectCardTest, ModulationPropertiesAreWrittenOnlyPastTheirThresholds)
{
    auto& c = card(0);
    auto& mix = c.getMixControl();
    const auto& route = ZorvModIds::routes[0];
    // An enabled route from a source to the MIX knob's destination.
    const auto routeToMix = [&](const ZorvModIds::RouteIds& r, float source, float amount) {
        set(r.source, source);
        set(r.destination, (float) c.getMixDestination());
        set(r.amount, amount);
        set(r.enabled, 1.0f);
        processor.getModulationMatrix().rebuildMatrixCache();
    };
    routeToMix(route, 1.0f, 0.3f);

    c.timerCallback();
    EXPECT_TRUE(ZorvProperty::get(mix, ZorvProperty::modActive));
    EXPECT_NEAR(ZorvProperty::get(mix, ZorvProperty::modDepth), 0.3, 1e-5);
    EXPECT_FALSE(ZorvProperty::get(c.getQuickControl(), ZorvProperty::modActive));

    int mixRepaints = 0, quickRepaints = 0, ioRepaints = 0;
    // The component takes ownership of the counter, so it is allocated with new and not deleted
    // here.
    mix.setCachedComponentImage(new zorv::test::RepaintCounter(mixRepaints));
    c.getQuickControl().setCachedComponentImage(new zorv::test::RepaintCounter(quickRepaints));
    c.getIoToggle().setCachedComponentImage(new zorv::test::RepaintCounter(ioRepaints));
    // Installing a cached image makes JUCE repaint the component, so the counts start again from
    // zero once the counters are in place.
    mixRepaints = quickRepaints = ioRepaints = 0;

    // A steady state repaints nothing.
    for (int i = 0; i < 5; ++i)
        c.timerCallback();
    EXPECT_EQ(mixRepaints, 0);
    EXPECT_EQ(quickRepaints, 0);
    EXPECT_EQ(ioRepaints, 0);

    // A second route that leaves the clamped depth where it was writes nothing.
    set(route.amount, 1.0f);
    processor.getModulationMatrix().rebuildMatrixCache();
    c.timerCallback();
    EXPECT_EQ(mixRepaints, 1);
    const auto& second = ZorvModIds::routes[1];
    // Both routes now feed the same knob: 1.0 + 0.5 is clamped to 1.0, the depth already shown, so
    // the count stays at 1.
    routeToMix(second, 2.0f, 0.5f);
    c.timerCallback();
    EXPECT_EQ(mixRepaints, 1);
    set(second.enabled, 0.0f);
    // Past the threshold the knob follows.
    set(route.amount, 0.32f);
    processor.getModulationMatrix().rebuildMatrixCache();
    c.timerCallback();
    EXPECT_EQ(mixRepaints, 2);
    EXPECT_NEAR(ZorvProperty::get(mix, ZorvProperty::modDepth), 0.32, 1e-5);

    // Route off: the knob drops its display once.
    set(route.enabled, 0.0f);
    processor.getModulationMatrix().rebuildMatrixCache();
    c.timerCallback();
    // The second tick shows that the drop is written once: two ticks, but only one more repaint.
    c.timerCallback();
    EXPECT_EQ(mixRepaints, 3);
    EXPECT_FALSE(ZorvProperty::get(mix, ZorvProperty::modActive));

    // I|O: the first tick pushed the published activation; it stays until it moves.
    EXPECT_NEAR(ZorvProperty::get(c.getIoToggle(), ZorvProperty::ioActivation), processor.getModulationMatrix().getDisplaySlotActivation(0),
                1e-6);
    EXPECT_EQ(ioRepaints, 0);
    // Removing the counters deletes them. They refer to the local counts, and the controls outlive
    // this test body, so a later repaint would otherwise write to variables that are gone.
    mix.setCachedComponentImage(nullptr);
    c.getQuickControl().setCachedComponentImage(nullptr);
    c.getIoToggle().setCachedComponentImage(nullptr);
}

// Runs real audio blocks, since the activation shown on I|O is published by processing and not
// taken from the bypass parameter.
TEST_F(EffectCardTest, IoActivationFollowsTheAudioPastOnePercent)
{
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto run = [&](int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            // The block is processed in place, so the buffer holds the last output and is cleared
            // to feed silence each time.
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    };
    run(4);
    auto& c = card(0);
    c.timerCallback();
    const auto shown = ZorvProperty::get(c.getIoToggle(), ZorvProperty::ioActivation);
    EXPECT_NEAR(shown, 1.0, 0.01);

    int repaints = 0;
    c.getIoToggle().setCachedComponentImage(new zorv::test::RepaintCounter(repaints));
    repaints = 0;
    // Four more blocks leave the activation close to what is shown, within the step the card
    // ignores, so the tick writes nothing.
    run(4);
    c.timerCallback();
    EXPECT_EQ(repaints, 0);

    // Bypassed, the activation falls away: the toggle follows it.
    set(slotBypassParameterIdCopy(0), 1.0f);
    repaints = 0; // the toggle itself flipped
    // 200 blocks of 512 samples at 48 kHz are about 2.1 seconds, enough for the activation to fall
    // below half.
    run(200);
    c.timerCallback();
    // The card samples the activation only on its tick, so the whole fall shows as a single
    // repaint, however many blocks it took.
    EXPECT_EQ(repaints, 1);
    EXPECT_LT(ZorvProperty::get(c.getIoToggle(), ZorvProperty::ioActivation), 0.5);
    c.getIoToggle().setCachedComponentImage(nullptr);
    processor.releaseResources();
}
} // namespace
