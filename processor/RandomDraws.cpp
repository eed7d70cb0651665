/*
 * Turns raw generator steps into uniform, whole-number, yes/no and biased draws.
 */
#include "processor/RandomDraws.h"

#include <algorithm>
#include <cmath>

namespace ZorvRandom
{
float nextFloat(juce::Random& random) noexcept
{
    const auto bits = static_cast<juce::uint32>(random.nextInt());
    const float value = static_cast<float>(bits) / 4294967296.0f;
    return std::min(value, largestBelowOne);
}

int nextInt(juce::Random& random, int n) noexcept
{
    // A count of 0 or less is treated as 1, which gives 0.
    return random.nextInt(std::max(1, n));
}

bool nextBool(juce::Random& random) noexcept
{
    return random.nextBool();
}

float biasedRandom(juce::Random& random, float bias) noexcept
{
    // Keeps both u and 1 - u above zero before they are raised to a power.
    const float u = std::clamp(nextFloat(random), 1.0e-6f, 0.999999f);
    const float g = std::clamp(bias, -1.0f, 1.0f);
    // With u = 0.5, bias 1 gives 0.5^(1/5), about 0.871, and bias -1 mirrors that to about 0.129.
    if (g > 1.0e-4f)
        return std::pow(u, 1.0f / (1.0f + 4.0f * g));
    if (g < -1.0e-4f)
        return 1.0f - std::pow(1.0f - u, 1.0f / (1.0f - 4.0f * g));
    return u;
}
} // namespace ZorvRandom
