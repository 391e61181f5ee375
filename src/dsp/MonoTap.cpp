#include "MonoTap.h"

#include "dsp/ChannelAverage.h"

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
    if (!isPrepared() || numSamples <= 0 || fifo.getFreeSpace() < numSamples)
        return;
    // Straight into the FIFO's storage, in its one or two stretches.
    const auto scope = fifo.write(numSamples);
    averageChannels(buffer, 0, scope.blockSize1,
                    storage.data() + static_cast<size_t>(scope.startIndex1));
    averageChannels(buffer, scope.blockSize1, scope.blockSize2,
                    storage.data() + static_cast<size_t>(scope.startIndex2));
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
