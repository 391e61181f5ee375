#pragma once

#include "dsp/TransposedBiquad.h"

#include <cstring>

namespace tavelorn::dsp
{
/** Four floats side by side in one vector register (the GCC and clang vector extension).
    Every operation acts on each lane alone with the same IEEE single-precision arithmetic as
    on one float, so a lane computes bit for bit what the scalar code would: independent
    filters that run the same recursion (two channels, a path and its twin) step together. */
using Float4 = float __attribute__((vector_size(16)));
inline constexpr int laneCount = 4;
/** What a compare of two Float4 gives: all bits set in a lane where it holds, none where not. */
using Int4 = int __attribute__((vector_size(16)));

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
