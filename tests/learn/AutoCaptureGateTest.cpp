/*
 * Checks the gate that turns capture on and off: update takes whether capture is wanted, whether
 * the block is active, the block length and the rate, and returns whether it is collecting,
 * keeping active and quiet sample counts between calls.
 */
#include "learn/AutoCaptureGate.h"

#include <gtest/gtest.h>

namespace
{
using tavelorn::learn::AutoCaptureGate;

TEST(AutoCaptureGate, StartsOnThe1500thActive64SampleBlockAt48k)
{
    AutoCaptureGate gate;
    // 1499 blocks of 64 make 95936 samples, 64 short of the 96000 (two seconds at 48 kHz) that the
    // 1500th block reaches.
    for (int block = 1; block < 1500; ++block)
        ASSERT_FALSE(gate.update(true, true, 64, 48000.0)) << block;
    EXPECT_TRUE(gate.update(true, true, 64, 48000.0));
}

TEST(AutoCaptureGate, QuietBlockRestartsTheCount)
{
    AutoCaptureGate gate;
    for (int block = 0; block < 1499; ++block)
        gate.update(true, true, 64, 48000.0);
    EXPECT_FALSE(gate.update(true, false, 64, 48000.0));
    EXPECT_FALSE(gate.update(true, true, 64, 48000.0));
    EXPECT_EQ(gate.activeSamples, 64);
}

TEST(AutoCaptureGate, StopsAfterThreeSecondsOfQuiet)
{
    AutoCaptureGate gate;
    gate.update(true, true, 96000, 48000.0);
    ASSERT_TRUE(gate.collecting);
    EXPECT_TRUE(gate.update(true, false, 100000, 48000.0));
    EXPECT_TRUE(gate.update(true, true, 64, 48000.0)); // playing again resets the quiet count
    // After that reset, 143999 quiet samples stay one short of 144000, three seconds at 48 kHz, so
    // the next single sample ends collection.
    EXPECT_TRUE(gate.update(true, false, 143999, 48000.0));
    EXPECT_FALSE(gate.update(true, false, 1, 48000.0));
}

TEST(AutoCaptureGate, NotWantedClearsEverything)
{
    AutoCaptureGate gate;
    gate.update(true, true, 96000, 48000.0);
    EXPECT_FALSE(gate.update(false, true, 64, 48000.0));
    EXPECT_EQ(gate.activeSamples, 0);
    EXPECT_EQ(gate.quietSamples, 0);
}

} // namespace
