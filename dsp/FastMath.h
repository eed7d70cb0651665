#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    #include <emmintrin.h>
    #define ZORV_FAST_MATH_SSE2 1
#else
    #define ZORV_FAST_MATH_SSE2 0
#endif

// Branch-free float tanh, exp and sin/cos for the per-sample loops. Each stays within 2e-7 of
// the library function (absolute; relative where exp exceeds 1), far below 24-bit resolution,
// and is plain arithmetic the compiler can vectorise across channels or samples. Zero maps to
// zero exactly and a NaN stays a NaN, so the silence shortcuts and the non-finite guards
// behave as with the library functions.
namespace ZorvSlotDSP::fast
{
namespace detail
{
// Rounds to the nearest integer (ties to even) by the float adder itself: no rounding mode
// instruction, no conversion of an out-of-range value. Valid for |x| < 2^22.
constexpr float roundMagic = 12582912.0f; // 1.5 * 2^23

inline float roundToInt(float x) noexcept
{
    return (x + roundMagic) - roundMagic;
}

// 2^n for a whole n in [-126, 127], built from its exponent bits. The integer comes from the
// bits of n + roundMagic rather than a conversion, which has no defined result for a NaN.
inline float pow2(float n) noexcept
{
    const auto whole = std::bit_cast<std::uint32_t>(n + roundMagic) - std::bit_cast<std::uint32_t>(roundMagic);
    return std::bit_cast<float>((whole + 127u) << 23);
}

// e^r - 1 for |r| <= ln(2) / 2: the Taylor series to r^8, whose first dropped term stays below
// 1e-9 of the result there. Starting from r keeps the full relative precision of small values.
inline float expm1Reduced(float r) noexcept
{
    constexpr float c2 = 1.0f / 2.0f, c3 = 1.0f / 6.0f, c4 = 1.0f / 24.0f, c5 = 1.0f / 120.0f,
                    c6 = 1.0f / 720.0f, c7 = 1.0f / 5040.0f, c8 = 1.0f / 40320.0f;
    const float p = c2 + r * (c3 + r * (c4 + r * (c5 + r * (c6 + r * (c7 + r * c8)))));
    return r + r * r * p;
}

// ln 2 in two parts, the first short enough that n * ln2High is exact for |n| < 2^9.
constexpr float ln2High = 0.693145751953125f;
constexpr float ln2Low = 1.42860682030941723212e-6f;
constexpr float log2e = 1.44269504088896340736f;

// Splits x into n ln 2 + r with |r| <= ln(2) / 2.
inline float reduceExp(float x, float& n) noexcept
{
    n = roundToInt(x * log2e);
    return (x - n * ln2High) - n * ln2Low;
}

// The polynomials of sin and cos on |r| <= pi / 4, in double (Taylor to r^13 and r^14; first
// dropped term below 3e-13), so that the float results round almost always as the library's.
inline double sinReduced(double r) noexcept
{
    const double r2 = r * r;
    const double p = -1.0 / 6.0
                     + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0
                     + r2 * (1.0 / 6227020800.0)))));
    return r + r * r2 * p;
}

inline double cosReduced(double r) noexcept
{
    const double r2 = r * r;
    const double p = 1.0 / 24.0
                     + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0
                     + r2 * (-1.0 / 87178291200.0)))));
    return 1.0 - 0.5 * r2 + r2 * r2 * p;
}

// e^y - 1 for 0 <= y <= 19 in double: the Taylor series to r^9 on the reduced argument, first
// dropped term below 1e-10 of the result.
inline double expm1Double(double y) noexcept
{
    constexpr double roundMagicDouble = 6755399441055744.0; // 1.5 * 2^52
    constexpr double log2eDouble = 1.4426950408889634074;
    constexpr double ln2Double = 0.69314718055994530942;
    const double shifted = y * log2eDouble + roundMagicDouble;
    const double n = shifted - roundMagicDouble;
    const double r = y - n * ln2Double;
    const double p = 1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0
                     + r * (1.0 / 5040.0 + r * (1.0 / 40320.0 + r * (1.0 / 362880.0)))))));
    const double m = r + r * r * p;
    // 2^n from the low bits of the shifted value, which are those of n.
    const auto whole = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(roundMagicDouble);
    const double scale = std::bit_cast<double>((whole + 1023u) << 52);
    return scale * m + (scale - 1.0);
}

inline float flipSign(float value, std::uint32_t signBit) noexcept
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) ^ signBit);
}
} // namespace detail

namespace detail
{
// e^x - 1 for x <= 88.
inline float expm1Below88(float x) noexcept
{
    x = x > 88.0f ? 88.0f : x;
    x = x < -30.0f ? -30.0f : x; // e^-30 - 1 is -1 in float already
    float n;
    const float r = reduceExp(x, n);
    const float scale = pow2(n);
    return scale * expm1Reduced(r) + (scale - 1.0f);
}
} // namespace detail

// e^x. Below the smallest normal float it gives 0 (never a denormal); above 88.72, infinity.
inline float exp(float x) noexcept
{
    const bool underflow = x < -87.33654f;
    x = x > 88.8f ? 88.8f : x;
    x = underflow ? 0.0f : x;
    float n;
    const float r = detail::reduceExp(x, n);
    // The scale in two halves, so that n = 128 (results up to the float maximum) still works.
    const float half = detail::roundToInt(n * 0.5f - 0.25f);
    const float value = (1.0f + detail::expm1Reduced(r)) * detail::pow2(half) * detail::pow2(n - half);
    return underflow ? 0.0f : value;
}

// e^x - 1, precise to a few units in the last place, also for tiny x.
inline float expm1(float x) noexcept
{
    // Past e^24 the 1 no longer shows in a float.
    return x > 24.0f ? exp(x) - 1.0f : detail::expm1Below88(x);
}

namespace detail
{
// Bitwise choice between two floats, which keeps a loop over arrays free of branches.
inline float select(bool condition, float whenTrue, float whenFalse) noexcept
{
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(whenTrue) & mask)
                                | (std::bit_cast<std::uint32_t>(whenFalse) & ~mask));
}

// tanh(x) = e / (e + 2) with e = expm1(2|x|), which keeps the relative precision near zero. In
// double inside, so the float result is almost always the correctly rounded one: a resonant or
// driven path downstream then has next to nothing to amplify. Below 1e-4 tanh(x) rounds to x
// itself, and from 9.1 on to 1.
inline float tanhLane(float x) noexcept
{
    const std::uint32_t sign = std::bit_cast<std::uint32_t>(x) & 0x80000000u;
    const float magnitude = flipSign(x, sign);
    // A NaN fails the compare and stays a NaN.
    const float a = select(magnitude > 9.1f, 9.1f, magnitude);
    const double e = expm1Double(static_cast<double>(a) * 2.0);
    const float t = flipSign(static_cast<float>(e / (e + 2.0)), sign);
    return select(magnitude < 1.0e-4f, x, t);
}
} // namespace detail

inline float tanh(float x) noexcept
{
    // Decaying tails and silence take the short way.
    if (x < 1.0e-4f && x > -1.0e-4f)
        return x;
    return detail::tanhLane(x);
}

#if ZORV_FAST_MATH_SSE2
namespace detail
{
// expm1Double on two lanes, operation for operation, so each lane rounds exactly as there.
inline __m128d expm1Double(__m128d y) noexcept
{
    const __m128d roundMagicDouble = _mm_set1_pd(6755399441055744.0);
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(y, _mm_set1_pd(1.4426950408889634074)), roundMagicDouble);
    const __m128d n = _mm_sub_pd(shifted, roundMagicDouble);
    const __m128d r = _mm_sub_pd(y, _mm_mul_pd(n, _mm_set1_pd(0.69314718055994530942)));
    __m128d p = _mm_set1_pd(1.0 / 362880.0);
    for (const double c : { 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0 })
        p = _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(r, p));
    const __m128d m = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r), p));
    const __m128i whole = _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(roundMagicDouble));
    const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(whole, _mm_set1_epi64x(1023)), 52));
    return _mm_add_pd(_mm_mul_pd(scale, m), _mm_sub_pd(scale, _mm_set1_pd(1.0)));
}
} // namespace detail
#endif

// tanh() of two values at once (the two channels of a stereo loop), with the very same results.
inline void tanh(float& first, float& second) noexcept
{
#if ZORV_FAST_MATH_SSE2
    // Widening is exact, and so are the magnitude, the limits and their compares in double.
    const __m128d x = _mm_cvtps_pd(_mm_set_ps(0.0f, 0.0f, second, first));
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d magnitude = _mm_andnot_pd(signBit, x);
    // The limit first: a NaN magnitude is passed on and stays a NaN.
    const __m128d a = _mm_min_pd(_mm_set1_pd(static_cast<double>(9.1f)), magnitude);
    const __m128d e = detail::expm1Double(_mm_mul_pd(a, _mm_set1_pd(2.0)));
    const __m128d t = _mm_or_pd(_mm_div_pd(e, _mm_add_pd(e, _mm_set1_pd(2.0))), _mm_and_pd(signBit, x));
    const __m128d small = _mm_cmplt_pd(magnitude, _mm_set1_pd(static_cast<double>(1.0e-4f)));
    const __m128 result = _mm_cvtpd_ps(_mm_or_pd(_mm_and_pd(small, x), _mm_andnot_pd(small, t)));
    first = _mm_cvtss_f32(result);
    second = _mm_cvtss_f32(_mm_shuffle_ps(result, result, 1));
#else
    first = detail::tanhLane(first);
    second = detail::tanhLane(second);
#endif
}

// The same values as tanh() element by element, for loops whose results do not feed back:
// without branches, so the compiler runs it on several samples at once. In place is fine.
inline void tanh(const float* input, float* output, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        output[i] = detail::tanhLane(input[i]);
}

// sin and cos of x radians together. The reduction by pi / 2 runs in double, so it stays exact
// to 1e-9 for |x| up to 1e6; a float argument converts without loss.
inline void sinCos(double x, float& sine, float& cosine) noexcept
{
    constexpr double roundMagicDouble = 6755399441055744.0; // 1.5 * 2^52
    constexpr double twoOverPi = 0.63661977236758134308;
    constexpr double piOverTwo = 1.57079632679489661923;
    const double shifted = x * twoOverPi + roundMagicDouble;
    const double n = shifted - roundMagicDouble;
    const double r = x - n * piOverTwo;
    // The lowest bits of the shifted value are those of n, also for negative n.
    const auto quadrant = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(shifted)) & 3u;
    const auto s = static_cast<float>(detail::sinReduced(r));
    const auto c = static_cast<float>(detail::cosReduced(r));
    // Quadrants 1 and 3 swap the two; quadrants 2 and 3 negate sin, 1 and 2 negate cos.
    const bool swap = (quadrant & 1u) != 0u;
    const std::uint32_t sineSign = (quadrant & 2u) << 30;
    const std::uint32_t cosineSign = ((quadrant + 1u) & 2u) << 30;
    sine = detail::flipSign(swap ? c : s, sineSign);
    cosine = detail::flipSign(swap ? s : c, cosineSign);
}

// 2^y in double for |y| <= 1000: the whole part goes into the exponent bits, the rest through
// the Taylor series of e^r to r^12 (|r| <= ln(2) / 2, first dropped term below 1e-14 of the
// result), so a float rounded from it is almost always the library's.
inline double exp2(double y) noexcept
{
    constexpr double roundMagicDouble = 6755399441055744.0; // 1.5 * 2^52
    constexpr double ln2Double = 0.69314718055994530942;
    const double shifted = y + roundMagicDouble;
    const double n = shifted - roundMagicDouble;
    const double r = (y - n) * ln2Double;
    double p = 1.0 / 479001600.0;
    for (const double c : { 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0,
                            1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0, 1.0, 1.0 })
        p = c + r * p;
    const auto whole = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(roundMagicDouble);
    return p * std::bit_cast<double>((whole + 1023u) << 52);
}

// tan(x) in double for 0 <= x < pi / 2 (a filter's prewarped frequency): above pi / 4 as
// 1 / tan(pi / 2 - x), so both polynomials stay on |r| <= pi / 4. Within 1e-12 of the result
// up to 0.45 pi; nearer pi / 2 the rounding of pi / 2 - x grows relative to it.
inline double tanBelowQuarterTurn(double x) noexcept
{
    constexpr double piOverTwo = 1.57079632679489661923;
    constexpr double piOverFour = 0.78539816339744830962;
    const bool upper = x > piOverFour;
    const double r = upper ? piOverTwo - x : x;
    const double s = detail::sinReduced(r);
    const double c = detail::cosReduced(r);
    return upper ? c / s : s / c;
}

inline float sin(double x) noexcept
{
    float s, c;
    sinCos(x, s, c);
    return s;
}

inline float cos(double x) noexcept
{
    float s, c;
    sinCos(x, s, c);
    return c;
}

#if ZORV_FAST_MATH_SSE2
// Two-lane forms of sin, exp2 and tan for loops over independent values: operation for
// operation the scalar ones, so each lane gives the very value the scalar call gives.
namespace detail
{
inline __m128d blend(__m128d mask, __m128d whenTrue, __m128d whenFalse) noexcept
{
    return _mm_or_pd(_mm_and_pd(mask, whenTrue), _mm_andnot_pd(mask, whenFalse));
}

inline __m128d sinReduced(__m128d r) noexcept
{
    const __m128d r2 = _mm_mul_pd(r, r);
    __m128d p = _mm_set1_pd(1.0 / 6227020800.0);
    for (const double c : { -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0 })
        p = _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(r2, p));
    return _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r2), p));
}

inline __m128d cosReduced(__m128d r) noexcept
{
    const __m128d r2 = _mm_mul_pd(r, r);
    __m128d p = _mm_set1_pd(-1.0 / 87178291200.0);
    for (const double c : { 1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0 })
        p = _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(r2, p));
    return _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), r2)), _mm_mul_pd(_mm_mul_pd(r2, r2), p));
}
} // namespace detail

// sin() of two arguments: each lane is the float sin(x) gives, widened to double.
inline __m128d sin(__m128d x) noexcept
{
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(0.63661977236758134308)), magic);
    const __m128d n = _mm_sub_pd(shifted, magic);
    const __m128d r = _mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(1.57079632679489661923)));
    const __m128i quadrant = _mm_castpd_si128(shifted);
    const __m128i odd = _mm_and_si128(quadrant, _mm_set1_epi64x(1));
    // All ones in both halves of a lane whose quadrant is odd.
    const __m128d swap = _mm_castsi128_pd(_mm_shuffle_epi32(_mm_cmpeq_epi32(odd, _mm_set1_epi64x(1)), _MM_SHUFFLE(2, 2, 0, 0)));
    const __m128d value = detail::blend(swap, detail::cosReduced(r), detail::sinReduced(r));
    const __m128i sign = _mm_slli_epi64(_mm_and_si128(quadrant, _mm_set1_epi64x(2)), 62);
    return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_xor_pd(value, _mm_castsi128_pd(sign))));
}

inline __m128d exp2(__m128d y) noexcept
{
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128d shifted = _mm_add_pd(y, magic);
    const __m128d n = _mm_sub_pd(shifted, magic);
    const __m128d r = _mm_mul_pd(_mm_sub_pd(y, n), _mm_set1_pd(0.69314718055994530942));
    __m128d p = _mm_set1_pd(1.0 / 479001600.0);
    for (const double c : { 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0,
                            1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0, 1.0, 1.0 })
        p = _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(r, p));
    const __m128i whole = _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(magic));
    return _mm_mul_pd(p, _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(whole, _mm_set1_epi64x(1023)), 52)));
}

inline __m128d tanBelowQuarterTurn(__m128d x) noexcept
{
    const __m128d upper = _mm_cmpgt_pd(x, _mm_set1_pd(0.78539816339744830962));
    const __m128d r = detail::blend(upper, _mm_sub_pd(_mm_set1_pd(1.57079632679489661923), x), x);
    const __m128d s = detail::sinReduced(r);
    const __m128d c = detail::cosReduced(r);
    return _mm_div_pd(detail::blend(upper, c, s), detail::blend(upper, s, c));
}
#endif
} // namespace ZorvSlotDSP::fast
