/*
 * Runs noise through a real processor with a Barberpole Phaser in one slot and checks that the
 * phase display follows it. Data goes one way: audio blocks move the phase in the slot chain,
 * timerCallback takes it over into the display and asks for a repaint if the picture would change,
 * and paint draws from it. The tests call timerCallback by hand, so they decide how much audio
 * lies between two ticks. Parameters are set either through the host or straight into their raw
 * values, and readLook shows what the display makes of them.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/BarberpolePhaseDisplay.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/ShownDisplay.h"
#include "tests/support/SnapshotHelpers.h"

#include <cmath>
#include <memory>

namespace
{
// Slots count from zero, so this is the fourth.
constexpr int poleSlot = 3;

using ShownPhaseDisplay = zorv::test::OnScreen<BarberpolePhaseDisplay>;

// A prepared processor whose fourth slot holds a Barberpole Phaser sweeping at its fastest free rate.
class BarberpoleDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The colour tables are static and outlive a test, and the expected colours below are
        // looked up in them, so each test starts from the reset tables.
        ZorvTheme::resetColourTables();
        processor->getSlotActions().setSlotEffectType(poleSlot, EffectType::barberpolePhaser, false);
        processor->prepareToPlay(48000.0, 512);
        set("rate", 6.66f);
        set("mix", 1.0f);
    }

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }
    juce::String id(const char* p) const { return slotParameterId(poleSlot, EffectType::barberpolePhaser, p); }
    void set(const char* p, float value) { setParameterNotifyingHost(tree(), id(p), value); }
    // Stored states and modulation can hold values the host range never gives.
    void setRaw(const char* p, float value) { tree().getRawParameterValue(id(p))->store(value); }
    float raw(const char* p) { return tree().getRawParameterValue(id(p))->load(); }

    // Each block is 512 samples, about 10.7 ms at 48 kHz. The noise generator is seeded anew on
    // each call, so the input repeats from run to run and stays within -0.1 to 0.1.
    void runBlocks(int count)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        juce::Random noise(7);
        for (int b = 0; b < count; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(ch, i, noise.nextFloat() * 0.2f - 0.1f);
            processor->processBlock(buffer, midi);
        }
    }

    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
};

// Phase change between two readings, wrapped to -0.5..0.5 cycles.
float phaseStep(float from, float to)
{
    // From 0.95 to 0.02 the difference is -0.93; taking off its nearest whole number, -1, leaves a
    // step of 0.07 forward. Steps above half a cycle would read as the other direction, so
    // readings must lie closer together than that.
    float d = to - from;
    return d - std::round(d);
}
} // namespace

TEST_F(BarberpoleDisplayTest, FollowsTheRunningPhaseInBothDirections)
{
    ShownPhaseDisplay display(tree(), *processor, poleSlot);
    display.setSize(310, 120);

    for (const bool up : {true, false})
    {
        SCOPED_TRACE(up ? "up" : "down");
        set("direction", up ? 1.0f : 0.0f);
        runBlocks(20); // the rate has settled
        // The first tick after the change only sets the starting point, so the settling blocks do
        // not count as a step.
        display.timerCallback();
        float last = display.getShownPhase();
        int moves = 0;
        for (int tick = 0; tick < 12; ++tick)
        {
            // One block for each tick makes the distance between two readings the movement of
            // exactly one block.
            runBlocks(1);
            display.timerCallback();
            const float now = display.getShownPhase();
            EXPECT_FLOAT_EQ(now, processor->getSlotChain().getSlotDisplayPhase(poleSlot));
            EXPECT_GE(now, 0.0f);
            EXPECT_LT(now, 1.0f);
            // 512 samples at 6.66 Hz: 0.071 of a cycle per block, forward when up.
            EXPECT_NEAR(phaseStep(last, now), (up ? 1.0f : -1.0f) * 6.66f * 512.0f / 48000.0f, 0.004f);
            moves += std::abs(phaseStep(last, now)) > 0.0f ? 1 : 0;
            last = now;
        }
        EXPECT_EQ(moves, 12);
        EXPECT_EQ(display.readLook().ascending, up);
    }
}

TEST_F(BarberpoleDisplayTest, ReadsItsParametersWithinTheirDrawingRanges)
{
    BarberpolePhaseDisplay display(tree(), *processor, poleSlot);
    // A -1 in the stages or feedback column means that the case does not check that value. Stages
    // are rounded and held to 4 to 16. Feedback loses its sign and is scaled so that 0.9 is full:
    // 0.45 gives 0.5, and 3.0 stops at 1. Direction counts as up from 0.5.
    const struct
    {
        const char* parameter;
        float value;
        int stages;
        float feedbackAmount;
        bool ascending;
    } cases[] = {
        {"stages", 2.0f, 4, -1, true},   {"stages", 20.0f, 16, -1, true}, {"stages", 9.4f, 9, -1, true},
        {"feedback", -0.9f, -1, 1.0f, true}, {"feedback", 0.9f, -1, 1.0f, true}, {"feedback", 0.45f, -1, 0.5f, true},
        {"feedback", 3.0f, -1, 1.0f, true},  {"direction", 0.4f, -1, -1, false}, {"direction", 0.5f, -1, -1, true},
    };
    for (const auto& c : cases)
    {
        // Values stay set from case to case, so the direction cases come last; the earlier rows
        // expect the direction the slot starts with.
        setRaw(c.parameter, c.value);
        const auto look = display.readLook();
        if (c.stages >= 0)
        {
            EXPECT_EQ(look.stages, c.stages) << c.value;
        }
        if (c.feedbackAmount >= 0.0f)
        {
            EXPECT_NEAR(look.feedbackAmount, c.feedbackAmount, 1.0e-6f) << c.value;
        }
        EXPECT_EQ(look.ascending, c.ascending) << c.parameter << " " << c.value;
    }

    setRaw("depth", 3.0f);
    setRaw("spread", 0.1f);
    EXPECT_EQ(display.readLook().depth, 1.0f);
    EXPECT_EQ(display.readLook().spread, 0.5f);

    // These widths fit one segment for each 5 pixels with at least 40: 300 gives 60, while 100
    // would give 20 and is raised.
    EXPECT_EQ(BarberpolePhaseDisplay::waveSegments(200.0f), 40);
    EXPECT_EQ(BarberpolePhaseDisplay::waveSegments(300.0f), 60);
    EXPECT_EQ(BarberpolePhaseDisplay::waveSegments(100.0f), 40);

    // Full feedback gives odd waves the purple mix at 46 %; even waves stay cyan.
    const auto cyan = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    const auto odd = BarberpolePhaseDisplay::waveColour(1, 1.0f);
    // The alpha bits are filled in so that this compares colour alone; the alpha follows
    // separately, 46 % of 255 being 117.
    EXPECT_EQ(odd.getARGB() | 0xff000000u, ZorvTheme::mapColour(0xff9a70ff).getARGB());
    EXPECT_EQ(odd.getAlpha(), 117);
    // Without feedback an odd wave is cyan at alpha 51, so feedback changes both its colour and
    // its strength.
    EXPECT_EQ(BarberpolePhaseDisplay::waveColour(3, 0.0f).getARGB(), cyan.withAlpha((juce::uint8) 51).getARGB());
    EXPECT_EQ(BarberpolePhaseDisplay::waveColour(2, 1.0f).getARGB(), cyan.withAlpha((juce::uint8) 0x45).getARGB());
}

TEST_F(BarberpoleDisplayTest, LeftAndRightClicksTurnTheDirectionAndAMiddleClickDoesNot)
{
    ShownPhaseDisplay display(tree(), *processor, poleSlot);
    display.setSize(210, 100);
    set("direction", 0.0f);
    // The steps build on each other: left takes the direction from 0 to 1, right takes it back to
    // 0, and the middle click must leave that 0 alone.
    ZorvTest::pressAndRelease(display, {50.0f, 50.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(raw("direction"), 1.0f);
    ZorvTest::pressAndRelease(display, {50.0f, 50.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(raw("direction"), 0.0f);
    ZorvTest::pressAndRelease(display, {50.0f, 50.0f}, juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ(raw("direction"), 0.0f);
    EXPECT_TRUE(display.getTooltip().contains("toggle the Barberpole direction"));
}

TEST_F(BarberpoleDisplayTest, TheTimerRepaintsOnlyWhenThePhaseFeedbackOrDirectionMoved)
{
    ShownPhaseDisplay display(tree(), *processor, poleSlot);
    display.setSize(210, 100);
    display.setVisible(true);
    int repaints = 0;
    // The component takes ownership of the counter, which writes to the local variable; the count
    // is then cleared so that requests made during setup are left out.
    display.setCachedComponentImage(new zorv::test::RepaintCounter(repaints));
    repaints = 0;

    // The first tick repaints because nothing has been taken over from the processor yet.
    display.timerCallback();
    EXPECT_EQ(repaints, 1);
    repaints = 0;
    display.timerCallback();
    display.timerCallback();
    EXPECT_EQ(repaints, 0) << "no audio, nothing moves";

    const struct
    {
        const char* parameter;
        float value;
        bool repaints;
    } changes[] = {{"feedback", 0.5f, true},  {"feedback", 0.5004f, false}, {"direction", 0.0f, true},
                   {"depth", 0.3f, false},    {"stages", 12.0f, false},      {"spread", 3.0f, false}};
    // The changes add up in this order: feedback goes to 0.5, then moves by only 0.0004, too
    // little to count. Depth, stages and spread do not bring a repaint from the timer by
    // themselves.
    for (const auto& c : changes)
    {
        setRaw(c.parameter, c.value);
        repaints = 0;
        display.timerCallback();
        EXPECT_EQ(repaints > 0, c.repaints) << c.parameter << " " << c.value;
    }

    runBlocks(2);
    repaints = 0;
    display.timerCallback();
    EXPECT_EQ(repaints, 1) << "the running sweep moves the picture";

    // The phase does move in the next two blocks, so the missing repaint comes from the display
    // being hidden.
    display.showing = false;
    runBlocks(2);
    repaints = 0;
    display.timerCallback();
    EXPECT_EQ(repaints, 0);
}

TEST_F(BarberpoleDisplayTest, ASlotWithoutAPhaserShowsPhaseZeroAndStandsStill)
{
    processor->getSlotActions().setSlotEffectType(poleSlot, EffectType::flange, false);
    ShownPhaseDisplay display(tree(), *processor, poleSlot);
    // Audio runs on purpose: a phaser in this slot would have moved the phase by now.
    runBlocks(4);
    display.timerCallback();
    EXPECT_EQ(display.getShownPhase(), 0.0f);
    EXPECT_EQ(display.readLook().phase, 0.0f);
}

TEST_F(BarberpoleDisplayTest, PaintsTheWavesTheMarkerAndTheDirectionBothWays)
{
    ZorvLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    // Declared after the look, so it runs first on leaving and the default no longer points to the
    // look when that is destroyed. The display, declared later still, is already gone by then.
    const auto restoreDefault = juce::ErasedScopeGuard([] { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); });
    ZorvTest::useTestFont();

    ShownPhaseDisplay display(tree(), *processor, poleSlot);
    constexpr int width = 420, height = 130;
    display.setSize(width, height);
    set("feedback", 0.7f);
    set("stages", 10.0f);
    const auto cyan = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);

    juce::Image pictures[2];
    for (const bool up : {true, false})
    {
        set("direction", up ? 1.0f : 0.0f);
        runBlocks(up ? 9 : 14);
        display.timerCallback();
        const float phase = display.getShownPhase();
        const auto picture = zorv::test::paintComponent(display);
        pictures[up ? 0 : 1] = picture;
        ASSERT_TRUE(zorv::test::writeSnapshot(picture, up ? "barberpole-phase-ascending.png"
                                                          : "barberpole-phase-descending.png")
                        .existsAsFile());

        // The marker stands at the phase, below the reach of the waves.
        const float innerWidth = (float) width - 10.0f, innerHeight = (float) height - 10.0f;
        // The panel is inset by 5 pixels on each side, so phase 0 stands at x 5 and phase 0.5 at
        // 410 * 0.5 + 5 = 210. The probe row is y 120, five pixels above the panel's lower edge.
        const int markerX = juce::roundToInt(innerWidth * phase + 5.0f);
        const int probeY = juce::roundToInt(innerHeight + 0.0f);
        EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(markerX, probeY), cyan, 30)) << phase;
        // Six pixels to the right the cyan must be gone even under a wider tolerance, which shows
        // a narrow line and not a filled area.
        EXPECT_FALSE(zorv::test::nearRgb(picture.getPixelAt(markerX + 6, probeY), cyan, 60));
        // The panel's outline frames it; outside the panel the picture stays clear.
        EXPECT_EQ(picture.getPixelAt(1, 1).getAlpha(), 0);
        EXPECT_GT(picture.getPixelAt(width / 2, 5).getAlpha(), 0);
    }

    // The two directions draw different fields and different labels.
    int differing = 0;
    // Every second pixel in both directions is compared, 210 by 65 or 13650 samples, so the limit
    // of 500 asks for a little under 4 % of them to differ.
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2)
            differing += pictures[0].getPixelAt(x, y) != pictures[1].getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 500);
}
