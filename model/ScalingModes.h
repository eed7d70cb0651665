#pragma once

#include <array>
#include <cstddef>

// The editor's three window scaling modes. COMPACT and RELAXED draw a fixed design size scaled
// uniformly to the window; CLASSIC lays the content out at the window's own size. Plain data, so
// the processor can clamp a stored size without knowing about the editor.
namespace ZorvScaling
{
struct WindowSize
{
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// numerator / denominator (both positive) to the nearest integer, ties to even.
constexpr int divideHalfEven(long long numerator, long long denominator)
{
    auto result = numerator / denominator;
    const auto twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && (result % 2) != 0))
        ++result;
    return static_cast<int>(result);
}

constexpr int scaledLength(int base, int percent)
{
    return divideHalfEven(static_cast<long long>(base) * percent, 100);
}

struct Mode
{
    const char* name;
    int baseWidth;
    int baseHeight;
    bool scaled; // fixed aspect and a scale transform; otherwise free size, no transform
    float minimumScale;
    float maximumScale;
    WindowSize minimum;
    WindowSize maximum;
};

constexpr Mode scaledMode(const char* name, int baseWidth, int baseHeight, int minimumPercent, int maximumPercent)
{
    return {name,
            baseWidth,
            baseHeight,
            true,
            static_cast<float>(minimumPercent) / 100.0f,
            static_cast<float>(maximumPercent) / 100.0f,
            {scaledLength(baseWidth, minimumPercent), scaledLength(baseHeight, minimumPercent)},
            {scaledLength(baseWidth, maximumPercent), scaledLength(baseHeight, maximumPercent)}};
}

inline constexpr int compactMode = 0;
inline constexpr int relaxedMode = 1;
inline constexpr int classicMode = 2;

inline constexpr std::array<Mode, 3> modes{{
    scaledMode("COMPACT", 1220, 760, 75, 200),
    scaledMode("RELAXED", 1560, 940, 60, 160),
    {"CLASSIC", 1220, 760, false, 1.0f, 1.0f, {1220, 760}, {2200, 1500}},
}};

// Unknown modes read as COMPACT, as the theme manager's settings do.
constexpr const Mode& mode(int index)
{
    return index >= 0 && index < static_cast<int>(modes.size()) ? modes[static_cast<std::size_t>(index)] : modes[0];
}

// The smallest and largest size any mode allows: a stored size inside it is kept, whatever mode
// the next editor opens in.
constexpr WindowSize unionMinimum()
{
    WindowSize result = modes[0].minimum;
    for (const auto& m : modes)
    {
        result.width = m.minimum.width < result.width ? m.minimum.width : result.width;
        result.height = m.minimum.height < result.height ? m.minimum.height : result.height;
    }
    return result;
}

constexpr WindowSize unionMaximum()
{
    WindowSize result = modes[0].maximum;
    for (const auto& m : modes)
    {
        result.width = m.maximum.width > result.width ? m.maximum.width : result.width;
        result.height = m.maximum.height > result.height ? m.maximum.height : result.height;
    }
    return result;
}

constexpr int clampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Fits a requested window size to the mode: CLASSIC clamps both sides; the scaled modes clamp
// the width and derive the height from the design aspect.
constexpr WindowSize constrainToScalingMode(int modeIndex, WindowSize requested)
{
    const auto& m = mode(modeIndex);
    const auto width = clampInt(requested.width, m.minimum.width, m.maximum.width);
    if (!m.scaled)
        return {width, clampInt(requested.height, m.minimum.height, m.maximum.height)};

    const auto height = divideHalfEven(static_cast<long long>(width) * m.baseHeight, m.baseWidth);
    return {width, clampInt(height, m.minimum.height, m.maximum.height)};
}

// The largest size the mode allows inside an available area (a window that a window manager or a
// host sized): never larger than the area, except up to the mode's minimum. A size the mode
// allows fits to itself.
constexpr WindowSize fitInsideScalingMode(int modeIndex, WindowSize available)
{
    const auto& m = mode(modeIndex);
    if (!m.scaled)
        return {clampInt(available.width, m.minimum.width, m.maximum.width),
                clampInt(available.height, m.minimum.height, m.maximum.height)};

    // The widest width whose design-aspect height still fits.
    auto width = clampInt(available.width, m.minimum.width, m.maximum.width);
    const auto byHeight = static_cast<long long>(available.height) * m.baseWidth / m.baseHeight + 1;
    if (byHeight < width)
        width = clampInt(static_cast<int>(byHeight), m.minimum.width, m.maximum.width);
    while (width > m.minimum.width && constrainToScalingMode(modeIndex, {width, 0}).height > available.height)
        --width;
    return constrainToScalingMode(modeIndex, {width, 0});
}

static_assert(modes[0].minimum == WindowSize{915, 570} && modes[0].maximum == WindowSize{2440, 1520});
static_assert(modes[1].minimum == WindowSize{936, 564} && modes[1].maximum == WindowSize{2496, 1504});
static_assert(unionMinimum() == WindowSize{915, 564} && unionMaximum() == WindowSize{2496, 1520});
} // namespace ZorvScaling
