#include "dsp/TripleBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using tavelorn::dsp::TripleBuffer;

// A record big enough that a torn copy would show: every element carries the version.
struct Stamped
{
    int version = 0;
    std::array<int, 512> payload{};

    static Stamped make(int v)
    {
        Stamped s;
        s.version = v;
        s.payload.fill(v);
        return s;
    }
    bool consistent() const
    {
        for (const int p : payload)
            if (p != version)
                return false;
        return true;
    }
};

TEST(TripleBuffer, StartsWithADefaultRecordAndTakesTheNewestPublished)
{
    TripleBuffer<Stamped> buffer;
    EXPECT_EQ(buffer.acquire().version, 0);
    buffer.publish(Stamped::make(1));
    buffer.publish(Stamped::make(2));
    EXPECT_EQ(buffer.acquire().version, 2);
    EXPECT_EQ(buffer.acquire().version, 2); // nothing new: the same record stays
    EXPECT_EQ(buffer.current().version, 2);
}

// Two updates within one block (as Stop & Analyze with Apply does) must leave the record the
// reader is using untouched until its next acquire.
TEST(TripleBuffer, PublishingTwiceNeverTouchesTheRecordInUse)
{
    TripleBuffer<Stamped> buffer;
    buffer.publish(Stamped::make(1));
    const Stamped& inUse = buffer.acquire();
    ASSERT_EQ(inUse.version, 1);
    for (int v = 2; v < 10; ++v)
    {
        buffer.publish(Stamped::make(v));
        EXPECT_EQ(inUse.version, 1);
        EXPECT_TRUE(inUse.consistent());
    }
    EXPECT_EQ(buffer.acquire().version, 9);
}

// Writers hammer updates while the reader runs "blocks": every record the reader sees is
// whole, and with one writer the versions never go backwards.
TEST(TripleBuffer, ConcurrentWritersNeverTearTheReadersRecord)
{
    for (const int writerCount : {1, 2})
    {
        TripleBuffer<Stamped> buffer;
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < writerCount; ++w)
            writers.emplace_back(
                [&buffer, &stop, w]
                {
                    for (int v = 1; !stop.load(); ++v)
                        buffer.publish(Stamped::make(v * 2 + w));
                });

        int torn = 0;
        int backwards = 0;
        int changes = 0;
        int lastVersion = 0;
        // At least 200000 blocks, and on a loaded machine long enough for the writers to
        // get scheduled: until a few updates were seen or a generous deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int block = 0;
             block < 200000 || (changes <= 10 && std::chrono::steady_clock::now() < deadline);
             ++block)
        {
            if (block % 1000 == 0)
                std::this_thread::yield();
            const Stamped& record = buffer.acquire();
            // Read the record slowly, as a block would, while the writers keep going.
            if (!record.consistent())
                ++torn;
            if (record.version != lastVersion)
                ++changes;
            if (writerCount == 1 && record.version < lastVersion)
                ++backwards;
            lastVersion = record.version;
        }
        stop = true;
        for (auto& t : writers)
            t.join();

        EXPECT_EQ(torn, 0) << writerCount << " writer(s)";
        EXPECT_EQ(backwards, 0);
        EXPECT_GT(changes, 10); // the reader did see updates while they were being written
    }
}

} // namespace
