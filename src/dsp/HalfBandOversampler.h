#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tavelorn::dsp
{
/** Two-times oversampling with the framework's polyphase IIR half-band filters (the designs
    its 2x oversampler uses when not at maximum quality), run sample by sample: each input
    sample goes up to two, through a shaping function, and straight back down, with no
    oversampled buffer in between. Same arithmetic as the framework's stage, step for step,
    including its clearing of tiny filter states at the end of every block, so the output is
    the same to the bit. Channels are independent. */
class HalfBandOversampler
{
public:
    static constexpr int maxChannels = 2;

    HalfBandOversampler();

    /** Clears every filter state. */
    void reset();

    /** Audio thread: samples of a channel up, each of the two through shape, and down again,
        in place. */
    template <typename Shape>
    void process(int channel, float* samples, int numSamples, Shape&& shape)
    {
        auto& up = upStates[static_cast<std::size_t>(channel)];
        auto& down = downStates[static_cast<std::size_t>(channel)];
        float delay = delayedDown[static_cast<std::size_t>(channel)];
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float even = shape(cascade(up.data(), upCoefficients, 0, upDirect, x));
            const float odd =
                shape(cascade(up.data(), upCoefficients, upDirect, upCoefficients.size(), x));
            const float direct = cascade(down.data(), downCoefficients, 0, downDirect, even);
            samples[i] = (delay + direct) * 0.5f;
            delay =
                cascade(down.data(), downCoefficients, downDirect, downCoefficients.size(), odd);
        }
        delayedDown[static_cast<std::size_t>(channel)] = delay;
    }

    /** Audio thread: up and down with nothing in between, the phase the shaped path gets. */
    void processLinear(int channel, float* samples, int numSamples)
    {
        process(channel, samples, numSamples, [](float v) { return v; });
    }

    /** Audio thread, once per block after every channel: clears filter states too small to
        matter, as the framework's stage does after each block. */
    void endBlock();

private:
    static constexpr int maxStages = 16;
    using States = std::array<float, maxStages>;

    // First-order all-pass sections in a row, stages [first, last) of a path.
    static float cascade(float* states, const std::vector<float>& alphas, std::size_t first,
                         std::size_t last, float input)
    {
        for (std::size_t n = first; n < last; ++n)
        {
            const float alpha = alphas[n];
            const float output = alpha * input + states[n];
            states[n] = input - alpha * output;
            input = output;
        }
        return input;
    }

    std::vector<float> upCoefficients;   // direct path, then the delayed path's sections
    std::vector<float> downCoefficients; // the same for the way down
    std::size_t upDirect = 0;
    std::size_t downDirect = 0;
    std::array<States, maxChannels> upStates{};
    std::array<States, maxChannels> downStates{};
    std::array<float, maxChannels> delayedDown{};
};

} // namespace tavelorn::dsp
