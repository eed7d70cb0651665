/*
 * Checks the prompt table first, then the pure timeline function, then the overlay component that
 * joins the two. The component tests share a fixture whose hand-moved clock replaces real time, so
 * a test starts a transmission, advances the clock and then either ticks the timer callback or
 * paints. Expected times come from one rule: 30 characters typed per second, a four-second hold,
 * then a one-second fade.
 */
#include "editor/shell/TransmissionOverlay.h"

#include "tests/support/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(TransmissionPrompts, FourHundredSixteenDistinctShortUtf8Lines)
{
    std::set<juce::String> seen;
    for (const auto* prompt : ZorvTransmission::transmissionPrompts)
    {
        // An assertion rather than an expectation, because strlen on a null entry would crash the
        // run.
        ASSERT_NE(prompt, nullptr);
        const auto length = std::strlen(prompt);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(prompt, static_cast<int>(length))) << prompt;
        const auto text = juce::String::fromUTF8(prompt);
        // Both limits count characters, not bytes, so a multi-byte UTF-8 character counts once.
        EXPECT_GE(text.length(), 8) << prompt;
        // Two lines of the overlay at its narrowest useful width.
        EXPECT_LE(text.length(), 72) << prompt;
        EXPECT_EQ(text, text.trim()) << prompt;
        // The key is lower-cased, so two prompts that differ only in case count as a repeat.
        EXPECT_TRUE(seen.insert(text.toLowerCase()).second) << "repeated: " << prompt;
    }
    EXPECT_EQ(seen.size(), 416u);
}

TEST(TransmissionTimeline, TypesHoldsBlinksAndFades)
{
    // A 60-character prompt: typed by 2 s, held until 6 s, faded by 7 s.
    struct Case
    {
        double seconds;
        int typed;
        float visibility;
        bool cursor, finished;
    };
    // Blinks are counted from time zero in 0.8 s periods, lit for the first half: 5.99 s is 0.39
    // into its period, so on. At 6.5 s the phase (0.1) would light the cursor too, but the fade
    // suppresses it.
    const Case cases[] = {
        {0.0, 0, 1.0f, true, false},
        {0.5, 15, 1.0f, true, false},
        {1.99, 59, 1.0f, true, false},  // still typing: the cursor follows the text
        {2.05, 60, 1.0f, false, false}, // typed; 0.45 into a 0.8 s blink: off
        {2.5, 60, 1.0f, true, false},   // 0.1 into the next blink: on
        {2.9, 60, 1.0f, false, false},
        {5.99, 60, 1.0f, true, false},  // the last moment of the hold
        {6.5, 60, 0.5f, false, false},  // fading, no cursor
        {7.0, 60, 0.0f, false, false},
        {7.01, 60, 0.0f, false, true},  // past the fade: the overlay hides
    };
    for (const auto& c : cases)
    {
        const auto m = ZorvTransmission::momentAt(60, c.seconds);
        EXPECT_EQ(m.typedCharacters, c.typed) << c.seconds;
        EXPECT_NEAR(m.visibility, c.visibility, 1.0e-4f) << c.seconds;
        EXPECT_EQ(m.cursorShown, c.cursor) << c.seconds;
        EXPECT_EQ(m.finished, c.finished) << c.seconds;
    }
}

class TransmissionOverlayTest : public ::testing::Test
{
protected:
    // Starts away from zero, so a timeline measured from the clock's origin instead of from the
    // start call would fail. Declared before the overlay, whose clock callback reads it, so it is
    // destroyed after it.
    double now = 1000.0;
    TransmissionOverlay overlay;

    void SetUp() override
    {
        overlay.nowMs = [this] { return now; };
        overlay.setBounds(0, 0, 500, 120);
    }
};

TEST_F(TransmissionOverlayTest, ShowsThenHidesOnTheFirstTickAfterItsFade)
{
    EXPECT_FALSE(overlay.isVisible());
    overlay.startTransmission();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isRunning());
    const auto length = overlay.getText().length();
    ASSERT_GT(length, 0);
    // Milliseconds from start to the end of the fade; a 60-character prompt gives 7000. The two
    // ticks below fall 1 ms on either side.
    const auto end = 1000.0 * (length / 30.0 + 5.0);

    now = 1000.0 + end - 1.0;
    overlay.timerCallback();
    EXPECT_TRUE(overlay.isVisible());
    now = 1000.0 + end + 1.0;
    overlay.timerCallback();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isRunning());
}

TEST_F(TransmissionOverlayTest, NeverTheSamePromptTwiceInARow)
{
    // The generator drawing the same index again: the seed is put back before the second start.
    for (const juce::int64 seed : {1, 42, 416, 99999})
    {
        overlay.getRandom().setSeed(seed);
        overlay.startTransmission();
        const auto first = overlay.getLastPromptIndex();
        const auto firstText = overlay.getText();
        // The same seed makes the generator repeat its first draw, so only a check against the
        // last index can give a different prompt.
        overlay.getRandom().setSeed(seed);
        overlay.startTransmission();
        EXPECT_NE(overlay.getLastPromptIndex(), first) << seed;
        EXPECT_NE(overlay.getText(), firstText) << seed;
    }
    int previous = overlay.getLastPromptIndex();
    // Unguarded draws from 416 prompts would repeat about five times in 2000 starts, so a missing
    // check would very likely show here.
    for (int i = 0; i < 2000; ++i)
    {
        overlay.startTransmission();
        ASSERT_NE(overlay.getLastPromptIndex(), previous);
        ASSERT_GE(overlay.getLastPromptIndex(), 0);
        ASSERT_LT(overlay.getLastPromptIndex(), 416);
        previous = overlay.getLastPromptIndex();
    }
}

TEST_F(TransmissionOverlayTest, ARestartReplacesTheTextAndTheTimeline)
{
    overlay.startTransmission();
    now += 6500.0;
    overlay.startTransmission();
    // 7.5 s after the first start every prompt (72 characters at most) would be gone; the
    // second start's timeline keeps the overlay up.
    now += 1000.0;
    overlay.timerCallback();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isRunning());
}

TEST_F(TransmissionOverlayTest, ClicksPassThroughToTheControlsBeneath)
{
    juce::Component parent;
    parent.setBounds(0, 0, 500, 120);
    parent.setVisible(true);
    struct Counter : juce::Component
    {
        int presses = 0;
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
    } beneath;
    parent.addAndMakeVisible(beneath);
    beneath.setBounds(parent.getLocalBounds());
    // Added last, the overlay lies on top of the other child, and it stays hidden until the start
    // call shows it. A hit test that returns the lower child therefore proves that the overlay
    // lets clicks through.
    parent.addChildComponent(overlay);
    overlay.startTransmission();
    EXPECT_EQ(parent.getComponentAt(100, 60), &beneath);
}

TEST_F(TransmissionOverlayTest, PaintsTheTypedTextInTheAccentAndFadesToNothing)
{
    ZorvTest::useTestFont();
    overlay.startTransmission();
    // One second into the hold: all the text is typed and the fade has not begun.
    now += 1000.0 * (overlay.getText().length() / 30.0 + 1.0);
    const auto countAccent = [this] {
        juce::Image image(juce::Image::ARGB, 500, 120, true);
        {
            // The inner scope ends the graphics context before the pixels are read, so that all
            // drawing has reached the image.
            juce::Graphics g(image);
            overlay.paintEntireComponent(g, false);
        }
        int accent = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 20; x < image.getWidth() - 20; ++x)
            {
                const auto c = image.getPixelAt(x, y);
                // Counts nearly opaque pixels strong in red and blue but low in green; white text
                // or a faint remnant of the fade does not qualify.
                accent += (c.getAlpha() > 200 && c.getRed() > 200 && c.getBlue() > 150 && c.getGreen() < 140) ? 1 : 0;
            }
        return accent;
    };
    EXPECT_GT(countAccent(), 100);
    // No timer callback runs in between, so the empty picture must come from painting by the
    // current clock, not from the overlay being hidden.
    now += 5000.0; // past the fade
    EXPECT_EQ(countAccent(), 0);
}
} // namespace
