/*
 * Drives the deep editor page of one effect slot against a real processor and checks what it
 * builds, shows, writes and repaints. The fixture puts an effect type into a slot, selects that
 * slot and builds a page on it; tests then change parameters or click controls and call
 * timerCallback() by hand, as that tick is where the page takes in outside changes. Clicks made
 * with triggerClick() arrive as messages, so they need dispatchPendingMessages() before their
 * result can be read. Parameters live in the processor and outlast a page, so values set on one
 * page are still there on the next page of the same test. The last test opens whole plugin editors
 * instead of a single page.
 */
#include <gtest/gtest.h>

#include "editor/widgets/DelayTimingSelector.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/widgets/ComponentProperties.h"
#include "editor/shell/PluginEditor.h"
#include "editor/rack/DeepEditor.h"
#include "editor/rack/TranceGatePattern.h"
#include "editor/rack/deep/DelaySections.h"
#include "editor/rack/deep/TranceGateSection.h"
#include "model/SlotParameterIds.h"
#include "processor/EditorContext.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MessageLoopHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/ShownDisplay.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using ShownDeepEditor = zorv::test::OnScreen<DeepEditor>;

// Each test gets a fixture of its own and so a new processor at its defaults. Within one test the
// processor is shared by all calls to show().
class DeepEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTheme::resetColourTables();
        ZorvTest::useTestFont();
    }

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }

    // The page on `slot` holding `type`, laid out 1000 x 400.
    ShownDeepEditor& show(int slot, int type)
    {
        // The slot gets its type and is selected before the page is built, because the constructor
        // opens on the processor's selected slot.
        processor->getSlotActions().setSlotEffectType(slot, type, false);
        processor->getSlotActions().setSelectedSlot(slot);
        // The earlier page is destroyed here, so references and widget pointers taken from a
        // previous show() must not be used afterwards.
        page = std::make_unique<ShownDeepEditor>(tree(), *processor);
        page->setBounds(0, 0, 1000, 400);
        return *page;
    }

    // The id is built from the slot and type the page shows at this moment. raw() and set() go
    // through it, so they need a page, and after a type change they address the parameters of the
    // new type.
    juce::String id(const char* parameter) const
    {
        return slotParameterIdCopy(page->getSlot(), page->getEffectType(), parameter);
    }
    // This reads the plain value, not the normalised one. The tree returns null for an id it
    // doesn't know, so the parameter must exist.
    float raw(const char* parameter) { return tree().getRawParameterValue(id(parameter))->load(); }
    void set(const char* parameter, float plain) { setParameterNotifyingHost(tree(), id(parameter), plain); }

    juce::StringArray shown() const { return page->visibleControlIds(); }
    LiveValues live() const { return EditorContext(*processor).live(); }
    // The shown page's Trance Gate section; a bad cast fails the test on any other type.
    TranceGateSection& trance() const { return dynamic_cast<TranceGateSection&>(page->getSection()); }

    // Declared before the page so that it is destroyed after it; the page refers to this processor
    // for as long as it lives.
    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
    std::unique_ptr<ShownDeepEditor> page;
};

juce::StringArray idsOf(const char* list)
{
    juce::StringArray ids;
    ids.addTokens(list, " ", {});
    ids.removeEmptyStrings();
    return ids;
}

// ---- All 24 types: ids, tabs, title and what tab 0 shows at the defaults ----

struct TypeCase
{
    int type;
    const char* title;
    const char* tabs;    // blank-separated tab texts
    const char* skipped; // catalogue ids without a control of their own ("step*" and "prob*" by prefix)
    const char* extras;  // pseudo ids added after the parameters
    const char* hidden;  // ids with a control that tab 0 hides at the defaults (other tabs' controls aside)
    // Whether the dice is visible at the default settings; time slicer and panner modes that
    // differ from this are checked elsewhere.
    bool dice;
};

const TypeCase typeCases[] = {
    {EffectType::apertureFilter, "APERTURE FILTER / DEEP EDIT", "", "", "", "", true},
    {EffectType::comb, "COMB / DEEP EDIT", "", "", "", "", true},
    {EffectType::vowel, "VOWEL / DEEP EDIT", "", "", "", "", true},
    {EffectType::corrode, "CORRODE / DEEP EDIT", "", "", "", "", true},
    {EffectType::ringMod, "RING / DEEP EDIT", "", "", "", "", true},
    {EffectType::resonator, "RESONATOR / DEEP EDIT", "", "", "", "", true},
    {EffectType::frequencyShifter, "SHIFT / DEEP EDIT", "", "", "", "", true},
    {EffectType::ratchet, "RATCHET / DEEP EDIT", "CORE PROGRESSION", "", "", "rate", true},
    {EffectType::afterimageDelay, "AFTERIMAGE DELAY / DEEP EDIT", "CORE CHARACTER GATE", "pingPong freeze", "", "time",
     true},
    {EffectType::nullspaceReverb, "NULLSPACE REVERB / DEEP EDIT", "CORE GRAVITY GATE", "freeze gateEnabled", "", "",
     true},
    {EffectType::flange, "FLANGE / DEEP EDIT", "", "", "", "division", true},
    {EffectType::phaser, "PHASER / DEEP EDIT", "", "", "", "division", true},
    {EffectType::doubler, "DOUBLER / DEEP EDIT", "", "", "", "", true},
    {EffectType::hyperprismChorus, "HYPERPRISM CHORUS / DEEP EDIT", "", "", "", "", true},
    {EffectType::pitchShifter, "PITCH SHIFTER / DEEP EDIT", "", "", "", "", true},
    {EffectType::wavefolder, "WAVEFOLDER / DEEP EDIT", "", "", "", "", true},
    {EffectType::granularDelay, "GRANULAR DELAY / DEEP EDIT", "", "freeze timing division", "", "", true},
    {EffectType::spectralDoppler, "SPECTRAL DOPPLER / DEEP EDIT", "", "", "", "", true},
    {EffectType::tranceGate, "TRANCE GATE / DEEP EDIT", "", "step* prob* gateLengthMode autoRandomise autoRandomiseBinary",
     "__pattern", "", true},
    {EffectType::barberpolePhaser, "BARBERPOLE PHASER / DEEP EDIT", "CORE TIMING", "direction",
     "__phaseDisplayCore __phaseDisplayTiming", "", true},
    {EffectType::beatRepeater, "BEAT REPEATER / DEEP EDIT", "", "", "", "length", true},
    {EffectType::bufferShuffler, "BUFFER SHUFFLER / DEEP EDIT", "", "", "", "", true},
    {EffectType::timeSlicer, "TIME SLICER / HARD MICRO-SLICE", "", "", "", "engine grainSize overlap stereoSpread window",
     true},
    {EffectType::multibandPanner, "MULTIBAND PANNER / 1 BAND", "", "", "",
     "mode panLaw lowPan linkLowMid midPan linkMidHigh highPan lowMidX midHighX msBalance", false},
};

// A pattern ending in an asterisk matches by prefix, so "step*" covers the step values in one
// word. It would also catch "stepLength", which does have a control of its own, hence the
// exception.
bool isSkipped(const juce::StringArray& skipped, const juce::String& specId)
{
    for (const auto& s : skipped)
        if (s.endsWith("*") ? (specId.startsWith(s.dropLastCharacters(1)) && specId != "stepLength") : s == specId)
            return true;
    return false;
}

TEST_F(DeepEditorTest, EveryTypeBuildsItsControlsTabsAndTitle)
{
    for (const auto& c : typeCases)
    {
        SCOPED_TRACE(effectTypeId(c.type));
        // A slot that is the only one of its type, so no ordinal joins the title.
        const int slot = c.type < numEffectSlots ? c.type : 0;
        auto& p = show(slot, c.type);
        EXPECT_EQ(p.getEffectType(), c.type);
        EXPECT_EQ(p.getTitle(), c.title);

        const auto tabs = idsOf(c.tabs);
        // The count must be right before the loop, since the loop indexes the expected texts by
        // tab number.
        ASSERT_EQ(p.getTabCount(), tabs.size());
        // Three tab buttons exist for every type. A page with fewer tabs hides the rest, and a
        // page without tabs hides them all.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(p.getTabButton(i).isVisible(), i < tabs.size());
            if (i < tabs.size())
            {
                EXPECT_EQ(p.getTabButton(i).getButtonText(), tabs[i]);
            }
        }

        juce::StringArray expectedIds;
        const auto skipped = idsOf(c.skipped);
        // Order counts as well as content: controls follow the order of the catalogue, and pseudo
        // ids such as "__pattern" come after all of them.
        for (const auto& spec : effectParameterSpecs(c.type))
            if (!isSkipped(skipped, spec.id))
                expectedIds.add(spec.id);
        expectedIds.addArray(idsOf(c.extras));
        juce::StringArray ids;
        for (const auto& i : p.getControlIds())
            ids.add(i);
        EXPECT_EQ(ids, expectedIds);

        juce::StringArray expectedShown;
        const auto hidden = idsOf(c.hidden);
        // This list runs parallel to the control ids: entry i is the tab that control i belongs
        // to. A control should be shown when its tab is 0 and the case doesn't name it as hidden
        // by a mode.
        const auto& tabsOf = p.getControlTabs();
        for (size_t i = 0; i < tabsOf.size(); ++i)
            if (tabsOf[i] == 0 && !hidden.contains(ids[(int) i]))
                expectedShown.add(ids[(int) i]);
        EXPECT_EQ(shown(), expectedShown);

        EXPECT_EQ(p.getDice().isVisible(), c.dice);
        auto* trance = p.sectionAs<TranceGateSection>();
        ASSERT_EQ(trance != nullptr, c.type == EffectType::tranceGate);
        if (trance != nullptr)
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(trance->getModeButton(i).isVisible());
            EXPECT_NE(trance->getFillButton(0), nullptr);
            EXPECT_NE(trance->getAutoRandomButton(), nullptr);
        }
        const auto& section = p.getSection();
        EXPECT_EQ(section.headerToggle("freeze") != nullptr, c.type == EffectType::afterimageDelay
                                                                 || c.type == EffectType::nullspaceReverb
                                                                 || c.type == EffectType::granularDelay);
        // The gate switch of the Nullspace Reverb sits in the header, so its id is in the skipped
        // list. The Afterimage Delay has the same id as an ordinary control on its page and must
        // therefore give null here.
        EXPECT_EQ(section.headerToggle("gateEnabled") != nullptr, c.type == EffectType::nullspaceReverb);
        EXPECT_EQ(section.headerToggle("pingPong") != nullptr, c.type == EffectType::afterimageDelay);
        const bool pairedHeader = c.type == EffectType::timeSlicer || c.type == EffectType::multibandPanner;
        EXPECT_EQ(p.getContextButton(0).isVisible(), pairedHeader);
        EXPECT_EQ(p.getContextCombo().isVisible(),
                  c.type == EffectType::multibandPanner || c.type == EffectType::barberpolePhaser);
    }
}

TEST_F(DeepEditorTest, WidgetsFollowTheParameterKind)
{
    auto& p = show(8, EffectType::afterimageDelay);
    EXPECT_NE(dynamic_cast<VeskSlider*>(p.findControl("feedback")), nullptr);
    EXPECT_NE(dynamic_cast<DelayTimingSelector*>(p.findControl("division")), nullptr);
    EXPECT_NE(dynamic_cast<ParameterCombo*>(p.findControl("gateMode")), nullptr);
    auto* bbd = dynamic_cast<ParameterToggle*>(p.findControl("bbd"));
    ASSERT_NE(bbd, nullptr);
    EXPECT_TRUE(bbd->isLearnable());
    EXPECT_TRUE(p.getSection().headerToggle("freeze")->isLearnable());
    EXPECT_FALSE(p.getSection().headerToggle("pingPong")->isLearnable());
    auto* tone = dynamic_cast<VeskSlider*>(p.findControl("tone"));
    EXPECT_EQ(tone->getVeskDestination(), slotDestinationId(8, 24));
    EXPECT_EQ(tone->getStyle(), VeskSlider::Rotary);

    // This builds a new page, which leaves p and the widget pointers above dangling. The checks
    // from here on go through the fixture's page.
    show(0, EffectType::tranceGate);
    auto* depth = dynamic_cast<VeskSlider*>(page->findControl("depth"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getStyle(), VeskSlider::Horizontal);
    EXPECT_NE(dynamic_cast<TranceGatePattern*>(page->findControl("__pattern")), nullptr);

    show(7, EffectType::ratchet);
    // The label holds a character outside ASCII, so the bytes must be marked as UTF-8; a plain
    // char pointer is meant for ASCII text only.
    EXPECT_EQ(dynamic_cast<VeskSlider*>(page->findControl("curve"))->getLabel(),
              juce::String(juce::CharPointer_UTF8("DECELERATE \xe2\x86\x94 ACCELERATE")));

    show(3, EffectType::multibandPanner);
    auto* link = dynamic_cast<IconParameterToggle*>(page->findControl("linkLowMid"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label, "LINK BANDS");
    // The band link is bound both ways.
    link->button.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(raw("linkLowMid"), 1.0f);

    show(9, EffectType::nullspaceReverb);
    EXPECT_TRUE(dynamic_cast<ParameterCombo*>(page->findControl("gateRetrigger"))
                    ->getComboBox()
                    .getTooltip()
                    .startsWith("GATE RETRIGGER sets how"));
}

// ---- Visibility by mode ----

TEST_F(DeepEditorTest, ControlsFollowTheirModes)
{
    // One row sets modes on a page and names ids that must be shown and ids that must not. Ids in
    // neither list aren't checked, and an empty list checks nothing.
    struct Case
    {
        int type;
        int tab;
        std::vector<std::pair<const char*, float>> settings;
        const char* visible;
        const char* hiddenIds;
    };
    // Rows share one processor, so a mode set by an earlier row stays set. A row has to give every
    // mode its ids depend on, as the two ratchet timing rows do with 1 and then 0.
    const Case cases[] = {
        {EffectType::ratchet, 0, {{"timing", 1}}, "division", "rate"},
        {EffectType::ratchet, 0, {{"timing", 0}}, "rate", "division"},
        {EffectType::ratchet, 1, {{"trigger", 1}}, "pitch", "threshold"},
        {EffectType::ratchet, 1, {{"trigger", 2}}, "threshold", ""},
        {EffectType::afterimageDelay, 2, {{"gateEnabled", 1}, {"gateMode", 1}},
         "gateEnabled gateMode gateRepeats gateRelease gateCutoff", "gateTime"},
        {EffectType::afterimageDelay, 2, {{"gateEnabled", 1}, {"gateMode", 2}}, "gateTime gateRelease", "gateRepeats"},
        {EffectType::afterimageDelay, 2, {{"gateEnabled", 1}, {"gateMode", 0}}, "gateMode",
         "gateRepeats gateTime gateRelease gateCutoff"},
        {EffectType::afterimageDelay, 2, {{"gateEnabled", 0}, {"gateMode", 1}}, "gateEnabled",
         "gateMode gateRepeats gateTime gateRelease gateCutoff"},
        {EffectType::afterimageDelay, 1, {{"bbd", 0}}, "bbd diffusion", "bbdAge bbdClock bbdStages"},
        {EffectType::afterimageDelay, 1, {{"bbd", 1}}, "bbdAge bbdClock bbdStages", ""},
        {EffectType::nullspaceReverb, 2, {{"gateEnabled", 0}}, "", "gateTiming gateLength gateHold gateCurve"},
        {EffectType::nullspaceReverb, 2, {{"gateEnabled", 1}, {"gateTiming", 0}}, "gateTiming gateLength gateRetrigger",
         "gateDivision"},
        {EffectType::nullspaceReverb, 2, {{"gateEnabled", 1}, {"gateTiming", 1}}, "gateDivision", "gateLength"},
        {EffectType::pitchShifter, 0, {{"algorithm", 0}}, "window", ""},
        {EffectType::pitchShifter, 0, {{"algorithm", 1}}, "", "window"},
        {EffectType::flange, 0, {{"timing", 1}}, "division", "rate"},
        {EffectType::phaser, 0, {{"timing", 0}}, "rate", "division"},
        {EffectType::barberpolePhaser, 1, {{"timing", 1}}, "timing division __phaseDisplayTiming", "rate"},
        {EffectType::barberpolePhaser, 0, {{"timing", 0}}, "mix __phaseDisplayCore", "rate __phaseDisplayTiming"},
        {EffectType::beatRepeater, 0, {{"timing", 0}}, "length", "division"},
        {EffectType::timeSlicer, 0, {{"engine", 1}}, "grainSize overlap stereoSpread window jitter",
         "engine slices probability gate crossfade"},
        {EffectType::multibandPanner, 0, {{"mode", 1}},
         "lowPan linkLowMid midPan linkMidHigh highPan lowMidX midHighX msBalance smooth mix",
         "mode panLaw pan mid side output"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(effectTypeId(c.type)) + " tab " + juce::String(c.tab) + " shows "
                     + c.visible);
        auto& p = show(c.type < numEffectSlots ? c.type : 0, c.type);
        for (const auto& [parameter, value] : c.settings)
            set(parameter, value);
        p.selectTab(c.tab);
        // Settings were changed behind the page's back, so a tick is needed before the visible ids
        // reflect them.
        p.timerCallback();
        const auto ids = shown();
        for (const auto& v : idsOf(c.visible))
            EXPECT_TRUE(ids.contains(v)) << v;
        for (const auto& h : idsOf(c.hiddenIds))
            EXPECT_FALSE(ids.contains(h)) << h;
    }
}

// ---- Layout ----

TEST_F(DeepEditorTest, LayoutRectanglesOfAThousandByFourHundredPage)
{
    auto& p = show(0, EffectType::spectralDoppler);
    EXPECT_EQ(p.getViewport().getBounds(), juce::Rectangle<int>(7, 49, 986, 344));
    // Generic grid: cw 976 gives 7 columns 137 wide; control 7 opens the second row.
    ASSERT_EQ(shown().size(), 9);
    // Control 7 is the first of the second row. Rows are 166 apart, 150 for the control and 16 for
    // the gap, so it starts at 12 + 166 = 178. Control 1 starts one column further right, at 5 +
    // 137 = 142.
    EXPECT_EQ(p.findControl(shown()[7])->getBounds(), juce::Rectangle<int>(5, 178, 127, 150));
    EXPECT_EQ(p.findControl(shown()[1])->getBounds(), juce::Rectangle<int>(142, 12, 127, 150));
    EXPECT_EQ(p.getContent().getBounds().getWidth(), 976);
    // The second row ends at 178 + 150 = 328, which is within the view's 344, so the content is
    // just as tall as the view.
    EXPECT_EQ(p.getContent().getHeight(), 344);
    EXPECT_EQ(p.getDice().getBounds(), juce::Rectangle<int>(949, 9, 42, 38));

    show(7, EffectType::ratchet);
    // Two tabs: a strip 224 wide left of the dice.
    EXPECT_EQ(page->getTabButton(0).getBounds(), juce::Rectangle<int>(726, 11, 102, 34));
    // Tabs are 102 wide with a gap of 6, so the second starts at 726 + 108 = 834. It ends at 936,
    // clear of the dice at 949.
    EXPECT_EQ(page->getTabButton(1).getBounds(), juce::Rectangle<int>(834, 11, 102, 34));

    show(0, EffectType::tranceGate);
    // The two sliders share the width of the pattern above them: 282 + 10 + 282 = 574. The pattern
    // ends at 8 + 112 = 120, which leaves a gap of 6 before this row.
    EXPECT_EQ(page->findControl("stepLength")->getBounds(), juce::Rectangle<int>(390, 126, 282, 60));
    EXPECT_EQ(page->findControl("depth")->getBounds(), juce::Rectangle<int>(682, 126, 282, 60));
    EXPECT_EQ(page->findControl("__pattern")->getBounds(), juce::Rectangle<int>(390, 8, 574, 112));
    EXPECT_EQ(page->findControl("mix")->getBounds(), juce::Rectangle<int>(6, 12, 114, 150));
    EXPECT_EQ(trance().getModeButton(3).getBounds(), juce::Rectangle<int>(7 + 426, 12, 99, 32));

    show(0, EffectType::barberpolePhaser);
    EXPECT_EQ(page->findControl("__phaseDisplayCore")->getBounds(), juce::Rectangle<int>(570, 12, 394, 320));
    EXPECT_EQ(page->findControl("feedback")->getBounds(), juce::Rectangle<int>(109 + 6, 12, 101, 150));
    EXPECT_EQ(page->getContextCombo().getBounds(), juce::Rectangle<int>(277, 11, 150, 34));

    show(8, EffectType::afterimageDelay);
    set("bbd", 0.0f);
    page->selectTab(1);
    // Without the bucket brigade its stages are hidden and "bbd" takes a full cell.
    EXPECT_EQ(page->findControl("bbd")->getHeight(), 166);
    set("bbd", 1.0f);
    page->timerCallback();
    // The toggle gives up 100 of its height so that the stages control fits beneath it in the same
    // column. A layout that ignored the mode would make them overlap or leave a hole.
    EXPECT_EQ(page->findControl("bbd")->getHeight(), 66);
    EXPECT_EQ(page->findControl("bbdStages")->getY(), 90);
    EXPECT_EQ(page->findControl("bbdStages")->getX(), page->findControl("bbd")->getX());

    show(0, EffectType::apertureFilter);
    EXPECT_EQ(page->findControl("type")->getBounds(), juce::Rectangle<int>(6, 12, 122, 66));
    // Two controls of 66 are stacked in one column with a gap of 14, so the second starts at 12 +
    // 66 + 14 = 92.
    EXPECT_EQ(page->findControl("slope")->getBounds(), juce::Rectangle<int>(6, 92, 122, 66));
    // "mix" leads the row after the stacked column.
    EXPECT_EQ(page->findControl("mix")->getX(), 130 + 12);

    show(9, EffectType::nullspaceReverb);
    // Header toggles exist from the start but are shown according to the tab: neither appears on
    // the first one, and the gate switch appears on the gate tab.
    EXPECT_FALSE(page->getSection().headerToggle("freeze")->isVisible());
    EXPECT_FALSE(page->getSection().headerToggle("gateEnabled")->isVisible());
    page->selectTab(2);
    EXPECT_TRUE(page->getSection().headerToggle("gateEnabled")->isVisible());
    EXPECT_EQ(page->getSection().headerToggle("gateEnabled")->getBounds(), juce::Rectangle<int>(7 + 292, 7 + 4 - 8, 112, 42));
}

TEST_F(DeepEditorTest, NarrowViewKeepsTheMinimumContentWidth)
{
    // The view is 214 less two margins of 7, so 200 wide, while the content stays at 300. The part
    // beyond the view is cut off without a horizontal scroll bar.
    auto& p = show(1, EffectType::comb);
    p.setBounds(0, 0, 214, 300);
    EXPECT_EQ(p.getContent().getWidth(), 300);
    EXPECT_EQ(p.getViewport().getBounds().getWidth(), 200);
    EXPECT_FALSE(p.getViewport().getHorizontalScrollBar().isVisible());
}

// ---- Slot, tabs and title ----

TEST_F(DeepEditorTest, SameSlotKeepsControlsAnotherSlotRebuildsToTheFirstTab)
{
    // Both slots hold the same type, so the rebuild further down can only be due to the change of
    // slot.
    processor->getSlotActions().setSlotEffectType(4, EffectType::ratchet, false);
    auto& p = show(7, EffectType::ratchet);
    p.selectTab(1);
    const int rebuilds = p.getRebuildCount();
    auto* first = p.findControl("mix");
    p.setSlot(7);
    EXPECT_EQ(p.getRebuildCount(), rebuilds);
    // The same pointer shows that the controls were kept, not replaced by equal ones.
    EXPECT_EQ(p.findControl("mix"), first);
    EXPECT_EQ(p.getCurrentTab(), 1);
    p.setSlot(4);
    EXPECT_EQ(p.getRebuildCount(), rebuilds + 1);
    EXPECT_EQ(p.getCurrentTab(), 0);
    EXPECT_TRUE(p.getTabButton(0).getToggleState());
    EXPECT_FALSE(p.getTabButton(1).getToggleState());
}

TEST_F(DeepEditorTest, TitlesNumberSlotsOfTheSameTypeInProcessingOrder)
{
    processor->getSlotActions().setSlotEffectType(6, EffectType::comb, false);
    // Slot 6 is now processed first and slot 1 third. The number in the title follows that order,
    // so slot 6 becomes COMB 1 although its index is higher.
    processor->getSlotActions().setEffectOrder({6, 0, 1, 2, 3, 4, 5, 7, 8, 9}, nullptr);
    auto& p = show(1, EffectType::comb);
    EXPECT_EQ(p.getTitle(), "COMB 2 / DEEP EDIT");
    p.setSlot(6);
    EXPECT_EQ(p.getTitle(), "COMB 1 / DEEP EDIT");
}

TEST_F(DeepEditorTest, GranularDelayRightClickFlipsTimingAndTheTimerRebinds)
{
    auto& p = show(0, EffectType::granularDelay);
    auto* delay = dynamic_cast<VeskSlider*>(p.findControl("delay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_TRUE(delay->slider.getTextFromValue(380.0).contains("ms"));
    ASSERT_TRUE(delay->slider.onRightClick != nullptr);
    // The handler runs inside the knob's own callback. Rebuilding there would destroy the knob and
    // the function still running, so only the parameter changes now and the page rebinds on the
    // next tick.
    delay->slider.onRightClick();
    EXPECT_EQ(raw("timing"), 1.0f);
    EXPECT_EQ(p.findControl("delay"), delay); // nothing rebuilt under the knob's own click
    p.timerCallback();
    // The tick replaced the knob, so the pointer has to be fetched again before it is used.
    delay = dynamic_cast<VeskSlider*>(p.findControl("delay"));
    ASSERT_NE(delay, nullptr);
    set("division", 12.0f);
    // The knob now moves "division" instead of the delay time: 12 is the fifth triplet, "1/4T",
    // and 9.4 rounds to 9, "1/32T".
    EXPECT_EQ(delay->slider.getTextFromValue(delay->slider.getValue()), "1/4T");
    EXPECT_EQ(delay->slider.getTextFromValue(9.4), "1/32T");
    EXPECT_TRUE(delay->slider.getTooltip().startsWith("Delay selects a host-synchronised division"));
    const int rebuilds = p.getRebuildCount();
    auto* granular = p.sectionAs<GranularDelaySection>();
    ASSERT_NE(granular, nullptr);
    granular->toggleTiming();
    p.timerCallback();
    EXPECT_EQ(p.getRebuildCount(), rebuilds + 1);
    delay = dynamic_cast<VeskSlider*>(p.findControl("delay"));
    EXPECT_TRUE(delay->slider.getTextFromValue(delay->slider.getValue()).endsWith(" ms"));
    // Not a Granular Delay any more: a late switch does nothing.
    processor->getSlotActions().setSlotEffectType(0, EffectType::comb, false);
    // The slot number is the same but its type has changed, and that is enough for the page to
    // switch. The section pointer is from before the change, so the section object has to outlive
    // it.
    p.setSlot(0);
    ASSERT_EQ(p.getEffectType(), EffectType::comb);
    granular->toggleTiming();
    // The full id is spelled out because raw() would now look for the parameter under the comb
    // type.
    EXPECT_EQ(tree().getRawParameterValue(slotParameterIdCopy(0, EffectType::granularDelay, "timing"))->load(), 0.0f);
}

TEST_F(DeepEditorTest, EngineAndModeSwitchesRelabelWithoutRebuilding)
{
    auto& slicer = show(0, EffectType::timeSlicer);
    const int rebuilds = slicer.getRebuildCount();
    // triggerClick() only posts the click, so the engine parameter still has its old value until
    // the messages are dispatched.
    slicer.getContextButton(1).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(raw("engine"), 1.0f);
    slicer.timerCallback();
    // Switching the engine changes titles, visibility and layout of controls that already exist,
    // unlike the timing switch of the Granular Delay, which rebuilds. References to the page's
    // controls stay valid here.
    EXPECT_EQ(slicer.getRebuildCount(), rebuilds);
    EXPECT_EQ(slicer.getTitle(), "TIME SLICER / GRANULAR");
    EXPECT_FALSE(slicer.getDice().isVisible());
    EXPECT_TRUE(slicer.getContextButton(1).getToggleState());
    EXPECT_FALSE(slicer.getContextButton(0).getToggleState());
    // A click on the engine already on keeps it on.
    slicer.getContextButton(1).triggerClick();
    zorv::test::dispatchPendingMessages();
    // The two buttons act as a pair, so a second click must not switch the active one off and
    // leave neither lit.
    EXPECT_TRUE(slicer.getContextButton(1).getToggleState());
    EXPECT_EQ(raw("engine"), 1.0f);
    // The granular engine's eight columns.
    EXPECT_EQ(slicer.findControl("division")->getBounds().getHeight(), 68);
    EXPECT_EQ(slicer.findControl("window")->getY(), 92);

    auto& panner = show(2, EffectType::multibandPanner);
    set("mode", 1.0f);
    panner.timerCallback();
    EXPECT_EQ(panner.getTitle(), "MULTIBAND PANNER / 3 BAND");
    EXPECT_FALSE(panner.getDice().isVisible());
    EXPECT_TRUE(panner.getContextButton(1).getToggleState());
    set("mode", 0.0f);
    panner.timerCallback();
    EXPECT_EQ(panner.getTitle(), "MULTIBAND PANNER / 1 BAND");
}

TEST_F(DeepEditorTest, ContextComboIsBoundToItsParameter)
{
    auto& p = show(0, EffectType::barberpolePhaser);
    auto& combo = p.getContextCombo();
    EXPECT_EQ(combo.getNumItems(), 2);
    EXPECT_EQ(combo.getItemText(1), "UP");
    // Combo ids start at 1 because JUCE uses 0 for no selection, so the id is the parameter value
    // plus one: direction 1 is id 2, and selecting id 1 writes 0.
    EXPECT_EQ(combo.getSelectedId(), 2); // UP is the default direction
    combo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(raw("direction"), 0.0f);
    set("direction", 1.0f);
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(combo.getSelectedId(), 2);

    auto& panner = show(3, EffectType::multibandPanner);
    panner.getContextCombo().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(raw("panLaw"), 1.0f);
}

// ---- Band links ----

TEST_F(DeepEditorTest, LinkedBandsMoveTogetherKeepingTheirOffset)
{
    // A row gives three pans, the links between neighbours, the moves made before one tick, and
    // the pans expected after it.
    struct Case
    {
        const char* name;
        bool lowMid, midHigh;
        float low, mid, high;      // before
        float dLow, dMid, dHigh;   // moves made between two ticks
        float eLow, eMid, eHigh;   // after the next tick
    };
    // The largest move of a linked group is applied to its other members from where they stood.
    // With moves of 0.3 and 0.1 the second band ends at 0 + 0.3, not at 0.4. Results stop at the
    // edge, so 0.95 + 0.2 gives 1.0. With both links on, one move carries through all three bands.
    const Case cases[] = {
        {"low drags mid", true, false, 0.1f, 0.3f, 0.0f, 0.2f, 0, 0, 0.3f, 0.5f, 0.0f},
        {"mid drags low", true, false, 0.1f, 0.3f, 0.0f, 0, 0.2f, 0, 0.3f, 0.5f, 0.0f},
        {"the smaller move follows", true, false, 0.0f, 0.0f, 0.0f, 0.3f, 0.1f, 0, 0.3f, 0.3f, 0.0f},
        {"mid stops at the edge", true, false, 0.0f, 0.95f, 0.0f, 0.2f, 0, 0, 0.2f, 1.0f, 0.0f},
        {"all three follow high", true, true, -0.5f, 0.0f, 0.9f, 0, 0, 0.1f, -0.4f, 0.1f, 1.0f},
        {"mid drags high", false, true, 0.0f, 0.2f, -0.2f, 0, -0.3f, 0, 0.0f, -0.1f, -0.5f},
        {"unlinked bands stay", false, false, 0.0f, 0.2f, -0.2f, 0.4f, 0, 0, 0.4f, 0.2f, -0.2f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& p = show(3, EffectType::multibandPanner);
        set("mode", 1.0f);
        set("lowPan", c.low);
        set("midPan", c.mid);
        set("highPan", c.high);
        p.timerCallback(); // mode change
        set("linkLowMid", c.lowMid ? 1.0f : 0.0f);
        set("linkMidHigh", c.midHigh ? 1.0f : 0.0f);
        p.timerCallback(); // snapshot only: switching a link on moves nothing
        EXPECT_NEAR(raw("lowPan"), c.low, 1e-3f);
        EXPECT_NEAR(raw("midPan"), c.mid, 1e-3f);
        set("lowPan", c.low + c.dLow);
        set("midPan", c.mid + c.dMid);
        set("highPan", c.high + c.dHigh);
        // All moves since the last tick are seen together in this call, as differences from the
        // pans noted on the tick before.
        p.timerCallback();
        EXPECT_NEAR(raw("lowPan"), c.eLow, 1.5e-3f);
        EXPECT_NEAR(raw("midPan"), c.eMid, 1.5e-3f);
        EXPECT_NEAR(raw("highPan"), c.eHigh, 1.5e-3f);
        // The moved value is the new reference: a quiet tick moves nothing more.
        p.timerCallback();
        EXPECT_NEAR(raw("midPan"), c.eMid, 1.5e-3f);
    }
}

TEST_F(DeepEditorTest, BandLinksWaitWhileThePageIsOffScreenOrInOneBand)
{
    auto& p = show(3, EffectType::multibandPanner);
    set("linkLowMid", 1.0f);
    p.timerCallback();
    set("lowPan", 0.5f);
    // The pan moved with the link on, but one-band mode ignores it. The following tick, after the
    // switch to three bands, starts from 0.5 without making up for the move.
    p.timerCallback(); // one band: no link
    EXPECT_EQ(raw("midPan"), 0.0f);
    set("mode", 1.0f);
    p.timerCallback();
    p.showing = false;
    set("lowPan", 0.7f);
    // A tick while off screen must leave the reference at 0.5 as well as the pans. Were it to note
    // 0.7 here, the move would be lost for good.
    p.timerCallback();
    EXPECT_EQ(raw("midPan"), 0.0f);
    p.showing = true;
    p.timerCallback();
    // Back on screen the tick finds 0.7 against the noted 0.5, so the linked band moves from 0 by
    // 0.2.
    EXPECT_NEAR(raw("midPan"), 0.2f, 1.5e-3f);
    // A link switched on in the same tick as a pan moved only takes the new reference.
    set("linkMidHigh", 1.0f);
    set("highPan", -0.4f);
    // Had the move counted, -0.4 would have pulled the middle band to -0.2 and, through the other
    // link, the low band to 0.3. Both must stay.
    p.timerCallback();
    EXPECT_NEAR(raw("midPan"), 0.2f, 1.5e-3f);
    EXPECT_NEAR(raw("lowPan"), 0.7f, 1.5e-3f);
}

// ---- Trance Gate ----

TEST_F(DeepEditorTest, AutoRandomClicksCycleTheModes)
{
    auto& p = show(0, EffectType::tranceGate);
    auto* button = trance().getAutoRandomButton();
    ASSERT_NE(button, nullptr);
    struct Step
    {
        bool right;
        int mode;
    };
    // A left click switches mode 1 on or off, a right click mode 2. From the other active mode, a
    // click goes straight to its own mode instead of to 0, as in the fourth step, 1 to 2, and the
    // last, 2 to 1.
    const Step steps[] = {{false, 1}, {false, 0}, {false, 1}, {true, 2}, {true, 0}, {true, 2}, {false, 1}};
    for (const auto& s : steps)
    {
        if (s.right)
            ZorvTest::pressAndRelease(*button, {5, 5}, juce::ModifierKeys::rightButtonModifier);
        else
            button->onClick();
        EXPECT_EQ(trance().autoMode(), s.mode);
        // The mode is kept in two parameters: one says that it is on, the other that it is binary.
        // Mode 1 is 1 and 0, mode 2 is 1 and 1, and these clicks clear both for mode 0.
        EXPECT_EQ(raw("autoRandomise"), s.mode != 0 ? 1.0f : 0.0f);
        EXPECT_EQ(raw("autoRandomiseBinary"), s.mode == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(ZorvProperty::get(*button, ZorvProperty::tranceAutoMode), s.mode);
        // The toggle state marks the binary mode alone; the property carries all three modes.
        EXPECT_EQ(button->getToggleState(), s.mode == 2);
        EXPECT_TRUE(button->getTooltip().startsWith(s.mode == 0   ? "AUTO RND: left-click"
                                                    : s.mode == 1 ? "AUTO RND Dynamic is active"
                                                                  : "AUTO RND Binary is active"));
    }
    // A change from elsewhere shows on the next tick.
    set("autoRandomise", 0.0f);
    p.timerCallback();
    EXPECT_EQ(ZorvProperty::get(*button, ZorvProperty::tranceAutoMode), 0);
}

TEST_F(DeepEditorTest, FillButtonsWriteTheirPatternsAndLeaveProbabilities)
{
    struct Case
    {
        int kind;
        bool right;
        std::function<float(int)> expected;
    };
    // Left click on kinds 2 and 3 ramps over all 16 steps, so index 4 of the rising one is 4 / 15.
    // A right click ramps over the eight even indices and silences the odd ones, so index 4 is 2 /
    // 7. Dividing by 15 and 7 makes the last step used reach exactly 1, or 0 when falling.
    const Case cases[] = {
        {0, false, [](int) { return 1.0f; }},
        {0, true, [](int) { return 0.0f; }},
        {1, false, [](int i) { return i % 2 == 0 ? 1.0f : 0.0f; }},
        {1, true, [](int i) { return i % 2 == 1 ? 1.0f : 0.0f; }},
        {2, false, [](int i) { return (float) i / 15.0f; }},
        {2, true, [](int i) { return i % 2 == 0 ? (float) (i / 2) / 7.0f : 0.0f; }},
        {3, false, [](int i) { return 1.0f - (float) i / 15.0f; }},
        {3, true, [](int i) { return i % 2 == 0 ? 1.0f - (float) (i / 2) / 7.0f : 0.0f; }},
    };
    show(0, EffectType::tranceGate);
    // No pattern contains 0.37, so a fill that also wrote the probabilities would show up on every
    // step.
    for (int i = 0; i < tranceGateSteps; ++i)
        set(tranceGateProbabilityParameterId(i), 0.37f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.kind) + (c.right ? " right" : " left"));
        auto* button = trance().getFillButton(c.kind);
        if (c.right)
            ZorvTest::pressAndRelease(*button, {5, 5}, juce::ModifierKeys::rightButtonModifier);
        else
            ZorvTest::pressAndRelease(*button, {5, 5}, juce::ModifierKeys::leftButtonModifier);
        for (int i = 0; i < tranceGateSteps; ++i)
        {
            EXPECT_NEAR(raw(tranceGateStepParameterId(i)), c.expected(i), 1e-3f) << "step " << i + 1;
            EXPECT_NEAR(raw(tranceGateProbabilityParameterId(i)), 0.37f, 1e-3f);
        }
    }
}

TEST_F(DeepEditorTest, ManualFillTurnsAutoRandomOffButKeepsBinary)
{
    auto& p = show(0, EffectType::tranceGate);
    trance().setAutoMode(2);
    trance().fillPattern(0, false);
    EXPECT_EQ(raw("autoRandomise"), 0.0f);
    // The binary flag stays behind, so it means nothing by itself: the mode reads as 0 whenever
    // auto random is off.
    EXPECT_EQ(raw("autoRandomiseBinary"), 1.0f);
    EXPECT_EQ(ZorvProperty::get(*trance().getAutoRandomButton(), ZorvProperty::tranceAutoMode), 0);

    // A stale click after the slot changed type does nothing.
    auto& stale = trance();
    processor->getSlotActions().setSlotEffectType(0, EffectType::comb, false);
    p.setSlot(0);
    ASSERT_EQ(p.getEffectType(), EffectType::comb);
    // The whole state is compared, so a write to any parameter of any slot is noticed. copyState()
    // brings the latest parameter values into the tree first.
    const auto before = tree().copyState().toXmlString();
    stale.fillPattern(0, false);
    stale.setAutoMode(1);
    stale.selectMode(3);
    EXPECT_EQ(tree().copyState().toXmlString(), before);
}

// The four buttons form two independent pairs, 0 and 1 for painting, 2 and 3 for gate length, with
// one button lit in each. The first pair is read back from the section and its pattern editor, the
// second from a parameter.
TEST_F(DeepEditorTest, ModeButtonsSetPaintAndGateLengthModes)
{
    auto& p = show(0, EffectType::tranceGate);
    EXPECT_TRUE(trance().getModeButton(0).getToggleState());
    EXPECT_TRUE(trance().getModeButton(2).getToggleState());
    trance().getModeButton(1).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(trance().getPaintMode(), 1);
    EXPECT_EQ(trance().getPattern()->getPaintMode(), 1);
    EXPECT_TRUE(trance().getModeButton(1).getToggleState());
    EXPECT_FALSE(trance().getModeButton(0).getToggleState());
    trance().getModeButton(3).triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(raw("gateLengthMode"), 1.0f);
    EXPECT_TRUE(trance().getModeButton(3).getToggleState());
    EXPECT_FALSE(trance().getModeButton(2).getToggleState());
    // The paint mode survives a rebuild of the pattern editor.
    p.setSlot(1);
    // Leaving the slot and coming back builds a new pattern editor, so the paint mode has to be
    // kept outside it and handed over again.
    p.setSlot(0);
    EXPECT_EQ(trance().getPattern()->getPaintMode(), 1);
}

// ---- Parameter access ----

TEST_F(DeepEditorTest, EachWriteIsOneGestureWithoutUndoTransaction)
{
    auto& p = show(1, EffectType::comb);
    // Counts gesture starts and ends. A host uses these pairs to group automation, so an unmatched
    // one would leave the parameter looking held.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override {}
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }
        int begins = 0, ends = 0;
    } gestures;
    auto* parameter = tree().getParameter(id("mix"));
    parameter->addListener(&gestures);
    const auto undoBefore = processor->getUndoManager().getUndoDescription();
    p.writeParameter("mix", 0.5f);
    p.writeParameter("mix", 0.25f);
    // The listener is a local object, so it must be removed before the test returns; the parameter
    // outlives it.
    parameter->removeListener(&gestures);
    EXPECT_EQ(gestures.begins, 2);
    EXPECT_EQ(gestures.ends, 2);
    EXPECT_FLOAT_EQ(p.readParameter("mix"), 0.25f);
    // The description of the current undo step is unchanged, so the writes opened no named
    // transaction of their own.
    EXPECT_EQ(processor->getUndoManager().getUndoDescription(), undoBefore);
    // Unknown parameters read as the fallback and are never written.
    EXPECT_EQ(p.readParameter("noSuchThing", 3.5f), 3.5f);
    p.writeParameter("noSuchThing", 1.0f);
}

// ---- Dice ----

TEST_F(DeepEditorTest, DiceNudgesOrRandomisesTheShownSlotAsOneUndoStep)
{
    auto& p = show(5, EffectType::resonator);
    auto& undo = processor->getUndoManager();
    // The left click nudges and has to be dispatched as a message. The right click randomises on
    // the press itself, so it needs no dispatch.
    p.getDice().triggerClick();
    zorv::test::dispatchPendingMessages();
    EXPECT_EQ(undo.getUndoDescription(), "Nudge RESONATOR");
    ZorvTest::pressAndRelease(p.getDice(), {5, 5}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(undo.getUndoDescription(), "Randomise RESONATOR");
    EXPECT_TRUE(p.getDice().getTooltip().startsWith("The Deep Edit dice randomises"));

    // A locked slot is left alone by both buttons.
    setParameterNotifyingHost(tree(), slotLockParameterId(5), 1.0f);
    const auto state = tree().copyState().toXmlString();
    ZorvTest::pressAndRelease(p.getDice(), {5, 5}, juce::ModifierKeys::rightButtonModifier);
    // Calling the handler directly tests the left action at once, without waiting for a posted
    // click.
    p.getDice().onClick();
    EXPECT_EQ(tree().copyState().toXmlString(), state);

    auto& gate = show(0, EffectType::tranceGate);
    EXPECT_TRUE(gate.getDice().getTooltip().startsWith("Trance Gate Deep Edit randomisation"));
}

// ---- Timer ----

TEST_F(DeepEditorTest, SteadyStateRebuildsAndRepaintsNothing)
{
    for (int type : {EffectType::comb, EffectType::afterimageDelay, EffectType::granularDelay, EffectType::tranceGate,
                     EffectType::barberpolePhaser, EffectType::timeSlicer, EffectType::multibandPanner})
    {
        SCOPED_TRACE(effectTypeId(type));
        auto& p = show(0, type);
        if (type == EffectType::multibandPanner)
            set("mode", 1.0f);
        // These ticks use up the changes that come from setting the type and mode, so that
        // counting starts from a page at rest.
        p.timerCallback();
        p.timerCallback();
        const int rebuilds = p.getRebuildCount();
        int repaints = 0;
        zorv::test::countRepaints(p, repaints);
        for (int tick = 0; tick < 5; ++tick)
            p.timerCallback();
        EXPECT_EQ(p.getRebuildCount(), rebuilds);
        EXPECT_EQ(repaints, 0);
        // The counter refers to a local variable of this loop pass, so it is taken off the page
        // before that variable goes away.
        p.setCachedComponentImage(nullptr);
    }
}

TEST_F(DeepEditorTest, ConstructionShowsTheProcessorsSelectedSlot)
{
    processor->getSlotActions().setSlotEffectType(6, EffectType::phaser, false);
    processor->getSlotActions().setSelectedSlot(6);
    DeepEditor p(tree(), *processor);
    EXPECT_EQ(p.getSlot(), 6);
    EXPECT_EQ(p.getEffectType(), EffectType::phaser);
    // The constructor must go straight to the selected slot. Opening on another slot first and
    // then switching would count two rebuilds.
    EXPECT_EQ(p.getRebuildCount(), 1);
    EXPECT_EQ(live().slotEffectType(60), live().slotEffectType(9));
}

TEST_F(DeepEditorTest, PhaseTapFollowsTheSlotsEffect)
{
    processor->getSlotActions().setSlotEffectType(4, EffectType::barberpolePhaser, false);
    processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    float last = live().slotDisplayPhase(4);
    bool moved = false;
    for (int block = 0; block < 40; ++block)
    {
        // processBlock() works in place, so the last block's output would otherwise be fed back
        // in. The input is silent throughout, which shows that the phase runs without a signal.
        buffer.clear();
        processor->processBlock(buffer, midi);
        const float phase = live().slotDisplayPhase(4);
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
        // Forty blocks of 512 samples are about 0.43 seconds at 48 kHz. One visible step is
        // enough, and a wrap from near 1 back to 0 counts as movement too.
        moved = moved || std::abs(phase - last) > 1e-6f;
        last = phase;
    }
    EXPECT_TRUE(moved);
    // Effects without a phase show none; a slot index past the end reads the last slot.
    EXPECT_EQ(live().slotDisplayPhase(1), 0.0f);
    EXPECT_EQ(live().slotDisplayPhase(42), live().slotDisplayPhase(9));
    processor->releaseResources();
}

TEST(DeepEditorLifetime, EditorsOpenAndCloseOnEveryKindOfPage)
{
    ZorvTheme::resetColourTables();
    const int types[] = {EffectType::tranceGate, EffectType::barberpolePhaser, EffectType::multibandPanner,
                         EffectType::granularDelay, EffectType::afterimageDelay, EffectType::timeSlicer};
    // Twelve passes take each of the six types through two different slots, with a new processor
    // and editor each time. The next type in the list is the one swapped in.
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        SCOPED_TRACE(cycle);
        auto processor = std::make_unique<ZorvVeskAudioProcessor>();
        const int type = types[cycle % 6];
        processor->getSlotActions().setSlotEffectType(cycle % 10, type, false);
        processor->getSlotActions().setSelectedSlot(cycle % 10);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
        auto* zorvEditor = dynamic_cast<ZorvVeskAudioProcessorEditor*>(editor.get());
        ASSERT_NE(zorvEditor, nullptr);
        EXPECT_EQ(zorvEditor->getDeepEditor().getEffectType(), type);
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g(image);
            // This paints the editor with all its children, so the deep editor page runs its
            // drawing code without a window on screen.
            editor->paintEntireComponent(g, true);
        }
        // A type swap through the rack while the page is open.
        processor->getSlotActions().setSlotEffectType(cycle % 10, types[(cycle + 1) % 6], true);
        // The change is made in the processor, behind the editor's back. Refreshing the rack has
        // to bring the open page to the new type as well, without waiting for a timer.
        zorvEditor->getEffectRack().refreshCards();
        EXPECT_EQ(zorvEditor->getDeepEditor().getEffectType(), types[(cycle + 1) % 6]);
        zorv::test::dispatchPendingMessages();
        // The editor refers to its processor, so it must be gone first. The messages were
        // dispatched just before, while their targets were still alive.
        editor.reset();
        processor.reset();
    }
    // Messages left over from the last teardown are delivered here, after editor and processor are
    // gone, so one that still used either would fail inside this test.
    zorv::test::dispatchPendingMessages();
}
} // namespace
