#pragma once

namespace tavelorn::dsp
{
/** One second-order section in transposed direct form II, coefficients normalised so that
    a0 = 1; the identity by default. The saturator's crossovers and the widener's high-pass
    are cascades of these. */
struct TransposedBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process(float x)
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void reset() { z1 = z2 = 0.0f; }

    /** A section from normalised coefficients in the order b0, b1, b2, a1, a2 (as the
        framework's second-order designs store them), with a cleared state. Processing is
        then the framework filter's own arithmetic, step for step, without its per-sample
        order check. */
    static TransposedBiquad fromNormalised(const float* c)
    {
        return {c[0], c[1], c[2], c[3], c[4], 0.0f, 0.0f};
    }
};

} // namespace tavelorn::dsp
