#include "dsp/LaneFFT.h"

#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tavelorn::dsp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int minOrder = 3;
constexpr int maxOrder = 20;

int reversedBits(int value, int bits)
{
    int reversed = 0;
    for (int b = 0; b < bits; ++b)
        reversed |= ((value >> b) & 1) << (bits - 1 - b);
    return reversed;
}
} // namespace

LaneFFT::LaneFFT(int order)
{
    order = std::clamp(order, minOrder, maxOrder);
    n = 1 << order;
    for (int i = 0; i < n; ++i)
    {
        const int j = reversedBits(i, order);
        if (i < j)
        {
            swaps.push_back(i);
            swaps.push_back(j);
        }
    }
    twiddleRe.assign(static_cast<size_t>(n), 1.0f);
    twiddleIm.assign(static_cast<size_t>(n), 0.0f);
    for (int half = 1; half < n; half *= 2)
        for (int k = 0; k < half; ++k)
        {
            // In double, so that every table entry is the rounded exact value.
            const double angle = -pi * k / half;
            twiddleRe[static_cast<size_t>(half + k)] = static_cast<float>(std::cos(angle));
            twiddleIm[static_cast<size_t>(half + k)] = static_cast<float>(std::sin(angle));
        }
}

void LaneFFT::perform(float* re, float* im) const
{
    permute(re, im);
    firstTwoStages(re, im, n);
    for (int half = 4; half < n; half *= 2)
        laneStage(re, im, half);
}

void LaneFFT::permute(float* re, float* im) const
{
    for (size_t s = 0; s < swaps.size(); s += 2)
    {
        const auto i = static_cast<size_t>(swaps[s]);
        const auto j = static_cast<size_t>(swaps[s + 1]);
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
}

// Spans of 2 and 4, whose twiddles are 1 and -i: additions only, four points at a time.
void LaneFFT::firstTwoStages(float* re, float* im, int count)
{
    for (int g = 0; g < count; g += 4)
    {
        // Span 2: (0, 1) and (2, 3).
        const float r0 = re[g] + re[g + 1], i0 = im[g] + im[g + 1];
        const float r1 = re[g] - re[g + 1], i1 = im[g] - im[g + 1];
        const float r2 = re[g + 2] + re[g + 3], i2 = im[g + 2] + im[g + 3];
        const float r3 = re[g + 2] - re[g + 3], i3 = im[g + 2] - im[g + 3];
        // Span 4: (0, 2) with 1 and (1, 3) with -i, where -i (r + i i) = i - r i.
        re[g] = r0 + r2;
        im[g] = i0 + i2;
        re[g + 2] = r0 - r2;
        im[g + 2] = i0 - i2;
        re[g + 1] = r1 + i3;
        im[g + 1] = i1 - r3;
        re[g + 3] = r1 - i3;
        im[g + 3] = i1 + r3;
    }
}

namespace
{
// Every butterfly of span 2h, as many neighbouring ones at a time as Lanes holds (h a
// multiple of that), with the twiddles wRe, wIm of that span. (Loads and stores copy in
// place: a function that returned eight lanes would change its calling convention with
// the processor it was built for.)
template <typename Lanes>
void butterflies(float* re, float* im, const float* wRe, const float* wIm, int n, int half)
{
    constexpr int lanes = static_cast<int>(sizeof(Lanes) / sizeof(float));
    for (int g = 0; g < n; g += 2 * half)
        for (int k = 0; k < half; k += lanes)
        {
            float* aRe = re + g + k;
            float* aIm = im + g + k;
            float* bRe = aRe + half;
            float* bIm = aIm + half;
            Lanes cr, ci, xr, xi, ar, ai;
            std::memcpy(&cr, wRe + k, sizeof(Lanes));
            std::memcpy(&ci, wIm + k, sizeof(Lanes));
            std::memcpy(&xr, bRe, sizeof(Lanes));
            std::memcpy(&xi, bIm, sizeof(Lanes));
            std::memcpy(&ar, aRe, sizeof(Lanes));
            std::memcpy(&ai, aIm, sizeof(Lanes));
            const Lanes tr = cr * xr - ci * xi;
            const Lanes ti = cr * xi + ci * xr;
            const Lanes outs[4] = {ar + tr, ai + ti, ar - tr, ai - ti};
            std::memcpy(aRe, &outs[0], sizeof(Lanes));
            std::memcpy(aIm, &outs[1], sizeof(Lanes));
            std::memcpy(bRe, &outs[2], sizeof(Lanes));
            std::memcpy(bIm, &outs[3], sizeof(Lanes));
        }
}

// Eight at a time: one AVX2 operation per step where the processor has it, two four-lane
// ones where not.
TAVELORN_ALSO_FOR_AVX2
void wideButterflies(float* re, float* im, const float* wRe, const float* wIm, int n, int half)
{
    butterflies<Float8>(re, im, wRe, wIm, n, half);
}
} // namespace

void LaneFFT::laneStage(float* re, float* im, int half) const
{
    const float* wRe = twiddleRe.data() + half;
    const float* wIm = twiddleIm.data() + half;
    if (half % 8 == 0)
        wideButterflies(re, im, wRe, wIm, n, half);
    else
        butterflies<Float4>(re, im, wRe, wIm, n, half);
}

} // namespace tavelorn::dsp
