#include "ui/SpectrumFFT.h"

#include "dsp/FloatLanes.h"
#include "ui/UiConstants.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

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
// What an empty bin reads.
const float silenceDb = 20.0f * std::log10(magnitudeEpsilon);
// A window whose samples all lie below this transforms to scaled bins of at most twice it
// (the Hann window sums to half the size), less than half a float step of the epsilon they
// are added to (a step there is at least epsilon times the float epsilon over 2): every bin
// reads exactly silenceDb, as for digital silence. A filter's tail ringing out (a DC blocker's
// denormals) gets there long before it reaches zero, if it ever does.
constexpr float inaudibleSample = 1e-17f;
static_assert(2.0f * inaudibleSample <
              magnitudeEpsilon * std::numeric_limits<float>::epsilon() / 4.0f);

} // namespace

SpectrumFFT::SpectrumFFT(float highest)
    : highestHz(highest)
    , halfFft(kui::spectrumFftOrder - 1)
    , ring(fftSize, 0.0f)
    , window(fftSize)
    , unwrapped(fftSize, 0.0f)
    , packedRe(binCount)
    , packedIm(binCount)
    , twiddles(binCount)
    , magnitudes(binCount, 0.0f)
    , transformDb(binCount, kui::spectrumFloorDb)
    , levels(binCount, kui::spectrumFloorDb)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    for (int j = 0; j < fftSize; ++j)
        window[static_cast<size_t>(j)] =
            static_cast<float>(0.5 * (1.0 - std::cos(twoPi * j / (fftSize - 1))));
    for (int k = 0; k < binCount; ++k)
        twiddles[static_cast<size_t>(k)] = std::polar(1.0, -twoPi * k / fftSize);
}

void SpectrumFFT::push(const float* samples, int n)
{
    if (samples == nullptr || n <= 0)
        return;
    transformCurrent = false;
    // Only the newest fftSize samples can survive.
    const int skip = std::max(0, n - fftSize);
    const float* kept = samples + skip;
    const int count = n - skip;
    // Into the ring in at most two stretches.
    const int first = std::min(count, fftSize - writeIndex);
    std::copy_n(kept, first, ring.begin() + writeIndex);
    std::copy_n(kept + first, count - first, ring.begin());
    writeIndex = (writeIndex + count) % fftSize;

    // The inaudible run at the newest end: the block's own, continued from before when the
    // whole block is inaudible (NaN counts as audible, as a failed compare).
    int trailing = 0;
    while (trailing < count && std::abs(kept[count - 1 - trailing]) < inaudibleSample)
        ++trailing;
    zeroRun = trailing == count ? std::min(zeroRun + count, fftSize) : trailing;
}

void SpectrumFFT::compute(double sampleRate)
{
    if (!(sampleRate > 0.0))
        return;

    binWidthHz = static_cast<float>(sampleRate / fftSize);
    useBins(binsShownAt(sampleRate));
    // A ring of digital silence transforms to nothing; once every level has fallen to what
    // nothing reads, another transform would change nothing (an idle input costs no work).
    const bool ringSilent = zeroRun >= fftSize;
    if (ringSilent && settledOnSilence)
        return;
    // Nothing pushed since the last transform (a host that stopped calling, a paused
    // stream): the ring transforms as it did, and once the levels have come down to that
    // another computation would change nothing.
    if (transformCurrent && settledOnTransform)
        return;

    if (!transformCurrent)
    {
        // A ring of digital silence transforms to exact zeros: every bin reads what nothing
        // reads, without the transform (the levels still fall to it after a sound).
        if (ringSilent)
            std::fill_n(transformDb.begin(), usedBins, silenceDb);
        else
            transformToDb();
        transformCurrent = true;
    }
    bool settled = true;
    for (int bin = 0; bin < usedBins; ++bin)
    {
        const auto idx = static_cast<size_t>(bin);
        levels[idx] = std::max(transformDb[idx], levels[idx] - kui::spectrumPeakFallDb);
        settled = settled && levels[idx] == transformDb[idx];
    }
    settledOnTransform = settled;
    settledOnSilence = ringSilent && std::all_of(levels.begin(), levels.begin() + usedBins,
                                                 [](float db) { return db <= silenceDb; });
}

int SpectrumFFT::binsShownAt(double sampleRate) const
{
    const double binHz = sampleRate / fftSize;
    // One bin past the highest frequency, for the interpolation there, in whole lanes.
    const double shown = std::ceil(static_cast<double>(highestHz) / binHz) + 2.0;
    if (!(shown < binCount))
        return binCount;
    const int lanes = (static_cast<int>(shown) + dsp::laneCount - 1) / dsp::laneCount;
    return std::min(binCount, lanes * dsp::laneCount);
}

void SpectrumFFT::useBins(int count)
{
    if (count == usedBins)
        return;
    usedBins = count;
    std::fill(levels.begin() + count, levels.end(), kui::spectrumFloorDb);
    std::fill(transformDb.begin() + count, transformDb.end(), kui::spectrumFloorDb);
    // The bins coming into use have no transform yet.
    transformCurrent = false;
    settledOnSilence = false;
}

void SpectrumFFT::transformToDb()
{
    transformWindowed();
    static_assert(binCount % dsp::laneCount == 0);
    jassert(usedBins % dsp::laneCount == 0);
    const dsp::Float4 epsilon = dsp::splat(magnitudeEpsilon);
    const dsp::Float4 largest = dsp::splat(std::numeric_limits<float>::max());
    for (int bin = 0; bin < usedBins; bin += dsp::laneCount)
    {
        const auto idx = static_cast<size_t>(bin);
        const dsp::Float4 x =
            dsp::load4(magnitudes.data() + idx) * dsp::splat(magnitudeScale) + epsilon;
        // Exactly what an empty bin reads where nothing was added to the epsilon.
        dsp::store4(transformDb.data() + idx,
                    x == epsilon ? dsp::splat(silenceDb) : dsp::decibels(x));
        const dsp::Int4 finite = x <= largest;
        if (!(finite[0] && finite[1] && finite[2] && finite[3]))
            for (size_t j = idx; j < idx + dsp::laneCount; ++j) // never for a finite input
                transformDb[j] =
                    20.0f * std::log10(magnitudes[j] * magnitudeScale + magnitudeEpsilon);
    }
}

void SpectrumFFT::transformWindowed()
{
    // Oldest first: the write index points at the oldest sample. Unwrapping the ring first
    // keeps the index arithmetic out of the packing loop, where even samples become the real
    // parts and odd ones the imaginary parts.
    const auto oldest = static_cast<size_t>(writeIndex);
    std::copy(ring.begin() + static_cast<std::ptrdiff_t>(oldest), ring.end(), unwrapped.begin());
    std::copy(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(oldest),
              unwrapped.end() - static_cast<std::ptrdiff_t>(oldest));
    for (size_t m = 0; m < static_cast<size_t>(binCount); ++m)
    {
        packedRe[m] = unwrapped[2 * m] * window[2 * m];
        packedIm[m] = unwrapped[2 * m + 1] * window[2 * m + 1];
    }
    halfFft.perform(packedRe.data(), packedIm.data());

    // With Z the half-size transform, the even samples' spectrum is (Z[k] + conj Z[-k]) / 2,
    // the odd samples' (Z[k] - conj Z[-k]) / 2i, and the whole X[k] = E[k] + e^(-2 pi i k/N) O[k].
    // Written out in real arithmetic: the library's complex product and absolute value guard
    // against overflow and cost several times more, for values that never come near it.
    for (size_t k = 0; k < static_cast<size_t>(usedBins); ++k)
    {
        const size_t mirror = (static_cast<size_t>(binCount) - k) % binCount;
        const Complex z{packedRe[k], packedIm[k]};
        const Complex m{packedRe[mirror], packedIm[mirror]};
        const float evenRe = 0.5f * (z.real() + m.real());
        const float evenIm = 0.5f * (z.imag() - m.imag());
        const float oddRe = 0.5f * (z.imag() + m.imag());
        const float oddIm = -0.5f * (z.real() - m.real());
        const Complex w = twiddles[k];
        const float re = evenRe + w.real() * oddRe - w.imag() * oddIm;
        const float im = evenIm + w.real() * oddIm + w.imag() * oddRe;
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
}

} // namespace tavelorn::ui
