#include "dsp/MonoTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using tavelorn::dsp::MonoTap;

TEST(MonoTap, DropsEverythingUntilPrepared)
{
    MonoTap tap(64);
    const float samples[4] = {1, 2, 3, 4};
    tap.writeSamples(samples, 4);
    float out[4] = {};
    EXPECT_EQ(tap.read(out, 4), 0);
}

TEST(MonoTap, DropsABlockThatDoesNotFitWholeAndWrapsInOrder)
{
    MonoTap tap(8); // seven usable places
    tap.prepare();
    std::vector<float> ramp(10);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);

    tap.writeSamples(ramp.data(), 5);
    tap.writeSamples(ramp.data() + 5, 3); // does not fit: dropped whole
    float out[8] = {};
    ASSERT_EQ(tap.read(out, 4), 4);
    EXPECT_EQ(out[3], 3.0f);

    tap.writeSamples(ramp.data() + 5, 5); // wraps around the end of the ring
    ASSERT_EQ(tap.read(out, 8), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], static_cast<float>(4 + i));
}

TEST(MonoTap, AveragesChannels)
{
    MonoTap tap(16);
    tap.prepare();
    juce::AudioBuffer<float> buffer(2, 2);
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 0.0f);
    buffer.setSample(0, 1, -1.0f);
    buffer.setSample(1, 1, -0.5f);
    tap.writeChannelAverage(buffer, 2);
    float out[2] = {};
    ASSERT_EQ(tap.read(out, 2), 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], -0.75f);
}

// A host may prepare the processor again, from any thread, while the editor's timer reads the
// tap: the storage must never be reallocated under the reader (run under the thread
// sanitizer too). What is read stays what was written.
TEST(MonoTap, PreparingAgainWhileTheReaderReadsIsSafe)
{
    MonoTap tap(256);
    tap.prepare();
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            const float block[32] = {0.5f, 0.5f, 0.5f, 0.5f};
            for (int round = 0; round < 20000; ++round)
            {
                tap.prepare();
                tap.writeSamples(block, 4); // the next block after the prepare
            }
            done.store(true);
        });
    float out[64] = {};
    int badSamples = 0;
    while (!done.load())
    {
        const int n = tap.read(out, 64);
        for (int i = 0; i < n; ++i)
            badSamples += out[i] == 0.5f ? 0 : 1;
    }
    host.join();
    EXPECT_EQ(badSamples, 0);
}

} // namespace
