/*
 * Computes the feedback and feedforward coefficients of a second-order filter section for
 * highpass, lowpass and high-shelf responses, all divided by the leading feedback term. The
 * coefficient setters leave the filter history alone, and reset clears only the history.
 */
#include "dsp/Biquad.h"

#include <cmath>

namespace tavelorn::dsp
{
namespace
{
struct Prototype
{
    float cosW = 1.0f;
    float alpha = 0.0f;
};

Prototype prototype(double fs, float hz, float q)
{
    // Example: at a corner of a quarter of the sample rate, w is pi/2, so cosW is 0 and alpha is
    // 1/(2q).
    const float w = 2.0f * 3.14159265358979f * hz / static_cast<float>(fs);
    return {std::cos(w), std::sin(w) / (2.0f * q)};
}
} // namespace

void Biquad::highpass(double fs, float hz, float q)
{
    const auto p = prototype(fs, hz, q);
    const float a0 = 1.0f + p.alpha;
    // With cosW 0 and q 0.7071, b0 is about 0.293, b1 about -0.586, a1 is 0 and a2 about 0.172.
    b0 = (1.0f + p.cosW) * 0.5f / a0;
    b1 = -(1.0f + p.cosW) / a0;
    b2 = b0;
    a1 = -2.0f * p.cosW / a0;
    a2 = (1.0f - p.alpha) / a0;
}

void Biquad::lowpass(double fs, float hz, float q)
{
    const auto p = prototype(fs, hz, q);
    const float a0 = 1.0f + p.alpha;
    b0 = (1.0f - p.cosW) * 0.5f / a0;
    b1 = (1.0f - p.cosW) / a0;
    b2 = b0;
    a1 = -2.0f * p.cosW / a0;
    a2 = (1.0f - p.alpha) / a0;
}

void Biquad::highShelf(double fs, float hz, float gainDb)
{
    // a is the square root of the linear shelf gain; at 0 dB, a is 1, the numerator matches the
    // denominator, and the filter passes its input unchanged.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * 3.14159265358979323846 * hz / fs;
    const double c = std::cos(w);
    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0); // shelf slope 1
    const double beta = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1.0) - (a - 1.0) * c + beta;
    b0 = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * c + beta) / a0);
    b1 = static_cast<float>(-2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0);
    b2 = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * c - beta) / a0);
    a1 = static_cast<float>(2.0 * ((a - 1.0) - (a + 1.0) * c) / a0);
    a2 = static_cast<float>(((a + 1.0) - (a - 1.0) * c - beta) / a0);
}

void Biquad::copyCoefficients(const Biquad& other)
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

// b0 of 1 with all other coefficients 0 outputs the input sample as it is, and the history is
// kept.
void Biquad::passThrough()
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
}

void Biquad::reset()
{
    x1 = x2 = y1 = y2 = 0.0f;
}

} // namespace tavelorn::dsp
