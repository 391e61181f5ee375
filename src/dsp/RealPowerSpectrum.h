#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace tavelorn::dsp
{
/** The power spectrum of a real frame of 2^order samples, through a complex transform of half
    that size: the frame's even and odd samples go in as one complex signal, and the two
    halves' spectra are separated and joined again afterwards. Gives |X[k]|^2 for bins 0 ...
    size / 2 - 1, the full transform's values to float rounding, in about half its time.
    Owning thread; sized in the constructor, never allocates after it. */
class RealPowerSpectrum
{
public:
    explicit RealPowerSpectrum(int order);

    int size() const { return frameSize; }
    int bins() const { return frameSize / 2; }

    /** frame holds size() samples; power receives bins() values. */
    void compute(const float* frame, float* power);

private:
    const int frameSize;
    juce::dsp::FFT halfTransform;
    std::vector<std::complex<float>> packed;
    std::vector<std::complex<float>> transformed;
    std::vector<std::complex<float>> twiddles; // e^(-2 pi i k / size), k < size / 2
};

} // namespace tavelorn::dsp
