#include "dsp/RealPowerSpectrum.h"

#include <cmath>

namespace tavelorn::dsp
{
RealPowerSpectrum::RealPowerSpectrum(int order)
    : frameSize(1 << order)
    , halfTransform(order - 1)
    , packed(static_cast<size_t>(frameSize / 2))
    , transformed(static_cast<size_t>(frameSize / 2))
    , twiddles(static_cast<size_t>(frameSize / 2))
{
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar(1.0, -juce::MathConstants<double>::twoPi * static_cast<double>(k) /
                                          frameSize);
}

void RealPowerSpectrum::compute(const float* frame, float* power)
{
    const int half = frameSize / 2;
    for (int m = 0; m < half; ++m)
        packed[static_cast<size_t>(m)] = {frame[2 * m], frame[2 * m + 1]};
    halfTransform.perform(packed.data(), transformed.data(), false);

    // Z[k] = E[k] + i O[k], with E and O the spectra of the even and odd samples, and
    // X[k] = E[k] + e^(-2 pi i k / size) O[k].
    for (int k = 0; k < half; ++k)
    {
        const auto z = transformed[static_cast<size_t>(k)];
        const auto mirror = std::conj(transformed[static_cast<size_t>((half - k) % half)]);
        const auto even = 0.5f * (z + mirror);
        const auto odd = std::complex<float>(0.0f, -0.5f) * (z - mirror);
        power[k] = std::norm(even + twiddles[static_cast<size_t>(k)] * odd);
    }
}

} // namespace tavelorn::dsp
