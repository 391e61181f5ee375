#include "ui/SpectrumFFT.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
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

// Every bin, from DC to the last, reads what a direct transform of the windowed samples
// gives: a signal with energy everywhere (three tones over a low noise floor) shows any bin
// that the even/odd split mixes up with another.
TEST(SpectrumFFT, BinsMatchADirectTransform)
{
    constexpr int n = SpectrumFFT::fftSize;
    std::vector<float> samples(static_cast<size_t>(n));
    juce::Random random(7);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double tones = 0.5 * std::sin(juce::MathConstants<double>::twoPi * 55.0 * t) +
                             0.2 * std::sin(juce::MathConstants<double>::twoPi * 1234.5 * t) +
                             0.1 * std::cos(juce::MathConstants<double>::twoPi * 17000.0 * t);
        samples[static_cast<size_t>(i)] =
            static_cast<float>(tones + 0.01 * (random.nextDouble() - 0.5));
    }
    SpectrumFFT fft;
    fft.push(samples.data(), n);
    fft.compute(rate);

    const auto directDb = [&](int bin)
    {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double hann =
                0.5 * (1.0 - std::cos(juce::MathConstants<double>::twoPi * j / (n - 1)));
            sum += samples[static_cast<size_t>(j)] * hann *
                   std::polar(1.0, -juce::MathConstants<double>::twoPi * bin * j / n);
        }
        return 20.0 * std::log10(std::abs(sum) * 4.0 / n + 1e-9);
    };
    for (const int bin : {0, 1, 9, 10, 11, 500, 1000, 2048, 2900, 2901, 4000, 4095})
    {
        SCOPED_TRACE(bin);
        // Float rounding over 8192 points: far below what a trace can show.
        EXPECT_NEAR(fft.spectrum()[static_cast<size_t>(bin)], directDb(bin), 0.02);
    }
}

// A spectrum computed only as high as its plot shows reads what the whole one reads up to
// there and a bin beyond, and the floor above. At a lower rate the same frequencies take more
// bins, and a rate change brings them into use at the next computation.
TEST(SpectrumFFT, ComputesOnlyUpToTheHighestFrequencyShown)
{
    constexpr float highestHz = 1000.0f;
    // Above the highest frequency at 48 kHz, below it (at 950 Hz) at 24 kHz.
    constexpr double toneHz = 1900.0;
    auto samples = sine(55.0, 0.5f, SpectrumFFT::fftSize);
    for (int i = 0; i < SpectrumFFT::fftSize; ++i)
        samples[static_cast<size_t>(i)] +=
            0.2f *
            static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * toneHz * i / rate));
    const auto lastShownAt = [](double sampleRate)
    { return static_cast<int>(std::ceil(highestHz / (sampleRate / SpectrumFFT::fftSize))) + 1; };

    for (const double sampleRate : {rate, rate / 2.0})
    {
        SCOPED_TRACE(sampleRate);
        SpectrumFFT whole;
        SpectrumFFT shown(highestHz);
        for (auto* fft : {&whole, &shown})
        {
            fft->push(samples.data(), static_cast<int>(samples.size()));
            fft->compute(sampleRate);
        }
        const int lastShown = lastShownAt(sampleRate);
        for (int bin = 0; bin <= lastShown; ++bin)
            ASSERT_EQ(shown.spectrum()[static_cast<size_t>(bin)],
                      whole.spectrum()[static_cast<size_t>(bin)])
                << bin;
        for (int bin = lastShown + 8; bin < SpectrumFFT::binCount; ++bin)
            ASSERT_EQ(shown.spectrum()[static_cast<size_t>(bin)], -120.0f) << bin;
    }

    SpectrumFFT changingRate(highestHz);
    changingRate.push(samples.data(), static_cast<int>(samples.size()));
    changingRate.compute(rate);
    const auto toneBin = static_cast<size_t>(std::lround(toneHz / changingRate.binHz()));
    EXPECT_EQ(changingRate.spectrum()[toneBin], -120.0f);
    changingRate.compute(rate / 2.0);
    // The 0.2 peak tone reads -14 dB in its bin.
    EXPECT_NEAR(changingRate.spectrum()[toneBin], -14.0f, 1.0f);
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

// Pushed in pieces of any size (one sample, odd lengths, more than the ring), a signal gives
// the levels it gives pushed whole: a tone, and a tone followed by a tail too small to show.
TEST(SpectrumFFT, PiecesOfAnySizeGiveTheSameLevels)
{
    constexpr int bin = 25;
    const auto tone = sine(bin * rate / SpectrumFFT::fftSize, 0.5f, 3 * SpectrumFFT::fftSize);
    auto fading = tone;
    for (size_t i = 2 * SpectrumFFT::fftSize - 1000; i < fading.size(); ++i)
        fading[i] = i % 2 == 0 ? 5e-18f : -1e-40f;
    for (const auto& signal : {tone, fading})
    {
        SpectrumFFT whole;
        whole.push(signal.data(), static_cast<int>(signal.size()));
        whole.compute(rate);
        for (const int piece : {1, 7, 1600, 4097, 9000})
        {
            SpectrumFFT pieces;
            for (size_t start = 0; start < signal.size(); start += static_cast<size_t>(piece))
                pieces.push(
                    signal.data() + start,
                    static_cast<int>(std::min(static_cast<size_t>(piece), signal.size() - start)));
            pieces.compute(rate);
            ASSERT_EQ(pieces.spectrum(), whole.spectrum()) << piece;
        }
    }
}

// Digital silence settles the levels at what an empty bin reads and then costs nothing; the
// first sound after it, even one sample, shows again, and sound still in the window keeps
// being shown while silence follows it.
TEST(SpectrumFFT, SilenceSettlesAndSoundShowsAgain)
{
    constexpr int bin = 40;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    SpectrumFFT fft;
    const auto tone = sine(hz, 1.0f, SpectrumFFT::fftSize);
    fft.push(tone.data(), static_cast<int>(tone.size()));
    fft.compute(rate);
    const std::vector<float> quiet(1600, 0.0f);
    fft.push(quiet.data(), static_cast<int>(quiet.size()));
    fft.compute(rate);
    EXPECT_GT(fft.spectrum()[bin], -10.0f); // most of the window still holds the tone

    for (int tick = 0; tick < 60; ++tick)
    {
        fft.push(quiet.data(), static_cast<int>(quiet.size()));
        fft.compute(rate);
    }
    const float silent = fft.spectrum()[bin];
    EXPECT_LT(silent, -170.0f);
    EXPECT_TRUE(std::all_of(fft.spectrum().begin(), fft.spectrum().end(),
                            [silent](float db) { return db == silent; }));

    // A lone sample, mid-window where the window lets it through, is broadband.
    const float click = 1.0f;
    fft.push(&click, 1);
    const std::vector<float> halfWindow(SpectrumFFT::fftSize / 2, 0.0f);
    fft.push(halfWindow.data(), static_cast<int>(halfWindow.size()));
    fft.compute(rate);
    EXPECT_GT(fft.spectrum()[bin], -100.0f);
}

// With nothing pushed between computations (a host that stopped calling) the ring's picture
// is kept rather than transformed again: the peaks still fall 4 dB a computation down to it,
// exactly as if the same window were transformed each time, and stay there.
TEST(SpectrumFFT, AnUnchangedRingKeepsFallingToItsOwnPicture)
{
    constexpr int bin = 40;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    const auto loud = sine(hz, 1.0f, SpectrumFFT::fftSize);
    const auto soft = sine(hz, 0.1f, SpectrumFFT::fftSize);
    // The soft tone's own picture: its levels, once the start's floor has fallen under it.
    SpectrumFFT softAlone;
    for (int k = 0; k < 50; ++k)
    {
        softAlone.push(soft.data(), static_cast<int>(soft.size()));
        softAlone.compute(rate);
    }
    const auto target = softAlone.spectrum();

    SpectrumFFT fft;
    fft.push(loud.data(), static_cast<int>(loud.size()));
    fft.compute(rate);
    auto expected = fft.spectrum();
    fft.push(soft.data(), static_cast<int>(soft.size()));
    for (int k = 1; k <= 12; ++k)
    {
        fft.compute(rate);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = std::max(target[i], expected[i] - 4.0f);
        ASSERT_EQ(fft.spectrum(), expected) << k;
    }
    // The 20 dB between the two came down in five computations; the quietest bins, which
    // started from the floor, take longer.
    EXPECT_NEAR(fft.spectrum()[bin], target[bin], 1e-4f);

    // The next push is transformed again.
    const std::vector<float> silence(SpectrumFFT::fftSize, 0.0f);
    fft.push(silence.data(), static_cast<int>(silence.size()));
    fft.compute(rate);
    EXPECT_NEAR(fft.spectrum()[bin], target[bin] - 4.0f, 1e-4f);
}

// A filter's tail ringing out far below anything a bin can show (here 5e-18, and denormals)
// reads exactly as digital silence does, computation by computation.
TEST(SpectrumFFT, ATailTooSmallToShowReadsAsSilence)
{
    constexpr int bin = 40;
    const double hz = bin * rate / SpectrumFFT::fftSize;
    const auto tone = sine(hz, 1.0f, SpectrumFFT::fftSize);
    SpectrumFFT silent;
    SpectrumFFT tail;
    for (auto* fft : {&silent, &tail})
    {
        fft->push(tone.data(), static_cast<int>(tone.size()));
        fft->compute(rate);
    }
    const std::vector<float> zeros(1600, 0.0f);
    std::vector<float> ringing(1600);
    for (size_t i = 0; i < ringing.size(); ++i)
        ringing[i] = (i % 2 == 0 ? 5e-18f : -1e-40f);
    for (int tick = 0; tick < 60; ++tick)
    {
        silent.push(zeros.data(), static_cast<int>(zeros.size()));
        tail.push(ringing.data(), static_cast<int>(ringing.size()));
        silent.compute(rate);
        tail.compute(rate);
        ASSERT_EQ(tail.spectrum(), silent.spectrum()) << tick;
    }
    EXPECT_LT(tail.spectrum()[bin], -170.0f);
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
