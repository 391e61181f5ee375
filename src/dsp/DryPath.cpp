/*
 * Delays every channel by a fixed number of samples through one ring per channel, all rings laid
 * end to end in one vector. prepare sizes the rings and zeroes them; process writes each sample in
 * before reading the one latency slots behind it.
 */
#include "DryPath.h"

#include <cmath>

namespace tavelorn::dsp
{
void DryPath::prepare(double sampleRate, int /*maximumBlockSize*/, int channels)
{
    rate = sampleRate;
    channelCount = juce::jmax(1, channels);
    latency = static_cast<int>(std::round(latencyMs * 0.001 * rate));
    // One slot more than the latency, so the slot read is never the one just written: with latency
    // 3 and length 4, writing slot 0 reads slot 1, written three samples earlier.
    ringLength = juce::jmax(1, latency + 1);
    ring.assign(static_cast<size_t>(channelCount * ringLength), 0.0f);
    writeIndex = 0;
}

void DryPath::process(juce::AudioBuffer<float>& buffer)
{
    // A zero latency leaves the buffer as it came.
    if (latency < 1 || ring.empty())
        return;

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(channelCount, buffer.getNumChannels());
    int index = writeIndex;
    for (int c = 0; c < channels; ++c)
    {
        float* samples = buffer.getWritePointer(c);
        float* line = ring.data() + static_cast<size_t>(c * ringLength);
        // Every channel starts from the same write position, so all channels stay aligned and end
        // on the same index.
        index = writeIndex;
        for (int i = 0; i < n; ++i)
        {
            const int readIndex = (index + ringLength - latency) % ringLength;
            line[index] = samples[i];
            samples[i] = line[readIndex];
            index = (index + 1) % ringLength;
        }
    }
    writeIndex = index;
}

} // namespace tavelorn::dsp
