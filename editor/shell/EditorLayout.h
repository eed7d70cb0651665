#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor places its header controls, pages and overlays, in design units of the
// layout root, for a content size W x H.
namespace ZorvLayout
{
inline constexpr int headerHeight = 150;
inline constexpr int logoWidth = 292;
// At this width of the centre area the two button rows fit on one line.
inline constexpr int oneLineButtonWidth = 982;

// Relative widths of the header buttons, row A then row B; each row sums to 446.
inline constexpr std::array<int, 7> rowAWeights{68, 68, 78, 62, 62, 58, 50}; // MAIN LFOs MATRIX SAVE LOAD INIT Undo
inline constexpr std::array<int, 5> rowBWeights{110, 112, 100, 72, 52};     // ORDER PARAM ALL PANIC Help

// Level controls from left to right.
enum LevelControl
{
    inputLevel,
    veskLevel,
    limitLevel,
    outputLevel,
    numLevelControls
};

struct Layout
{
    juce::Rectangle<int> logoArea, updateNotice, transmission;
    std::array<juce::Rectangle<int>, numLevelControls> captions{}, controls{};
    std::array<juce::Rectangle<int>, rowAWeights.size()> rowA{};
    std::array<juce::Rectangle<int>, rowBWeights.size()> rowB{};
    bool buttonsOnOneLine = false;
    juce::Rectangle<int> modulationPages, effectRack, deepEditor, overlays;
};

Layout computeLayout(int width, int height);

// Lays out n buttons by weight in a row of width g starting at x, 6 units apart.
template <size_t n>
std::array<juce::Rectangle<int>, n> layoutRow(const std::array<int, n>& weights, int x, int y, int g, int h);
} // namespace ZorvLayout
