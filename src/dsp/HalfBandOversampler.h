#pragma once

#include "dsp/FloatLanes.h"

#include <array>
#include <cstddef>

namespace tavelorn::dsp
{
/** Two-times oversampling with the framework's polyphase IIR half-band filters (the designs
    its 2x oversampler uses when not at maximum quality), run sample by sample: each input
    sample goes up to two, through a shaping function, and straight back down, with no
    oversampled buffer in between. Same arithmetic as the framework's stage, step for step,
    including its clearing of tiny filter states at the end of every block, so the output is
    the same to the bit. It runs four independent lanes at once (the saturator's band and
    its clean twin, both channels), each lane its own filter state. */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** Clears every filter state. */
    void reset();

    /** Audio thread: one sample of each lane up to two, the even and the odd through shape
        (which takes both, Float4& even and Float4& odd, and shapes them in place lane by
        lane), and down again. */
    template <typename Shape>
    Float4 process(Float4 x, Shape&& shape)
    {
        Float4 even = cascade(upStates.data(), upAlphas.data(), 0, upDirect, x);
        Float4 odd = cascade(upStates.data(), upAlphas.data(), upDirect, upCount, x);
        shape(even, odd);
        const Float4 direct = cascade(downStates.data(), downAlphas.data(), 0, downDirect, even);
        const Float4 y = (delayedDown + direct) * splat(0.5f);
        delayedDown = cascade(downStates.data(), downAlphas.data(), downDirect, downCount, odd);
        return y;
    }

    /** Audio thread, once at the end of every block: clears filter states too small to
        matter, as the framework's stage does after each block. */
    void endBlock();

private:
    static constexpr std::size_t maxStages = 16;
    using Stages = std::array<Float4, maxStages>;

    // First-order all-pass sections in a row, stages [first, last) of a path.
    static Float4 cascade(Float4* states, const Float4* alphas, std::size_t first, std::size_t last,
                          Float4 input)
    {
        for (std::size_t n = first; n < last; ++n)
        {
            const Float4 alpha = alphas[n];
            const Float4 output = alpha * input + states[n];
            states[n] = input - alpha * output;
            input = output;
        }
        return input;
    }

    // Direct path's coefficients, then the delayed path's (in every lane).
    Stages upAlphas{};
    Stages downAlphas{};
    std::size_t upDirect = 0;
    std::size_t upCount = 0;
    std::size_t downDirect = 0;
    std::size_t downCount = 0;
    Stages upStates{};
    Stages downStates{};
    Float4 delayedDown{};
};

} // namespace tavelorn::dsp
