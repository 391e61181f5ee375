/*
 * Hands mono blocks from the audio thread to one reader through a JUCE AbstractFifo that only
 * indexes a fixed float vector of the FIFO's size. Writes and reads are ignored until prepare()
 * sets the flag; a write claims room for the whole block or drops it, and read copies what is
 * ready, up to the asked count.
 */
#include "MonoTap.h"

#include "dsp/ChannelAverage.h"

#include <algorithm>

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

// A whole block or nothing, straight into the FIFO's storage in its one or two stretches:
// fill(dest, offset, count) writes the block's samples offset ... offset + count - 1.
template <typename FillStretch>
void MonoTap::write(int numSamples, FillStretch&& fill)
{
    if (!isPrepared() || numSamples <= 0 || fifo.getFreeSpace() < numSamples)
        return;

    const auto scope = fifo.write(numSamples);
    // The offset passed with the second stretch continues the source where the first stopped, so a
    // wrapped block stays in order.
    fill(storage.data() + static_cast<size_t>(scope.startIndex1), 0, scope.blockSize1);
    if (scope.blockSize2 > 0)
        fill(storage.data() + static_cast<size_t>(scope.startIndex2), scope.blockSize1,
             scope.blockSize2);
}

void MonoTap::writeChannelAverage(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    write(numSamples, [&buffer](float* dest, int offset, int count)
          { averageChannels(buffer, offset, count, dest); });
}

void MonoTap::writeSamples(const float* samples, int numSamples)
{
    write(numSamples, [samples](float* dest, int offset, int count)
          { std::copy_n(samples + offset, count, dest); });
}

int MonoTap::read(float* dest, int maxSamples)
{
    if (!isPrepared() || maxSamples <= 0)
        return 0;

    // Asking for no more than is ready; the scope commits the read when it is destroyed at return.
    const auto scope = fifo.read(juce::jmin(maxSamples, fifo.getNumReady()));
    for (int i = 0; i < scope.blockSize1; ++i)
        dest[i] = storage[static_cast<size_t>(scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)
        dest[scope.blockSize1 + i] = storage[static_cast<size_t>(scope.startIndex2 + i)];
    return scope.blockSize1 + scope.blockSize2;
}

} // namespace tavelorn::dsp
