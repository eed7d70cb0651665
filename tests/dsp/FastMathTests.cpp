#include <gtest/gtest.h>

#include "dsp/FastMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace ZorvSlotDSP;

namespace
{
constexpr double tolerance = 2.0e-7;

struct WorstError
{
    double error = 0.0;
    float at = 0.0f;

    void take(double e, float x) noexcept
    {
        // A NaN error counts as the worst possible.
        if (!(e <= error))
        {
            error = std::isnan(e) ? std::numeric_limits<double>::infinity() : e;
            at = x;
        }
    }
};

// Every float between lo and hi reached by a fixed stride through the bit patterns (so each
// binade, from the tiniest values up, is visited about as often), plus a dense uniform grid
// where the function does its bending.
void forInputs(float lo, float hi, float gridLo, float gridHi, const std::function<void(float)>& check)
{
    constexpr std::uint32_t stride = 4099;
    for (std::uint64_t bits = 0; bits < 0x7f800000u; bits += stride)
    {
        const auto magnitude = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        for (const float x : {magnitude, -magnitude})
            if (x >= lo && x <= hi)
                check(x);
    }
    constexpr int gridPoints = 2000000;
    for (int i = 0; i <= gridPoints; ++i)
        check(gridLo + (gridHi - gridLo) * static_cast<float>(i) / static_cast<float>(gridPoints));
}

void report(const char* name, const WorstError& worst)
{
    std::printf("[ measured ] %s: worst error %.3g at %.9g\n", name, worst.error, static_cast<double>(worst.at));
    ::testing::Test::RecordProperty(name, std::to_string(worst.error));
}
} // namespace

// The worst error against the library function in double over the whole float line; for exp,
// relative where the result exceeds 1, since there no float is within 2e-7 absolute.
TEST(FastMath, TanhStaysWithinTheToleranceOverTheWholeFloatLine)
{
    WorstError worst;
    const auto inf = std::numeric_limits<float>::infinity();
    forInputs(-inf, inf, -12.0f, 12.0f, [&](float x) {
        worst.take(std::abs(static_cast<double>(fast::tanh(x)) - std::tanh(static_cast<double>(x))), x);
    });
    report("tanh", worst);
    EXPECT_LE(worst.error, tolerance) << "at " << worst.at;
}

// The block form runs without branches on several samples at once and the pair form on two
// channels at once; both must give the very values of the one-at-a-time form, or a batched
// loop would sound different from a plain one.
TEST(FastMath, BlockAndPairTanhGiveTheValuesOfTheScalarTanh)
{
    std::vector<float> inputs;
    const auto inf = std::numeric_limits<float>::infinity();
    forInputs(-inf, inf, -12.0f, 12.0f, [&](float x) { inputs.push_back(x); });
    for (const float x : {0.0f, -0.0f, 1.0e-4f, -1.0e-4f, 9.1f, -9.1f, inf, -inf, 1.0e-40f})
        inputs.push_back(x);
    std::vector<float> outputs(inputs.size());
    fast::tanh(inputs.data(), outputs.data(), static_cast<int>(inputs.size()));
    size_t mismatches = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        mismatches += std::bit_cast<std::uint32_t>(outputs[i]) != std::bit_cast<std::uint32_t>(fast::tanh(inputs[i])) ? 1u : 0u;
    EXPECT_EQ(mismatches, 0u);

    size_t pairMismatches = 0;
    for (size_t i = 0; i + 1 < inputs.size(); ++i)
    {
        float first = inputs[i], second = inputs[inputs.size() - 1 - i];
        fast::tanh(first, second);
        pairMismatches += std::bit_cast<std::uint32_t>(first) != std::bit_cast<std::uint32_t>(fast::tanh(inputs[i])) ? 1u : 0u;
        pairMismatches += std::bit_cast<std::uint32_t>(second)
                                  != std::bit_cast<std::uint32_t>(fast::tanh(inputs[inputs.size() - 1 - i]))
                              ? 1u
                              : 0u;
    }
    EXPECT_EQ(pairMismatches, 0u);
    float nanFirst = std::numeric_limits<float>::quiet_NaN(), finiteSecond = -0.5f;
    fast::tanh(nanFirst, finiteSecond);
    EXPECT_TRUE(std::isnan(nanFirst));
    EXPECT_EQ(finiteSecond, -fast::tanh(0.5f));

    float nanInPlace[3] = {0.5f, std::numeric_limits<float>::quiet_NaN(), -0.5f};
    fast::tanh(nanInPlace, nanInPlace, 3);
    EXPECT_TRUE(std::isnan(nanInPlace[1]));
    EXPECT_EQ(nanInPlace[0], fast::tanh(0.5f));
    EXPECT_EQ(nanInPlace[2], -fast::tanh(0.5f));
}

TEST(FastMath, ExpAndExpm1StayWithinTheToleranceOverTheirRange)
{
    WorstError worstExp, worstExpm1, worstExpm1Relative;
    forInputs(-120.0f, 88.7f, -20.0f, 20.0f, [&](float x) {
        const double e = std::exp(static_cast<double>(x));
        worstExp.take(std::abs(static_cast<double>(fast::exp(x)) - e) / std::max(1.0, e), x);
        const double m = std::expm1(static_cast<double>(x));
        const double fm = static_cast<double>(fast::expm1(x));
        worstExpm1.take(std::abs(fm - m) / std::max(1.0, m), x);
        // Small results keep their relative precision: what tanh builds on near zero.
        if (std::abs(m) > 1.0e-30)
            worstExpm1Relative.take(std::abs(fm - m) / std::abs(m), x);
    });
    report("exp", worstExp);
    report("expm1", worstExpm1);
    report("expm1 relative", worstExpm1Relative);
    EXPECT_LE(worstExp.error, tolerance) << "at " << worstExp.at;
    EXPECT_LE(worstExpm1.error, tolerance) << "at " << worstExpm1.at;
    EXPECT_LE(worstExpm1Relative.error, 4.0e-7) << "at " << worstExpm1Relative.at;
}

TEST(FastMath, SinAndCosStayWithinTheToleranceOverTheirRange)
{
    WorstError worstSin, worstCos;
    auto check = [&](double x) {
        float s, c;
        fast::sinCos(x, s, c);
        worstSin.take(std::abs(static_cast<double>(s) - std::sin(x)), static_cast<float>(x));
        worstCos.take(std::abs(static_cast<double>(c) - std::cos(x)), static_cast<float>(x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s), std::bit_cast<std::uint32_t>(fast::sin(x)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c), std::bit_cast<std::uint32_t>(fast::cos(x)));
    };
    forInputs(-1.0e6f, 1.0e6f, -8.0f * 3.14159265f, 8.0f * 3.14159265f, [&](float x) { check(x); });
    // Double arguments such as an oscillator's phase times 2 pi, between the float values.
    for (int i = 0; i <= 1000000; ++i)
        check(-7.0 + 14.0 * static_cast<double>(i) / 1000000.0 + 1.0e-9);
    report("sin", worstSin);
    report("cos", worstCos);
    EXPECT_LE(worstSin.error, tolerance) << "at " << worstSin.at;
    EXPECT_LE(worstCos.error, tolerance) << "at " << worstCos.at;
}

// Silence stays exact silence and non-finite values stay detectable, as with the library.
TEST(FastMath, ZerosLimitsAndNonFiniteValuesBehaveAsTheLibrary)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };

    EXPECT_EQ(bits(fast::tanh(0.0f)), bits(0.0f));
    EXPECT_EQ(bits(fast::tanh(-0.0f)), bits(-0.0f));
    EXPECT_EQ(fast::tanh(inf), 1.0f);
    EXPECT_EQ(fast::tanh(-inf), -1.0f);
    EXPECT_EQ(fast::tanh(50.0f), 1.0f);
    EXPECT_TRUE(std::isnan(fast::tanh(nan)));
    for (const float x : {1.0e-30f, 1.0e-20f, 3.0e-8f, -2.5e-12f})
        EXPECT_FLOAT_EQ(fast::tanh(x), x) << x; // tiny values pass through, not flattened to 0

    EXPECT_EQ(fast::exp(0.0f), 1.0f);
    EXPECT_EQ(bits(fast::expm1(0.0f)), bits(0.0f));
    EXPECT_EQ(fast::exp(-90.0f), 0.0f); // no denormal results
    EXPECT_EQ(fast::exp(-inf), 0.0f);
    EXPECT_EQ(fast::exp(89.0f), inf);
    EXPECT_EQ(fast::exp(inf), inf);
    EXPECT_TRUE(std::isnan(fast::exp(nan)));
    EXPECT_EQ(fast::expm1(-inf), -1.0f);
    EXPECT_TRUE(std::isnan(fast::expm1(nan)));

    EXPECT_EQ(bits(fast::sin(0.0)), bits(0.0f));
    EXPECT_EQ(fast::cos(0.0), 1.0f);
    EXPECT_TRUE(std::isnan(fast::sin(nan)));
    EXPECT_TRUE(std::isnan(fast::cos(inf)));
}

// The double helpers behind the phaser's coefficients: relative to the library in long double,
// so far below float resolution that a float rounded from them is almost always the library's.
TEST(FastMath, DoubleExp2AndTanStayFarBelowFloatResolution)
{
    double worstExp2 = 0.0, worstTan = 0.0;
    for (int i = -300000; i <= 300000; ++i)
    {
        const double y = i * 1.0e-4; // -30 .. 30
        const long double e = std::exp2(static_cast<long double>(y));
        worstExp2 = std::max(worstExp2, static_cast<double>(std::abs((fast::exp2(y) - e) / e)));
    }
    // Up to 0.45 pi, where a filter's prewarped frequency ends (a cutoff at 0.45 of the rate);
    // closer to pi / 2 the argument's own rounding dominates.
    for (int i = 1; i <= 600000; ++i)
    {
        const double x = i * (1.4137166941154069 / 600000.0);
        const long double t = std::tan(static_cast<long double>(x));
        worstTan = std::max(worstTan, static_cast<double>(std::abs((fast::tanBelowQuarterTurn(x) - t) / t)));
    }
    std::printf("[ measured ] exp2 %.3g, tan %.3g\n", worstExp2, worstTan);
    EXPECT_LE(worstExp2, 1.0e-14);
    EXPECT_LE(worstTan, 1.0e-12);
}

#if ZORV_FAST_MATH_SSE2
// The two-lane forms must give each lane the scalar form's value, bit for bit, or a loop that
// takes two at a time would sound different from one that takes one.
TEST(FastMath, TwoLaneSinExp2AndTanGiveTheScalarValues)
{
    size_t mismatches = 0;
    const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    for (int i = -200000; i < 200000; ++i)
    {
        const double x = i * 1.0e-4 + 0.37e-5, y = -x * 0.61;
        double lanes[2];
        _mm_storeu_pd(lanes, fast::sin(_mm_set_pd(y, x)));
        mismatches += same(lanes[0], static_cast<double>(fast::sin(x))) && same(lanes[1], static_cast<double>(fast::sin(y))) ? 0u : 1u;
        _mm_storeu_pd(lanes, fast::exp2(_mm_set_pd(y * 0.2, x * 0.2)));
        mismatches += same(lanes[0], fast::exp2(x * 0.2)) && same(lanes[1], fast::exp2(y * 0.2)) ? 0u : 1u;
        const double t = std::abs(x) * 0.07, u = std::abs(y) * 0.11; // 0 .. 1.4 and 0 .. 1.35
        _mm_storeu_pd(lanes, fast::tanBelowQuarterTurn(_mm_set_pd(u, t)));
        mismatches += same(lanes[0], fast::tanBelowQuarterTurn(t)) && same(lanes[1], fast::tanBelowQuarterTurn(u)) ? 0u : 1u;
    }
    EXPECT_EQ(mismatches, 0u);
}
#endif
