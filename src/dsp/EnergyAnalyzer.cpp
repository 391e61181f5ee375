/*
 * Cuts the input into windows of windowLength samples. Each sample goes through three band filters
 * side by side (high-pass, then low-pass) and, when a note is set, through three Goertzel bins.
 * The squares of the raw and band signals are summed in doubles. At each window's end the sums
 * become dB levels, are handed to onLevels and are cleared, while the filter states carry on.
 * prepare must run before processBlock so that the window length and the filters are set.
 */
#include "EnergyAnalyzer.h"

#include "dsp/AnalysisConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::dsp
{
namespace
{
namespace ka = k::analysis;
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Lanes of the band filters; the fourth passes its input through unused.
constexpr int subLane = 0;
constexpr int lowLane = 1;
constexpr int midLane = 2;

// The note's three bins side by side, lane h holding bin h: Goertzel::push in every lane.
struct BinLanes
{
    Float4 coeffs{};
    Float4 s1{};
    Float4 s2{};

    // Takes coefficients and state from the three bins; lane 3 keeps a zero coefficient and is
    // never copied back.
    static BinLanes from(const std::array<EnergyAnalyzer::Goertzel, 3>& bins)
    {
        BinLanes lanes;
        for (size_t h = 0; h < bins.size(); ++h)
        {
            const auto lane = static_cast<int>(h);
            lanes.coeffs[lane] = bins[h].coeff;
            lanes.s1[lane] = bins[h].s1;
            lanes.s2[lane] = bins[h].s2;
        }
        return lanes;
    }

    void push(float x)
    {
        // The same steps as Goertzel::push, lane by lane, so each bin ends bit for bit as if run
        // alone.
        const Float4 s = splat(x) + coeffs * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    void copyTo(std::array<EnergyAnalyzer::Goertzel, 3>& bins) const
    {
        for (size_t h = 0; h < bins.size(); ++h)
        {
            const auto lane = static_cast<int>(h);
            bins[h].s1 = s1[lane];
            bins[h].s2 = s2[lane];
        }
    }
};
} // namespace

float toDb(double meanSquare)
{
    // The floor keeps silence and zero sums finite instead of minus infinity; a mean square of
    // 1e-3 gives -30 dB.
    return static_cast<float>(10.0 * std::log10(std::max(ka::levelFloorMeanSquare, meanSquare)));
}

void EnergyAnalyzer::Goertzel::setFrequency(float hz, double rate)
{
    // 2 cos(2 pi f / fs); for 1000 Hz at 48000 Hz this is about 1.983.
    coeff = static_cast<float>(2.0 * std::cos(juce::MathConstants<double>::twoPi * hz / rate));
}

void EnergyAnalyzer::Goertzel::resetState()
{
    s1 = 0.0f;
    s2 = 0.0f;
}

void EnergyAnalyzer::Goertzel::push(float x)
{
    const float s = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
}

float EnergyAnalyzer::Goertzel::meanSquare(int n) const
{
    // s1² + s2² - coeff s1 s2 is the bin's squared magnitude, and 2 / n scales it to the sine's
    // amplitude; the max stops rounding from giving a negative root.
    const float amplitude = 2.0f * std::sqrt(std::max(0.0f, s1 * s1 + s2 * s2 - coeff * s1 * s2)) /
                            static_cast<float>(n);
    // A sine of amplitude A has mean square A² / 2: a full-scale sine gives 0.5, about -3 dB.
    return 0.5f * amplitude * amplitude;
}

void EnergyAnalyzer::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    windowLength = std::max(ka::energyMinWindowSamples,
                            static_cast<int>(std::lround(sampleRate * ka::energyWindowSeconds)));
    const auto section = [](const Coefficients::Ptr& design)
    { return TransposedBiquad::fromNormalised(design->getRawCoefficients()); };
    // Fresh lanes leave the unused fourth lane as the identity.
    highPasses = BiquadLanes{};
    lowPasses = BiquadLanes{};
    // Each band is its high-pass at the lower edge followed by its low-pass at the upper edge,
    // with the framework's default Q.
    highPasses.setLane(subLane, section(Coefficients::makeHighPass(sampleRate, 25.0f)));
    lowPasses.setLane(subLane, section(Coefficients::makeLowPass(sampleRate, 80.0f)));
    highPasses.setLane(lowLane, section(Coefficients::makeHighPass(sampleRate, 80.0f)));
    lowPasses.setLane(lowLane, section(Coefficients::makeLowPass(sampleRate, 250.0f)));
    highPasses.setLane(midLane, section(Coefficients::makeHighPass(sampleRate, 250.0f)));
    lowPasses.setLane(midLane, section(Coefficients::makeLowPass(sampleRate, 800.0f)));
    // A note set before prepare is retuned to the new rate.
    if (noteHz > 0.0f)
        for (size_t h = 0; h < bins.size(); ++h)
            bins[h].setFrequency(noteHz * static_cast<float>(h + 1), sampleRate);
    reset();
}

void EnergyAnalyzer::resetFilters()
{
    highPasses.reset();
    lowPasses.reset();
}

void EnergyAnalyzer::reset()
{
    resetFilters();
    sumSquares.fill(0.0);
    windowCount = 0;
    resetBins();
}

void EnergyAnalyzer::resetBins()
{
    binCount = 0;
    for (auto& bin : bins)
        bin.resetState();
}

void EnergyAnalyzer::setNoteFrequency(float hz)
{
    // Written as a negation so that NaN also stops the bins.
    if (!(hz > 0.0f))
    {
        noteHz = 0.0f;
        return;
    }
    // The move is measured against the new frequency; within the fraction the bins keep their
    // running sums.
    if (std::abs(hz - noteHz) / hz <= ka::energyNoteRestartFraction)
        return;
    noteHz = hz;
    for (size_t h = 0; h < bins.size(); ++h)
        bins[h].setFrequency(hz * static_cast<float>(h + 1), sampleRate);
    // States built at the old frequency mean nothing at the new one, so the bins start over.
    resetBins();
}

void EnergyAnalyzer::processBlock(const float* samples, int numSamples)
{
    // Up to each window's end at a time: the window closes between two samples.
    for (int start = 0; start < numSamples;)
    {
        // Never past the window's end: with a window of 4080, 4000 already counted and 512 new
        // samples, 80 go in, the window closes, then 432 start the next one.
        const int count = std::min(numSamples - start, windowLength - windowCount);
        // Chosen per chunk, so the loop inside has no branch on the note.
        if (noteHz > 0.0f)
            accumulate<true>(samples + start, count);
        else
            accumulate<false>(samples + start, count);
        start += count;
        windowCount += count;
        if (windowCount >= windowLength)
            emitWindow();
    }
}

template <bool withBins>
void EnergyAnalyzer::accumulate(const float* samples, int count)
{
    // Local copies keep the recursions in registers.
    BiquadLanes highs = highPasses;
    BiquadLanes lows = lowPasses;
    // The four sums in two pairs of double lanes, each summed in order as on its own.
    Double2 totalAndSub{sumSquares[total], sumSquares[sub]};
    Double2 lowAndMid{sumSquares[low], sumSquares[mid]};
    BinLanes noteBins = withBins ? BinLanes::from(bins) : BinLanes{};
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const Float4 bands = lows.process(highs.process(splat(x)));
        // Squares are summed in doubles so that thousands of small terms do not lose precision.
        const Double2 first{static_cast<double>(x), static_cast<double>(bands[subLane])};
        const Double2 second{static_cast<double>(bands[lowLane]),
                             static_cast<double>(bands[midLane])};
        totalAndSub += first * first;
        lowAndMid += second * second;
        if constexpr (withBins)
            noteBins.push(x);
    }
    highPasses = highs;
    lowPasses = lows;
    sumSquares[total] = totalAndSub[0];
    sumSquares[sub] = totalAndSub[1];
    sumSquares[low] = lowAndMid[0];
    sumSquares[mid] = lowAndMid[1];
    if constexpr (withBins)
    {
        noteBins.copyTo(bins);
        // Counts only the samples the bins saw, which can be fewer than the window when the note
        // was set part-way.
        binCount += count;
    }
}

void EnergyAnalyzer::emitWindow()
{
    Levels levels;
    // Equal to windowLength here, since emitWindow only runs once the window is full.
    const double count = windowCount;
    levels.seconds = count / sampleRate;
    levels.totalDb = toDb(sumSquares[total] / count);
    levels.subDb = toDb(sumSquares[sub] / count);
    levels.lowDb = toDb(sumSquares[low] / count);
    levels.midDb = toDb(sumSquares[mid] / count);
    // Without a note or any bin samples the harmonic levels keep their -120 dB defaults, and
    // meanSquare never divides by zero.
    if (noteHz > 0.0f && binCount > 0)
    {
        levels.fundamentalDb = toDb(bins[0].meanSquare(binCount));
        levels.harmonic2Db = toDb(bins[1].meanSquare(binCount));
        levels.harmonic3Db = toDb(bins[2].meanSquare(binCount));
    }
    if (onLevels)
        onLevels(levels);

    // A non-finite sample would otherwise stay in the band filters for good.
    if (!std::isfinite(sumSquares[sub] + sumSquares[low] + sumSquares[mid]))
        resetFilters();

    sumSquares.fill(0.0);
    windowCount = 0;
    resetBins();
}

} // namespace tavelorn::dsp
