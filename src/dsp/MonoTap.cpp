#include "MonoTap.h"

namespace tavelorn::dsp
{
MonoTap::MonoTap(int capacitySamples)
    : fifo(capacitySamples)
    , storage(static_cast<size_t>(fifo.getTotalSize()), 0.0f)
{
}

void MonoTap::prepare()
{
    prepared.store(true, std::memory_order_release);
}

template <typename SampleAt>
void MonoTap::write(int numSamples, SampleAt&& sampleAt)
{
    if (!isPrepared() || numSamples <= 0 || fifo.getFreeSpace() < numSamples)
        return;

    const auto scope = fifo.write(numSamples);
    for (int i = 0; i < scope.blockSize1; ++i)
        storage[static_cast<size_t>(scope.startIndex1 + i)] = sampleAt(i);
    for (int i = 0; i < scope.blockSize2; ++i)
        storage[static_cast<size_t>(scope.startIndex2 + i)] = sampleAt(scope.blockSize1 + i);
}

void MonoTap::writeChannelAverage(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int channels = buffer.getNumChannels();
    const float scale = 1.0f / static_cast<float>(juce::jmax(1, channels));
    const float* const* data = buffer.getArrayOfReadPointers();
    write(numSamples,
          [&](int i)
          {
              float sum = 0.0f;
              for (int c = 0; c < channels; ++c)
                  sum += data[c][i];
              return sum * scale;
          });
}

void MonoTap::writeSamples(const float* samples, int numSamples)
{
    write(numSamples, [samples](int i) { return samples[i]; });
}

int MonoTap::read(float* dest, int maxSamples)
{
    if (!isPrepared() || maxSamples <= 0)
        return 0;

    const auto scope = fifo.read(juce::jmin(maxSamples, fifo.getNumReady()));
    for (int i = 0; i < scope.blockSize1; ++i)
        dest[i] = storage[static_cast<size_t>(scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)
        dest[scope.blockSize1 + i] = storage[static_cast<size_t>(scope.startIndex2 + i)];
    return scope.blockSize1 + scope.blockSize2;
}

} // namespace tavelorn::dsp
