#include "processor/RandomisationProfile.h"

#include <algorithm>

namespace
{
struct TypeDefaults
{
    float allAmount;
    float allPresence;
};

// By effect type 0..23.
constexpr TypeDefaults typeDefaults[numProfileEffectTypes] = {
    {0.25f, 0.87f}, {1.0f, 1.0f},   {0.33f, 1.0f},  {0.25f, 0.2f},  {0.5f, 0.88f},  {1.0f, 1.0f},
    {0.33f, 0.84f}, {1.0f, 1.0f},   {0.75f, 0.93f}, {0.66f, 0.89f}, {0.65f, 0.73f}, {0.65f, 0.65f},
    {0.55f, 0.66f}, {0.6f, 0.63f},  {0.5f, 0.59f},  {0.55f, 0.36f}, {0.55f, 0.64f}, {0.55f, 0.56f},
    {0.65f, 0.41f}, {0.6f, 0.75f},  {0.55f, 0.63f}, {0.55f, 0.63f}, {0.25f, 0.15f}, {0.0f, 0.0f}};

constexpr int corrodeType = 3;
constexpr int multibandPannerType = 23;
constexpr float corrodeOrderBias = -0.25f;
constexpr float defaultDeepLeft = 0.12f;

template <size_t N>
void fill(std::array<float, N>& values, float v)
{
    values.fill(v);
}

void fillNonModulation(RandomisationProfile& p, float v)
{
    fill(p.shuffleLeft, v);
    fill(p.shuffleRight, v);
    fill(p.modsLeft, v);
    fill(p.modsRight, v);
    fill(p.headerRandom, v);
    p.matrixScrambleLeft = p.matrixScrambleRight = p.matrixRandomLeft = p.matrixRandomRight = v;
}
} // namespace

float defaultAllAmount(int type)
{
    return type >= 0 && type < numProfileEffectTypes ? typeDefaults[type].allAmount : 0.0f;
}

float defaultAllPresence(int type)
{
    return type >= 0 && type < numProfileEffectTypes ? typeDefaults[type].allPresence : 0.0f;
}

void RandomisationProfile::setDefaults()
{
    fill(orderBias, 0.0f);
    orderBias[corrodeType] = corrodeOrderBias;
    for (int t = 0; t < numProfileEffectTypes; ++t)
    {
        const auto i = static_cast<size_t>(t);
        const bool panner = t == multibandPannerType;
        allAmount[i] = typeDefaults[t].allAmount;
        allPresence[i] = typeDefaults[t].allPresence;
        deepLeft[i] = panner ? 0.0f : defaultDeepLeft;
        deepRight[i] = panner ? 0.0f : 1.0f;
    }
    fillNonModulation(*this, 1.0f);
}

void RandomisationProfile::setAllAmounts(float amount)
{
    const float a = std::clamp(amount, 0.0f, 1.0f);
    for (int t = 0; t < numProfileEffectTypes; ++t)
    {
        const auto i = static_cast<size_t>(t);
        const float v = t == multibandPannerType ? 0.0f : a;
        allAmount[i] = allPresence[i] = deepLeft[i] = deepRight[i] = v;
    }
    fillNonModulation(*this, a);
}
