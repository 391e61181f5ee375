#include "ui/SpectrumFFT.h"

#include "Constants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;
static_assert(SpectrumFFT::fftSize == 1 << kui::spectrumFftOrder);

// A full-scale sine under the Hann window peaks at a quarter of the transform size: 0 dB.
constexpr float magnitudeScale = 4.0f / SpectrumFFT::fftSize;
// Keeps the logarithm finite for empty bins.
constexpr float magnitudeEpsilon = 1e-9f;
} // namespace

SpectrumFFT::SpectrumFFT()
    : fft(kui::spectrumFftOrder)
    , ring(fftSize, 0.0f)
    , window(fftSize)
    , work(2 * fftSize, 0.0f)
    , levels(binCount, kui::spectrumFloorDb)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    for (int j = 0; j < fftSize; ++j)
        window[static_cast<size_t>(j)] =
            static_cast<float>(0.5 * (1.0 - std::cos(twoPi * j / (fftSize - 1))));
}

void SpectrumFFT::push(const float* samples, int n)
{
    if (samples == nullptr || n <= 0)
        return;
    // Only the newest fftSize samples can survive.
    const int skip = std::max(0, n - fftSize);
    for (int i = skip; i < n; ++i)
    {
        ring[static_cast<size_t>(writeIndex)] = samples[i];
        writeIndex = (writeIndex + 1) % fftSize;
    }
}

void SpectrumFFT::compute(double sampleRate)
{
    if (!(sampleRate > 0.0))
        return;

    // Oldest first: the write index points at the oldest sample.
    for (int j = 0; j < fftSize; ++j)
    {
        const auto idx = static_cast<size_t>(j);
        work[idx] = ring[static_cast<size_t>((writeIndex + j) % fftSize)] * window[idx];
    }
    std::fill(work.begin() + fftSize, work.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform(work.data());

    for (int bin = 0; bin < binCount; ++bin)
    {
        const auto idx = static_cast<size_t>(bin);
        const float db = 20.0f * std::log10(work[idx] * magnitudeScale + magnitudeEpsilon);
        levels[idx] = std::max(db, levels[idx] - kui::spectrumPeakFallDb);
    }
    binWidthHz = static_cast<float>(sampleRate / fftSize);
}

} // namespace tavelorn::ui
