#include "ui/SpectrumFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using tavelorn::ui::SpectrumFFT;

constexpr double rate = 48000.0;

std::vector<float> sine(double hz, float peak, int n)
{
    std::vector<float> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t>(i)] =
            peak * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / rate));
    return samples;
}

TEST(SpectrumFFT, NothingBeforeAPositiveRate)
{
    SpectrumFFT fft;
    const auto samples = sine(100.0, 1.0f, SpectrumFFT::fftSize);
    fft.push(samples.data(), static_cast<int>(samples.size()));
    for (const double badRate : {0.0, -48000.0})
    {
        fft.compute(badRate);
        EXPECT_EQ(fft.binHz(), 0.0f);
        ASSERT_EQ(fft.spectrum().size(), static_cast<size_t>(SpectrumFFT::binCount));
        EXPECT_TRUE(std::all_of(fft.spectrum().begin(), fft.spectrum().end(),
                                [](float db) { return db == -120.0f; }));
    }
}

TEST(SpectrumFFT, FullScaleSineOnABinReadsZeroDb)
{
    // Bin 20 at 48 kHz; the Hann window's gain is undone by the 1/2048 scale.
    constexpr int bin = 20;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    SpectrumFFT fft;
    const auto samples = sine(hz, 1.0f, SpectrumFFT::fftSize);
    fft.push(samples.data(), static_cast<int>(samples.size()));
    fft.compute(rate);
    EXPECT_FLOAT_EQ(fft.binHz(), static_cast<float>(rate / 8192.0));
    EXPECT_NEAR(fft.spectrum()[bin], 0.0f, 0.05f);
    // Half scale reads 6 dB lower; two bins away the window's skirt is far down.
    EXPECT_LT(fft.spectrum()[bin + 3], -30.0f);
}

TEST(SpectrumFFT, PeaksFallFourDbPerComputation)
{
    constexpr int bin = 40;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    SpectrumFFT fft;
    const auto samples = sine(hz, 1.0f, SpectrumFFT::fftSize);
    fft.push(samples.data(), static_cast<int>(samples.size()));
    fft.compute(rate);
    const float peak = fft.spectrum()[bin];

    const std::vector<float> silence(SpectrumFFT::fftSize, 0.0f);
    fft.push(silence.data(), static_cast<int>(silence.size()));
    for (int k = 1; k <= 3; ++k)
    {
        fft.compute(rate);
        EXPECT_NEAR(fft.spectrum()[bin], peak - 4.0f * k, 1e-4f) << k;
    }
}

TEST(SpectrumFFT, KeepsOnlyTheNewestSamples)
{
    // A block longer than the ring: only its last 8192 samples (silence) count.
    constexpr int bin = 30;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    auto samples = sine(hz, 1.0f, 3 * SpectrumFFT::fftSize);
    std::fill(samples.end() - SpectrumFFT::fftSize, samples.end(), 0.0f);
    SpectrumFFT fft;
    fft.push(samples.data(), static_cast<int>(samples.size()));
    fft.compute(rate);
    EXPECT_LT(fft.spectrum()[bin], -100.0f);

    // Pushed in small pieces the ring wraps and still holds the last full window.
    SpectrumFFT pieces;
    const auto tone = sine(hz, 0.5f, 2 * SpectrumFFT::fftSize);
    for (size_t start = 0; start < tone.size(); start += 100)
        pieces.push(tone.data() + start,
                    static_cast<int>(std::min<size_t>(100, tone.size() - start)));
    pieces.compute(rate);
    EXPECT_NEAR(pieces.spectrum()[bin], -6.02f, 0.3f);
}

TEST(SpectrumFFT, BadInputNeverCrashes)
{
    SpectrumFFT fft;
    fft.push(nullptr, 10);
    const float one = 1.0f;
    fft.push(&one, 0);
    fft.push(&one, -5);
    fft.compute(rate);
    EXPECT_TRUE(std::all_of(fft.spectrum().begin(), fft.spectrum().end(),
                            [](float db) { return std::isfinite(db); }));
}

} // namespace
