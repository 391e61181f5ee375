// Kept free of the framework so that it can also build alone under the thread sanitizer.
#include "monitor/NoteWaveformRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using tavelorn::monitor::NoteWaveformRing;

// The audio thread writes blocks with onsets while the message thread takes snapshots and
// asks for resets. Every snapshot must stay a picture the writer could have produced:
// bucket counts in range, notes from the played set, values within the signal's bounds.
TEST(NoteWaveformRingThreads, SnapshotsStaySaneWhileTheAudioThreadWrites)
{
    NoteWaveformRing ring;
    ring.prepare(48000.0, 400.0f, 128);
    constexpr int blockSize = 64;
    constexpr int blocks = 60000;
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            std::vector<float> block(blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                    block[static_cast<size_t>(i)] =
                        0.9f * std::sin(0.01f * static_cast<float>(b * blockSize + i));
                const bool onset = b % 97 == 0;
                ring.pushBlock(block.data(), blockSize, onset ? 0 : -1, 24 + (b / 97) % 24);
            }
            done.store(true);
        });

    int snapshots = 0;
    int badSnapshots = 0;
    while (!done.load())
    {
        if (snapshots % 50 == 49)
            ring.requestReset();
        const auto snapshot = ring.snapshot();
        ++snapshots;
        for (const auto& slot : snapshot.slots)
        {
            bool sane = slot.bucketCount >= 0 && slot.bucketCount <= 128;
            sane = sane && (!slot.used || (slot.note >= 24 && slot.note < 48));
            for (int i = 0; i < 128; ++i)
                sane = sane && std::abs(slot.minValues[static_cast<size_t>(i)]) <= 0.9f &&
                       std::abs(slot.maxValues[static_cast<size_t>(i)]) <= 0.9f;
            badSnapshots += sane ? 0 : 1;
        }
    }
    audio.join();
    EXPECT_GT(snapshots, 0);
    EXPECT_EQ(badSnapshots, 0);

    // Once the writer is done, a reset is carried out by its next block and the ring
    // refills from its first slot.
    ring.requestReset();
    std::vector<float> block(blockSize, 0.5f);
    ring.pushBlock(block.data(), blockSize, 0, 30);
    const auto snapshot = ring.snapshot();
    int used = 0;
    for (const auto& slot : snapshot.slots)
        used += slot.used ? 1 : 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(snapshot.slots.back().note, 30);
}

// A host may prepare again (another rate, another picture length) while the editor takes
// snapshots: the sizes the reader copies are always ones that were prepared.
TEST(NoteWaveformRingThreads, PreparingAgainWhileTheEditorReadsIsSafe)
{
    NoteWaveformRing ring;
    ring.prepare(48000.0, 400.0f, 128);
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            const float block[64] = {0.25f};
            for (int round = 0; round < 20000; ++round)
            {
                const bool even = round % 2 == 0;
                ring.prepare(even ? 44100.0 : 96000.0, even ? 200.0f : 400.0f, even ? 64 : 128);
                ring.pushBlock(block, 64, 0, 40);
            }
            done.store(true);
        });
    int badSnapshots = 0;
    while (!done.load())
    {
        const auto snapshot = ring.snapshot();
        // The two fields are read one after the other, so a prepare between them may pair
        // them across; each alone is always a prepared value.
        const bool sizes = (snapshot.buckets == 64 || snapshot.buckets == 128) &&
                           (snapshot.windowMs == 200.0f || snapshot.windowMs == 400.0f);
        badSnapshots += sizes ? 0 : 1;
    }
    host.join();
    EXPECT_EQ(badSnapshots, 0);
}

} // namespace
