// The live source displays at rest: a trace that would be drawn again as the same flat line asks
// for no repaint; a moving one repaints until its last movement has scrolled out of the span.
#include "editor/modulation/ModSourceMiniDisplay.h"
#include "editor/modulation/ModSourceScopeDisplay.h"

#include "tests/editor/modulation/ModDisplayTestFixture.h"

namespace
{
using zorv::test::ModDisplayTest;
using zorv::test::ShownDisplay;

template <typename Display>
class TraceAtRest : public ModDisplayTest
{
protected:
    // The display painted as a window would paint it after its repaint request.
    // A fresh processor and feed: no history of an earlier case.
    void restart()
    {
        feed.reset();
        processor = std::make_unique<ZorvVeskAudioProcessor>();
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
        feed = std::make_unique<ModSourceHistory>(*processor, [this] { return clock; });
        feed->stopTimer();
    }

    void paintNow(Display& display)
    {
        juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g(image);
        display.paint(g);
    }

    // One feed tick with the audio stopped; a requested repaint is painted at once. Returns
    // whether the tick asked for one.
    bool restingTick(ShownDisplay<Display>& display)
    {
        const int before = display.repaints;
        clock += 33.0;
        feed->timerCallback();
        if (display.repaints == before)
            return false;
        paintNow(display);
        return true;
    }
};

using Displays = ::testing::Types<ModSourceScopeDisplay, ModSourceMiniDisplay>;
TYPED_TEST_SUITE(TraceAtRest, Displays);

TYPED_TEST(TraceAtRest, AFlatTraceRepaintsNothingAndAMovedOneOnlyUntilItIsFlatAgain)
{
    for (const int source : {0, 7})
    {
        SCOPED_TRACE(source);
        this->restart();
        ShownDisplay<TypeParam> display(*this->feed, *this->processor, source);
        display.setBounds(0, 0, 420, 140);
        this->paintNow(display);

        // No audio: the feed goes on at the engine's values, the line stays where it is.
        int repaints = 0;
        for (int tick = 0; tick < 60; ++tick)
            repaints += this->restingTick(display) ? 1 : 0;
        EXPECT_EQ(repaints, 0);

        // The source moves: repaints again, and after the audio stops only until the movement has
        // left the drawn span (at most 1024 points at four points per resting tick, after the
        // feed's 150 ms wait for entries).
        this->runAudio(0.3);
        EXPECT_GT(display.repaints, 0);
        this->paintNow(display);
        int lastRepaint = -1;
        for (int tick = 0; tick < 400; ++tick)
            if (this->restingTick(display))
                lastRepaint = tick;
        EXPECT_GE(lastRepaint, 0) << "the last movement still scrolls across the trace";
        EXPECT_LE(lastRepaint, 1024 / 4 + 8);

        // A display that cannot be seen repaints nothing, moving or not.
        display.showing = false;
        display.repaints = 0;
        this->runAudio(0.3);
        EXPECT_EQ(display.repaints, 0);
    }
}
} // namespace
