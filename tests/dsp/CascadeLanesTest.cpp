#include "dsp/CascadeLanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using tavelorn::dsp::CascadeLanes;
using tavelorn::dsp::TransposedBiquad;

// Four different sections, so that a sample taken by the wrong one shows.
CascadeLanes::Sections distinctSections()
{
    CascadeLanes::Sections sections{};
    const float poles[] = {0.20f, 0.45f, 0.70f, 0.90f};
    for (std::size_t j = 0; j < sections.size(); ++j)
    {
        auto& s = sections[j];
        s.b0 = 0.8f - 0.1f * static_cast<float>(j);
        s.b1 = -0.3f + 0.05f * static_cast<float>(j);
        s.b2 = 0.1f * static_cast<float>(j + 1);
        s.a1 = -poles[j];
        s.a2 = 0.25f * poles[j] * poles[j];
    }
    return sections;
}

std::vector<float> noise(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (auto& x : samples)
        x = uniform(random);
    return samples;
}

void expectSameStates(const CascadeLanes::Sections& a, const CascadeLanes::Sections& b,
                      const char* where)
{
    for (std::size_t j = 0; j < a.size(); ++j)
    {
        EXPECT_EQ(a[j].z1, b[j].z1) << where << ", section " << j;
        EXPECT_EQ(a[j].z2, b[j].z2) << where << ", section " << j;
    }
}

// Blocks of every length the pipeline treats apart (shorter than its fill, as long as it,
// just past it, and long), in a row over one signal: output and states as one sample at a
// time through the sections.
TEST(CascadeLanes, MatchesTheScalarCascadeBitForBitAtAnyBlockLength)
{
    for (const int blockSize : {1, 2, 3, 4, 5, 7, 64, 512})
    {
        constexpr int total = 3000;
        const auto input = noise(total, 5);
        auto lanes = distinctSections();
        auto scalar = distinctSections();
        auto output = input;
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min(blockSize, total - start);
            CascadeLanes::run(lanes, output.data() + start, n);
            for (int i = start; i < start + n; ++i)
            {
                float x = input[static_cast<std::size_t>(i)];
                for (auto& section : scalar)
                    x = section.process(x);
                ASSERT_EQ(output[static_cast<std::size_t>(i)], x)
                    << "block " << blockSize << ", sample " << i;
            }
            expectSameStates(lanes, scalar, "after a block");
        }
    }
}

TEST(CascadeLanes, EmptyBlockLeavesTheStatesAlone)
{
    auto sections = distinctSections();
    auto samples = noise(8, 9);
    CascadeLanes::run(sections, samples.data(), 8);
    const auto before = sections;
    CascadeLanes::run(sections, samples.data(), 0);
    expectSameStates(sections, before, "empty block");
}

} // namespace
