#include "dsp/RealPowerSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using tavelorn::dsp::RealPowerSpectrum;

// The half-size transform must give the full transform's power in every bin: noise, a sine
// between bins, DC and the top bin's alternating signal, at the learn analysis' size and a
// small one.
TEST(RealPowerSpectrum, EqualsTheFullTransformsPower)
{
    for (const int order : {3, 12})
    {
        RealPowerSpectrum spectrum(order);
        const int n = spectrum.size();
        juce::dsp::FFT full(order);
        juce::Random random(3);
        const std::vector<std::function<float(int)>> signals{
            [&](int) { return random.nextFloat() * 2.0f - 1.0f; },
            [&](int i) { return std::sin(0.2137f * static_cast<float>(i)) + 0.25f; },
            [](int i) { return i % 2 == 0 ? 0.5f : -0.5f; },
        };
        for (const auto& signal : signals)
        {
            std::vector<float> frame(static_cast<size_t>(n));
            std::vector<float> reference(static_cast<size_t>(2 * n), 0.0f);
            for (int i = 0; i < n; ++i)
                frame[static_cast<size_t>(i)] = reference[static_cast<size_t>(i)] = signal(i);
            full.performFrequencyOnlyForwardTransform(reference.data(), true);
            std::vector<float> power(static_cast<size_t>(spectrum.bins()));
            spectrum.compute(frame.data(), power.data());

            float peak = 0.0f;
            for (int k = 0; k < spectrum.bins(); ++k)
                peak = std::max(peak, reference[static_cast<size_t>(k)]);
            // Float rounding of transforms this long: a millionth of the peak power.
            const float tolerance = 1.0e-6f * peak * peak + 1.0e-9f;
            for (int k = 0; k < spectrum.bins(); ++k)
            {
                const float expected = reference[static_cast<size_t>(k)];
                EXPECT_NEAR(power[static_cast<size_t>(k)], expected * expected, tolerance)
                    << "order " << order << " bin " << k;
            }
        }
    }
}

} // namespace
