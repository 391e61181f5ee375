#include "dsp/FloatLanes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tavelorn::dsp::decibels;
using tavelorn::dsp::Float4;

// Over every level a spectrum bin can read, from the epsilon an empty bin holds (-180 dB) to
// far above full scale, including exact powers of two and the fold at the square root of two:
// within a few float steps of the exact reading (a step at 180 dB is 1.5e-5 dB).
TEST(FloatLanes, DecibelsWithinAFewFloatStepsOfTheExactValue)
{
    double worst = 0.0;
    for (double x = 1e-9; x < 1e6; x *= 1.0001)
    {
        const auto f = static_cast<float>(x);
        const Float4 v{f, std::nextafter(f, 0.0f), 1.41421356f * f,
                       std::ldexp(1.0f, std::ilogb(f))};
        const Float4 db = decibels(v);
        for (int lane = 0; lane < 4; ++lane)
            worst = std::max(worst, std::abs(static_cast<double>(db[lane]) -
                                             20.0 * std::log10(static_cast<double>(v[lane]))));
    }
    EXPECT_LT(worst, 4e-5);
}

} // namespace
