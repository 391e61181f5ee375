/*
 * Checks LaneFFT, built from a power-of-two order and run in place on separate real and imaginary
 * arrays. It is compared with a direct unscaled forward transform using the kernel e^(−2πikt/n),
 * then with an impulse that must come out flat and a single complex tone that must land in one
 * bin.
 */
#include "dsp/LaneFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using tavelorn::dsp::LaneFFT;

// Every bin against the transform's definition summed in double: within a few float steps of
// the signal's size, at every size from the smallest (all stages special) to the spectra's.
TEST(LaneFFT, MatchesTheDefinitionAtEverySize)
{
    // Sizes from 8 to 4096 points.
    for (const int order : {3, 4, 5, 6, 9, 12})
    {
        const LaneFFT fft(order);
        const int n = fft.size();
        ASSERT_EQ(n, 1 << order);
        // Seeding with the order gives each size its own repeatable input.
        std::mt19937 random(static_cast<unsigned>(order));
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            re[static_cast<size_t>(i)] = uniform(random);
            im[static_cast<size_t>(i)] = uniform(random);
        }
        const auto inRe = re;
        const auto inIm = im;
        fft.perform(re.data(), im.data());

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            // Direct O(n²) sum in double; at 4096 points that is about 16.8 million terms.
            std::complex<double> sum;
            for (int t = 0; t < n; ++t)
                sum += std::complex<double>(inRe[static_cast<size_t>(t)],
                                            inIm[static_cast<size_t>(t)]) *
                       std::polar(1.0, -2.0 * 3.14159265358979323846 * k * t / n);
            const std::complex<double> got(re[static_cast<size_t>(k)], im[static_cast<size_t>(k)]);
            worst = std::max(worst, std::abs(got - sum));
        }
        // Unit-sized inputs sum to about sqrt(n) per bin; float rounding over log2(n) stages.
        EXPECT_LT(worst, 1e-6 * n) << "size " << n;
    }
}

TEST(LaneFFT, AnImpulseIsFlatAndAToneIsOneBin)
{
    const LaneFFT fft(10);
    const int n = fft.size();
    std::vector<float> re(static_cast<size_t>(n), 0.0f), im(static_cast<size_t>(n), 0.0f);
    // A unit impulse at t = 0 puts 1 + 0i in every bin, since the transform is not scaled.
    re[0] = 1.0f;
    fft.perform(re.data(), im.data());
    for (int k = 0; k < n; ++k)
    {
        ASSERT_FLOAT_EQ(re[static_cast<size_t>(k)], 1.0f) << k;
        ASSERT_NEAR(im[static_cast<size_t>(k)], 0.0f, 1e-6f) << k;
    }

    // e^(+2πi·37t/n) matches the forward kernel at k = 37 only. That bin gets magnitude n = 1024,
    // the others 0, within about 0.01.
    constexpr int bin = 37;
    for (int t = 0; t < n; ++t)
    {
        const double angle = 2.0 * 3.14159265358979323846 * bin * t / n;
        re[static_cast<size_t>(t)] = static_cast<float>(std::cos(angle));
        im[static_cast<size_t>(t)] = static_cast<float>(std::sin(angle));
    }
    fft.perform(re.data(), im.data());
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(std::hypot(re[static_cast<size_t>(k)], im[static_cast<size_t>(k)]),
                    k == bin ? n : 0.0, 1e-3 * n / 100.0)
            << k;
}

} // namespace
