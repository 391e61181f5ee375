/*
 * Keeps the newest samples as 16-bit steps per block, with one power-of-two scale each. write
 * gathers finite samples into a float pending block and hands each full block to storeBlock, which
 * appends until blockCapacity blocks exist and then overwrites the oldest. Reader walks the held
 * samples oldest first from firstHeldSample, decoding stored blocks and then copying the pending
 * floats, so only the newest size() samples come out.
 */
#include "learn/CompactRing.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::learn
{
namespace
{
constexpr size_t blockSize = static_cast<size_t>(CompactRing::blockSamples);
constexpr int stepBits = 15; // a block's peak takes 2^14 to 2^15 steps
constexpr float largestStep = 32767.0f;
// Below this a block's peak is silence: its power-of-two scale would leave the float range.
constexpr int lowestPeakExponent = -100;

// A non-finite sample would leave its block without a scale; the analysis reads it as 0.
float finite(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}
} // namespace

void CompactRing::reset(size_t newCapacitySamples)
{
    capacitySamples = newCapacitySamples;
    // Rounds up: for example, 2500 samples in blocks of 1000 need 3 blocks.
    blockCapacity = (newCapacitySamples + blockSize - 1) / blockSize;
    // Swapping with empty vectors frees the old buffers, which clear() would keep, before the new
    // reserve is made.
    std::vector<std::int16_t>().swap(steps);
    std::vector<float>().swap(scales);
    steps.reserve(blockCapacity * blockSize);
    scales.reserve(blockCapacity);
    clear();
}

void CompactRing::clear()
{
    steps.clear();
    scales.clear();
    oldestBlock = 0;
    written = 0;
    pendingCount = 0;
}

void CompactRing::write(const float* data, size_t count)
{
    if (blockCapacity == 0)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        pending[static_cast<size_t>(pendingCount++)] = finite(data[i]);
        if (pendingCount == blockSamples)
        {
            storeBlock(pending.data());
            pendingCount = 0;
        }
    }
    // written includes samples still pending, so size() counts them.
    written += count;
}

// The scale is a power of two, so that dividing by it is exact and a sample is off only by
// the rounding to a whole step.
void CompactRing::storeBlock(const float* samples)
{
    float peak = 0.0f;
    for (size_t i = 0; i < blockSize; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    int exponent = 0;
    // Example: peak 0.75 = 0.75 * 2^0 gives exponent 0, perStep 32768 and 24576 steps; only a peak
    // that rounds up to 32768 needs the clamp.
    std::frexp(peak, &exponent);
    const bool silent = peak == 0.0f || exponent < lowestPeakExponent;
    const float scale = silent ? 0.0f : std::ldexp(1.0f, exponent - stepBits);
    const float perStep = silent ? 0.0f : std::ldexp(1.0f, stepBits - exponent);

    // Until the ring is full, the next block index is the number stored. After that, the oldest
    // slot is overwritten and oldestBlock advances, so blocks in order start at oldestBlock.
    size_t block = storedBlocks();
    if (block < blockCapacity)
    {
        steps.resize(steps.size() + blockSize); // within the reserve: never reallocates
        scales.push_back(scale);
    }
    else
    {
        block = oldestBlock;
        oldestBlock = (oldestBlock + 1) % blockCapacity;
        scales[block] = scale;
    }
    std::int16_t* out = steps.data() + block * blockSize;
    for (size_t i = 0; i < blockSize; ++i)
        out[i] = static_cast<std::int16_t>(
            std::clamp(std::nearbyint(samples[i] * perStep), -largestStep, largestStep));
}

size_t CompactRing::size() const
{
    return static_cast<size_t>(std::min<std::uint64_t>(written, capacitySamples));
}

size_t CompactRing::firstHeldSample() const
{
    // Stored and pending samples can exceed the capacity by part of the oldest block. For example,
    // 3 blocks of 1000, 200 pending and capacity 2500 start at 700.
    return storedBlocks() * blockSize + static_cast<size_t>(pendingCount) - size();
}

size_t CompactRing::blockInOrder(size_t k) const
{
    return (oldestBlock + k) % storedBlocks();
}

CompactRing::Reader::Reader(const CompactRing& ringIn)
    : ring(ringIn)
{
}

void CompactRing::Reader::read(float* dest, size_t count)
{
    count = std::min(count, remaining());
    const size_t storedSamples = ring.storedBlocks() * blockSize;
    size_t index = ring.firstHeldSample() + position;
    position += count;
    while (count > 0)
    {
        size_t run = 0;
        // Each run stays inside one block so that a single scale decodes it; past the stored
        // blocks, the pending floats are copied as they are.
        if (index < storedSamples)
        {
            const size_t block = ring.blockInOrder(index / blockSize);
            const size_t offset = index % blockSize;
            run = std::min(count, blockSize - offset);
            const std::int16_t* in = ring.steps.data() + block * blockSize + offset;
            const float scale = ring.scales[block];
            for (size_t i = 0; i < run; ++i)
                dest[i] = static_cast<float>(in[i]) * scale;
        }
        else
        {
            const size_t offset = index - storedSamples;
            run = std::min(count, static_cast<size_t>(ring.pendingCount) - offset);
            std::copy_n(ring.pending.data() + offset, run, dest);
        }
        dest += run;
        index += run;
        count -= run;
    }
}

std::vector<float> CompactRing::decoded() const
{
    std::vector<float> samples(size());
    Reader(*this).read(samples.data(), samples.size());
    return samples;
}

} // namespace tavelorn::learn
