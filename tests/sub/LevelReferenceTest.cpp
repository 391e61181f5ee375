#include "sub/LevelReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tavelorn::sub::LevelReference;
using tavelorn::sub::SubConfig;

constexpr double rate = 48000.0;
constexpr int block = 480; // 10 ms

// Feeds blocks of a steady envelope value for the given time.
void feed(LevelReference& reference, float value, double seconds)
{
    const std::vector<float> envelope(static_cast<size_t>(block), value);
    const int blocks = static_cast<int>(std::lround(seconds * rate / block));
    for (int b = 0; b < blocks; ++b)
        reference.update(envelope.data(), block);
}

// The sub and harmonics engines add nothing below 5 % of the level reference, everything from
// 15 % on, and grow linearly between.
TEST(LevelReference, GateOpensAboveFiveAndFullyAtFifteenPercent)
{
    LevelReference reference;
    reference.prepare(SubConfig{}, rate, block);
    feed(reference, 0.4f, 5.0); // settled at 0.4
    ASSERT_NEAR(reference.value(), 0.4f, 1e-5f);
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},    {0.04f, 0.0f}, {0.05f, 0.0f},
                                             {0.075f, 0.25f}, {0.1f, 0.5f},  {0.15f, 1.0f},
                                             {0.3f, 1.0f},    {2.0f, 1.0f}};
    for (const auto& [ratio, gate] : cases)
        EXPECT_NEAR(reference.gateAt(ratio * 0.4f), gate, 1e-5f) << ratio;
}

// The reference rises towards a louder level with a 150 ms time constant and falls towards a
// softer one with 8 s; silent blocks leave it where it is.
TEST(LevelReference, RisesOver150msFallsOver8sAndIgnoresSilence)
{
    const double e = std::exp(-1.0);
    LevelReference reference;
    reference.prepare(SubConfig{}, rate, block);
    feed(reference, 0.5f, 0.15);
    EXPECT_NEAR(reference.value(), 0.5 * (1.0 - e), 0.005);
    feed(reference, 0.5f, 3.0);
    ASSERT_NEAR(reference.value(), 0.5f, 1e-4f);

    feed(reference, 0.05f, 8.0);
    EXPECT_NEAR(reference.value(), 0.05 + 0.45 * e, 0.005);

    const float before = reference.value();
    feed(reference, 0.0f, 10.0);
    feed(reference, 1e-4f, 1.0); // the silence floor itself
    EXPECT_EQ(reference.value(), before);

    reference.reset();
    EXPECT_EQ(reference.value(), 0.0f);
}

} // namespace
