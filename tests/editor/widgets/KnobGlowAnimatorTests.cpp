/*
 * Drives the knob glow through paint, timer and clock without waiting for real time. Painting a
 * knob hands it to the animator when its glow is off target, and each tick then moves the clock
 * and calls the timer callback, which writes the new glow into the slider's properties. The tests
 * read that property back and check the tracked count and the running timer. The last test stands
 * apart from the fixture, because it needs a moment when no look-and-feel exists.
 */
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/KnobGlowAnimator.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "tests/support/PaintProbeHelpers.h"

#include <cmath>

namespace
{
// The animator on a clock the test moves by hand, one 16 ms tick at a time.
class KnobGlow : public ::testing::Test
{
protected:
    // The shared animator reads this fixture's clock, so it must not be used once the fixture is
    // gone.
    void SetUp() override
    {
        animator().nowMs = [this] { return now; };
        slider.setSize(80, 80);
    }

    KnobGlowAnimator& animator() { return lf.getGlowAnimator(); }

    // What a repaint of the knob does: the drawing registers it when its glow is off target.
    void paintKnob(juce::Slider& knob)
    {
        // The image is only a target to draw on; the registration made by the drawing is what
        // counts.
        zorv::test::paintInto(80, 80, [&](juce::Graphics& g)
                              { lf.drawRotarySlider(g, 0, 0, 80, 80, 0.5f, -2.0f, 2.0f, knob); });
    }

    void tick(double ms = 16.0)
    {
        // The clock moves before the callback, so the callback sees the full step.
        now += ms;
        animator().timerCallback();
    }

    float glow() const { return getKnobGlow(slider); }

    // Declared before the look-and-feel, so the clock the animator reads is destroyed after it.
    double now = 50000.0;
    ZorvLookAndFeel lf;
    juce::Slider slider{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
};
} // namespace

TEST_F(KnobGlow, MidiFlashRisesInEightTicksAndFallsInThirty)
{
    ZorvProperty::set(slider, ZorvProperty::midiGlowUntil, now + 10000.0);
    paintKnob(slider);
    ASSERT_EQ(animator().getNumTracked(), 1);
    EXPECT_TRUE(animator().isTimerRunning());

    tick();
    // One tick covers 1 - exp(-16/22), about 0.517 of the way.
    EXPECT_NEAR(glow(), 1.0 - std::exp(-0.016 / 0.022), 1.0e-4);
    // After seven ticks about 0.006 is still to go, after eight about 0.003, where the glow must
    // land on exactly 1.
    for (int i = 2; i <= 7; ++i)
        tick();
    EXPECT_LT(glow(), 1.0f);
    tick();
    EXPECT_EQ(glow(), 1.0f);
    // Held at full glow: still looked at, nothing moves.
    tick();
    EXPECT_EQ(glow(), 1.0f);
    EXPECT_EQ(animator().getNumTracked(), 1);

    // The end time is now, so the next tick is already past it.
    ZorvProperty::set(slider, ZorvProperty::midiGlowUntil, now);
    tick();
    EXPECT_NEAR(glow(), std::exp(-0.016 / 0.085), 1.0e-4);
    // The fall is slower: exp(-16/85) keeps about 0.828 per tick, leaving 0.0043 after 29 ticks
    // and 0.0035 after 30.
    for (int i = 2; i <= 29; ++i)
        tick();
    EXPECT_GT(glow(), 0.0f);
    EXPECT_EQ(animator().getNumTracked(), 1);
    tick();
    EXPECT_EQ(glow(), 0.0f);
    EXPECT_EQ(animator().getNumTracked(), 0);
    EXPECT_FALSE(animator().isTimerRunning());
}

TEST_F(KnobGlow, LongPauseStepsAtMostATenthOfASecond)
{
    ZorvProperty::set(slider, ZorvProperty::midiGlowUntil, now + 10000.0);
    paintKnob(slider);
    tick(500.0);
    // 100 ms gives about 0.989; the full 500 ms would give practically 1 and miss the tolerance.
    EXPECT_NEAR(glow(), 1.0 - std::exp(-0.1 / 0.022), 1.0e-4);
}

TEST_F(KnobGlow, TracksEachKnobOnceAndOnlyOffTarget)
{
    paintKnob(slider); // no reason to glow
    EXPECT_EQ(animator().getNumTracked(), 0);
    EXPECT_FALSE(animator().isTimerRunning());

    ZorvProperty::set(slider, ZorvProperty::midiGlowUntil, now + 1000.0);
    paintKnob(slider);
    paintKnob(slider);
    animator().track(slider);
    EXPECT_EQ(animator().getNumTracked(), 1);

    // A disabled knob wants no glow, so a lit one falls back.
    slider.setEnabled(false);
    EXPECT_FALSE(wantsKnobGlow(slider, now));
    // No tick has run yet, so the glow is set by hand to have something to fall from.
    ZorvProperty::set(slider, ZorvProperty::glow, 0.5);
    tick();
    EXPECT_LT(glow(), 0.5f);
}

TEST_F(KnobGlow, DeletedKnobDropsOutAndTheTimerStops)
{
    auto doomed = std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    ZorvProperty::set(*doomed, ZorvProperty::midiGlowUntil, now + 10000.0);
    paintKnob(*doomed);
    ASSERT_EQ(animator().getNumTracked(), 1);
    doomed.reset();
    tick();
    EXPECT_EQ(animator().getNumTracked(), 0);
    EXPECT_FALSE(animator().isTimerRunning());
}

// The timer must not outlive the editors: it belongs to their look-and-feels.
TEST(KnobGlowLifetime, AnimatorGoesWithTheLastLookAndFeel)
{
    using Shared = juce::SharedResourcePointer<KnobGlowAnimator>;
    ASSERT_FALSE(Shared::getSharedObjectWithoutCreating().has_value());
    {
        ZorvLookAndFeel first;
        auto second = std::make_unique<ZorvLookAndFeel>();
        EXPECT_EQ(&first.getGlowAnimator(), &second->getGlowAnimator());
        // The first look-and-feel still holds the animator, so it has to survive this.
        second.reset();
        EXPECT_TRUE(Shared::getSharedObjectWithoutCreating().has_value());
    }
    EXPECT_FALSE(Shared::getSharedObjectWithoutCreating().has_value());
}
