#include "dsp/TransposedBiquad.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
using tavelorn::dsp::TransposedBiquad;
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// The analysis filters left the framework's filter for this section to skip its per-sample
// order check: the output must stay the same to the last bit.
TEST(TransposedBiquad, MatchesTheFrameworkFilterBitForBit)
{
    const Coefficients::Ptr designs[] = {Coefficients::makeHighPass(48000.0, 25.0f),
                                         Coefficients::makeLowPass(44100.0, 800.0f),
                                         Coefficients::makeLowPass(192000.0, 1000.0f)};
    for (const auto& design : designs)
    {
        juce::dsp::IIR::Filter<float> reference(design);
        auto section = TransposedBiquad::fromNormalised(design->getRawCoefficients());
        juce::Random random(7);
        for (int i = 0; i < 48000; ++i)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            ASSERT_EQ(section.process(x), reference.processSample(x)) << i;
        }
        section.reset();
        reference.reset();
        EXPECT_EQ(section.process(0.5f), reference.processSample(0.5f));
    }
}

} // namespace
