#pragma once

#include <vector>

namespace tavelorn::dsp
{
/** A forward complex transform of a power-of-two size on separate real and imaginary arrays,
    in place and unscaled (X[k] = sum of x[n] e^(-2 pi i k n / N)): radix 2, decimation in
    time, four butterflies at a time in vector lanes in the third stage and eight from the
    fourth on. Several times faster than the framework's portable transform for the editor's
    spectra; the same up to float rounding. Tables are built at construction; perform
    allocates nothing. */
class LaneFFT
{
public:
    /** order 3 ... 20: a size of 2^order. */
    explicit LaneFFT(int order);

    int size() const { return n; }
    /** re and im hold size() values each. */
    void perform(float* re, float* im) const;

private:
    void permute(float* re, float* im) const;
    static void firstTwoStages(float* re, float* im, int count);
    /** Every butterfly of the stage whose butterflies span 2 half (half 4 and up). */
    void laneStage(float* re, float* im, int half) const;

    int n = 0;
    // Pairs (i, j), i < j, whose places bit reversal swaps.
    std::vector<int> swaps;
    // For the stage whose butterflies span 2h: e^(-2 pi i k / 2h), k < h, at index h + k.
    std::vector<float> twiddleRe;
    std::vector<float> twiddleIm;
};

} // namespace tavelorn::dsp
