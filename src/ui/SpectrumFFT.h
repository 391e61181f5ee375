#pragma once

#include "dsp/LaneFFT.h"

#include <complex>
#include <limits>
#include <vector>

namespace tavelorn::ui
{
/** The newest 8192 samples of a signal and a smoothed magnitude spectrum of them: each
    computation lets a bin fall by at most 4 dB, so peaks linger and fade out in about a second
    at the monitor's refresh rate. Only the bins up to the highest frequency its plots show are
    computed (the transform is needed whole, its magnitudes, decibels and fall are not). Message
    thread only. */
class SpectrumFFT
{
public:
    static constexpr int fftSize = 1 << 13;
    static constexpr int binCount = fftSize / 2;

    /** Levels are computed up to highestHz and a bin beyond, for a plot that interpolates
        there; the bins above stay at the floor. */
    explicit SpectrumFFT(float highestHz = std::numeric_limits<float>::infinity());

    /** Appends n samples to the ring, overwriting the oldest. */
    void push(const float* samples, int n);
    /** Recomputes the spectrum from the ring; does nothing for a rate that is not positive.
        A ring unchanged since the last computation is not transformed again: its levels go on
        falling to the picture they had, and once there a computation costs nothing. */
    void compute(double sampleRate);

    /** binCount levels in dB (-120 until computed, and above the highest frequency). */
    const std::vector<float>& spectrum() const { return levels; }
    /** Width of one bin in Hz (0 until computed). */
    float binHz() const { return binWidthHz; }

private:
    using Complex = std::complex<float>;

    /** How many bins from 0 hold the frequencies up to the highest one at a rate. */
    int binsShownAt(double sampleRate) const;
    /** Starts computing that many bins: those above return to the floor. */
    void useBins(int count);
    /** The windowed ring's levels in dB into transformDb. */
    void transformToDb();
    /** The magnitudes of the bins in use of the windowed ring into magnitudes. */
    void transformWindowed();

    const float highestHz;
    int usedBins = binCount; // the bins from 0 computed at the current rate
    // A real transform of fftSize samples is done as a complex one of half the size over the
    // even and odd samples, then split: half the work of a real-only path.
    dsp::LaneFFT halfFft;
    std::vector<float> ring;
    int writeIndex = 0;
    std::vector<float> window;
    std::vector<float> unwrapped; // the ring, oldest sample first
    // The even samples as real parts and the odd ones as imaginary parts, transformed in
    // place.
    std::vector<float> packedRe;
    std::vector<float> packedIm;
    std::vector<Complex> twiddles; // e^(-2 pi i k / fftSize), k < binCount
    std::vector<float> magnitudes;
    // The last transform in dB per bin, before the fall: the ring's picture until a push.
    std::vector<float> transformDb;
    std::vector<float> levels;
    float binWidthHz = 0.0f;
    // Samples too small to show in any bin (digital silence, a filter's last tail) at the
    // newest end of the ring (the whole ring is silent at fftSize), and whether the levels
    // have all fallen to silence since it became so.
    int zeroRun = fftSize;
    bool settledOnSilence = false;
    // Whether transformDb shows the ring as it is (nothing pushed since), and whether the
    // levels have all come down to it since.
    bool transformCurrent = false;
    bool settledOnTransform = false;
};

} // namespace tavelorn::ui
