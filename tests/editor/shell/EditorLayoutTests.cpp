#include "editor/shell/EditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;

template <size_t n>
void expectRowFits(const std::array<Rectangle<int>, n>& row, int x, int g, const char* what)
{
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_GT(row[i].getWidth(), 0) << what << " " << i;
        EXPECT_GE(row[i].getX(), x) << what << " " << i;
        EXPECT_LE(row[i].getRight(), x + g) << what << " " << i;
        if (i > 0)
        {
            EXPECT_GE(row[i].getX(), row[i - 1].getRight() + 6) << what << " " << i; // 2 + gap 6 + 2 apart
        }
    }
}

TEST(EditorLayout, CompactBaseSizeTwoButtonRows)
{
    const auto l = ZorvLayout::computeLayout(1220, 760);
    EXPECT_EQ(l.logoArea, Rectangle<int>(0, 0, 292, 150));
    EXPECT_EQ(l.updateNotice, Rectangle<int>(20, 128, 252, 17));

    // Four level columns of 95 ending 12 before the right edge.
    const Rectangle<int> captions[] = {{828, 7, 95, 17}, {923, 7, 95, 17}, {1018, 7, 95, 17}, {1113, 7, 95, 17}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(l.captions[i], captions[i]) << i;
        EXPECT_EQ(l.controls[i], captions[i].withY(24).withHeight(119)) << i;
    }

    // u = 904 - 380 - 16 = 508 < 982: two rows of 488.
    EXPECT_EQ(l.transmission, Rectangle<int>(312, 15, 508, 120));
    EXPECT_FALSE(l.buttonsOnOneLine);
    EXPECT_EQ(l.rowA[0], Rectangle<int>(314, 17, 64, 52)); // MAIN: share 68 of 452
    EXPECT_EQ(l.rowA[1], Rectangle<int>(388, 17, 65, 52)); // LFOs: 69 of the 384 left
    EXPECT_EQ(l.rowB[0].getY(), 81);
    EXPECT_EQ(l.rowB[0].getX(), 314);
    expectRowFits(l.rowA, 312, 488, "row A");
    expectRowFits(l.rowB, 312, 488, "row B");
    // The last button takes what is left of the budget: the rows end at the same edge.
    EXPECT_EQ(l.rowA.back().getRight() + 2, 312 + 488);
    EXPECT_EQ(l.rowB.back().getRight() + 2, 312 + 488);

    // Content of 594 design units: rack 330, gap 8, deep editor 256.
    EXPECT_EQ(l.modulationPages, Rectangle<int>(10, 158, 1200, 594));
    EXPECT_EQ(l.effectRack, Rectangle<int>(10, 158, 1200, 330));
    EXPECT_EQ(l.deepEditor, Rectangle<int>(10, 496, 1200, 256));
    EXPECT_EQ(l.overlays, Rectangle<int>(0, 0, 1220, 760));
}

TEST(EditorLayout, RelaxedBaseSizeRackAndDeepEditor)
{
    const auto l = ZorvLayout::computeLayout(1560, 940);
    // 774 * 0.47 = 363.78.
    EXPECT_EQ(l.effectRack, Rectangle<int>(10, 158, 1540, 363));
    EXPECT_EQ(l.deepEditor, Rectangle<int>(10, 529, 1540, 403));
    // u = 1244 - 380 - 16 = 848: still two rows.
    EXPECT_FALSE(l.buttonsOnOneLine);
    EXPECT_EQ(l.captions[0].getX(), 1168);
    EXPECT_EQ(l.controls[3].getRight(), 1548);
}

TEST(EditorLayout, OneLineOfButtonsFromCentreWidth982)
{
    // CLASSIC lays out at the window size: width 1693 leaves u = 981, 1694 leaves 982.
    const auto two = ZorvLayout::computeLayout(1693, 900);
    EXPECT_FALSE(two.buttonsOnOneLine);
    EXPECT_EQ(two.transmission.getWidth(), 981);

    const auto one = ZorvLayout::computeLayout(1694, 900);
    EXPECT_TRUE(one.buttonsOnOneLine);
    EXPECT_EQ(one.transmission.getWidth(), 982);
    // Both rows on y (120 / 2 - 12) = 48, 54 high; row B starts 6 after row A's 488.
    for (const auto& r : one.rowA)
        EXPECT_EQ(r.withX(0).withWidth(0), Rectangle<int>(0, 48, 0, 54));
    for (const auto& r : one.rowB)
        EXPECT_EQ(r.withX(0).withWidth(0), Rectangle<int>(0, 48, 0, 54));
    expectRowFits(one.rowA, 312, 488, "row A");
    expectRowFits(one.rowB, 312 + 488 + 6, 488, "row B");
    // The buttons end before the level controls start.
    EXPECT_LT(one.rowB.back().getRight(), one.captions[0].getX());
}

TEST(EditorLayout, RackHeightStaysBetween330And450)
{
    struct Case
    {
        int height, rack, deep;
    };
    const Case cases[] = {
        {760, 330, 256},  // content 594: 0.47 of it is 279, raised to 330
        {1000, 391, 435}, // content 834: 391.98 truncated
        {1500, 450, 876}, // content 1334: 627, lowered to 450
        {300, 134, 0},    // content 134: the rack takes it all, the deep editor nothing
    };
    for (const auto& c : cases)
    {
        const auto l = ZorvLayout::computeLayout(1300, c.height);
        EXPECT_EQ(l.effectRack.getHeight(), c.rack) << c.height;
        EXPECT_EQ(l.deepEditor.getHeight(), c.deep) << c.height;
        EXPECT_EQ(l.deepEditor.getBottom(), c.height - 8) << c.height;
    }
}

TEST(EditorLayout, TinySizesGiveEmptyButNeverNegativeBounds)
{
    for (const auto size : {juce::Point<int>(0, 0), juce::Point<int>(10, 10), juce::Point<int>(300, 120)})
    {
        const auto l = ZorvLayout::computeLayout(size.x, size.y);
        for (const auto& r : {l.logoArea, l.transmission, l.modulationPages, l.effectRack, l.deepEditor})
        {
            EXPECT_GE(r.getWidth(), 0);
            EXPECT_GE(r.getHeight(), 0);
        }
        for (const auto& r : l.rowA)
            EXPECT_GE(r.getWidth(), 0);
        for (const auto& r : l.controls)
            EXPECT_GE(r.getHeight(), 0);
    }
}
} // namespace
