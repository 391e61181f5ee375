/*
 * Checks a capture segment that keeps every appended sample plus a min/max overview for each
 * closed block of blockSize samples, with runCount, runMin and runMax tracking the block still
 * open between appends.
 */
#include "learn/CaptureSegment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tavelorn::learn::CaptureSegment;

TEST(CaptureSegment, OverviewBlocksContinueAcrossAppends)
{
    CaptureSegment segment;
    const std::vector<float> first{0.1f, -0.5f, 0.3f};
    const std::vector<float> second{0.9f, -0.2f, 0.0f, 0.4f};
    segment.append(first.data(), 3, 4);
    EXPECT_TRUE(segment.peakMin.empty()); // the open block is not part of the overview
    EXPECT_EQ(segment.runCount, 3);

    // The first of these, 0.9, closes the block 0.1, -0.5, 0.3, 0.9; the other three start the
    // next one.
    segment.append(second.data(), 4, 4);
    ASSERT_EQ(segment.samples.size(), 7u);
    ASSERT_EQ(segment.peakMin.size(), 1u);
    EXPECT_FLOAT_EQ(segment.peakMin[0], -0.5f);
    EXPECT_FLOAT_EQ(segment.peakMax[0], 0.9f);
    EXPECT_EQ(segment.runCount, 3);
    EXPECT_FLOAT_EQ(segment.runMin, -0.2f);
    EXPECT_FLOAT_EQ(segment.runMax, 0.4f);
}

TEST(CaptureSegment, SecondsAtTheRate)
{
    CaptureSegment segment;
    const std::vector<float> samples(24000, 0.0f);
    segment.append(samples.data(), 24000, 512);
    EXPECT_DOUBLE_EQ(segment.seconds(48000.0), 0.5);
    EXPECT_EQ(segment.seconds(0.0), 0.0);
    EXPECT_EQ(segment.seconds(-1.0), 0.0);
    // 24000 samples in blocks of 512 close 46 blocks; the last 448 stay in the open run.
    EXPECT_EQ(segment.peakMax.size(), 24000u / 512u);
}

TEST(CaptureSegment, NothingToAppendChangesNothing)
{
    CaptureSegment segment;
    segment.append(nullptr, 10, 4);
    const float x = 1.0f;
    segment.append(&x, 0, 4);
    EXPECT_TRUE(segment.samples.empty());
    EXPECT_EQ(segment.runCount, 0);
    // With nothing appended the run extremes keep their starting values of 1e9 and -1e9.
    EXPECT_EQ(segment.runMin, 1e9f);
    EXPECT_EQ(segment.runMax, -1e9f);
}

} // namespace
