#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// Draws every randomisation action makes on the processor's generator, in a fixed order so an
// action with the same generator state and parameter values always makes the same changes.
namespace ZorvRandom
{
// The largest float below 1: a draw of 2^32 - 1 / 2^32 rounds to 1.0f and must not reach it.
inline constexpr float largestBelowOne = 1.0f - 1.0f / 16777216.0f;

// 0 <= x < 1, one generator step.
float nextFloat(juce::Random& random) noexcept;
// 0..n-1, one generator step (n > 0).
int nextInt(juce::Random& random, int n) noexcept;
bool nextBool(juce::Random& random) noexcept;
// A draw pushed toward 1 (bias > 0) or toward 0 (bias < 0); bias 1 uses the exponent 1/5.
float biasedRandom(juce::Random& random, float bias) noexcept;

// Fisher-Yates from the last index down; a list of one element or none draws nothing.
template <typename List>
void shuffle(juce::Random& random, List& list)
{
    for (int i = static_cast<int>(std::size(list)) - 1; i >= 1; --i)
    {
        const int j = nextInt(random, i + 1);
        using std::swap;
        swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}
} // namespace ZorvRandom
