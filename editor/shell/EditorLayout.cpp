/*
 * Divides a W x H content area into rectangles by plain integer arithmetic and keeps no state
 * between calls. The header is cut from left to right into logo, centre area and level controls;
 * layoutRow() then fills the centre with two button rows, side by side or stacked, and what lies
 * below the header goes to the pages. Differences are clamped at zero, so a tiny window gives
 * empty rectangles instead of negative sizes.
 */
#include "editor/shell/EditorLayout.h"

#include <numeric>

namespace ZorvLayout
{
// Each share is taken from the budget and weight still left, so rounding errors even out and the
// last cell takes the remainder. With g = 488 the seven weights of row A share 488 - 36 = 452
// units: 452 * 68 / 446 gives 68, then 384 * 68 / 378 gives 69.
template <size_t n>
std::array<juce::Rectangle<int>, n> layoutRow(const std::array<int, n>& weights, int x, int y, int g, int h)
{
    constexpr int gapWidth = 6;
    const int count = static_cast<int>(n);
    int budgetLeft = juce::jmax(g - gapWidth * (count - 1), count);
    int available = g;
    int weightLeft = std::accumulate(weights.begin(), weights.end(), 0);

    std::array<juce::Rectangle<int>, n> cells{};
    for (size_t i = 0; i < n; ++i)
    {
        const int weight = weights[i];
        const int share = i + 1 == n ? budgetLeft
                                     : juce::jmax(1, static_cast<int>(static_cast<long long>(budgetLeft) * weight
                                                                      / weightLeft));
        const int cell = juce::jmin(share, available);
        // A cell gives up 2 units on both sides, so 68 units hold a 64-unit button.
        cells[i] = {x + 2, y, juce::jmax(cell - 4, 0), h};
        available -= cell;
        budgetLeft -= share;
        weightLeft -= weight;
        const int gap = juce::jmin(available, gapWidth);
        available -= gap;
        x += cell + gap;
    }
    return cells;
}

// The template body exists only in this source file, so other source files can link only against
// the row sizes instantiated here.
template std::array<juce::Rectangle<int>, rowAWeights.size()> layoutRow(const std::array<int, rowAWeights.size()>&,
                                                                        int, int, int, int);
template std::array<juce::Rectangle<int>, rowBWeights.size()> layoutRow(const std::array<int, rowBWeights.size()>&,
                                                                        int, int, int, int);

Layout computeLayout(int W, int H)
{
    Layout l;
    const int hh = juce::jmin(H, headerHeight);
    l.logoArea = {0, 0, juce::jmin(W, logoWidth), hh};
    l.updateNotice = {20, 128, 252, 17};

    const int inner = juce::jmax(W - 24, 0);
    const int logoW = juce::jmin(inner, logoWidth);
    const int rest = inner - logoW;
    const int knobs = juce::jmin(rest, 380);

    // Level controls: up to four columns of at least 78, the last takes what remains.
    const int column = juce::jmax(knobs / 4, 78);
    // With knobs = 200 the column is 78 and the widths come out as 78, 78, 44 and 0.
    int remaining = knobs;
    std::array<int, numLevelControls> widths{};
    for (int i = 0; i < numLevelControls; ++i)
    {
        widths[static_cast<size_t>(i)] = i + 1 == numLevelControls ? remaining : juce::jmin(remaining, column);
        remaining -= widths[static_cast<size_t>(i)];
    }
    const int captionHeight = juce::jmin(juce::jmax(hh - 14, 0), 17);
    const int knobHeight = juce::jmax(hh - 14, 0) - captionHeight;
    int x = logoW + 12 + rest - knobs;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        l.captions[i] = {x, 7, widths[i], captionHeight};
        l.controls[i] = {x, 7 + captionHeight, widths[i], knobHeight};
        x += widths[i];
    }

    const int u = juce::jmax(rest - knobs - 16, 0);
    l.transmission = {logoW + 20, 15, u, juce::jmax(hh - 30, 0)};

    const int g = juce::jmin(u, 488);
    l.buttonsOnOneLine = u >= oneLineButtonWidth;
    if (l.buttonsOnOneLine)
    {
        const int y = juce::jmax(hh - 30, 0) / 2 - 12;
        l.rowA = layoutRow(rowAWeights, logoW + 20, y, g, 54);
        l.rowB = layoutRow(rowBWeights, logoW + 20 + g + 6, y, g, 54);
    }
    else
    {
        l.rowA = layoutRow(rowAWeights, logoW + 20, 17, g, 52);
        l.rowB = layoutRow(rowBWeights, logoW + 20, 81, g, 52);
    }

    const int contentTop = hh + 8;
    const int contentWidth = juce::jmax(W - 20, 0);
    const int contentHeight = juce::jmax(H - hh - 16, 0);
    l.modulationPages = {10, contentTop, contentWidth, contentHeight};
    // At H = 940 the content is 774 high: the rack gets 363, the gap 8 and the deep editor 403.
    const int rackHeight = juce::jmin(
        contentHeight, juce::jlimit(330, 450, static_cast<int>(static_cast<float>(contentHeight) * 0.47f)));
    l.effectRack = {10, contentTop, contentWidth, rackHeight};
    const int gap = juce::jmin(contentHeight - rackHeight, 8);
    l.deepEditor = {10, contentTop + rackHeight + gap, contentWidth, contentHeight - rackHeight - gap};
    l.overlays = {0, 0, W, H};
    return l;
}
} // namespace ZorvLayout
