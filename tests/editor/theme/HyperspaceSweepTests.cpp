/*
 * Checks a timed hue sweep that writes process-wide colour globals, with a clock the test sets and
 * direct calls to timerCallback instead of waiting. Each callback turns the time since start into
 * an offset, and both the end of the run and the destructor bring the offset back to zero. The
 * fixture resets the globals around each test because they outlive it.
 */
#include "editor/theme/HyperspaceSweep.h"
#include "editor/theme/ThemeManager.h"


#include <gtest/gtest.h>

namespace
{
class HyperspaceSweepTest : public ::testing::Test
{
protected:
    void SetUp() override { ZorvTheme::resetColourTables(); }
    void TearDown() override { ZorvTheme::resetColourTables(); }
};

TEST_F(HyperspaceSweepTest, TurnsOnceAroundEasingOutAndEndsUnshifted)
{
    double now = 500.0;
    int frames = 0;
    HyperspaceSweep sweep;
    // The clock goes in before start(), and its base of 500 shows that elapsed time counts, not
    // absolute time.
    sweep.nowMs = [&now] { return now; };
    sweep.onFrame = [&frames] { ++frames; };

    sweep.start();
    EXPECT_TRUE(sweep.isRunning());
    struct Step
    {
        double elapsedMs;
        float offset;
    };
    // 1 - (1 - t)^3 of a turn.
    const Step steps[] = {{0.0, 0.0f}, {650.0, 0.578125f}, {1300.0, 0.875f}, {2340.0, 0.999f}};
    // The turn takes 2600 ms: at 650 ms t is 0.25, and 1 - 0.75^3 = 0.578125.
    for (const auto& s : steps)
    {
        now = 500.0 + s.elapsedMs;
        sweep.timerCallback();
        EXPECT_NEAR(ZorvTheme::globalHueOffset, s.offset, 1.0e-4f) << s.elapsedMs;
        EXPECT_TRUE(ZorvTheme::themingActive || s.elapsedMs < 1.0) << s.elapsedMs;
    }

    // A second start while it runs changes nothing.
    now = 500.0 + 2000.0;
    // Had this restarted the run at 2500, only 600 ms would have passed at 3100 and the sweep
    // would still be running.
    sweep.start();
    now = 500.0 + 2600.0;
    sweep.timerCallback();
    EXPECT_FALSE(sweep.isRunning());
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
    EXPECT_FALSE(ZorvTheme::themingActive);
    // Four steps plus the finishing callback.
    EXPECT_EQ(frames, 5);
}

TEST_F(HyperspaceSweepTest, DestroyedMidRunItRestoresTheColoursOfEveryEditor)
{
    struct Listener : ZorvTheme::Manager::Listener
    {
        int colourCalls = 0;
        void themeSettingsChanged(bool coloursChanged) override { colourCalls += coloursChanged ? 1 : 0; }
    } listener;
    auto theme = ZorvTheme::Manager::getShared();
    ASSERT_NE(theme, nullptr);
    theme->addListener(&listener);
    {
        double now = 0.0;
        HyperspaceSweep sweep;
        sweep.nowMs = [&now] { return now; };
        sweep.start();
        now = 1000.0;
        sweep.timerCallback();
        EXPECT_GT(ZorvTheme::globalHueOffset, 0.5f);
    }
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
    // The other editors are told as the sweep goes, with nothing left on the message queue.
    EXPECT_EQ(listener.colourCalls, 1);
    theme->removeListener(&listener);
}

TEST_F(HyperspaceSweepTest, WithTheLastHolderOfTheThemeGoneThereIsNobodyToTell)
{
    {
        auto theme = ZorvTheme::Manager::getShared();
        HyperspaceSweep sweep;
        sweep.start();
        theme.reset();
    }
    // The theme went with the sweep's last holder: there is nobody to tell.
    EXPECT_FLOAT_EQ(ZorvTheme::globalHueOffset, 0.0f);
}
} // namespace
