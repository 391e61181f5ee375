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
    const float w = 2.0f * 3.14159265358979f * hz / static_cast<float>(fs);
    return {std::cos(w), std::sin(w) / (2.0f * q)};
}
} // namespace

void Biquad::highpass(double fs, float hz, float q)
{
    const auto p = prototype(fs, hz, q);
    const float a0 = 1.0f + p.alpha;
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

void Biquad::reset()
{
    x1 = x2 = y1 = y2 = 0.0f;
}

} // namespace tavelorn::dsp
