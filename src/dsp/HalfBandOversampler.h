#pragma once

#include "dsp/FloatLanes.h"

#include <array>
#include <cstddef>

namespace tavelorn::dsp
{
/** Two-times oversampling with the framework's polyphase IIR half-band filters (the designs
    its 2x oversampler uses when not at maximum quality), run sample by sample: each input
    sample goes up to two values, which the caller shapes, and the two come back down to
    one. A caller may take a run of samples up before bringing them down, as long as each
    path sees its samples in order. Same arithmetic as the framework's stage, step for step,
    including its clearing of tiny filter states at the end of every block, so the output is
    the same to the bit. It runs four independent lanes at once (the saturator's band and
    its clean twin, both channels), each lane its own filter state. */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** Whether the framework's designs still have the section counts below (which let every
        path unroll into straight code). */
    static bool sectionCountsMatchTheDesigns();

    /** Clears every filter state. */
    void reset();

    /** Audio thread: one sample of each lane up to two. */
    void up(Float4 x, Float4& even, Float4& odd)
    {
        even = cascade<0, upDirect>(upStates, upAlphas, x);
        odd = cascade<upDirect, upCount>(upStates, upAlphas, x);
    }

    /** Audio thread: one pair of oversampled values of each lane down to one sample. */
    Float4 down(Float4 even, Float4 odd)
    {
        const Float4 direct = cascade<0, downDirect>(downStates, downAlphas, even);
        const Float4 y = (delayedDown + direct) * splat(0.5f);
        delayedDown = cascade<downDirect, downCount>(downStates, downAlphas, odd);
        return y;
    }

    /** Audio thread, once at the end of every block: clears filter states too small to
        matter, as the framework's stage does after each block. */
    void endBlock();

private:
    // The designs' all-pass sections: the up path's direct ones, then its delayed ones, and
    // the same for the down path.
    static constexpr std::size_t upDirect = 3;
    static constexpr std::size_t upCount = upDirect + 2;
    static constexpr std::size_t downDirect = 2;
    static constexpr std::size_t downCount = downDirect + 2;
    static constexpr std::size_t maxStages = upCount > downCount ? upCount : downCount;
    using Stages = std::array<Float4, maxStages>;

    // First-order all-pass sections in a row, stages [First, Last) of a path.
    template <std::size_t First, std::size_t Last>
    static Float4 cascade(Stages& states, const Stages& alphas, Float4 input)
    {
        for (std::size_t n = First; n < Last; ++n)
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
    Stages upStates{};
    Stages downStates{};
    Float4 delayedDown{};
};

} // namespace tavelorn::dsp
