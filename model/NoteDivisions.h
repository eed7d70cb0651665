#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

// Tempo-synced lengths: each list pairs the label a choice parameter shows with the beats (quarter
// notes) it stands for, in the parameter's choice order. The choice strings are joined from these
// labels, so a label and its length cannot drift apart.
struct NoteDivision
{
    const char* label;
    double beats;
};

// The straight (0), dotted (1) or triplet (2) feel of a division.
inline constexpr const char* noteFeelChoices = "Straight|Dotted|Triplet";

constexpr double withNoteFeel(double beats, int feel) noexcept
{
    if (feel == 1)
        return beats * 1.5;
    if (feel == 2)
        return beats * (2.0 / 3.0);
    return beats;
}

namespace NoteDivisions
{
// Ratchet repeats.
inline constexpr NoteDivision ratchet[] = {
    {"1/64", 1.0 / 16.0}, {"1/32", 1.0 / 8.0}, {"1/16T", 1.0 / 6.0},
    {"1/16", 1.0 / 4.0},  {"1/8T", 1.0 / 3.0}, {"1/8", 1.0 / 2.0},
};

// Afterimage Delay times.
inline constexpr NoteDivision delay[] = {
    {"1/32", 1.0 / 8.0}, {"1/16T", 1.0 / 6.0}, {"1/16", 1.0 / 4.0},  {"1/8T", 1.0 / 3.0},   {"1/16.", 3.0 / 8.0},
    {"1/8", 1.0 / 2.0},  {"1/4T", 2.0 / 3.0},  {"1/8.", 3.0 / 4.0},  {"1/4", 1.0},         {"1/2T", 4.0 / 3.0},
    {"1/4.", 3.0 / 2.0}, {"1/2", 2.0},         {"1 BarT", 8.0 / 3.0}, {"1/2.", 3.0},        {"1 Bar", 4.0},
    {"1 Bar.", 6.0},     {"2 Bars", 8.0},
};

// Sweep cycles (Flange, Phaser) and the reverb gate.
inline constexpr NoteDivision sweep[] = {
    {"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5},    {"1/4", 1.0},
    {"1/2", 2.0},    {"1/1", 4.0},   {"2 BARS", 8.0}, {"4 BARS", 16.0},
};

// Granular delay: eight plain lengths, then their triplets, then their dotted lengths.
inline constexpr NoteDivision granular[] = {
    {"1/64", 0.0625},
    {"1/32", 0.125},
    {"1/16", 0.25},
    {"1/8", 0.5},
    {"1/4", 1.0},
    {"1/2", 2.0},
    {"1/1", 4.0},
    {"2 BARS", 8.0},
    {"1/64T", withNoteFeel(0.0625, 2)},
    {"1/32T", withNoteFeel(0.125, 2)},
    {"1/16T", withNoteFeel(0.25, 2)},
    {"1/8T", withNoteFeel(0.5, 2)},
    {"1/4T", withNoteFeel(1.0, 2)},
    {"1/2T", withNoteFeel(2.0, 2)},
    {"1/1T", withNoteFeel(4.0, 2)},
    {"2 BARS T", withNoteFeel(8.0, 2)},
    {"1/64D", withNoteFeel(0.0625, 1)},
    {"1/32D", withNoteFeel(0.125, 1)},
    {"1/16D", withNoteFeel(0.25, 1)},
    {"1/8D", withNoteFeel(0.5, 1)},
    {"1/4D", withNoteFeel(1.0, 1)},
    {"1/2D", withNoteFeel(2.0, 1)},
    {"1/1D", withNoteFeel(4.0, 1)},
    {"2 BARS D", withNoteFeel(8.0, 1)},
};

// Trance Gate steps.
inline constexpr NoteDivision tranceGate[] = {
    {"1/64", 0.0625},       {"1/32", 0.125},        {"1/16", 0.25},        {"1/8", 0.5},
    {"1/4", 1.0},           {"1/128", 0.03125},     {"1/64T", 1.0 / 24.0}, {"1/32T", 1.0 / 12.0},
    {"1/16T", 1.0 / 6.0},   {"1/8T", 1.0 / 3.0},    {"1/4T", 2.0 / 3.0},   {"1/64D", 0.09375},
    {"1/32D", 0.1875},      {"1/16D", 0.375},       {"1/8D", 0.75},        {"1/4D", 1.5},
};

// Barberpole sweep cycles.
inline constexpr NoteDivision barberpole[] = {
    {"1/32", 0.125}, {"1/32T", 1.0 / 12.0}, {"1/32D", 0.1875}, {"1/16", 0.25}, {"1/16T", 1.0 / 6.0},
    {"1/16D", 0.375}, {"1/8", 0.5},         {"1/8T", 1.0 / 3.0}, {"1/8D", 0.75}, {"1/4", 1.0},
    {"1/4T", 2.0 / 3.0}, {"1/4D", 1.5},     {"1/2", 2.0},      {"1/2T", 4.0 / 3.0}, {"1/2D", 3.0},
    {"1/1", 4.0},    {"1/1T", 8.0 / 3.0},   {"1/1D", 6.0},
};

// Short units: Beat Repeater repeats and step sequencer steps.
inline constexpr NoteDivision shortUnits[] = {
    {"1/64", 0.0625}, {"1/32", 0.125}, {"1/16", 0.25}, {"1/8", 0.5}, {"1/4", 1.0}, {"1/2", 2.0},
};

// Buffers of the Shuffler and the Time Slicer.
inline constexpr NoteDivision buffers[] = {
    {"1/4", 1.0}, {"1/2", 2.0}, {"1 BAR", 4.0}, {"2 BARS", 8.0},
};

// LFO and motion modulator cycles (before their feel).
inline constexpr NoteDivision modulatorCycles[] = {
    {"1/1", 4.0},       {"1/2", 2.0},       {"1/4", 1.0},       {"1/8", 0.5},
    {"1/16", 0.25},     {"1/32", 0.125},    {"1/64", 0.0625},   {"2 bars", 8.0},
    {"4 bars", 16.0},   {"8 bars", 32.0},   {"16 bars", 64.0},
};
} // namespace NoteDivisions

// Beats of a list's entry; an index outside the list takes the nearest end.
template <std::size_t N>
constexpr double divisionBeats(const NoteDivision (&rows)[N], int index) noexcept
{
    return rows[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))].beats;
}

namespace NoteDivisionDetail
{
constexpr std::size_t labelLength(const char* text) noexcept
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// Every label with one separator or the terminator after it.
template <std::size_t N>
constexpr std::size_t joinedSize(const NoteDivision (&rows)[N]) noexcept
{
    std::size_t size = 0;
    for (const auto& row : rows)
        size += labelLength(row.label) + 1;
    return size;
}

template <const auto& rows>
inline constexpr auto joinedLabels = [] {
    std::array<char, joinedSize(rows)> text{};
    std::size_t at = 0;
    for (const auto& row : rows)
    {
        if (at > 0)
            text[at++] = '|';
        for (const char* c = row.label; *c != 0; ++c)
            text[at++] = *c;
    }
    return text;
}();
} // namespace NoteDivisionDetail

// A list's labels joined with '|', the form of a choice parameter's choices.
template <const auto& rows>
inline constexpr const char* divisionChoices = NoteDivisionDetail::joinedLabels<rows>.data();
