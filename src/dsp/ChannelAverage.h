#pragma once

#include "dsp/FloatLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace tavelorn::dsp
{
/** dest[i] = the average of the buffer's channels at start + i, for count samples, each sum
    added in channel order from 0. Channel by channel, four lanes at a time. Audio thread
    safe: no allocation. */
inline void averageChannels(const juce::AudioBuffer<float>& buffer, int start, int count,
                            float* dest)
{
    if (count <= 0)
        return;
    const int channels = buffer.getNumChannels();
    const float scale = 1.0f / static_cast<float>(std::max(1, channels));
    std::fill_n(dest, count, 0.0f);
    for (int c = 0; c < channels; ++c)
    {
        const float* x = buffer.getReadPointer(c, start);
        int i = 0;
        for (; i + laneCount <= count; i += laneCount)
            store4(dest + i, load4(dest + i) + load4(x + i));
        for (; i < count; ++i)
            dest[i] += x[i];
    }
    for (int i = 0; i < count; ++i)
        dest[i] *= scale;
}

} // namespace tavelorn::dsp
