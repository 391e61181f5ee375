/*
 * Turns a time in milliseconds into one-pole smoother coefficients, per sample or per block, by
 * measuring the time in updates.
 */
#include "dsp/Smoothing.h"

#include "dsp/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::dsp
{
float smoothingCoef(float ms, double fs)
{
    const double samples = std::max(k::sub::minSmoothingMs, ms) * 0.001 * fs;
    // The coefficient is 1 - e^(-1/n) for n updates: 1 ms at 48 kHz is 48 samples, giving about
    // 0.0206.
    return static_cast<float>(1.0 - std::exp(-1.0 / samples));
}

float blockCoef(float ms, double fs, int blockSize)
{
    const double blocksPerSecond = fs / std::max(1, blockSize);
    const double blocks = std::max(k::sub::minBlockSmoothingMs, ms) * 0.001 * blocksPerSecond;
    return static_cast<float>(1.0 - std::exp(-1.0 / blocks));
}

} // namespace tavelorn::dsp
