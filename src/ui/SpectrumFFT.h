#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace tavelorn::ui
{
/** The newest 8192 samples of a signal and a smoothed magnitude spectrum of them: each
    computation lets a bin fall by at most 4 dB, so peaks linger and fade out in about a second
    at the monitor's refresh rate. Message thread only. */
class SpectrumFFT
{
public:
    static constexpr int fftSize = 1 << 13;
    static constexpr int binCount = fftSize / 2;

    SpectrumFFT();

    /** Appends n samples to the ring, overwriting the oldest. */
    void push(const float* samples, int n);
    /** Recomputes the spectrum from the ring; does nothing for a rate that is not positive. */
    void compute(double sampleRate);

    /** binCount levels in dB (-120 until computed). */
    const std::vector<float>& spectrum() const { return levels; }
    /** Width of one bin in Hz (0 until computed). */
    float binHz() const { return binWidthHz; }

private:
    juce::dsp::FFT fft;
    std::vector<float> ring;
    int writeIndex = 0;
    std::vector<float> window;
    std::vector<float> work;
    std::vector<float> levels;
    float binWidthHz = 0.0f;
};

} // namespace tavelorn::ui
