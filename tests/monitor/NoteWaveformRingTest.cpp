/*
 * Checks NoteWaveformRing, which records a min/max bucket picture of the first window of each note
 * in a ring of slots. Each pushBlock call passes a block of samples, the offset of an onset within
 * it (or -1) and the current note. The tests then read pictures back through snapshot. Ring48k and
 * the feed helper give a 48 kHz, 400 ms, 128-bucket ring, so each bucket takes 150 samples and a
 * full picture takes 19200. Resets are requested from outside but only carried out by the next
 * pushBlock call.
 */
#include "monitor/NoteWaveformRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using tavelorn::monitor::NoteWaveformRing;

// Passed as the onset offset when no note starts inside the block.
constexpr int noOnset = -1;

struct Ring48k
{
    // 48000 × 0.4 / 128 = 150 samples per bucket.
    Ring48k() { ring.prepare(48000.0, 400.0f, 128); }

    // Feeds a steady signal in blocks; the first block starts a note when onset is set.
    void feed(int samples, float value, int note, bool onset, int blockSize = 256)
    {
        std::vector<float> block(static_cast<size_t>(blockSize), value);
        for (int done = 0; done < samples; done += blockSize)
        {
            const int n = std::min(blockSize, samples - done);
            // Only the first chunk carries an onset at offset 0, so later chunks extend the same
            // note. The last chunk may be shorter than blockSize.
            ring.pushBlock(block.data(), n, onset && done == 0 ? 0 : noOnset, note);
        }
    }

    NoteWaveformRing ring;
};

const NoteWaveformRing::Slot& newest(const NoteWaveformRing::Snapshot& snapshot)
{
    // Snapshots list slots oldest first, so the back is the newest note and slots[6] is the one
    // before it.
    return snapshot.slots.back();
}

int usedSlots(const NoteWaveformRing::Snapshot& snapshot)
{
    int used = 0;
    for (const auto& slot : snapshot.slots)
        used += slot.used ? 1 : 0;
    return used;
}

TEST(NoteWaveformRing, BucketLengthFollowsRateAndWindow)
{
    struct Case
    {
        double rate;
        int buckets;
        int samplesPerBucket;
        int snapshotBuckets;
    };
    // 44100 × 0.4 / 128 = 137.8 truncates to 137. Rates of 0 or below give the same 150 as 48 kHz.
    // Zero buckets becomes one bucket of 19200 samples. 1000 buckets is capped at 128. At 8 Hz a
    // bucket still holds at least one sample.
    const Case cases[] = {
        {48000.0, 128, 150, 128}, {44100.0, 128, 137, 128}, {0.0, 128, 150, 128},
        {-5.0, 128, 150, 128},    {48000.0, 0, 19200, 1},   {48000.0, 1000, 150, 128},
        {8.0, 128, 1, 128},
    };
    for (const auto& c : cases)
    {
        NoteWaveformRing ring;
        ring.prepare(c.rate, 400.0f, c.buckets);
        EXPECT_EQ(ring.samplesPerBucket(), c.samplesPerBucket) << c.rate << " Hz";
        const auto snapshot = ring.snapshot();
        EXPECT_EQ(snapshot.buckets, c.snapshotBuckets);
        EXPECT_EQ(snapshot.windowMs, 400.0f);
        EXPECT_EQ(usedSlots(snapshot), 0);
    }
}

TEST(NoteWaveformRing, HeldNoteFillsAllBucketsAfter400Ms)
{
    Ring48k r;
    // 19199 samples make 127 full buckets plus 149 samples. A partial bucket is not counted until
    // its 150th sample arrives.
    r.feed(19199, 0.5f, 33, true);
    EXPECT_EQ(newest(r.ring.snapshot()).bucketCount, 127);
    r.feed(1, 0.5f, 33, false);
    EXPECT_EQ(newest(r.ring.snapshot()).bucketCount, 128);
    // Feeding past 400 ms leaves the count at 128; later samples are not recorded.
    r.feed(48000 - 19200, 0.5f, 33, false);

    const auto slot = newest(r.ring.snapshot());
    EXPECT_TRUE(slot.used);
    EXPECT_EQ(slot.note, 33);
    EXPECT_EQ(slot.bucketCount, 128);
    EXPECT_FALSE(slot.cutShort);
    // A full picture stays uncut when the next note begins.
    r.feed(256, 0.1f, 35, true);
    const auto snapshot = r.ring.snapshot();
    EXPECT_FALSE(snapshot.slots[6].cutShort);
    EXPECT_EQ(snapshot.slots[6].note, 33);
}

TEST(NoteWaveformRing, NoteCutShortByTheNextOnset)
{
    Ring48k r;
    // 9600 samples fill 64 buckets. The second onset closes the picture before 128, so it is
    // marked cut short.
    r.feed(9600, 0.5f, 40, true); // 200 ms
    r.feed(9600, 0.5f, 42, true);
    const auto snapshot = r.ring.snapshot();
    const auto& first = snapshot.slots[6];
    EXPECT_EQ(first.note, 40);
    EXPECT_EQ(first.bucketCount, 64);
    EXPECT_TRUE(first.cutShort);
    EXPECT_EQ(newest(snapshot).note, 42);
    EXPECT_FALSE(newest(snapshot).cutShort);
}

TEST(NoteWaveformRing, BucketsHoldTheMinimumAndMaximum)
{
    NoteWaveformRing ring;
    // The ramp runs from -100 to 199. Bucket 0 covers samples 0–149 (-100..49) and bucket 1 covers
    // 150–299 (50..199).
    ring.prepare(48000.0, 400.0f, 128); // 150 samples per bucket
    std::vector<float> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) - 100.0f;
    ring.pushBlock(ramp.data(), 300, 0, 28);
    const auto slot = newest(ring.snapshot());
    ASSERT_EQ(slot.bucketCount, 2);
    EXPECT_EQ(slot.minValues[0], -100.0f);
    EXPECT_EQ(slot.maxValues[0], 49.0f);
    EXPECT_EQ(slot.minValues[1], 50.0f);
    EXPECT_EQ(slot.maxValues[1], 199.0f);
}

// Buckets that span blocks of any length hold the extremes of all their samples.
TEST(NoteWaveformRing, BucketsSpanningBlocksHoldTheirExtremes)
{
    constexpr int bucketSamples = 150;
    std::vector<float> wave(1000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] =
            std::sin(0.037f * static_cast<float>(i)) * (1.0f + 0.001f * static_cast<float>(i));
    // Each block length puts bucket boundaries at different points inside blocks. 1000 samples
    // give six full buckets, and the last 100 samples stay an uncounted partial.
    for (const int block : {1, 7, 64, 151, 1000})
    {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        NoteWaveformRing ring;
        ring.prepare(48000.0, 400.0f, 128);
        for (int start = 0; start < static_cast<int>(wave.size()); start += block)
        {
            const int n = std::min(block, static_cast<int>(wave.size()) - start);
            ring.pushBlock(wave.data() + start, n, start == 0 ? 0 : -1, 28);
        }
        const auto slot = newest(ring.snapshot());
        ASSERT_EQ(slot.bucketCount, 6);
        for (size_t k = 0; k < 6; ++k)
        {
            const auto first = wave.begin() + static_cast<std::ptrdiff_t>(k * bucketSamples);
            const auto [low, high] = std::minmax_element(first, first + bucketSamples);
            EXPECT_EQ(slot.minValues[k], *low) << "bucket " << k;
            EXPECT_EQ(slot.maxValues[k], *high) << "bucket " << k;
        }
    }
}

// An onset inside a block: the samples before it finish the old note's picture.
TEST(NoteWaveformRing, OnsetInsideABlockSplitsIt)
{
    NoteWaveformRing ring;
    ring.prepare(48000.0, 400.0f, 128);
    std::vector<float> block(300, 1.0f);
    // 75 samples of 1.0 start note 30 with half a bucket.
    ring.pushBlock(block.data(), 75, 0, 30);
    for (size_t i = 75; i < block.size(); ++i)
        block[i] = -1.0f;
    // Samples 0–74 still hold 1.0 and finish note 30's first bucket. The 225 samples of -1.0 after
    // the onset give note 31 one full bucket and a 75-sample partial.
    ring.pushBlock(block.data(), 300, 75, 31); // 75 more samples complete note 30's bucket
    const auto snapshot = ring.snapshot();
    EXPECT_EQ(snapshot.slots[6].note, 30);
    EXPECT_EQ(snapshot.slots[6].bucketCount, 1);
    EXPECT_EQ(snapshot.slots[6].maxValues[0], 1.0f);
    EXPECT_EQ(newest(snapshot).note, 31);
    EXPECT_EQ(newest(snapshot).bucketCount, 1);
    EXPECT_EQ(newest(snapshot).minValues[0], -1.0f);
    EXPECT_EQ(newest(snapshot).maxValues[0], -1.0f);
}

TEST(NoteWaveformRing, NinthNoteOverwritesTheFirst)
{
    Ring48k r;
    // Each of the nine notes gets 4800 samples, which is 32 buckets. The ring keeps eight slots,
    // so note 21 drops out and notes 22 to 29 remain, oldest first.
    for (int i = 1; i <= 9; ++i)
        r.feed(4800, 0.5f, 20 + i, true);
    const auto snapshot = r.ring.snapshot();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(snapshot.slots[static_cast<size_t>(i)].used);
        EXPECT_EQ(snapshot.slots[static_cast<size_t>(i)].note, 22 + i) << "position " << i;
    }
}

TEST(NoteWaveformRing, ResetIsCarriedOutByTheNextBlock)
{
    Ring48k r;
    for (int i = 0; i < 3; ++i)
        r.feed(4800, 0.5f, 30 + i, true);
    ASSERT_EQ(usedSlots(r.ring.snapshot()), 3);

    r.ring.requestReset();
    // The snapshot reports the pending reset as empty at once, though the slots are cleared only
    // by the writer.
    EXPECT_EQ(usedSlots(r.ring.snapshot()), 0); // empty picture until the audio thread acts

    // The next block clears the ring; samples before the next onset are not recorded.
    r.feed(4800, 0.5f, 31, false);
    // The reset block carried no onset, so its samples are dropped.
    EXPECT_EQ(usedSlots(r.ring.snapshot()), 0);

    r.feed(4800, 0.25f, 36, true);
    const auto snapshot = r.ring.snapshot();
    EXPECT_EQ(usedSlots(snapshot), 1);
    EXPECT_EQ(newest(snapshot).note, 36);
    // 4800 / 150 = 32 buckets.
    EXPECT_EQ(newest(snapshot).bucketCount, 32);
    EXPECT_EQ(newest(snapshot).maxValues[0], 0.25f);
}

TEST(NoteWaveformRing, NothingIsRecordedBeforeTheFirstOnset)
{
    Ring48k r;
    r.feed(48000, 0.5f, 40, false);
    EXPECT_EQ(usedSlots(r.ring.snapshot()), 0);
}

TEST(NoteWaveformRing, BadInputNeverCrashes)
{
    Ring48k r;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> block(64, nan);
    // A null pointer, zero or negative sample counts, and an onset offset beyond the block all
    // leave the ring unchanged.
    r.ring.pushBlock(nullptr, 64, 0, 30);
    r.ring.pushBlock(block.data(), 0, 0, 30);
    r.ring.pushBlock(block.data(), -3, 0, 30);
    r.ring.pushBlock(block.data(), 64, 65, 30); // onset beyond the block: none
    EXPECT_EQ(usedSlots(r.ring.snapshot()), 0);

    // The onset offset here equals the block length and the note is -1. The loop then sends
    // one-sample blocks with an onset every 3000 samples and changing notes. Only the range of the
    // bucket counts is checked.
    r.ring.pushBlock(block.data(), 64, 64, -1); // onset at the block's end, unvoiced note
    for (int i = 0; i < 20000; ++i)
        r.ring.pushBlock(block.data(), 1, i % 3000 == 0 ? 0 : noOnset, i % 50);
    const auto snapshot = r.ring.snapshot();
    for (const auto& slot : snapshot.slots)
    {
        EXPECT_GE(slot.bucketCount, 0);
        EXPECT_LE(slot.bucketCount, 128);
    }
}

} // namespace
