#pragma once

namespace tavelorn::dsp
{
/** A second-order section in direct form I; pass-through until designed. Belongs to one
    thread. */
struct Biquad
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    /** Redesign the coefficients; the filter state is kept. */
    void highpass(double fs, float hz, float q);
    void lowpass(double fs, float hz, float q);
    /** Second-order high shelf with shelf slope 1: unity at DC, gainDb towards Nyquist and
        half of it at hz. Designed in double precision. */
    void highShelf(double fs, float hz, float gainDb);
    /** Take another section's coefficients; the state is kept. */
    void copyCoefficients(const Biquad& other);
    /** Back to pass-through coefficients; the state is kept. */
    void passThrough();
    /** Clear the state, keep the coefficients. */
    void reset();

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace tavelorn::dsp
