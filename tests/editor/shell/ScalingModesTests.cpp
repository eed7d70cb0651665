#include "editor/shell/ScalingModes.h"

#include <gtest/gtest.h>

namespace
{
using ZorvScaling::WindowSize;

TEST(ScalingModes, LimitsOfTheThreeModes)
{
    struct Row
    {
        int mode;
        const char* name;
        WindowSize base, minimum, maximum;
        bool scaled;
    };
    const Row rows[] = {
        {ZorvScaling::compactMode, "COMPACT", {1220, 760}, {915, 570}, {2440, 1520}, true},
        {ZorvScaling::relaxedMode, "RELAXED", {1560, 940}, {936, 564}, {2496, 1504}, true},
        {ZorvScaling::classicMode, "CLASSIC", {1220, 760}, {1220, 760}, {2200, 1500}, false},
    };
    for (const auto& r : rows)
    {
        const auto& m = ZorvScaling::mode(r.mode);
        EXPECT_STREQ(m.name, r.name);
        EXPECT_EQ((WindowSize{m.baseWidth, m.baseHeight}), r.base) << r.name;
        EXPECT_EQ(m.minimum, r.minimum) << r.name;
        EXPECT_EQ(m.maximum, r.maximum) << r.name;
        EXPECT_EQ(m.scaled, r.scaled) << r.name;
    }
    EXPECT_FLOAT_EQ(ZorvScaling::mode(0).minimumScale, 0.75f);
    EXPECT_FLOAT_EQ(ZorvScaling::mode(1).maximumScale, 1.6f);
    // An unknown mode reads as COMPACT.
    EXPECT_STREQ(ZorvScaling::mode(7).name, "COMPACT");
    EXPECT_STREQ(ZorvScaling::mode(-1).name, "COMPACT");
}

TEST(ScalingModes, ConstrainKeepsTheAspectOfTheScaledModesAndClampsClassic)
{
    struct Case
    {
        int mode;
        WindowSize requested, expected;
    };
    const Case cases[] = {
        // COMPACT: the height follows the width at 1220:760, rounded to the nearest.
        {0, {1000, 700}, {1000, 623}},
        {0, {1560, 940}, {1560, 972}},
        {0, {915, 10}, {915, 570}},
        {0, {100, 100}, {915, 570}},
        {0, {2440, 1}, {2440, 1520}},
        {0, {9000, 9000}, {2440, 1520}},
        {0, {1221, 0}, {1221, 761}},  // 760.62
        {0, {1000, 623}, {1000, 623}}, // 622.95
        // RELAXED at 1560:940.
        {1, {2000, 1200}, {2000, 1205}},
        {1, {936, 0}, {936, 564}},
        {1, {2496, 0}, {2496, 1504}},
        {1, {3000, 0}, {2496, 1504}},
        {1, {1000, 0}, {1000, 603}}, // 602.56
        {1, {1300, 0}, {1300, 783}}, // 783.33
        // CLASSIC keeps the height it is given, inside its ranges.
        {2, {1300, 1400}, {1300, 1400}},
        {2, {1100, 700}, {1220, 760}},
        {2, {5000, 5000}, {2200, 1500}},
        {2, {1700, 800}, {1700, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZorvScaling::constrainToScalingMode(c.mode, c.requested), c.expected)
            << "mode " << c.mode << " " << c.requested.width << "x" << c.requested.height;
}

TEST(ScalingModes, FitInsideGivesTheLargestAllowedSizeThatAWindowHolds)
{
    struct Case
    {
        int mode;
        WindowSize available;
        WindowSize expected;
    };
    const Case cases[] = {
        // Too tall for the aspect: the width holds and the height follows it.
        {0, {1100, 1400}, {1100, 685}},
        // Too wide: the height holds (1837 x 760 / 1220 rounds to 1144, 1838 to 1145).
        {0, {1900, 1144}, {1837, 1144}},
        {1, {2390, 1580}, {2390, 1440}},
        {1, {2600, 1000}, {1660, 1000}},
        // Below the minimum the minimum; above the maximum the maximum.
        {0, {600, 400}, {915, 570}},
        {0, {3000, 2000}, {2440, 1520}},
        {1, {5000, 600}, {996, 600}},
        // CLASSIC clamps each side on its own.
        {2, {1200, 800}, {1220, 800}},
        {2, {2300, 1500}, {2200, 1500}},
        {2, {1700, 2000}, {1700, 1500}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.available.width << "x" << c.available.height);
        const auto fitted = ZorvScaling::fitInsideScalingMode(c.mode, c.available);
        EXPECT_EQ(fitted, c.expected);
        // An allowed size: the mode's own constraint keeps it, and fitting it again changes nothing.
        EXPECT_EQ(ZorvScaling::constrainToScalingMode(c.mode, fitted), fitted);
        EXPECT_EQ(ZorvScaling::fitInsideScalingMode(c.mode, fitted), fitted);
    }

    // Every allowed size of the scaled modes fits to itself (fitting gives the widest that fits).
    for (const int m : {ZorvScaling::compactMode, ZorvScaling::relaxedMode})
    {
        const auto& mode = ZorvScaling::mode(m);
        for (int width = mode.minimum.width; width <= mode.maximum.width; ++width)
        {
            const auto allowed = ZorvScaling::constrainToScalingMode(m, {width, 0});
            ASSERT_EQ(ZorvScaling::fitInsideScalingMode(m, allowed), allowed) << width;
        }
    }
}

TEST(ScalingModes, HalfwayHeightsRoundToEven)
{
    // Exact halves go to the even neighbour, everything else to the nearest.
    EXPECT_EQ(ZorvScaling::divideHalfEven(5, 2), 2);
    EXPECT_EQ(ZorvScaling::divideHalfEven(7, 2), 4);
    EXPECT_EQ(ZorvScaling::divideHalfEven(9, 4), 2);
    EXPECT_EQ(ZorvScaling::divideHalfEven(11, 4), 3);
    EXPECT_EQ(ZorvScaling::scaledLength(915, 50), 458);  // 457.5 -> 458
    EXPECT_EQ(ZorvScaling::scaledLength(917, 50), 458);  // 458.5 -> 458
}

TEST(ScalingModes, EveryModesSizeFitsTheStoredRange)
{
    const auto low = ZorvScaling::unionMinimum();
    const auto high = ZorvScaling::unionMaximum();
    EXPECT_EQ(low, (WindowSize{915, 564}));
    EXPECT_EQ(high, (WindowSize{2496, 1520}));
    for (int m = 0; m < 3; ++m)
    {
        const auto& mode = ZorvScaling::mode(m);
        EXPECT_GE(mode.minimum.width, low.width);
        EXPECT_GE(mode.minimum.height, low.height);
        EXPECT_LE(mode.maximum.width, high.width);
        EXPECT_LE(mode.maximum.height, high.height);
    }
}
} // namespace
