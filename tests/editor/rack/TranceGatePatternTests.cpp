#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/TranceGatePattern.h"
#include "model/EffectParameterCatalogue.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/modulation/ModDisplayTestFixture.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/ShownDisplay.h"
#include "tests/support/SnapshotHelpers.h"
#include "tests/support/TransportHelpers.h"

#include <cmath>
#include <memory>
#include <set>

namespace
{
constexpr int gateSlot = 2;

using ShownPattern = zorv::test::OnScreen<TranceGatePattern>;

// Counts the host gestures the painter opens on the sixteen step levels and probabilities.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    GestureCounter(juce::AudioProcessorValueTreeState& tree, int slot)
    {
        for (int i = 0; i < tranceGateSteps; ++i)
            for (const char* id : {tranceGateStepParameterId(i), tranceGateProbabilityParameterId(i)})
                if (auto* p = tree.getParameter(slotParameterId(slot, EffectType::tranceGate, id)))
                {
                    p->addListener(this);
                    watched.push_back(p);
                }
    }
    ~GestureCounter() override
    {
        for (auto* p : watched)
            p->removeListener(this);
    }
    int gestures = 0;

private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { gestures += starting ? 1 : 0; }
    std::vector<juce::AudioProcessorParameter*> watched;
};

class TranceGatePatternTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZorvTheme::resetColourTables();
        processor->getSlotActions().setSlotEffectType(gateSlot, EffectType::tranceGate, false);
    }

    juce::AudioProcessorValueTreeState& tree() { return processor->getParameterTree(); }
    juce::String id(const char* parameter) const { return slotParameterId(gateSlot, EffectType::tranceGate, parameter); }
    float raw(const char* parameter) { return tree().getRawParameterValue(id(parameter))->load(); }
    void set(const char* parameter, float value) { setParameterNotifyingHost(tree(), id(parameter), value); }
    float level(int step) { return raw(tranceGateStepParameterId(step)); }
    float probability(int step) { return raw(tranceGateProbabilityParameterId(step)); }
    void setLevels(float value)
    {
        for (int i = 0; i < tranceGateSteps; ++i)
            set(tranceGateStepParameterId(i), value);
    }

    std::unique_ptr<ZorvVeskAudioProcessor> processor = std::make_unique<ZorvVeskAudioProcessor>();
};

juce::MouseEvent pressAt(juce::Component& c, int x, int y, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
{
    return ZorvTest::mouseEventAt(c, {(float) x, (float) y}, juce::ModifierKeys(button));
}
} // namespace

TEST(TranceGatePatternGeometry, StepsFollowTheWidthWithAFloorOfFourPixels)
{
    const struct
    {
        int width, height;
        int innerWidth, innerHeight, stepWidth, stride;
    } cases[] = {
        {100, 120, 88, 108, 4, 7}, // 43 / 16 = 2, held at 4
        {400, 160, 388, 148, 21, 24},
        {533, 100, 521, 88, 29, 32},
        {12, 12, 0, 0, 4, 7},
        {5, 3, 0, 0, 4, 7}, // (0 - 45) / 16 rounds toward zero: still 4
    };
    for (const auto& c : cases)
    {
        const auto g = TranceGatePattern::geometryFor(c.width, c.height);
        EXPECT_EQ(g.innerWidth, c.innerWidth) << c.width;
        EXPECT_EQ(g.innerHeight, c.innerHeight) << c.height;
        EXPECT_EQ(g.stepWidth, c.stepWidth) << c.width;
        EXPECT_EQ(g.stride, c.stride) << c.width;
        EXPECT_EQ(g.step(3), juce::Rectangle<int>(6 + 3 * c.stride, 6, c.stepWidth, c.innerHeight));
        // Wide enough for the floor not to bite, the last column ends inside the 6-pixel margin.
        if ((c.innerWidth - 45) / 16 >= 4)
        {
            EXPECT_LE(g.step(15).getRight(), c.width - 6) << c.width;
        }
    }
}

TEST_F(TranceGatePatternTest, PaintingSetsTheStepUnderThePointerFromTheTopRowToZeroAtTheBottom)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112); // inner height 100, stride 24
    const auto stride = TranceGatePattern::geometryFor(400, 112).stride;

    const struct
    {
        int x, y;
        int step;
        float value;
    } cases[] = {
        {6, 6, 0, 1.0f},                            // top row
        {6, 0, 0, 1.0f},                            // above: held to the top row
        {6 + 5 * stride + 3, 105, 5, 0.0f},         // the lowest row switches the step off
        {6 + 7 * stride, 400, 7, 0.0f},             // below: held to the lowest row
        {6 + 9 * stride, 6 + 99 / 2, 9, 1.0f - 49.0f / 99.0f}, // middle
        {6 + 2 * stride, 6 + 99 / 4, 2, 1.0f - 24.0f / 99.0f},
        {-50, 80, 0, 1.0f - 74.0f / 99.0f},          // left of the columns: the first
        {5000, 30, 15, 1.0f - 24.0f / 99.0f},        // right of them: the last
        {6 + stride - 1, 55, 0, 1.0f - 49.0f / 99.0f}, // the gap belongs to the step on its left
    };
    for (const auto& c : cases)
    {
        setLevels(0.5f);
        pattern.paintAt({c.x, c.y});
        EXPECT_NEAR(level(c.step), c.value, 0.0006f) << c.x << ", " << c.y;
        for (int i = 0; i < tranceGateSteps; ++i)
            if (i != c.step)
            {
                EXPECT_FLOAT_EQ(level(i), 0.5f) << "step " << i << " untouched";
            }
    }
}

TEST_F(TranceGatePatternTest, EachModePaintsOnlyItsOwnParametersAndVelocityStopsAutoRandom)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112);
    const int x4 = 6 + 4 * TranceGatePattern::geometryFor(400, 112).stride + 2;
    set("autoRandomise", 1.0f);
    set(tranceGateStepParameterId(4), 0.7f);

    pattern.setPaintMode(1);
    EXPECT_TRUE(pattern.getTooltip().startsWith("PROBABILITY PAINT:"));
    pattern.paintAt({x4, 105});
    EXPECT_FLOAT_EQ(probability(4), 0.0f);
    EXPECT_FLOAT_EQ(level(4), 0.7f) << "probability painting leaves the level";
    EXPECT_EQ(raw("autoRandomise"), 1.0f) << "and the automatic randomiser";

    pattern.setPaintMode(0);
    EXPECT_TRUE(pattern.getTooltip().startsWith("VELOCITY PAINT:"));
    pattern.paintAt({x4, 6});
    EXPECT_FLOAT_EQ(level(4), 1.0f);
    EXPECT_FLOAT_EQ(probability(4), 0.0f) << "velocity painting leaves the probability";
    EXPECT_EQ(raw("autoRandomise"), 0.0f) << "painting a velocity stops the automatic randomiser";

    pattern.setPaintMode(7);
    EXPECT_EQ(pattern.getPaintMode(), 1);
    pattern.setPaintMode(-3);
    EXPECT_EQ(pattern.getPaintMode(), 0);
}

TEST_F(TranceGatePatternTest, AnyButtonPaintsAndAFastDragFillsEveryStepItCrosses)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112);
    const int stride = TranceGatePattern::geometryFor(400, 112).stride;
    const auto centre = [stride](int step) { return 6 + step * stride + stride / 2; };

    // A right press paints too.
    setLevels(0.0f);
    pattern.mouseDown(pressAt(pattern, centre(0), 6, juce::ModifierKeys::rightButtonModifier));
    pattern.mouseUp(pressAt(pattern, centre(0), 6));
    EXPECT_FLOAT_EQ(level(0), 1.0f);

    // From step 3 to step 11 in one drag event, top row: steps 3..11 on, none skipped, no other.
    setLevels(0.0f);
    const auto down = pressAt(pattern, centre(3), 6);
    pattern.mouseDown(down);
    pattern.mouseDrag(down.withNewPosition(juce::Point<float>((float) centre(11), 6.0f)));
    pattern.mouseUp(down);
    for (int i = 0; i < tranceGateSteps; ++i)
        EXPECT_FLOAT_EQ(level(i), i >= 3 && i <= 11 ? 1.0f : 0.0f) << "step " << i;

    // Backwards and downhill: every crossed step takes the height of the line where it crosses.
    setLevels(0.5f);
    const auto back = pressAt(pattern, centre(15), 6);
    pattern.mouseDown(back);
    pattern.mouseDrag(back.withNewPosition(juce::Point<float>((float) centre(0), 105.0f)));
    for (int i = 0; i < tranceGateSteps; ++i)
    {
        const float expected = (float) i / 15.0f;
        EXPECT_NEAR(level(i), expected, 0.04f) << "step " << i;
        if (i > 0)
        {
            EXPECT_GT(level(i), level(i - 1)) << "step " << i;
        }
    }
    EXPECT_FLOAT_EQ(level(0), 0.0f);

    // Without a press first a drag paints nothing.
    pattern.mouseUp(back);
    setLevels(0.5f);
    pattern.mouseDrag(back.withNewPosition(juce::Point<float>((float) centre(8), 6.0f)));
    EXPECT_FLOAT_EQ(level(8), 0.5f);
}

TEST_F(TranceGatePatternTest, ADragPaintsOnePointPerStrideAndAtMostSixtyFour)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(100, 312); // stride 7, inner height 300: every pixel of height is its own value
    const struct
    {
        int dx, dy;
        int points;
    } cases[] = {{200, 200, 30}, {21, 20, 4}, {0, 40, 1}, {-70, 30, 11}, {1000, 290, 64}};
    for (const auto& c : cases)
    {
        setLevels(0.5f);
        const int x = c.dx < 0 ? 90 : 6;
        const auto down = pressAt(pattern, x, 6);
        pattern.mouseDown(down);
        GestureCounter counter(tree(), gateSlot);
        pattern.mouseDrag(down.withNewPosition(juce::Point<float>((float) (x + c.dx), (float) (6 + c.dy))));
        pattern.mouseUp(down);
        EXPECT_EQ(counter.gestures, c.points) << c.dx;
    }
}

TEST_F(TranceGatePatternTest, TheTimerRepaintsOnlyWhenSomethingShownMoved)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112);
    pattern.setVisible(true);
    int repaints = 0;
    pattern.setCachedComponentImage(new zorv::test::RepaintCounter(repaints));
    repaints = 0;

    pattern.timerCallback();
    EXPECT_EQ(repaints, 1) << "the first tick takes everything in";
    repaints = 0;
    for (int i = 0; i < 5; ++i)
        pattern.timerCallback();
    EXPECT_EQ(repaints, 0) << "a steady pattern repaints nothing";

    const struct
    {
        const char* parameter;
        float value;
        bool repaints;
    } changes[] = {
        {"step05", 0.5f, true},  {"step05", 0.5002f, false}, {"prob09", 0.3f, true},   {"stepLength", 0.4f, true},
        {"stepLength", 0.4004f, false}, {"gateLengthMode", 1.0f, true}, {"depth", 0.2f, false}, {"mix", 0.7f, false},
    };
    for (const auto& c : changes)
    {
        tree().getRawParameterValue(id(c.parameter))->store(c.value);
        repaints = 0;
        pattern.timerCallback();
        EXPECT_EQ(repaints > 0, c.repaints) << c.parameter << " " << c.value;
    }

    // While the gate randomises, every tick repaints; the tick after it stops once more.
    set("autoRandomise", 1.0f);
    repaints = 0;
    pattern.timerCallback();
    pattern.timerCallback();
    EXPECT_EQ(repaints, 2);
    set("autoRandomise", 0.0f);
    repaints = 0;
    pattern.timerCallback();
    pattern.timerCallback();
    EXPECT_EQ(repaints, 1);

    // Off screen the timer reads nothing.
    pattern.showing = false;
    set("step01", 0.25f);
    repaints = 0;
    pattern.timerCallback();
    EXPECT_EQ(repaints, 0);
}

namespace
{
// A prepared processor whose gate slot runs under a playing transport.
class RunningGateTest : public TranceGatePatternTest
{
protected:
    void SetUp() override
    {
        TranceGatePatternTest::SetUp();
        processor->setPlayHead(&transport);
        processor->prepareToPlay(48000.0, 512);
        transport.playing = true;
    }
    void TearDown() override { processor->setPlayHead(nullptr); }

    // One block at 120 BPM: a sixteenth-note step is 6000 samples, about twelve blocks.
    void runBlocks(int count)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            transport.advance(512, 48000.0);
        }
    }

    zorv::test::TestTransport transport;
};
} // namespace

TEST_F(RunningGateTest, TheEditorFollowsTheStepAndTheLevelsTheGatePlays)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112);

    std::set<int> seen;
    for (int tick = 0; tick < 40; ++tick)
    {
        runBlocks(3); // 32 ms of audio per 50 ms tick is enough to move on
        pattern.timerCallback();
        EXPECT_EQ(pattern.getShownStep(), processor->getSlotChain().getSlotDisplayStep(gateSlot));
        seen.insert(pattern.getShownStep());
    }
    // 120 blocks of 512 samples: ten sixteenth steps of the sixteen-step pattern.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // The stored pattern shows while the gate plays it.
    for (int i = 0; i < tranceGateSteps; ++i)
        EXPECT_FLOAT_EQ(pattern.displayedLevel(i), level(i));

    // Randomising during playback: the levels come from the effect, not from the stored steps.
    set("autoRandomise", 1.0f);
    runBlocks(20);
    int differing = 0;
    for (int i = 0; i < tranceGateSteps; ++i)
    {
        EXPECT_FLOAT_EQ(pattern.displayedLevel(i),
                        juce::jlimit(0.0f, 1.0f, processor->getSlotChain().getSlotDisplayStepLevel(gateSlot, i)));
        differing += std::abs(pattern.displayedLevel(i) - level(i)) > 0.01f ? 1 : 0;
    }
    EXPECT_GT(differing, 0);

    // Stopped, the stored pattern is shown again.
    transport.playing = false;
    runBlocks(1);
    for (int i = 0; i < tranceGateSteps; ++i)
        EXPECT_FLOAT_EQ(pattern.displayedLevel(i), level(i));
}

TEST_F(RunningGateTest, ASlotWithoutAGateShowsNoStepAndSilentLiveLevels)
{
    ShownPattern pattern(tree(), *processor, gateSlot);
    pattern.setSize(400, 112);
    processor->getSlotActions().setSlotEffectType(gateSlot, EffectType::flange, false);
    set("autoRandomise", 1.0f);
    runBlocks(30);
    pattern.timerCallback();
    EXPECT_EQ(pattern.getShownStep(), -1);
    for (int i = 0; i < tranceGateSteps; ++i)
        EXPECT_FLOAT_EQ(pattern.displayedLevel(i), 0.0f) << i;
}

namespace
{
juce::Colour pixel(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(juce::roundToInt(x), juce::roundToInt(y));
}
} // namespace

TEST_F(RunningGateTest, PaintsTheColumnsTheGateLinesAndThePlayingStep)
{
    ZorvLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    const auto restoreDefault = juce::ErasedScopeGuard([] { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); });
    ShownPattern pattern(tree(), *processor, gateSlot);
    constexpr int width = 533, height = 172;
    pattern.setSize(width, height);
    const auto g = TranceGatePattern::geometryFor(width, height);
    const auto accent = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    const auto purple = ZorvTheme::mapColour(0xff8e63ff, ZorvTheme::purpleRole).brighter(0.28f);
    const auto lineAt = [&](const juce::Image& image, float x)
    { return zorv::test::nearRgb(pixel(image, x, (float) g.innerHeight), accent, 24); };

    // Idle: the stored pattern (every fourth step on, full probability), stopped.
    transport.playing = false;
    runBlocks(1);
    pattern.timerCallback();
    const auto idle = zorv::test::paintComponent(pattern);
    ASSERT_TRUE(zorv::test::writeSnapshot(idle, "trance-gate-pattern-idle.png").existsAsFile());

    // Painting: a probability ramp drawn over the steps, some velocities painted away.
    pattern.setPaintMode(1);
    const auto down = pressAt(pattern, 6 + g.stride / 2, height - 7);
    pattern.mouseDown(down);
    pattern.mouseDrag(down.withNewPosition(juce::Point<float>((float) (6 + 15 * g.stride + g.stride / 2), 6.0f)));
    pattern.mouseUp(down);
    pattern.setPaintMode(0);
    pattern.paintAt({6 + 8 * g.stride + 2, height - 7});
    set("step03", 0.6f);
    set("step07", 0.35f);
    set("step12", 0.8f);
    pattern.setPaintMode(1);
    pattern.timerCallback();
    const auto painting = zorv::test::paintComponent(pattern);
    ASSERT_TRUE(zorv::test::writeSnapshot(painting, "trance-gate-pattern-painting.png").existsAsFile());
    EXPECT_FLOAT_EQ(level(8), 0.0f);

    // Live: six steps, steps 0 and 3 on, NEXT GATE, half-length gates; playing.
    setLevels(0.0f);
    for (int i = 0; i < tranceGateSteps; ++i)
        set(tranceGateProbabilityParameterId(i), 1.0f);
    set("step01", 1.0f);
    set("step04", 0.75f);
    set("patternLength", 3.0f);
    set("gateLengthMode", 1.0f);
    set("stepLength", 0.5f);
    pattern.setPaintMode(0);
    transport.playing = true;
    runBlocks(14); // into the second step
    pattern.timerCallback();
    const int playing = pattern.getShownStep();
    ASSERT_EQ(playing, 1);
    const auto live = zorv::test::paintComponent(pattern);
    ASSERT_TRUE(zorv::test::writeSnapshot(live, "trance-gate-pattern-live.png").existsAsFile());

    const float stride = (float) g.stride;
    // The playing step's strip at the top of its column is the bright purple; the others are not.
    const auto strip = [&](int step) { return pixel(live, (float) g.step(step).getCentreX(), 8.0f); };
    EXPECT_TRUE(zorv::test::nearRgb(strip(1), purple, 16));
    EXPECT_FALSE(zorv::test::nearRgb(strip(2), purple, 60));
    // Each gate reaches to 1.5 strides (to the next active step, halved).
    EXPECT_TRUE(lineAt(live, 7.0f + 0.2f * stride));
    EXPECT_TRUE(lineAt(live, 7.0f + 1.4f * stride));
    EXPECT_FALSE(lineAt(live, 7.0f + 1.7f * stride));
    EXPECT_TRUE(lineAt(live, 7.0f + 3.2f * stride));
    EXPECT_TRUE(lineAt(live, 7.0f + 4.4f * stride));
    EXPECT_FALSE(lineAt(live, 7.0f + 4.7f * stride));

    // With step 4 alone the gate spans three strides, past the sixth step's end and round to the start.
    set("step01", 0.0f);
    const auto wrapped = zorv::test::paintComponent(pattern);
    ASSERT_TRUE(zorv::test::writeSnapshot(wrapped, "trance-gate-pattern-wrapped.png").existsAsFile());
    const float end = 6.0f * stride + 3.0f;
    EXPECT_TRUE(lineAt(wrapped, end - 2.0f));
    EXPECT_TRUE(lineAt(wrapped, 7.0f)) << "the rest of the gate starts again at the left";
    EXPECT_FALSE(lineAt(wrapped, 14.0f));
    EXPECT_FALSE(lineAt(wrapped, 7.0f + 7.0f * stride)) << "nothing past the pattern";

    // STEP mode: every gate is half a stride, whatever follows.
    set("gateLengthMode", 0.0f);
    const auto stepMode = zorv::test::paintComponent(pattern);
    EXPECT_TRUE(lineAt(stepMode, 7.0f + 3.3f * stride));
    EXPECT_FALSE(lineAt(stepMode, 7.0f + 3.7f * stride));
    EXPECT_FALSE(lineAt(stepMode, 7.0f));
}
