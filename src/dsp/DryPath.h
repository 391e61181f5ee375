#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tavelorn::dsp
{
/** A per-channel delay applied to the whole buffer before the chain. Its length is the
    latency the processor reports; nothing sets a latency yet, so it passes audio untouched. */
class DryPath
{
public:
    /** Message thread, while no block runs: sizes the ring (the only allocation). */
    void prepare(double sampleRate, int maximumBlockSize, int channels);

    /** Audio thread: delays every channel of the buffer by latencySamples in place. */
    void process(juce::AudioBuffer<float>& buffer);

    int latencySamples() const { return latency; }

private:
    double rate = 48000.0;
    int channelCount = 2;
    float latencyMs = 0.0f;
    int latency = 0;
    int ringLength = 1;
    int writeIndex = 0;
    std::vector<float> ring;
};

} // namespace tavelorn::dsp
