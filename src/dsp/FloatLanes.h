#pragma once

#include "dsp/TransposedBiquad.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Marks a function that GCC builds twice on x86-64, with 32-byte vectors for processors that
// have AVX2 and for the baseline, the loader picking one when the program starts. Only for
// loops whose lanes compute alone (the same bits either way). Not in a sanitizer build: the
// loader makes its pick before the sanitizer's runtime is up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define TAVELORN_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TAVELORN_ALSO_FOR_AVX2
#endif

namespace tavelorn::dsp
{
/** Four floats side by side in one vector register (the GCC and clang vector extension).
    Every operation acts on each lane alone with the same IEEE single-precision arithmetic as
    on one float, so a lane computes bit for bit what the scalar code would: independent
    filters that run the same recursion (two channels, a path and its twin) step together. */
using Float4 = float __attribute__((vector_size(16)));
inline constexpr int laneCount = 4;

/** Four 32-bit integers: lane indices, and the masks a comparison of lanes gives (all ones
    where it holds, zero where not). */
using Int4 = std::int32_t __attribute__((vector_size(16)));
/** Two doubles side by side, and two floats (the narrowing of a pair of doubles). */
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));
/** Eight floats and four doubles: one 32-byte vector in a function also built for AVX2
    (TAVELORN_ALSO_FOR_AVX2), two 16-byte ones in the baseline build. Copied in and out with
    memcpy: a function that passed them by value would change its calling convention with
    the processor it was built for. */
using Float8 = float __attribute__((vector_size(32)));
using Double4 = double __attribute__((vector_size(32)));

inline Float4 splat(float v)
{
    return Float4{v, v, v, v};
}

/** Four floats from memory, any alignment. */
inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/** Four floats to memory, any alignment. */
inline void store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Int4 splat(std::int32_t v)
{
    return Int4{v, v, v, v};
}

inline Double2 splat(double v)
{
    return Double2{v, v};
}

/** Lane by lane v < floor ? floor : v, NaN passing through as in the scalar comparison. The
    compiler keeps the compare-and-select form for constant bounds; the instruction is the
    same test in one step. */
inline Float4 atLeast(Float4 v, Float4 floor)
{
#if defined(__SSE__)
    return _mm_max_ps(floor, v);
#else
    return v < floor ? floor : v;
#endif
}

/** Lane by lane ceiling < v ? ceiling : v, NaN passing through as in the scalar comparison. */
inline Float4 atMost(Float4 v, Float4 ceiling)
{
#if defined(__SSE__)
    return _mm_min_ps(ceiling, v);
#else
    return ceiling < v ? ceiling : v;
#endif
}

/** Lane by lane the correctly rounded square root, as std::sqrt on one float. */
inline Float4 squareRoot(Float4 v)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/** Lane by lane the same conversions as static_cast on one value: truncation to integers,
    rounding to nearest for integers to floats and for doubles to floats. */
inline Int4 toInt(Float4 v)
{
    return __builtin_convertvector(v, Int4);
}

inline Float4 toFloat(Int4 v)
{
    return __builtin_convertvector(v, Float4);
}

inline Float4 toFloat(Double2 low, Double2 high)
{
    const Float2 l = __builtin_convertvector(low, Float2);
    const Float2 h = __builtin_convertvector(high, Float2);
    return Float4{l[0], l[1], h[0], h[1]};
}

/** 20 log10(x) of four positive normal floats at once, within a few float steps of the exact
    value (3e-5 dB at -180 dB):
    x = m 2^e with m in [sqrt(1/2), sqrt(2)), and ln m = 2 atanh(t), t = (m - 1) / (m + 1),
    summed to the ninth power of t (|t| < 0.172: the next term is below 1e-9). */
inline Float4 decibels(Float4 x)
{
    constexpr int mantissaBits = 23;
    constexpr std::int32_t exponentBias = 127;
    constexpr std::int32_t mantissaMask = (1 << mantissaBits) - 1;
    constexpr std::int32_t exponentOfOne = exponentBias << mantissaBits;
    constexpr float ln2 = 0.693147180559945f;
    constexpr float decibelsPerNeper = 8.68588963806504f; // 20 / ln 10

    Int4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    Int4 exponent = ((bits >> mantissaBits) & splat(0xFF)) - splat(exponentBias);
    const Int4 mantissa = (bits & splat(mantissaMask)) | splat(exponentOfOne);
    Float4 m;
    std::memcpy(&m, &mantissa, sizeof m);
    const Int4 upper = m > splat(1.41421356f);
    m = upper ? m * splat(0.5f) : m;
    exponent -= upper; // a true lane is -1
    const Float4 t = (m - splat(1.0f)) / (m + splat(1.0f));
    const Float4 t2 = t * t;
    const Float4 series =
        splat(2.0f) +
        t2 * (splat(2.0f / 3.0f) +
              t2 * (splat(2.0f / 5.0f) + t2 * (splat(2.0f / 7.0f) + t2 * splat(2.0f / 9.0f))));
    return (toFloat(exponent) * splat(ln2) + t * series) * splat(decibelsPerNeper);
}

/** Four TransposedBiquad sections side by side, each lane with its own coefficients and
    state; the identity in every lane by default. */
struct BiquadLanes
{
    Float4 b0 = splat(1.0f), b1{}, b2{}, a1{}, a2{};
    Float4 z1{}, z2{};

    /** The same steps as TransposedBiquad::process, in every lane. */
    Float4 process(Float4 x)
    {
        const Float4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    /** Takes a section's coefficients into one lane; the state is left alone. */
    void setLane(int lane, const TransposedBiquad& section)
    {
        b0[lane] = section.b0;
        b1[lane] = section.b1;
        b2[lane] = section.b2;
        a1[lane] = section.a1;
        a2[lane] = section.a2;
    }

    void reset() { z1 = z2 = Float4{}; }
};

} // namespace tavelorn::dsp
