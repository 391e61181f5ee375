#pragma once

#include "learn/LearnConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavelorn::learn
{
/** The automatic capture's ring of the newest samples in half the memory of floats. The
    samples are kept in blocks, each as 16-bit steps of one power-of-two scale fitted to the
    block's peak: a sample is off by at most half a step, 90 dB below the peak of its block
    (and integers up to 32767 come back exactly). The ring's memory is reserved, not filled, so
    it becomes resident only as playing fills it; once full, each new block replaces the
    oldest. The newest samples wait as floats until their block is complete.
    Not thread-safe: its owner guards it. */
class CompactRing
{
public:
    static constexpr int blockSamples = k::capture::compactBlockSamples;

    /** Empty, holding at most capacitySamples (the newest), with room reserved for them. */
    void reset(size_t capacitySamples);
    /** Empty, keeping the capacity and the reserve. */
    void clear();
    /** Appends count samples; beyond the capacity the oldest give way. Non-finite samples are
        kept as 0, as the analysis reads them. */
    void write(const float* data, size_t count);

    /** Samples held: all written since the last reset or clear, at most the capacity. */
    size_t size() const;
    size_t capacity() const { return capacitySamples; }
    /** Samples the reserve has room for (the capacity in whole blocks, and one more). */
    size_t reservedSamples() const { return steps.capacity(); }

    /** Reads the held samples in order, oldest first, a stretch at a time. */
    class Reader
    {
    public:
        explicit Reader(const CompactRing& ring);
        size_t remaining() const { return ring.size() - position; }
        /** Decodes the next count samples (at most remaining()) into dest. */
        void read(float* dest, size_t count);

    private:
        const CompactRing& ring;
        size_t position = 0; // held samples already read
    };

    /** The held samples decoded, oldest first. */
    std::vector<float> decoded() const;

private:
    void storeBlock(const float* samples);
    size_t storedBlocks() const { return scales.size(); }
    /** Where the held samples start in the stored blocks followed by the pending ones. */
    size_t firstHeldSample() const;
    /** Stored block k in order (0 the oldest). */
    size_t blockInOrder(size_t k) const;

    size_t capacitySamples = 0;
    size_t blockCapacity = 0;
    std::vector<std::int16_t> steps; // blockSamples per stored block
    std::vector<float> scales;       // the step of each stored block
    size_t oldestBlock = 0;          // once full, where the next block goes
    std::uint64_t written = 0;       // since the last reset or clear
    std::array<float, blockSamples> pending{};
    int pendingCount = 0;
};

} // namespace tavelorn::learn
